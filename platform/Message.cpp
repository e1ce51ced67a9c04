// Window handles, per-thread queues, timers and loops; windows of other processes are reached
// through a Unix socket per titled window in the runtime folder.
//
// Sections: handle registry - thread queues - posting and sending - timers - get/peek/dispatch -
// cross-process windows - message loop.
//
// Threading: the registry is guarded by g_registry_mutex; each queue by its own mutex. Lock order:
// registry before queue; no lock is held while a window procedure runs. One listener thread per
// process accepts posts from other processes and turns them into PostMessage calls.
#include "platform/Message.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/RuntimeFolder.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Trace.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Thread queues

struct SendRecord;

// One repeating timer. due is a GetTickCount64 time that is reset to elapse_ms past the moment the
// timer is taken, so a timer taken late drifts later instead of catching up.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    uint32_t elapse_ms;
    uint64_t due;
};

// A thread's message state. Posting and sending threads hold it through shared_ptr, so it outlives
// the thread for them, and dead tells them that the owner has exited.
struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<MSG> posted;                          // guarded by mutex
    std::deque<std::shared_ptr<SendRecord>> sends;   // guarded by mutex
    std::vector<Timer> timers;                       // guarded by mutex
    bool quit = false;                               // guarded by mutex
    int quit_code = 0;                               // guarded by mutex
    // Set by Wake so that a waiter on cv notices a wake that added no work, such as a finished
    // cross-thread send made by this thread.
    bool woken = false;                              // guarded by mutex
    bool dead = false;                               // guarded by mutex
    // When set, WaitOn waits through the pump instead of cv, and posting threads also call
    // pump->Wake.
    IThreadPump* pump = nullptr;                     // set on the owning thread only

    void Wake() {
        woken = true;
        cv.notify_all();
    }
};

// One cross-thread SendMessage. The target thread fills result and sets done, and sender keeps the
// sending thread's queue alive until then.
struct SendRecord {
    MSG msg;
    LRESULT result = 0;
    std::atomic<bool> done{false};
    std::shared_ptr<ThreadQueue> sender;
};

// result is written before done is set under the sender's mutex, so the sender's predicate, which
// is checked under that mutex, cannot miss done and then reads a complete result.
void CompleteSend(const std::shared_ptr<SendRecord>& rec, LRESULT result) {
    rec->result = result;
    std::shared_ptr<ThreadQueue> sender = rec->sender;
    {
        std::lock_guard<std::mutex> lock(sender->mutex);
        rec->done = true;
        sender->Wake();
    }
    // The pump is woken after the lock is released, as PostLocal does.
    if (sender->pump) sender->pump->Wake();
}

void RemoveThreadWindows(ThreadQueue* queue);

// Owned by thread_local storage; on thread exit its windows die and waiting senders get 0.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    // Marking the queue dead first makes PostLocal and SendMessage refuse new work; the sends
    // already taken are completed with 0 outside the lock, so their senders return.
    ~QueueHolder() {
        std::deque<std::shared_ptr<SendRecord>> sends;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->dead = true;
            sends.swap(queue->sends);
        }
        for (auto& s : sends) CompleteSend(s, 0);
        // The thread's windows leave the registry without receiving WM_DESTROY.
        RemoveThreadWindows(queue.get());
    }
};

ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
    // Each thread gets its queue on first use, and the holder's destructor runs when the thread
    // exits.
    thread_local QueueHolder holder;
    return holder.queue;
}
ThreadQueue& CurrentQueue() { return *CurrentQueuePtr(); }

// ---------------------------------------------------------------------------------------------
// Handle registry

struct WindowRecord {
    IWindowProc* proc = nullptr;                 // local windows
    std::weak_ptr<ThreadQueue> queue;            // local windows
    // Identity of the owning queue. It is compared with &CurrentQueue() to recognise the owning
    // thread without locking the weak_ptr, and the shown code never dereferences it.
    ThreadQueue* queue_raw = nullptr;
    std::u16string title;
    std::string socket_path;                     // titled local windows: where we listen; remote: where to post
    int listen_fd = -1;
    bool remote = false;
    std::vector<UINT> accepted;                  // from other processes besides the raise request; guarded by g_registry_mutex
};

std::mutex g_registry_mutex;
std::unordered_map<uintptr_t, std::shared_ptr<WindowRecord>> g_windows;  // guarded by g_registry_mutex
// Handles only count up, so a destroyed window's number is not handed out again in this process.
uintptr_t g_next_handle = 0x10000;                                       // guarded by g_registry_mutex

HWND ToHandle(uintptr_t v) { return reinterpret_cast<HWND>(v); }
uintptr_t FromHandle(HWND h) { return reinterpret_cast<uintptr_t>(h); }

// The returned shared_ptr keeps the record alive after the lock is dropped, even if the window is
// removed meanwhile.
std::shared_ptr<WindowRecord> Lookup(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = g_windows.find(FromHandle(hwnd));
    return it == g_windows.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Cross-process windows

struct Packet {
    uint32_t magic;
    uint32_t msg;
    uint64_t wparam;
    int64_t lparam;
};
constexpr uint32_t kPacketMagic = 0x4D57584C;  // "LXWM"

// Socket files are named after the title's UTF-8 bytes in hex, then the owning process id.
std::string TitleKey(std::u16string_view title) {
    // For the title "ab" (UTF-8 0x61 0x62) the key is "6162". The loop stops once 64 hex digits
    // are written, so only the first 32 bytes of a title count.
    static const char* hex = "0123456789abcdef";
    std::string key;
    for (unsigned char c : Utf16ToUtf8(title)) {
        key.push_back(hex[c >> 4]);
        key.push_back(hex[c & 15]);
        if (key.size() >= 64) break;
    }
    return key;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // A path that leaves no room for the terminating zero is refused instead of being cut.
    if (path.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int ConnectTo(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return -1;
    // Connecting is also the liveness probe: IsWindow and FindWindow treat -1 (no listener or a
    // stale file) as a window that is gone.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One connection per packet. The result is true only when the whole Packet went out in a single
// send, and MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool SendPacket(const std::string& path, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int fd = ConnectTo(path);
    if (fd < 0) return false;
    const Packet p{kPacketMagic, msg, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
    const ssize_t n = send(fd, &p, sizeof(p), MSG_NOSIGNAL);
    close(fd);
    return n == static_cast<ssize_t>(sizeof(p));
}

// Accepts posts from other processes for every titled window of this process. Connections are
// read without blocking and each gets kClientTimeoutMs to deliver its packet, so a client that
// stalls or leaves mid-packet holds nobody else up; a stop request ends the thread at once.
class Listener {
public:
    static Listener& Instance() {
        static Listener listener;
        return listener;
    }

    Listener() {
        // A fork while the listener thread holds a lock would leave the child's copy locked for
        // good; no lock is held across fork (registry before listener, as everywhere).
        pthread_atfork(
            [] {
                g_registry_mutex.lock();
                Instance().mutex_.lock();
            },
            [] {
                Instance().mutex_.unlock();
                g_registry_mutex.unlock();
            },
            [] {
                Instance().mutex_.unlock();
                g_registry_mutex.unlock();
            });
    }

    // Registers a listening socket and starts the thread on first use; Poke makes a running thread
    // rebuild its poll set so the new socket is watched.
    void Add(uintptr_t handle, int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_ && owner_ != getpid()) {
            // A forked child: the parent's thread does not exist here and its sockets are not ours.
            (void)thread_.release();
            for (auto& [h, f] : fds_) close(f);
            fds_.clear();
            close(wake_[0]), close(wake_[1]);
            wake_[0] = wake_[1] = -1;
            clients_.clear();
        }
        fds_[handle] = fd;
        if (!thread_) {
            if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
            owner_ = getpid();
            thread_ = std::make_unique<std::thread>([this] { Run(); });
        }
        Poke();
    }

    // The descriptor is not closed here. The listener thread closes it at the top of its next
    // pass, so it is never closed while that thread may still poll it or accept on it.
    void Remove(uintptr_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = fds_.find(handle);
        if (it == fds_.end()) return;
        closing_.push_back(it->second);
        fds_.erase(it);
        Poke();
    }

    // The thread is joined only in the process that started it; in a forked child the pointer is
    // just released.
    ~Listener() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            Poke();
        }
        if (thread_ && owner_ == getpid()) thread_->join();
        if (owner_ != getpid()) (void)thread_.release();
        for (auto& [h, fd] : fds_) close(fd);
        for (int fd : closing_) close(fd);
        for (const Client& c : clients_) close(c.fd);
        if (wake_[0] >= 0) close(wake_[0]), close(wake_[1]);
    }

private:
    static constexpr uint32_t kClientTimeoutMs = 1000;
    static constexpr size_t kMaxClients = 16;

    // A connection whose packet is still arriving. Listener thread only.
    struct Client {
        int fd;
        uintptr_t handle;
        uint64_t deadline;
        size_t got = 0;
        Packet packet{};
    };

    // A byte on the nonblocking pipe ends Run's poll. If the pipe is full the write fails, which
    // loses nothing because the read end is already readable.
    void Poke() {
        if (wake_[1] >= 0) {
            const char c = 1;
            [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
        }
    }

    // Each pass rebuilds the poll set under mutex_: slot 0 is the wake pipe, then come the
    // listening sockets, then clients_ from first_client on. handles[i] is the window of slot i,
    // and 0 for the pipe.
    void Run() {
        for (;;) {
            std::vector<pollfd> fds;
            std::vector<uintptr_t> handles;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
                for (int fd : closing_) close(fd);
                closing_.clear();
                fds.push_back({wake_[0], POLLIN, 0});
                handles.push_back(0);
                for (auto& [h, fd] : fds_) {
                    fds.push_back({fd, POLLIN, 0});
                    handles.push_back(h);
                }
            }
            const size_t first_client = fds.size();
            // With no clients there is no deadline, and poll waits until the pipe or a listening
            // socket is readable. Otherwise it waits for the nearest deadline; for example,
            // deadlines 300 and 900 ms away give 300.
            int timeout = -1;
            const uint64_t now = GetTickCount64();
            for (const Client& c : clients_) {
                fds.push_back({c.fd, POLLIN, 0});
                const int left = c.deadline > now ? static_cast<int>(c.deadline - now) : 0;
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }
            // A failed poll, such as one interrupted by a signal, simply starts the pass again.
            if (poll(fds.data(), fds.size(), timeout) < 0) continue;
            if (fds[0].revents) {
                char buf[64];
                // The pipe is drained completely, so one wake does not end the next poll as well.
                while (read(wake_[0], buf, sizeof(buf)) > 0) {
                }
            }
            // Clients first: accepting appends to clients_, whose indices match fds from first_client.
            std::vector<Client> still;
            for (size_t i = 0; i < clients_.size(); ++i) {
                Client& c = clients_[i];
                // A client without events is still waiting; for one with events, ReadSome decides.
                // A waiting client is kept only while its deadline has not passed, and is closed
                // after that.
                const bool waiting = fds[first_client + i].revents ? ReadSome(c) : true;
                if (waiting && GetTickCount64() < c.deadline) {
                    still.push_back(c);
                    continue;
                }
                if (waiting) LX_TRACE("a cross-process client sent no whole packet in time");
                close(c.fd);
            }
            clients_.swap(still);
            // Clients accepted here are appended after the client pass, so they are first polled
            // on the next pass.
            for (size_t i = 1; i < first_client; ++i) {
                if (fds[i].revents & POLLIN) Accept(fds[i].fd, handles[i]);
            }
        }
    }

    // Reads what is there; true while the client is still owed bytes and still connected.
    bool ReadSome(Client& c) {
        // got tracks how much of the packet has arrived across calls; for example, 10 bytes in one
        // recv, and the rest on a later pass, continue at offset 10. A recv of 0 (peer closed)
        // falls through to false.
        for (;;) {
            const ssize_t n = recv(c.fd, reinterpret_cast<char*>(&c.packet) + c.got, sizeof(Packet) - c.got,
                                   MSG_DONTWAIT);
            if (n > 0) {
                c.got += static_cast<size_t>(n);
                if (c.got < sizeof(Packet)) continue;
                Deliver(c.handle, c.packet);
                return false;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n < 0 && errno == EINTR) continue;
            return false;  // gone mid-packet or error
        }
    }

    void Accept(int listen_fd, uintptr_t handle) {
        for (;;) {
            // The listening socket is nonblocking, so the loop takes every pending connection and
            // ends when accept4 fails, typically with EAGAIN.
            const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            {
                // The descriptor may have been closed since the poll began.
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = fds_.find(handle);
                // The descriptor comparison also catches a window whose socket SetWindowTitle
                // replaced under the same handle.
                if (it == fds_.end() || it->second != listen_fd) {
                    close(fd);
                    return;
                }
            }
            if (clients_.size() >= kMaxClients) {
                // Too many half-sent packets at once: the oldest waiter makes room.
                LX_TRACE("too many cross-process clients; dropping the oldest");
                close(clients_.front().fd);
                clients_.erase(clients_.begin());
            }
            // The deadline counts from accept time. A packet that is already readable is delivered
            // at once, and that connection is closed.
            Client c{fd, handle, GetTickCount64() + kClientTimeoutMs};
            if (ReadSome(c)) {
                clients_.push_back(c);
            } else {
                close(fd);
            }
        }
    }

    void Deliver(uintptr_t handle, const Packet& p);

    std::mutex mutex_;
    std::unordered_map<uintptr_t, int> fds_;  // guarded by mutex_
    std::vector<int> closing_;                // guarded by mutex_
    bool stop_ = false;                       // guarded by mutex_
    int wake_[2] = {-1, -1};
    pid_t owner_ = 0;  // the process that started thread_
    std::unique_ptr<std::thread> thread_;
    std::vector<Client> clients_;  // listener thread only
};

// Only what crosses processes by design reaches the window: anything else could carry a number
// this process would take for one of its own pointers.
void Listener::Deliver(uintptr_t handle, const Packet& p) {
    // WM_LX_FOREGROUND needs only the magic. Any other message must also be listed for that window
    // through AcceptFromOtherProcesses.
    bool accepted = p.magic == kPacketMagic && p.msg == WM_LX_FOREGROUND;
    if (p.magic == kPacketMagic && !accepted) {
        // Lookup takes the registry lock itself, so it runs before the lock below. accepted is
        // read under that lock because AcceptFromOtherProcesses writes it under the same lock.
        std::shared_ptr<WindowRecord> rec = Lookup(ToHandle(handle));
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        accepted = rec && std::find(rec->accepted.begin(), rec->accepted.end(), p.msg) != rec->accepted.end();
    }
    if (!accepted) {
        LX_TRACE(Format(u"dropped message %u from another process", p.msg));
        return;
    }
    // The message is queued like a local post. If the window was destroyed meanwhile, PostMessage
    // finds no record and the message is dropped.
    PostMessage(ToHandle(handle), p.msg, static_cast<WPARAM>(p.wparam), static_cast<LPARAM>(p.lparam));
}

// Listens for the titled window; false when the socket cannot be made (the window still works
// inside the process).
bool Publish(uintptr_t handle, WindowRecord& rec) {
    // For example, the title "ab" in process 42 with handle 65536 gives
    // "<folder>/w-6162-42-65536.sock"; the process id and handle keep windows with the same title
    // apart.
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return false;
    rec.socket_path = folder + "/w-" + TitleKey(rec.title) + "-" + std::to_string(getpid()) + "-" +
                      std::to_string(handle) + ".sock";
    sockaddr_un addr;
    if (!FillAddress(rec.socket_path, addr)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Any file left at that name is removed so bind can create the socket.
    unlink(rec.socket_path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0) {
        LX_TRACE("cannot listen on " + rec.socket_path);
        close(fd);
        return false;
    }
    // listen_fd is set only on success, and Unpublish relies on it to know whether anything needs
    // undoing.
    rec.listen_fd = fd;
    Listener::Instance().Add(handle, fd);
    return true;
}

void Unpublish(uintptr_t handle, WindowRecord& rec) {
    if (rec.listen_fd < 0) return;
    Listener::Instance().Remove(handle);
    unlink(rec.socket_path.c_str());
    rec.listen_fd = -1;
}

// Matches local records by queue identity and leaves remote records in place; unpublishing happens
// after the registry lock is released.
void RemoveThreadWindows(ThreadQueue* queue) {
    std::vector<std::pair<uintptr_t, std::shared_ptr<WindowRecord>>> dead;
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        for (auto it = g_windows.begin(); it != g_windows.end();) {
            if (!it->second->remote && it->second->queue_raw == queue) {
                dead.emplace_back(it->first, it->second);
                it = g_windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& [h, rec] : dead) Unpublish(h, *rec);
}

// ---------------------------------------------------------------------------------------------
// Get, peek, wait

// Runs the sends queued for this thread; no lock is held while a procedure runs.
void RunIncomingSends(ThreadQueue& q) {
    // Sends are taken one at a time, so sends queued while a procedure runs are handled in the
    // same call. Dispatch goes through the registry, so a send to a window destroyed since gets 0.
    for (;;) {
        std::shared_ptr<SendRecord> rec;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.sends.empty()) return;
            rec = q.sends.front();
            q.sends.pop_front();
        }
        CompleteSend(rec, DispatchMessage(rec->msg));
    }
}

// Order of preference: incoming sends run first, then the oldest posted message, then WM_QUIT,
// then the earliest due timer. With remove false, the message stays where it is, quit stays set
// and the timer is not rescheduled.
bool TakeMessage(ThreadQueue& q, MSG* out, bool remove) {
    RunIncomingSends(q);
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.posted.empty()) {
        *out = q.posted.front();
        if (remove) q.posted.pop_front();
        return true;
    }
    if (q.quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount()};
        if (remove) q.quit = false;
        return true;
    }
    const uint64_t now = GetTickCount64();
    Timer* due = nullptr;
    for (auto& t : q.timers) {
        if (t.due <= now && (!due || t.due < due->due)) due = &t;
    }
    if (due) {
        *out = MSG{due->hwnd, WM_TIMER, due->id, 0, static_cast<uint32_t>(now)};
        // The timer is rescheduled from now; for example, with elapse 100 ms, due at 1000 and
        // taken at 1030, it is next due at 1130.
        if (remove) due->due = now + due->elapse_ms;
        return true;
    }
    return false;
}

// Milliseconds until the next timer is due (0 when one is due), or kInfinite. Under q.mutex.
uint32_t NextTimerWait(const ThreadQueue& q) {
    if (q.timers.empty()) return kInfinite;
    const uint64_t now = GetTickCount64();
    uint64_t next = UINT64_MAX;
    for (const auto& t : q.timers) next = std::min(next, t.due);
    // The wait is clamped below kInfinite so a long timer wait is never read as waiting forever.
    return next <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(next - now, kInfinite - 1));
}

bool HasWork(const ThreadQueue& q) { return !q.posted.empty() || !q.sends.empty() || q.quit; }

// Waits until a message, a send or a due timer is there, or timeout_ms passes. With `done`, also
// returns once *done is set: a pump's platform events (a click closing a popup) may set it.
bool WaitOn(ThreadQueue& q, uint32_t timeout_ms, const bool* done = nullptr) {
    const uint64_t deadline = timeout_ms == kInfinite ? UINT64_MAX : GetTickCount64() + timeout_ms;
    for (;;) {
        if (done && *done) return false;
        uint32_t wait_ms;
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            // woken is cleared under the lock before work is checked, so any Wake after this check
            // ends the wait below.
            q.woken = false;
            if (HasWork(q)) return true;
            const uint32_t timer_ms = NextTimerWait(q);
            if (timer_ms == 0) return true;
            const uint64_t now = GetTickCount64();
            if (now >= deadline) return false;
            const uint64_t left = deadline == UINT64_MAX ? kInfinite : deadline - now;
            // The wait is the shortest of the time left and the next timer; for example, 500 ms to
            // the deadline and a timer due in 200 ms give 200.
            wait_ms = static_cast<uint32_t>(std::min<uint64_t>({left, timer_ms, kInfinite}));
            if (!q.pump) {
                auto pred = [&] { return q.woken || HasWork(q); };
                if (wait_ms == kInfinite) {
                    q.cv.wait(lock, pred);
                } else {
                    q.cv.wait_for(lock, std::chrono::milliseconds(wait_ms), pred);
                }
                // After cv wakes or times out the loop checks again, and a timeout that reached
                // the deadline returns false on the next pass.
                continue;
            }
        }
        // With a pump, the wait happens in pump->Wait outside the lock; platform events handled
        // there may set *done, which the top of the loop checks.
        q.pump->Wait(wait_ms);
    }
}

// Posts to a local record; false when its thread is gone.
bool PostLocal(const WindowRecord& rec, const MSG& msg) {
    // dead is checked under the queue lock, so a post after the owner's exit is refused instead of
    // being left in a queue that nobody reads.
    std::shared_ptr<ThreadQueue> q = rec.queue.lock();
    if (!q) return false;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (q->dead) return false;
        q->posted.push_back(msg);
        q->Wake();
    }
    if (q->pump) q->pump->Wake();
    return true;
}

// This thread's running MessageLoops, with the innermost last.
thread_local std::vector<MessageLoop*> t_loops;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Windows

HWND CreateMessageWindow(IWindowProc* proc, std::u16string_view title) {
    // The window is registered before WM_CREATE, so its procedure can already post to its own
    // handle and set timers on it. A titled window is also published, and the result of Publish is
    // ignored.
    auto rec = std::make_shared<WindowRecord>();
    rec->proc = proc;
    rec->queue = CurrentQueuePtr();
    rec->queue_raw = &CurrentQueue();
    rec->title = std::u16string(title);
    uintptr_t handle;
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        handle = g_next_handle++;
        g_windows[handle] = rec;
    }
    if (!rec->title.empty()) Publish(handle, *rec);
    const HWND hwnd = ToHandle(handle);
    if (proc) proc->WindowProc(hwnd, WM_CREATE, 0, 0);
    return hwnd;
}

bool DestroyWindow(HWND hwnd) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    // Only the owning thread can destroy a local window. WM_DESTROY runs while the handle is still
    // registered, and afterwards the window's timers and posted messages are purged from this
    // queue.
    if (!rec || rec->remote || rec->queue_raw != &CurrentQueue()) return false;
    if (rec->proc) rec->proc->WindowProc(hwnd, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        g_windows.erase(FromHandle(hwnd));
    }
    Unpublish(FromHandle(hwnd), *rec);
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   q.posted.end());
    return true;
}

bool IsWindow(HWND hwnd) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    if (!rec) return false;
    // A remote window counts as alive while its socket still accepts a connection.
    if (!rec->remote) return true;
    const int fd = ConnectTo(rec->socket_path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::u16string GetWindowTitle(HWND hwnd) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    if (!rec) return {};
    // The title is read under the registry lock because SetWindowTitle writes it under that lock.
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    return rec->title;
}

bool SetWindowTitle(HWND hwnd, std::u16string_view title) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    if (!rec || rec->remote) return false;
    // The socket name contains the title, so the old socket goes before the title changes, and a
    // new one is made only for a non-empty title.
    Unpublish(FromHandle(hwnd), *rec);
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        rec->title = std::u16string(title);
    }
    if (!title.empty()) Publish(FromHandle(hwnd), *rec);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Posting and sending

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    if (!rec) return false;
    // For a remote window, true means only that the whole packet was sent; the other process may
    // still drop it in Deliver.
    if (rec->remote) return SendPacket(rec->socket_path, msg, wParam, lParam);
    return PostLocal(*rec, MSG{hwnd, msg, wParam, lParam, GetTickCount()});
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    if (!rec) return 0;
    if (rec->remote) {
        // No reply crosses processes, so a remote send acts as a post and returns 0.
        SendPacket(rec->socket_path, msg, wParam, lParam);
        return 0;
    }
    ThreadQueue& self = CurrentQueue();
    // On the owning thread the procedure is called directly, without going through the queue.
    if (rec->queue_raw == &self) return rec->proc ? rec->proc->WindowProc(hwnd, msg, wParam, lParam) : 0;

    std::shared_ptr<ThreadQueue> target = rec->queue.lock();
    if (!target) return 0;
    auto send = std::make_shared<SendRecord>();
    send->msg = MSG{hwnd, msg, wParam, lParam, GetTickCount()};
    send->sender = CurrentQueuePtr();
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->dead) return 0;
        target->sends.push_back(send);
        target->Wake();
    }
    if (target->pump) target->pump->Wake();
    // While waiting, answer sends made to this thread so two threads sending to each other go on.
    for (;;) {
        RunIncomingSends(self);
        std::unique_lock<std::mutex> lock(self.mutex);
        if (send->done) break;
        // The wait ends when CompleteSend sets done or when a send arrives for this thread, which
        // the next pass runs.
        self.cv.wait(lock, [&] { return send->done || !self.sends.empty(); });
        if (send->done) break;
    }
    return send->result;
}

// ---------------------------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    ThreadQueue& q = CurrentQueue();
    // Works only on the owning thread. The same hwnd and id restarts the existing timer with the
    // new interval instead of adding a second one.
    if (!rec || rec->remote || rec->queue_raw != &q) return 0;
    const uint64_t due = GetTickCount64() + elapse_ms;
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto& t : q.timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse_ms = elapse_ms;
            t.due = due;
            return id;
        }
    }
    q.timers.push_back(Timer{hwnd, id, elapse_ms, due});
    return id;
}

// Searches only the calling thread's queue; true when a timer was removed.
bool KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    const auto before = q.timers.size();
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                   q.timers.end());
    return q.timers.size() != before;
}

// ---------------------------------------------------------------------------------------------
// Get, peek, dispatch

void PostQuitMessage(int exit_code) {
    // The quit is a flag, not a queued message. TakeMessage reports it after all posted messages,
    // and a second call before it is taken only replaces the code.
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.quit = true;
    q.quit_code = exit_code;
    q.Wake();
}

// Blocks until a message is taken; returns false only for WM_QUIT, whose wParam holds the exit
// code.
bool GetMessage(MSG* msg) {
    ThreadQueue& q = CurrentQueue();
    while (!TakeMessage(q, msg, true)) WaitOn(q, kInfinite);
    return msg->message != WM_QUIT;
}

// Runs the incoming sends and never waits.
bool PeekMessage(MSG* msg, bool remove) { return TakeMessage(CurrentQueue(), msg, remove); }

bool WaitMessage(uint32_t timeout_ms) { return WaitOn(CurrentQueue(), timeout_ms); }

LRESULT DispatchMessage(const MSG& msg) {
    std::shared_ptr<WindowRecord> rec = Lookup(msg.hwnd);
    // Remote windows, unknown handles and windows without a procedure all give 0.
    if (!rec || rec->remote || !rec->proc) return 0;
    return rec->proc->WindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void SetThreadPump(IThreadPump* pump) { CurrentQueue().pump = pump; }

// ---------------------------------------------------------------------------------------------
// Cross-process lookup

HWND FindWindow(std::u16string_view title) {
    // Local windows come first. After that the runtime folder is searched for sockets of this
    // title in any process, and the first one that accepts a connection is used.
    if (title.empty()) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        for (auto& [h, rec] : g_windows) {
            if (!rec->remote && rec->title == title) return ToHandle(h);
        }
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return nullptr;
    const std::string prefix = "w-" + TitleKey(title) + "-";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return nullptr;
    std::string found;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = folder + "/" + name;
        const int fd = ConnectTo(path);
        if (fd < 0) {
            unlink(path.c_str());  // left behind by a process that ended without cleaning up
            continue;
        }
        close(fd);
        found = path;
        break;
    }
    closedir(dir);
    if (found.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    for (auto& [h, rec] : g_windows) {
        // An existing remote record for the same socket is reused, so repeated lookups return the
        // same handle.
        if (rec->remote && rec->socket_path == found) return ToHandle(h);
    }
    auto rec = std::make_shared<WindowRecord>();
    rec->remote = true;
    rec->title = std::u16string(title);
    rec->socket_path = found;
    const uintptr_t handle = g_next_handle++;
    g_windows[handle] = rec;
    return ToHandle(handle);
}

bool SetForegroundWindow(HWND hwnd) { return PostMessage(hwnd, WM_LX_FOREGROUND, 0, 0); }

// Appends to the window's list; listing a message twice has no further effect.
bool AcceptFromOtherProcesses(HWND hwnd, std::initializer_list<UINT> messages) {
    std::shared_ptr<WindowRecord> rec = Lookup(hwnd);
    if (!rec || rec->remote) return false;
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    rec->accepted.insert(rec->accepted.end(), messages.begin(), messages.end());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Message loop

struct MessageLoop::Impl {
    std::vector<IMessageFilter*> filters;
    std::vector<IIdleHandler*> idle_handlers;
};

MessageLoop::~MessageLoop() { delete impl_; }

// Impl is created on first use and deleted by the destructor.
MessageLoop::Impl& MessageLoop::impl() {
    if (!impl_) impl_ = new Impl;
    return *impl_;
}

void MessageLoop::AddMessageFilter(IMessageFilter* filter) { impl().filters.push_back(filter); }
void MessageLoop::RemoveMessageFilter(IMessageFilter* filter) {
    auto& v = impl().filters;
    v.erase(std::remove(v.begin(), v.end(), filter), v.end());
}
void MessageLoop::AddIdleHandler(IIdleHandler* handler) { impl().idle_handlers.push_back(handler); }
void MessageLoop::RemoveIdleHandler(IIdleHandler* handler) {
    auto& v = impl().idle_handlers;
    v.erase(std::remove(v.begin(), v.end(), handler), v.end());
}

bool MessageLoop::PreTranslateMessage(MSG* msg) {
    // Copy: a filter may remove itself while it runs.
    const std::vector<IMessageFilter*> filters = impl().filters;
    // The filter added last is asked first, and the first one that returns true consumes the
    // message.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->PreTranslateMessage(msg)) return true;
    }
    return false;
}

bool MessageLoop::OnIdle(int) {
    const std::vector<IIdleHandler*> handlers = impl().idle_handlers;
    bool again = false;
    // Every handler runs even after one asks for more, and the loop keeps idling while any of them
    // does.
    for (IIdleHandler* h : handlers) again |= h->OnIdle();
    return again;
}

// RunModal ends on the quit it posted again, and Run reads the exit code from that quit.
int MessageLoop::Run() {
    bool done = false;
    RunModal(&done);
    MSG msg;
    // RunModal posted the quit again for enclosing loops; the outermost loop takes it here.
    if (t_loops.empty()) {
        PeekMessage(&msg, true);
        return static_cast<int>(msg.wParam);
    }
    // Inside an enclosing loop the quit stays queued, so that loop's RunModal ends too.
    PeekMessage(&msg, false);
    return static_cast<int>(msg.wParam);
}

// Idle handlers run while no message is there until none asks for more; then the thread waits,
// which also ends when *done is set. idle_count restarts at 0 for each message.
bool MessageLoop::RunModal(const bool* done) {
    t_loops.push_back(this);
    ThreadQueue& q = CurrentQueue();
    bool quit = false;
    while (!*done) {
        MSG msg;
        int idle_count = 0;
        bool took = false;
        while (!*done && !(took = TakeMessage(q, &msg, true))) {
            if (!OnIdle(idle_count++)) WaitOn(q, kInfinite, done);
        }
        // took is false only when *done was set, so the loop ends without any quit.
        if (!took) break;
        if (msg.message == WM_QUIT) {
            // The quit is posted again so each enclosing loop also ends, and the return value is
            // false in that case.
            PostQuitMessage(static_cast<int>(msg.wParam));
            quit = true;
            break;
        }
        if (!PreTranslateMessage(&msg)) DispatchMessage(msg);
    }
    t_loops.pop_back();
    return !quit;
}

// The calling thread's innermost running loop, or null outside any loop.
MessageLoop* MessageLoop::ForCurrentThread() { return t_loops.empty() ? nullptr : t_loops.back(); }
