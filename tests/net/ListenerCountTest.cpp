// Listener counts: reply parsing, the worker's hand-over to the receiver, the window hand-over
// (5046) and which catalogue groups ask for counts.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "net/GetListenerCountHandler.h"
#include "net/ListenerCountPoster.h"
#include "net/ListenerCountRequest.h"
#include "platform/Trace.h"
#include "storage/Config.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "tests/support/TestSupport.h"

namespace {

// Swaps in a trace sink for the object's lifetime and collects every traced line. The destructor
// puts back the sink it replaced, so captures can nest and each one ends with its scope.
struct TraceCapture {
    TraceCapture() {
        // SetTraceSink returns the sink it replaces, which is kept in old for the destructor. The
        // lambda captures this, so the object must outlive any trace call routed to it.
        old = SetTraceSink([this](const std::string& line) {
            // The lock is needed because trace lines may come from the handler's worker thread
            // while the test thread reads Text.
            std::lock_guard<std::mutex> lock(mutex);
            text += line + "\n";
        });
    }
    ~TraceCapture() { SetTraceSink(old); }
    // Returns a copy taken under the lock, so a caller can search it while the worker keeps
    // appending.
    std::string Text() {
        std::lock_guard<std::mutex> lock(mutex);
        return text;
    }
    TraceSink old;
    std::mutex mutex;
    std::string text;
};

// Each case is parsed into a results vector seeded with a {99, 99} entry. Expected always lists
// the whole vector, so every case, failing ones included, also checks that Parse empties the
// output first.
TEST(ListenerCountParse, RepliesGiveTheirResultsInOrder) {
    struct Case {
        const char* reply;
        bool ok;
        // Pairs read as {listener count, channel key}. The 12.9 case expects {12, 7}, so the count
        // is truncated toward zero and the key comes second.
        ListenerCountResults expected;
        // When set, this is the assertion text Parse must trace; null skips the trace check.
        const char* diagnostic;
    } cases[] = {
        {R"({"program_info_list": []})", true, {}, nullptr},
        {R"({"other": 1})", true, {}, nullptr},
        {R"({"program_info_list": [{"channel_key": 7, "listener_count": 12.9}]})", true, {{12, 7}}, nullptr},
        {R"({"program_info_list": [{"channel_key": 7, "listener_count": -3.7}]})", true, {{-3, 7}}, nullptr},
        {R"({"program_info_list": [{"channel_key": "7", "listener_count": 1}, {"channel_key": 8, "listener_count": 2}]})",
         true,
         {{2, 8}},
         nullptr},
        // A key must be an integer: 7.0 and 7.5 are reals, skipped like a text key.
        {R"({"program_info_list": [{"channel_key": 7.0, "listener_count": 1}, {"channel_key": 7.5, "listener_count": 1},
                                  {"channel_key": 3000000000, "listener_count": 1}, {"channel_key": 8, "listener_count": 2}]})",
         true,
         {{2, 8}},
         nullptr},
        {R"({"program_info_list": [{"channel_key": 7, "listener_count": "1"}, {"channel_key": 9}]})",
         true,
         {},
         nullptr},
        {R"({"program_info_list": [{"channel_key": -1, "listener_count": 5}, {"channel_key": 3, "listener_count": -1},
                                  {"channel_key": 4, "listener_count": 0}]})",
         true,
         {{0, 4}},
         nullptr},
        {R"({"program_info_list": [{"channel_key": 1, "listener_count": 2}, 5]})", false, {}, nullptr},
        {R"({"program_info_list": {"channel_key": 1}})", false, {}, "root is not array"},
        {R"({"program_info_list": [)", false, {}, "Json::Reader().parse error"},
        {R"([1, 2])", true, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // A fresh capture per case keeps one case's diagnostic from satisfying the next one.
        TraceCapture trace;
        ListenerCountResults results{{99, 99}};
        EXPECT_EQ(GetListenerCountHandler::Parse(c.reply, &results), c.ok);
        EXPECT_EQ(results, c.expected);
        if (c.diagnostic) {
            // The diagnostic is matched as a substring of all captured text, in the assertion
            // format the handler traces.
            EXPECT_NE(
                trace.Text().find(std::string("get_listener_count_handler: assertion failed: false && L\"") +
                                  c.diagnostic + "\""),
                std::string::npos);
        }
    }
}

// Records what the worker hands over, and on which thread.
struct Receiver : IUpdateRadioListenerCount {
    // Appends under the lock. on_worker latches to false the first time any call arrives on the
    // thread that built the receiver.
    void OnListenerCounts(int groupId, const ListenerCountResults& results) override {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({groupId, results});
        on_worker = on_worker && std::this_thread::get_id() != ui_thread;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
    std::mutex mutex;
    std::vector<std::pair<int, ListenerCountResults>> calls;
    // Set at construction, which runs on the test thread; that thread is treated here as the UI
    // thread.
    std::thread::id ui_thread = std::this_thread::get_id();
    // Starts true and can only turn false, so a single call on the constructing thread fails the
    // final check.
    bool on_worker = true;
};

// Three replies are queued for distinct groups. Only the two with entries produce calls, and the
// calls must come in the order of Enqueue.
TEST(ListenerCountWorker, ParsesFirstInFirstOutOnItsOwnThread) {
    Receiver receiver;
    GetListenerCountHandler& handler = GetListenerCountHandler::Instance();
    handler.SetReceiver(&receiver);
    handler.Start();
    // The capture starts after the first Start, so the search below can only find what the
    // repeated Start traced.
    TraceCapture trace;
    handler.Start();  // a second start is refused with its diagnostic
    EXPECT_NE(trace.Text().find("!events_[EXIT_THREAD] && !events_[TASK_HANDLE] && !handle_thread_"),
              std::string::npos);
    handler.Enqueue(2000031, R"({"program_info_list": [{"channel_key": 5, "listener_count": 10}]})");
    handler.Enqueue(1, R"({"program_info_list": []})");
    handler.Enqueue(1000007, R"({"program_info_list": [{"channel_key": 6, "listener_count": 25.5}]})");
    // Waits for two calls, not three, because the empty list is expected to call nothing.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return receiver.Count() == 2; }));
    // The calls vector is read without its lock only after DestroyInstance.
    GetListenerCountHandler::DestroyInstance();
    ASSERT_EQ(receiver.calls.size(), 2u);  // the empty list called nothing
    EXPECT_EQ(receiver.calls[0].first, 2000031);
    EXPECT_EQ(receiver.calls[0].second, (ListenerCountResults{{10, 5}}));
    // 25.5 becomes 25, the same truncation as in the parse cases.
    EXPECT_EQ(receiver.calls[1].first, 1000007);
    EXPECT_EQ(receiver.calls[1].second, (ListenerCountResults{{25, 6}}));
    EXPECT_TRUE(receiver.on_worker);
}

// Work queued before Start is dropped by Stop, and Start after Stop runs a worker again, so only
// group 4 may reach the receiver.
TEST(ListenerCountWorker, StopDropsWhatIsQueuedAndMayStartAgain) {
    Receiver receiver;
    GetListenerCountHandler& handler = GetListenerCountHandler::Instance();
    handler.SetReceiver(&receiver);
    handler.Enqueue(3,
                    R"({"program_info_list": [{"channel_key": 5, "listener_count": 1}]})");  // before Start
    handler.Stop();
    handler.Start();
    handler.Enqueue(4, R"({"program_info_list": [{"channel_key": 5, "listener_count": 2}]})");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return receiver.Count() == 1; }));
    GetListenerCountHandler::DestroyInstance();
    // Group 3 was queued first and delivery is first in, first out, so finding group 4 at calls[0]
    // shows group 3 was dropped.
    EXPECT_EQ(receiver.calls[0].first, 4);
}

// A window that takes the posted results, as the main window does.
struct CountsWindow : IWindowProc {
    // wParam carries the token the poster handed out and lParam the group id. Take moves ownership
    // of the copy to the window and gives null for a token it does not hold, so an unknown or
    // repeated message adds nothing.
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_LISTENER_COUNTS) {
            if (std::unique_ptr<ListenerCountResults> results = poster->Take(wParam))
                received.push_back({static_cast<int>(lParam), *results});
        }
        return 0;
    }
    // Must be set before any WM_LISTENER_COUNTS is handled, because the poster can only be built
    // once the window handle exists.
    ListenerCountPoster* poster = nullptr;
    std::vector<std::pair<int, ListenerCountResults>> received;
};

// The worker hands its results to the poster, which keeps a copy under a token and posts that
// token to the window. What the window compares is therefore the poster's copy, taken after the
// worker has finished with its own.
TEST(ListenerCountPoster, TheWindowGetsItsOwnCopyAfterTheWorkerFreedTheResults) {
    CountsWindow window;
    HWND hwnd = CreateMessageWindow(&window);
    ListenerCountPoster poster(hwnd);
    window.poster = &poster;
    GetListenerCountHandler& handler = GetListenerCountHandler::Instance();
    handler.SetReceiver(&poster);
    handler.Start();
    handler.Enqueue(2000042, R"({"program_info_list": [{"channel_key": 1, "listener_count": 7},
                                                       {"channel_key": 2, "listener_count": 8}]})");
    // WaitUntil is also what delivers the posted message to the window, since nothing else here
    // pumps messages.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window.received.size() == 1; }));
    GetListenerCountHandler::DestroyInstance();
    EXPECT_EQ(window.received[0].first, 2000042);
    EXPECT_EQ(window.received[0].second, (ListenerCountResults{{7, 1}, {8, 2}}));
    // Outstanding counts copies that were posted but not yet taken. Zero means the Take in the
    // window released the only one.
    EXPECT_EQ(poster.Outstanding(), 0u);
    // A value the poster never posted (or already handed over) gives nothing.
    EXPECT_EQ(poster.Take(0), nullptr);
    EXPECT_EQ(poster.Take(12345), nullptr);
    DestroyWindow(hwnd);
    // Posting to a window that is gone keeps nothing.
    poster.OnListenerCounts(1, {{1, 1}});
    EXPECT_EQ(poster.Outstanding(), 0u);
}

// The message is still queued when the window is destroyed, so no Take ever runs and the copy must
// be released by the poster's destructor.
TEST(ListenerCountPoster, ResultsStillQueuedWhenTheWindowGoesAreFreedWithThePoster) {
    CountsWindow window;
    HWND hwnd = CreateMessageWindow(&window);
    {
        ListenerCountPoster poster(hwnd);
        window.poster = &poster;
        poster.OnListenerCounts(7, {{3, 4}});  // nothing pumps: 5046 stays queued
        EXPECT_EQ(poster.Outstanding(), 1u);
        DestroyWindow(hwnd);  // the queued 5046 goes with the window, unhandled
        EXPECT_EQ(poster.Outstanding(), 1u);
    }  // the poster frees the copy (the sanitizer build reports it otherwise)
    EXPECT_TRUE(window.received.empty());
}

// Kind holds {groupId, type, typeKey}. For example, region 2000031 under the 2000000 root gives
// type 1 and key 31, and theme 1000007 under the 1000000 root gives type 2 and key 7. The
// recommended and network groups answer for themselves with keys 42 and 1.
TEST(ListenerCountRequest, KindsByCatalogueGroup) {
    Group recommended(u"推荐电台", 2000042), network(u"网络电台", 2000001), regions(u"地域电台", 2000000),
        themes(u"主题电台", 1000000), other(u"我的电台", 5);
    Group region(u"北京", 2000031), theme(u"新闻", 1000007), nested(u"子组", 2000099),
        stray(u"北京", 2000031);
    region.parent = &regions;
    theme.parent = &themes;
    // nested is a grandchild of the region root and asks for no counts, so only the first level
    // below a root qualifies.
    nested.parent = &region;
    // stray has the same id and name as region but a parent outside the catalogue roots, so
    // ForNode judges by where the group sits and not by its id alone.
    stray.parent = &other;
    CRadio station;
    // A station under the region root is refused; only groups ask for counts.
    station.parent = &regions;
    struct Case {
        const TreeNode* node;
        bool ok;
        ListenerCountRequest::Kind kind;
    } cases[] = {
        {&recommended, true, {2000042, 1, 42}},
        {&network, true, {2000001, 1, 1}},
        {&region, true, {2000031, 1, 31}},
        {&theme, true, {1000007, 2, 7}},
        {&regions, false, {}},
        {&themes, false, {}},
        {&other, false, {}},
        {&nested, false, {}},
        {&stray, false, {}},
        {&station, false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // -1 labels the null-node case in the failure output.
        SCOPED_TRACE(c.node ? c.node->id : -1);
        // kind is compared only when ForNode succeeds; failing cases leave it unchecked.
        ListenerCountRequest::Kind kind;
        EXPECT_EQ(ListenerCountRequest::ForNode(c.node, &kind), c.ok);
        if (c.ok) {
            EXPECT_EQ(kind.groupId, c.kind.groupId);
            EXPECT_EQ(kind.type, c.kind.type);
            EXPECT_EQ(kind.typeKey, c.kind.typeKey);
        }
    }
}

// The two addresses come from different configured hosts. Url joins the API host with type and
// type_key path segments, and ChannelUrl joins the stream host with a channel2 path that ends in
// /24.
TEST(ListenerCountRequest, AddressesFromTheConfiguredHosts) {
    CConfig& config = CConfig::Instance();
    config.RADIO_API_SERVER_HOST = u"http://api.test";
    config.RADIO_STREAM_PLAY_HOST = u"http://stream.test";
    EXPECT_EQ(ListenerCountRequest::Url(2, 7), u"http://api.test/program_info_list/type/2/type_key/7");
    EXPECT_EQ(ListenerCountRequest::ChannelUrl(12345), u"http://stream.test/channel2/12345/24");
    // Destroying the config singleton discards the hosts written into it above.
    CConfig::DestroyInstance();
}

}  // namespace
