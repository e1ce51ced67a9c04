// The HTTP client against the simulator: outcomes, staging, headers, redirects, sessions, retries
// with a manual clock, time-outs, withdrawal and shut-down.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "net/HttpClient.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "tests/net/WebSim.h"
#include "tests/support/TestSupport.h"

namespace {

using nettest::WebSim;

// Remembers what the handlers saw; owned by the test.
struct RecordingEvent : IHttpTaskEvent {
    void OnTaskSucceeded(HttpTask* task) override { Record(task, true); }
    void OnTaskFailed(HttpTask* task) override { Record(task, false); }
    // Copies what the tests check out of the task while the handler runs, so every later
    // expectation reads these copies and never touches the task again.
    void Record(HttpTask* task, bool ok) {
        (ok ? succeeded : failed)++;
        status = task->m_dwStatusCode;
        body = task->GetResultString();
        headers = task->m_headers;
        url = task->m_strUrl;
        save_path = task->m_strSavePath;
    }
    // Tests wait on this sum to learn that a handler ran. They then check that it is exactly one
    // call, so a double report or a success followed by a failure shows up.
    int calls() const { return succeeded + failed; }
    int succeeded = 0;
    int failed = 0;
    uint32_t status = 0;
    std::string body;
    HttpHeaderMap headers;
    std::u16string url;
    std::u16string save_path;
};

// Due ticks and back-off on a clock the test moves by hand.
class ManualClock : public IHttpClock {
public:
    uint64_t Now() override { return now_; }
    // Waits on the wake and exit events in 5 ms slices. An event returns at once, but a time-out
    // is only reported once the test has moved now_ to the target. For example, at now 1000 with
    // ms 120000 the target is 121000: Advance(119999) keeps waiting and Advance(1) ends it.
    uint32_t Wait(Event* wake, Event* exit, uint64_t ms) override {
        // Both counters are read by the tests. waits_ shows that the worker has gone idle, and
        // last_wait_ shows how long it asked to sleep.
        waits_.fetch_add(1);
        last_wait_ = ms;
        const uint64_t until = now_ + ms;
        for (;;) {
            const uint32_t r = WaitForAnyEvent({wake, exit}, 5);
            if (r != kWaitTimeout) return r;
            if (now_ >= until) return kWaitTimeout;
        }
    }
    void Advance(uint64_t ms) { now_ += ms; }
    uint64_t last_wait() const { return last_wait_; }
    int waits() const { return waits_; }

private:
    // These fields are atomic because the client's worker calls Now and Wait while the test thread
    // calls Advance and reads the counters.
    std::atomic<uint64_t> now_{1000};
    std::atomic<uint64_t> last_wait_{0};
    std::atomic<int> waits_{0};
};

// Byte i is i % 251, so n=3 gives 0,1,2. A block that is lost, repeated or shifted puts the wrong
// bytes at later positions and fails the comparison.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// Counts the names in the temp folder that begin with "TFR". rfind with position 0 is a prefix
// test. The tests expect this count to fall back to zero after every transfer.
size_t StagingFilesLeft() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(NativePath(TempFilePath()))) {
        if (e.path().filename().string().rfind("TFR", 0) == 0) ++n;
    }
    return n;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        client_ = HttpClient::GetInstance();
    }
    // Runs after every test, including those that already called DestroyInstance themselves.
    void TearDown() override { HttpClient::DestroyInstance(); }

    // The task is allocated with new and never deleted by the test. An empty save path keeps the
    // body in memory, where GetResultString returns it.
    HttpTask* NewTask(const std::string& path, const std::string& save = "") {
        return new HttpTask(Utf8ToUtf16(sim_.Url(path)), Utf8ToUtf16(save));
    }
    // Adds the task and pumps until its event has been called.
    void Run(HttpTask* task, RecordingEvent& event, uint32_t timeout_ms = 15000) {
        // An ASSERT inside this helper only returns from the helper. The calling test goes on, and
        // its own expectations then fail.
        ASSERT_TRUE(client_->AddTask(task, &event));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return event.calls() > 0; }, timeout_ms));
    }

    WebSim sim_;
    HttpClient* client_ = nullptr;
};

TEST_F(HttpClientTest, BodiesOfEverySizeArriveWholeInMemory) {
    // 1024 bytes once needed a second, empty read; 1000 bytes one read; 0 bytes is no body.
    for (size_t n : {0u, 1u, 1000u, 1024u, 1025u, 300000u, 3u << 20}) {
        SCOPED_TRACE(n);
        RecordingEvent event;
        // Sizes run from no body, across the 1000/1024 read boundary, up to 3u << 20, which is
        // 3145728 bytes.
        Run(NewTask("/test/bytes?n=" + std::to_string(n)), event);
        EXPECT_EQ(event.succeeded, 1);
        EXPECT_EQ(event.status, 200u);
        EXPECT_EQ(event.body, Pattern(n));
    }
    // Bodies kept in memory, even the 3 MiB one, must leave no staging file behind.
    EXPECT_EQ(StagingFilesLeft(), 0u);
}

TEST_F(HttpClientTest, StatusOutside200To299FailsWithTheStatusKept) {
    for (uint32_t code : {304u, 404u, 500u, 300u, 204u}) {
        SCOPED_TRACE(code);
        RecordingEvent event;
        Run(NewTask("/test/status/" + std::to_string(code)), event);
        // Only 2xx counts as success. 204 succeeds, while 300, 304, 404 and 500 each fail. In both
        // cases the status code reaches the handler.
        EXPECT_EQ(event.failed, code >= 300 ? 1 : 0);
        EXPECT_EQ(event.succeeded, code >= 300 ? 0 : 1);
        EXPECT_EQ(event.status, code);
    }
    EXPECT_EQ(StagingFilesLeft(), 0u);
}

TEST_F(HttpClientTest, FolderSavePathBecomesAUniqueDownFile) {
    const std::string dir = testsupport::MakeTempDir("downloads");
    // A trailing separator, whether "/" or "\\", marks the save path as a folder. The client then
    // picks a file name there that begins with "DOWN".
    for (const char* sep : {"/", "\\"}) {
        RecordingEvent event;
        Run(NewTask("/test/bytes?n=5000", dir + sep), event);
        ASSERT_EQ(event.succeeded, 1);
        const std::string saved = NativePath(event.save_path);
        EXPECT_EQ(ParentPath(event.save_path), Utf8ToUtf16(dir));
        EXPECT_EQ(FileNameOf(event.save_path).substr(0, 4), u"DOWN");
        EXPECT_EQ(testsupport::ReadFile(saved), Pattern(5000));
        // When the body goes to a file, nothing is kept in memory.
        EXPECT_TRUE(event.body.empty());
    }
}

TEST_F(HttpClientTest, AFolderSaveThatCannotBePlacedLeavesNoDownFile) {
    const std::string dir = testsupport::MakeTempDir("down-fails");
    RecordingEvent event;
    // The hold path sends part of the body and then waits until Release("down") lets the rest
    // through, which leaves time to act on the staging file.
    ASSERT_TRUE(client_->AddTask(NewTask("/test/hold?n=5000&after=1000&token=down", dir + "/"), &event));
    // The staging file goes missing before the body is complete: neither rename nor copy works.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return StagingFilesLeft() == 1; }));
    // Every "TFR" file in the temp folder is deleted here, not just the one this task made.
    for (const auto& e : std::filesystem::directory_iterator(NativePath(TempFilePath()))) {
        if (e.path().filename().string().rfind("TFR", 0) == 0) std::filesystem::remove(e.path());
    }
    ASSERT_TRUE(sim_.Release("down"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return event.calls() == 1; }));
    EXPECT_EQ(event.failed, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a DOWN file was left behind";
}

TEST_F(HttpClientTest, SavedFileReplacesAnExistingOne) {
    const std::string path = testsupport::MakeTempDir("save") + "/out.bin";
    // The old file is larger than the new body. Reading exactly 10 bytes back proves the file was
    // replaced rather than written over in place with the old tail left.
    testsupport::WriteFile(path, std::string(100000, 'x'));
    RecordingEvent event;
    Run(NewTask("/test/bytes?n=10", path), event);
    ASSERT_EQ(event.succeeded, 1);
    EXPECT_EQ(testsupport::ReadFile(path), Pattern(10));
}

TEST_F(HttpClientTest, ByteOrderMarkOnlyForSavedUtf8Text) {
    const std::string dir = testsupport::MakeTempDir("bom");
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* query;
        bool save;
        std::string expected_prefix;
    } cases[] = {
        {"ctype=text/plain;%20Charset=UTF-8", true, bom},
        {"ctype=text/plain;%20charset=utf-8", false, ""},
        {"ctype=text/plain;%20charset=iso-8859-1", true, ""},
        {"ctype=text/plain", true, ""},
        // A body that already has the mark keeps exactly one.
        {"ctype=text/plain;%20charset=UTF-8&bom=1", true, bom},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        RecordingEvent event;
        // i advances only for saved cases, so the files are named f0 to f3.
        const std::string path = c.save ? dir + "/f" + std::to_string(i++) : "";
        Run(NewTask(std::string("/test/bytes?n=3&") + c.query, path), event);
        ASSERT_EQ(event.succeeded, 1);
        const std::string got = c.save ? testsupport::ReadFile(path) : event.body;
        EXPECT_EQ(got, c.expected_prefix + Pattern(3));
    }
}

TEST_F(HttpClientTest, ResponseHeadersAreFormDecodedTrimmedAndLowerCased) {
    RecordingEvent event;
    // After the query's own decoding, the first line reads "X-Name: a+b%41". The client
    // form-decodes it, turning '+' into a space and %41 into 'A', which gives "a bA". The
    // %E4%B8%AD bytes decode as UTF-8 to one character.
    Run(NewTask("/test/header?line=X-Name:%20a%2Bb%2541&line=Mixed-CASE:%20%20Value%20With%20Case%20%20"
                "&line=X-Cut:%20ab%254&line=X-Utf8:%20%25E4%25B8%25AD&line=:novalue"),
        event);
    ASSERT_EQ(event.succeeded, 1);
    EXPECT_EQ(event.headers.at(u"x-name"), u"a bA");
    EXPECT_EQ(event.headers.at(u"mixed-case"), u"Value With Case");
    EXPECT_EQ(event.headers.at(u"x-cut"), u"ab");  // "%" without two characters ends the line
    EXPECT_EQ(event.headers.at(u"x-utf8"), u"中");
    EXPECT_EQ(event.headers.at(u"content-length"), u"2");
    // A line with an empty name, ":novalue", is not stored.
    EXPECT_EQ(event.headers.count(u""), 0u);
    for (const auto& [name, value] : event.headers) EXPECT_EQ(name, ToLower(name));
}

TEST_F(HttpClientTest, PostSendsTheBodyAndTheRequestHeaders) {
    RecordingEvent event;
    HttpTask* task = NewTask("/test/echo");
    // The length 11 keeps the embedded zero byte, which a C string would cut off.
    const std::string body("\x01\x02zero\0byte", 11);
    task->SetBody(body.data(), static_cast<uint32_t>(body.size()));
    task->SetHeaders({{u"User-Agent", u"LoxanRadio"}, {u"X-Session-Key", u"k1"}});
    // This lowercase name replaces the earlier X-Session-Key, so names match without regard to
    // case and the echo shows k2.
    task->SetHeaders({{u"x-session-key", u"k2"}});
    Run(task, event);
    ASSERT_EQ(event.succeeded, 1);
    Json::Value echo;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(event.body.data(), event.body.data() + event.body.size(), &echo, nullptr));
    EXPECT_EQ(echo["method"].asString(), "POST");
    EXPECT_EQ(echo["headers"]["User-Agent"].asString(), "LoxanRadio");
    // SetBody adds this content type by itself.
    EXPECT_EQ(echo["headers"]["Content-Type"].asString(), "application/octet-stream");
    EXPECT_EQ(echo["headers"]["X-Session-Key"].asString(), "k2");
    // This is the base64 of the 11 body bytes, so the zero byte was sent as well.
    EXPECT_EQ(echo["body_b64"].asString(), "AQJ6ZXJvAGJ5dGU=");
    EXPECT_TRUE(echo["headers"]["Expect"].isNull());
}

TEST_F(HttpClientTest, GetWithoutHeadersUsesTheClientAgent) {
    RecordingEvent event;
    Run(NewTask("/test/echo"), event);
    ASSERT_EQ(event.succeeded, 1);
    EXPECT_NE(event.body.find("\"GET\""), std::string::npos);
    // With no headers set, the request carries the client's own agent string.
    EXPECT_NE(event.body.find("\"User-Agent\": \"HttpClient\""), std::string::npos);
}

TEST_F(HttpClientTest, SetBodyRules) {
    HttpTask task(u"http://127.0.0.1/");
    task.SetBody("abc", 3);
    EXPECT_EQ(task.m_dwBodyLen, 3u);
    EXPECT_EQ(task.m_headers.at(u"content-type"), u"application/octet-stream");
    std::string trace;
    // The trace sink is swapped in to capture the rejected-argument trace, and the old sink is put
    // back right after the call.
    TraceSink old = SetTraceSink([&](const std::string& line) { trace += line; });
    task.SetBody(nullptr, 5);
    SetTraceSink(old);
    EXPECT_NE(trace.find("pBody && !IsBadReadPtr( pBody, dwLen )"), std::string::npos);
    // The null body is rejected and the earlier 3-byte body stays.
    EXPECT_EQ(task.m_dwBodyLen, 3u);
    task.SetBody("", 0);
    EXPECT_EQ(task.m_dwBodyLen, 0u);
    EXPECT_EQ(task.m_headers.count(u"Content-Type"), 0u);
    EXPECT_FALSE(client_->AddTask(nullptr, nullptr));
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndMayUpdateTheAddress) {
    for (uint8_t keep : {1, 0}) {
        SCOPED_TRACE(keep);
        RecordingEvent event;
        HttpTask* task = NewTask("/test/redirect/3");
        // With keep set, m_strUrl stays the first address. With it cleared, m_strUrl follows the
        // chain to /test/redirect/0.
        task->m_bKeepUrlOnRedirect = keep;
        Run(task, event);
        ASSERT_EQ(event.succeeded, 1);
        EXPECT_EQ(event.body, "arrived");
        EXPECT_EQ(Utf16ToUtf8(event.url), sim_.Url(keep ? "/test/redirect/3" : "/test/redirect/0"));
    }
    RecordingEvent loop;
    Run(NewTask("/test/redirect-loop"), loop);
    EXPECT_EQ(loop.failed, 1);
    // An endless redirect chain fails, and the last 3xx status is kept.
    EXPECT_EQ(loop.status, 302u);
}

TEST_F(HttpClientTest, NewSessionForgetsCookies) {
    RecordingEvent set, kept, fresh;
    Run(NewTask("/test/cookie/set?v=42"), set);
    Run(NewTask("/test/cookie/get"), kept);
    // The cookie from the first task is sent by the second, so the session is shared across tasks.
    EXPECT_EQ(kept.body, "sid=42");
    HttpTask* task = NewTask("/test/cookie/get");
    task->m_bNewSession = 1;
    Run(task, fresh);
    EXPECT_EQ(fresh.succeeded, 1);
    // A new session drops the cookie, yet the request still succeeds with an empty body.
    EXPECT_EQ(fresh.body, "");
}

TEST_F(HttpClientTest, TasksRunOneAtATimeInQueueOrder) {
    RecordingEvent events[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=" + std::to_string(i)), &events[i]));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return events[3].calls() == 1; }));
    // The last event can fire before its task has left the queue, so the test also waits for
    // PendingCount to reach zero before reading the log.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }));
    const Json::Value log = sim_.Log();
    ASSERT_EQ(log.size(), 4u);
    // The simulator's log keeps requests in arrival order, which must equal the order of AddTask.
    for (Json::ArrayIndex i = 0; i < 4; ++i) EXPECT_EQ(log[i]["query"].asString(), "n=" + std::to_string(i));
    for (const auto& e : events) EXPECT_EQ(e.succeeded, 1);
}

TEST_F(HttpClientTest, TaskAddedWhileTheWorkerIdlesStartsAtOnce) {
    // The manual clock never moves: only the wake-up can start the new task.
    ManualClock clock;
    client_->SetClock(&clock);
    RecordingEvent later, now;
    HttpTask* waiting = NewTask("/test/bytes?n=1");
    // This task is due 600000 ms ahead on a clock that never advances, so only a wake-up can get
    // the worker past it.
    waiting->m_dwDueTick = clock.Now() + 600000;
    ASSERT_TRUE(client_->AddTask(waiting, &later));
    ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=2"), &now));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return now.succeeded == 1; }));
    // The worker is idle, waiting for the far due tick.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return clock.waits() >= 1; }));
    // The worker asks to sleep for due tick minus now, which is exactly 600000.
    EXPECT_EQ(clock.last_wait(), 600000u);
    RecordingEvent woken;
    ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=3"), &woken));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return woken.succeeded == 1; }));
    EXPECT_EQ(later.calls(), 0);
    // Withdrawing `later` drops the far task, which PendingCount then confirms. The local event is
    // not left in the queue.
    client_->RemoveTaskEvent(&later);
    EXPECT_EQ(client_->PendingCount(), 0u);
}

TEST_F(HttpClientTest, HeaderLinesEndedByABareLineFeed) {
    RecordingEvent event;
    Run(NewTask("/test/lfheaders?n=5"), event);
    EXPECT_EQ(event.succeeded, 1);
    EXPECT_EQ(event.body, Pattern(5));
    // A header line ended by a lone LF is still split and stored.
    EXPECT_EQ(event.headers[u"x-bare"], u"lf");
}

TEST_F(HttpClientTest, RetriesBackOffTwoFourEightMinutesAndReportOnce) {
    ManualClock clock;
    client_->SetClock(&clock);
    RecordingEvent event;
    HttpTask* task = NewTask("/test/status/503");
    // Three retries follow the first try, which makes four requests in all.
    task->m_byRetryTotal = task->m_byRetryLeft = 3;
    ASSERT_TRUE(client_->AddTask(task, &event));
    // The pause doubles each time: 120000, 240000 and 480000 ms are two, four and eight minutes.
    for (uint64_t pause : {120000u, 240000u, 480000u}) {
        SCOPED_TRACE(pause);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return clock.last_wait() == pause; }));
        // The count is taken while the worker waits, so the one new request is the retry this
        // pause allows.
        const size_t before = sim_.RequestCount();
        clock.Advance(pause - 1);  // one millisecond short: nothing may run
        clock.Advance(1);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return sim_.RequestCount() == before + 1; }));
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return event.calls() == 1; }));
    EXPECT_EQ(event.failed, 1);
    EXPECT_EQ(event.status, 503u);
    EXPECT_EQ(sim_.RequestCount(), 4u);
    EXPECT_EQ(client_->PendingCount(), 0u);
}

TEST_F(HttpClientTest, RemovingTheRunningTasksEventSilencesIt) {
    RecordingEvent event;
    // The slow path sends 20 chunks of 1000 bytes 50 ms apart, about one second in all. The event
    // is withdrawn while the body is still arriving.
    ASSERT_TRUE(client_->AddTask(NewTask("/test/slow?n=20000&chunk=1000&delay_ms=50"), &event));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sim_.RequestCount() == 1; }));
    client_->RemoveTaskEvent(&event);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }));
    EXPECT_EQ(event.calls(), 0);
}

TEST_F(HttpClientTest, AWithdrawnRunningTaskIsNotTriedAgain) {
    ManualClock clock;
    client_->SetClock(&clock);
    RecordingEvent event;
    // With close=1 the server breaks the connection after Release, so the body ends short and the
    // transfer fails.
    HttpTask* task = NewTask("/test/hold?n=4000&after=1000&close=1&token=retry");
    task->m_byRetryTotal = task->m_byRetryLeft = 3;
    ASSERT_TRUE(client_->AddTask(task, &event));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sim_.RequestCount() == 1; }));
    client_->RemoveTaskEvent(&event);
    ASSERT_TRUE(sim_.Release("retry"));  // the body breaks off: the task fails
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }));
    EXPECT_EQ(event.calls(), 0);
    // Once the event has been withdrawn, a failure leads to no back-off wait and no second
    // request.
    EXPECT_EQ(clock.waits(), 0);  // no retry was due to wait for
    EXPECT_EQ(sim_.RequestCount(), 1u);
}

TEST_F(HttpClientTest, RemovingQueuedEventsDeletesTheirTasks) {
    RecordingEvent first, second;
    // This slow task keeps the worker busy while the three tasks that share `second` wait in the
    // queue.
    ASSERT_TRUE(client_->AddTask(NewTask("/test/slow?n=4000&chunk=1000&delay_ms=50"), &first));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=1"), &second));
    client_->RemoveTaskEvent(&second);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return first.calls() == 1; }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }));
    EXPECT_EQ(second.calls(), 0);
    // All three queued tasks were dropped before they could run.
    EXPECT_EQ(sim_.RequestCount(), 1u);
}

// Waits, without handling anything, until the client's outcome message is queued on this thread.
bool OutcomeQueued(uint32_t timeout_ms = 10000) {
    const uint64_t deadline = GetTickCount64() + timeout_ms;
    MSG msg;
    // Outcomes arrive as messages on this thread. PeekMessage only looks at the queue, so the
    // handler has not run yet when this returns true.
    while (!PeekMessage(&msg, false)) {
        if (GetTickCount64() >= deadline) return false;
        WaitMessage(5);
    }
    return msg.message == WM_HTTP_TASK_SUCCEEDED || msg.message == WM_HTTP_TASK_FAILED;
}

TEST_F(HttpClientTest, WithdrawnEventOfAnOutcomeOnItsWayIsNotCalled) {
    RecordingEvent event;
    ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=10"), &event));
    // The outcome message is already queued when the event is withdrawn. WaitUntil pumps it, and
    // the handler must not run.
    ASSERT_TRUE(OutcomeQueued());
    client_->RemoveTaskEvent(&event);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }));
    EXPECT_EQ(event.calls(), 0);
}

TEST_F(HttpClientTest, DestroyDropsOutcomesOnTheirWay) {
    RecordingEvent event;
    ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=10"), &event));
    ASSERT_TRUE(OutcomeQueued());
    HttpClient::DestroyInstance();
    // This wait is only a 100 ms message pump. It lets any outcome that is still queued reach
    // dispatch, where it must be dropped.
    testsupport::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(event.calls(), 0);
}

TEST_F(HttpClientTest, BrokenTransfersFailAndLeaveNoStagingFile) {
    HttpTimeouts limits;
    limits.send_ms = 1500;
    limits.block_ms = 1500;
    // Each time-out is 1500 ms, shorter than the stall in all three paths, so each transfer fails
    // on a limit instead of hanging.
    client_->SetTimeouts(limits);
    const std::string dir = testsupport::MakeTempDir("broken");
    for (const char* path :
         {"/test/stall?n=100000&after=3000", "/test/noanswer?hold_s=10", "/test/reset?n=100000&after=3000"}) {
        SCOPED_TRACE(path);
        RecordingEvent event;
        Run(NewTask(path, dir + "/target.bin"), event);
        EXPECT_EQ(event.failed, 1);
        // A broken transfer never puts a partial file at the target path.
        EXPECT_FALSE(PathExists(Utf8ToUtf16(dir + "/target.bin")));
    }
    HttpTask* nowhere = new HttpTask(u"http://127.0.0.1:1/closed");
    RecordingEvent closed;
    Run(nowhere, closed);
    EXPECT_EQ(closed.failed, 1);
    // A refused connection fails with status 0 because no response arrived.
    EXPECT_EQ(closed.status, 0u);
    EXPECT_EQ(StagingFilesLeft(), 0u);
}

TEST_F(HttpClientTest, SlowButSteadyBodyIsNotATimeOut) {
    HttpTimeouts limits;
    limits.block_ms = 1000;
    // 8000 bytes in 500-byte chunks 100 ms apart make 16 chunks, about 1.6 s. That exceeds
    // block_ms, so the limit must apply to each silence rather than to the whole body.
    client_->SetTimeouts(limits);
    RecordingEvent event;
    Run(NewTask("/test/slow?n=8000&chunk=500&delay_ms=100"), event);
    EXPECT_EQ(event.succeeded, 1);
    EXPECT_EQ(event.body, Pattern(8000));
}

TEST_F(HttpClientTest, DestroyAbortsTheRunningTransferAtOnceWithoutReport) {
    // Neither the client's limits nor the server would end the transfer: only the abort can.
    HttpTimeouts limits;
    // block_ms is one hour, longer than any test runs.
    limits.block_ms = 3600000;
    client_->SetTimeouts(limits);
    RecordingEvent running, queued;
    ASSERT_TRUE(client_->AddTask(NewTask("/test/stall?n=100000&after=1000&token=abort"), &running));
    ASSERT_TRUE(client_->AddTask(NewTask("/test/bytes?n=1"), &queued));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sim_.RequestCount() == 1; }));
    // This runs while the server is still holding the body back.
    HttpClient::DestroyInstance();
    // The client hung up while the server still held the body back.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sim_.Events().size() == 1; }));
    EXPECT_EQ(sim_.Events()[0]["token"].asString(), "abort");
    EXPECT_EQ(sim_.Events()[0]["event"].asString(), "client_closed");
    EXPECT_EQ(running.calls() + queued.calls(), 0);
    EXPECT_EQ(StagingFilesLeft(), 0u);
    EXPECT_EQ(sim_.RequestCount(), 1u);  // the queued task never ran
}

TEST_F(HttpClientTest, RequestsGoThroughTheProxyOfTheEnvironment) {
    // The simulator also answers requests in proxy form ("GET http://host/path").
    setenv("http_proxy", sim_.Url().c_str(), 1);
    RecordingEvent event;
    // The .invalid name never resolves, so the request can only succeed through the proxy.
    Run(new HttpTask(u"http://radio.invalid/test/bytes?n=7"), event);
    unsetenv("http_proxy");
    EXPECT_EQ(event.succeeded, 1);
    EXPECT_EQ(event.body, Pattern(7));
    const Json::Value log = sim_.Log();
    ASSERT_EQ(log.size(), 1u);
    // The target shows the full address in proxy form, not just the path.
    EXPECT_EQ(log[0]["target"].asString(), "http://radio.invalid/test/bytes?n=7");
}

}  // namespace
