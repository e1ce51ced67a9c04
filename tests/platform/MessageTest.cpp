/*
 * Tests the message layer: ordered posts and blocking sends across threads, timers, nested loops
 * and quit, message filters and idle handlers, lookup of windows by title, and the socket that
 * carries posts between processes. Each test builds windows around a Recorder, which logs every
 * message and answers it, so results can be checked both by what arrived and by what a send
 * returned. The cross-process tests fork a child that hosts a titled window and exits with a code
 * taken from the posted message. The parent reads that code through waitpid. The hostile-client
 * tests write raw, partial or stalled packets straight to a window's socket file.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Message.h"
#include "platform/RuntimeFolder.h"
#include "platform/Sync.h"
#include "tests/support/TestSupport.h"

namespace {

// Records what reaches it; answers every message with msg + 1.
class Recorder : public IWindowProc {
public:
    // The log is written before the hook runs, so a hook that reads seen already finds the current
    // message. The msg + 1 answer makes each send's result name its message, e.g. a send of
    // WM_USER + 5 returns WM_USER + 6.
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) override {
        seen.push_back({msg, wParam});
        if (on_message) on_message(msg, wParam);
        return msg + 1;
    }
    std::vector<std::pair<UINT, WPARAM>> seen;
    std::function<void(UINT, WPARAM)> on_message;
};

// Drains the queue without blocking; a quit is taken off the queue but not dispatched, as it is
// meant for the loop and not for a window.
void Pump() {
    MSG msg;
    while (PeekMessage(&msg, true)) {
        if (msg.message != WM_QUIT) DispatchMessage(msg);
    }
}

}  // namespace

TEST(Message, PostedMessagesArriveInOrderAndQuitComesLast) {
    Recorder r;
    HWND w = CreateMessageWindow(&r);
    ASSERT_TRUE(IsWindow(w));
    // WM_CREATE is delivered during CreateMessageWindow itself, so it is already logged before any
    // post.
    EXPECT_EQ(r.seen.front().first, WM_CREATE);
    PostMessage(w, WM_USER + 1, 1, 0);
    PostQuitMessage(7);
    PostMessage(w, WM_USER + 2, 2, 0);
    std::vector<UINT> got;
    MSG msg;
    while (GetMessage(&msg)) got.push_back(msg.message);
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
}

// A single posting thread must see its 1000 posts arrive in the order it made them.
TEST(Message, PostsFromAnotherThreadKeepTheirOrder) {
    Recorder r;
    HWND w = CreateMessageWindow(&r);
    std::thread t([w] {
        for (int i = 0; i < 1000; ++i) PostMessage(w, WM_USER, i, 0);
    });
    // 1001 is WM_CREATE plus the 1000 posts, which is also why post i is checked at index i + 1.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return r.seen.size() == 1001; }));
    t.join();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.seen[i + 1].second, static_cast<WPARAM>(i));
    DestroyWindow(w);
}

TEST(Message, SendToAnotherThreadWaitsForTheAnswer) {
    Recorder r;
    HWND w = CreateMessageWindow(&r);
    std::atomic<LRESULT> answer{0};
    std::thread t([&] { answer = SendMessage(w, WM_USER + 5, 0, 0); });
    // Any nonzero value means the send has returned, since the Recorder never answers 0.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return answer.load() != 0; }));
    t.join();
    EXPECT_EQ(answer.load(), WM_USER + 6);
    DestroyWindow(w);
}

// While the main thread is blocked sending to the worker, the worker sends back to it. The main
// thread has to serve that incoming send while it waits, or both threads wait on each other
// forever.
TEST(Message, ThreadsSendingToEachOtherDoNotDeadlock) {
    Recorder main_rec;
    HWND main_w = CreateMessageWindow(&main_rec);
    std::atomic<HWND> worker_w{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<LRESULT> nested{0};
    Recorder worker_rec;
    // The worker's window, while handling a send from us, sends back to our window.
    worker_rec.on_message = [&](UINT msg, WPARAM) {
        if (msg == WM_USER + 10) nested = SendMessage(main_w, WM_USER + 20, 0, 0);
    };
    std::thread t([&] {
        worker_w = CreateMessageWindow(&worker_rec);
        MSG msg;
        while (!stop) {
            while (PeekMessage(&msg, true)) DispatchMessage(msg);
            // The bounded wait means the stop flag is checked again at least every few
            // milliseconds, even when no message comes.
            WaitMessage(5);
        }
        DestroyWindow(worker_w);
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return worker_w.load() != nullptr; }));
    EXPECT_EQ(SendMessage(worker_w, WM_USER + 10, 0, 0), WM_USER + 11);
    EXPECT_EQ(nested.load(), WM_USER + 21);
    stop = true;
    t.join();
    DestroyWindow(main_w);
}

TEST(Message, TimersFireUntilKilled) {
    Recorder r;
    HWND w = CreateMessageWindow(&r);
    int fired = 0;
    r.on_message = [&](UINT msg, WPARAM id) {
        // The timer is killed from inside its own third tick, so it must not fire again after this
        // handler returns.
        if (msg == WM_TIMER && id == 4 && ++fired == 3) KillTimer(w, 4);
    };
    ASSERT_EQ(SetTimer(w, 4, 5), 4u);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fired == 3; }));
    // Delivers whatever was already queued. KillTimer then returns false because the timer is
    // gone, and a 30 ms wait that finds nothing shows no late tick follows.
    Pump();
    EXPECT_FALSE(KillTimer(w, 4));
    EXPECT_FALSE(WaitMessage(30));  // nothing left to deliver
    EXPECT_EQ(fired, 3);
    DestroyWindow(w);
}

// The quit posted inside the handler is taken by the inner loop. RunModal returns false because
// the loop ended on a quit, not on done. The outer Run still returns the code 3, so the quit
// reaches it as well.
TEST(Message, QuitTakenByANestedLoopEndsTheOuterLoopToo) {
    Recorder r;
    HWND w = CreateMessageWindow(&r);
    MessageLoop outer;
    bool inner_result = true;
    bool after_inner = false;
    r.on_message = [&](UINT msg, WPARAM) {
        if (msg != WM_USER) return;
        MessageLoop inner;
        bool done = false;
        PostQuitMessage(3);
        inner_result = inner.RunModal(&done);
        after_inner = true;
    };
    PostMessage(w, WM_USER, 0, 0);
    EXPECT_EQ(outer.Run(), 3);
    EXPECT_TRUE(after_inner);
    EXPECT_FALSE(inner_result);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, false));  // the quit was taken once by the outermost loop
    DestroyWindow(w);
}

namespace {
class CountingIdle : public IIdleHandler {
public:
    // Returns true after the first call to ask for another idle round. The second call posts a
    // quit with code 0 and returns false, so Run returns 0 with exactly two calls.
    bool OnIdle() override {
        ++calls;
        if (calls == 2) PostQuitMessage(0);
        return calls < 2;
    }
    int calls = 0;
};
class SwallowFilter : public IMessageFilter {
public:
    // Returning true swallows the message before dispatch; only WM_USER + 1 is held back.
    bool PreTranslateMessage(MSG* msg) override { return msg->message == WM_USER + 1; }
};
}  // namespace

TEST(Message, FiltersAndIdleHandlers) {
    Recorder r;
    HWND w = CreateMessageWindow(&r);
    MessageLoop loop;
    CountingIdle idle;
    SwallowFilter filter;
    loop.AddIdleHandler(&idle);
    loop.AddMessageFilter(&filter);
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(idle.calls, 2);
    // The filtered post never reaches the window procedure, so only WM_CREATE and WM_USER + 2 are
    // logged.
    ASSERT_EQ(r.seen.size(), 2u);  // WM_CREATE and the unfiltered message
    EXPECT_EQ(r.seen[1].first, WM_USER + 2);
    DestroyWindow(w);
}

// Posting through the socket itself: the MessageSocket tests below and PostReachesAWindowOfAnotherProcess.
TEST(Message, FindWindowByTitle) {
    Recorder r;
    HWND w = CreateMessageWindow(&r, u"洛新收音机");
    EXPECT_EQ(FindWindow(u"洛新收音机"), w);
    EXPECT_EQ(FindWindow(u"nobody"), nullptr);
    DestroyWindow(w);
    // Destroying the window also drops its title from the lookup.
    EXPECT_EQ(FindWindow(u"洛新收音机"), nullptr);
}

TEST(Message, PostReachesAWindowOfAnotherProcess) {
    // If the post never arrives, the child gives up after a 20 s deadline and exits with 99, a
    // code the test never expects.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process: a titled window that exits with the wParam it is posted.
        struct Exiter : IWindowProc {
            LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) override {
                if (msg == WM_USER + 7) _exit(static_cast<int>(wParam));
                return 0;
            }
        } exiter;
        // Only WM_USER + 7 is named as accepted from other processes.
        AcceptFromOtherProcesses(CreateMessageWindow(&exiter, u"lx-remote-test"), {WM_USER + 7});
        MSG msg;
        const uint64_t deadline = GetTickCount64() + 20000;
        while (GetTickCount64() < deadline) {
            while (PeekMessage(&msg, true)) DispatchMessage(msg);
            WaitMessage(20);
        }
        _exit(99);
    }
    HWND remote = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (remote = FindWindow(u"lx-remote-test")) != nullptr; }));
    EXPECT_TRUE(IsWindow(remote));
    EXPECT_TRUE(PostMessage(remote, WM_USER + 7, 42, 0));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    // Once the child has exited, its handle no longer counts as a window.
    EXPECT_FALSE(IsWindow(remote));
    EXPECT_FALSE(PostMessage(remote, WM_USER, 0, 0));  // a handle that is gone is a no-op
}

// ---------------------------------------------------------------------------------------------
// Hostile clients of the cross-process socket

namespace {

// The socket file of this process's window titled `title` (hex of its UTF-8 bytes).
std::string SocketOf(const std::string& title_utf8) {
    // Builds a prefix of "w-", the hex of the title's bytes, "-", the pid and "-"; for example,
    // title "ab" in process 123 gives "w-6162-123-". It returns the first entry in the runtime
    // folder that starts with this prefix, or an empty string.
    static const char* hex = "0123456789abcdef";
    std::string prefix = "w-";
    for (unsigned char c : title_utf8) prefix += {hex[c >> 4], hex[c & 15]};
    prefix += "-" + std::to_string(getpid()) + "-";
    const std::string folder = RuntimeFolder();
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) return e.path().string();
    }
    return {};
}

// Returns -1 if either socket or connect fails. The address is zeroed and strncpy copies one byte
// short of its size, so the path always ends in a zero byte.
int RawConnect(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The packet layout these tests write by hand: 4 + 4 + 8 + 8 = 24 bytes, with no padding between
// the fields.
struct RawPacket {
    uint32_t magic;
    uint32_t msg;
    uint64_t wparam;
    int64_t lparam;
};
// Packets that do not start with this value are dropped, as the wrong-magic case below checks.
constexpr uint32_t kMagic = 0x4D57584C;

// Sends `bytes` of the packet and closes (or leaves open when keep is set; returns the socket).
int SendRaw(const std::string& path, const RawPacket& p, size_t bytes = sizeof(RawPacket), bool keep = false) {
    const int fd = RawConnect(path);
    if (fd < 0) return -1;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A bytes value
    // below sizeof(RawPacket) sends a partial packet.
    EXPECT_EQ(send(fd, &p, bytes, MSG_NOSIGNAL), static_cast<ssize_t>(bytes));
    if (keep) return fd;
    close(fd);
    return -1;
}

// Messages of the recorder other than WM_CREATE.
std::vector<UINT> Received(const Recorder& r) {
    std::vector<UINT> v;
    for (auto& [m, w] : r.seen) {
        if (m != WM_CREATE) v.push_back(m);
    }
    return v;
}

}  // namespace

// Only the numbers given to AcceptFromOtherProcesses and WM_LX_FOREGROUND may arrive. Other
// numbers, WM_CLOSE, WM_QUIT and packets with the wrong magic are all dropped.
TEST(MessageSocket, OnlyMessagesMeantToCrossProcessesArrive) {
    Recorder r;
    HWND w = CreateMessageWindow(&r, u"lx-hostile");
    ASSERT_TRUE(AcceptFromOtherProcesses(w, {6025, 5032}));
    const std::string path = SocketOf("lx-hostile");
    ASSERT_FALSE(path.empty());
    const struct {
        RawPacket packet;
        bool arrives;
    } cases[] = {
        {{kMagic, 5046, 0xdeadbeef, 0}, false},    // a window message carrying a "pointer"
        {{kMagic, WM_CLOSE, 0, 0}, false},
        {{kMagic, WM_QUIT, 0, 0}, false},
        {{0x12345678, 6025, 0, 24}, false},        // wrong magic
        {{kMagic, 6025, 0, 24}, true},
        {{kMagic, WM_LX_FOREGROUND, 0, 0}, true},  // the raise request always crosses
    };
    std::vector<UINT> expected;
    for (const auto& c : cases) {
        SendRaw(path, c.packet);
        if (c.arrives) expected.push_back(c.packet.msg);
    }
    // Each SendRaw uses its own connection. The test waits for this final message, then compares
    // everything logged up to that point.
    SendRaw(path, {kMagic, 5032, 0, 0});  // the last one: all before it were read by then
    expected.push_back(5032);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !r.seen.empty() && r.seen.back().first == 5032; }));
    EXPECT_EQ(Received(r), expected);
    DestroyWindow(w);
}

// The stalled client sends 10 of the 24 bytes and keeps its connection open. The broken client
// sends 5 bytes and hangs up. A whole packet with wParam 3 must still arrive behind both of them.
TEST(MessageSocket, StalledAndBrokenClientsHoldNobodyUp) {
    Recorder r;
    HWND w = CreateMessageWindow(&r, u"lx-stall");
    AcceptFromOtherProcesses(w, {5032});
    const std::string path = SocketOf("lx-stall");
    ASSERT_FALSE(path.empty());
    const RawPacket good{kMagic, 5032, 1, 0};
    const int stalled = SendRaw(path, good, 10, true);   // ten bytes, then nothing
    ASSERT_GE(stalled, 0);
    SendRaw(path, {kMagic, 5032, 2, 0}, 5);              // leaves after five bytes
    SendRaw(path, {kMagic, 5032, 3, 0});                 // a whole packet behind them
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Received(r).empty(); }));
    ASSERT_EQ(r.seen.back().second, 3u);  // neither the stalled nor the broken packet was taken
    // The stalled client is hung up on in the end.
    pollfd pf{stalled, POLLIN, 0};
    // poll reports the socket readable once the server closes its end. recv then returns 0 or an
    // error rather than data.
    ASSERT_EQ(poll(&pf, 1, 10000), 1);
    char c;
    EXPECT_LE(recv(stalled, &c, 1, MSG_DONTWAIT), 0);
    close(stalled);
    // Neither part packet was turned into a message, even later on.
    EXPECT_EQ(Received(r).size(), 1u);
    DestroyWindow(w);
}

// The child ends through std::exit, which runs static teardown. The test checks that this teardown
// does not hang on a client holding 3 bytes of an unfinished packet.
TEST(MessageSocket, ExitDoesNotWaitForAStalledClient) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct Exiter : IWindowProc {
            LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
                if (msg == WM_USER + 7) std::exit(0);  // the orderly exit: static objects are torn down
                return 0;
            }
        } exiter;
        HWND w = CreateMessageWindow(&exiter, u"lx-exit-test");
        AcceptFromOtherProcesses(w, {WM_USER + 7});
        const uint64_t deadline = GetTickCount64() + 20000;
        MSG msg;
        while (GetTickCount64() < deadline) {
            while (PeekMessage(&msg, true)) DispatchMessage(msg);
            WaitMessage(20);
        }
        _exit(99);
    }
    HWND remote = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (remote = FindWindow(u"lx-exit-test")) != nullptr; }));
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(RuntimeFolder())) {
        // The child's socket file is found by its pid between dashes in the file name.
        if (e.path().filename().string().find("-" + std::to_string(child) + "-") != std::string::npos) {
            path = e.path().string();
        }
    }
    ASSERT_FALSE(path.empty());
    const int stalled = SendRaw(path, {kMagic, WM_USER + 7, 0, 0}, 3, true);
    ASSERT_TRUE(PostMessage(remote, WM_USER + 7, 0, 0));
    int status = -1;
    const bool ended = testsupport::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 15000);
    // The stalled connection stays open until the wait has ended, so the child has to exit while
    // it is still held.
    close(stalled);
    if (!ended) {
        // If the child has not exited in 15 s, it is killed and reaped before the assertions below
        // run.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
