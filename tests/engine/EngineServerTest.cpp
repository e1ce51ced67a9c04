// The engine against real servers on 127.0.0.1: states of files and live streams, buffering,
// broken and unreachable streams, formats and playlists, ICY titles, recording (MP3 copy, LAME,
// WAV limits), HTTP and SOCKS5 proxies, generations, Stop on a hung connection, many open/stop
// cycles, MeasureStreamSpeed and lxplay.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "PlayerEngine.h"
#include "Recorder.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/EngineTestServers.h"
#include "tests/support/TestSupport.h"

using namespace enginetest;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the whole file as bytes; a missing file gives an empty string, which Tone takes to mean
// "not made yet".
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A tone file made once per test process.
std::string Tone(const std::string& name, double seconds, const std::string& codecArgs) {
    // The file is made only when it is missing or empty, so a later call with the same name but
    // other arguments gets the first file.
    const std::string path = testsupport::TempRoot() + "/" + name;
    if (Slurp(path).empty()) {
        EXPECT_TRUE(MakeTone(path, seconds, codecArgs)) << name;
    }
    return path;
}

// A 3 s, 128 kbit/s MP3 tone: the content most tests serve as file or stream.
std::string Mp3Tone() { return Tone("tone.mp3", 3, "-c:a libmp3lame -b:a 128k"); }

// 12 s of a rising tone: every MP3 frame differs, so a frame shows where in the stream it was.
std::string Mp3Chirp() {
    const std::string path = testsupport::TempRoot() + "/chirp.mp3";
    if (Slurp(path).empty()) {
        // Twelve seconds at 44.1 kHz encoded at 128 kbit/s, giving over 400 frames for the index
        // checks below.
        EXPECT_EQ(Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i 'aevalsrc=0.5*sin(2*PI*(300+60*t)*t):s=44100:d=12' "
                      "-c:a libmp3lame -b:a 128k '" + path + "'"), 0);
    }
    return path;
}

// The offsets of the MP3 frames of `data` (from the first frame header on).
std::vector<size_t> Mp3Frames(const std::string& data) {
    // Steps one byte at a time until a header parses, then jumps by that frame's length, so after
    // the first header the walk follows frame boundaries and skips bytes that are not a header.
    std::vector<size_t> frames;
    lxengine::Recorder::Mp3Header header;
    size_t at = 0;
    while (at + 4 <= data.size()) {
        if (!lxengine::Recorder::ParseMp3Header(reinterpret_cast<const uint8_t*>(data.data() + at), data.size() - at, &header)) {
            ++at;
            continue;
        }
        frames.push_back(at);
        at += static_cast<size_t>(header.frameBytes);
    }
    return frames;
}

// The index of `frame` among the frames of `source` (-1 when it is not one of them).
long FrameIndex(const std::string& source, const std::vector<size_t>& sourceFrames, const std::string& frame) {
    // Compares the frame's bytes at each source frame offset and returns the first match; with the
    // chirp every frame differs, so the index is unique.
    for (size_t i = 0; i < sourceFrames.size(); ++i) {
        if (source.compare(sourceFrames[i], frame.size(), frame) == 0) return static_cast<long>(i);
    }
    return -1;
}

// One MPEG-1 Layer III frame holds 1152 samples; at 44100 Hz that is about 26.1 ms.
constexpr double kMp3FrameSeconds = 1152.0 / 44100;

// Position notes carry the position in wParam, in 100 ns units (1e7 per second, as the checks
// below divide).
int64_t PositionOf(const Note& n) { return static_cast<int64_t>(n.wParam); }

// Duration of a media file in seconds as ffprobe reads it (decoding it all).
double ProbeSeconds(const std::string& path) {
    // ffmpeg decodes the file into the null muxer; its progress line uses carriage returns, so tr
    // splits it into lines and the last "time=" value gives the decoded length.
    const std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -f null - -stats 2>&1 | tr '\\r' '\\n' | "
                            "grep -o 'time=[0-9:.]*' | tail -1 | cut -d= -f2";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[64] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    buf[n] = 0;
    int h = 0, m = 0;
    double s = 0;
    // Parses h:m:s, e.g. "00:00:02.01" gives 2.01; output that does not parse gives -1.
    if (std::sscanf(buf, "%d:%d:%lf", &h, &m, &s) != 3) return -1;
    return h * 3600 + m * 60 + s;
}

// Records every Invoke.
class Callback final : public IAsyncCallback {
public:
    // No other interface is offered; the test only needs Invoke.
    LXRESULT QueryInterface(const LXIID&, void** out) override {
        *out = nullptr;
        return LX_E_NOINTERFACE;
    }
    // The count is kept but the object is never freed by it; the test owns it on the stack.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    LXRESULT Invoke(IAsyncResult* result) override {
        int64_t length = 0;
        result->GetProgress(&length);
        const LXRESULT status = result->GetStatus();
        std::lock_guard<std::mutex> lock(mutex);
        // LX_FALSE marks a progress call; any other status is the final call, whose status and
        // length are kept.
        if (status == LX_FALSE) {
            ++progress;
        } else {
            ++finals;
            finalStatus = status;
            finalLength = length;
        }
        return LX_OK;
    }
    int Finals() {
        std::lock_guard<std::mutex> lock(mutex);
        return finals;
    }
    // Starts at 1 for the test's own reference, so back at 1 means the engine has released every
    // reference it took.
    std::atomic<uint32_t> refs{1};
    std::mutex mutex;
    int progress = 0;
    int finals = 0;
    LXRESULT finalStatus = LX_FALSE;
    int64_t finalLength = 0;
};

}  // namespace

TEST(EngineFileTest, LocalFileGoesThroughTheStatesAndReportsPositionsAndSpectrum) {
    // One second of buffer time, null output.
    EngineHarness h(1);
    ASSERT_EQ(h->Open(ToUtf16(Mp3Tone()).c_str(), 0), LX_OK);
    ASSERT_EQ(h->Play(), LX_OK);
    // A 3 s file should end well within 10 s.
    ASSERT_TRUE(h.WaitState(LXSTATE_ENDED, 10000));
    EXPECT_EQ(h.States(), (std::vector<int>{7, 4, 10, 1, 5}));
    ASSERT_FALSE(h.Buffers().empty());
    // The buffer reports finish at 100 percent.
    EXPECT_EQ(h.Buffers().back(), 100);
    LXMediaInfo info;
    ASSERT_EQ(h->GetMediaInfo(&info), LX_OK);
    EXPECT_EQ(info.bitRate, 128);
    // Duration in 100 ns units: 3e7 is 3 s, with 0.1 s of slack.
    EXPECT_NEAR(static_cast<double>(info.duration), 3e7, 0.1e7);
    EXPECT_EQ(info.formatTag, 0x55);

    std::vector<Note> positions, spectra;
    for (const Note& n : h.Notes()) {
        if (n.message == LXMSG_POSITION) positions.push_back(n);
        if (n.message == LXMSG_SPECTRUM) spectra.push_back(n);
    }
    ASSERT_GE(positions.size(), 10u);  // about every 200 ms for 3 s
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GE(PositionOf(positions[i]), PositionOf(positions[i - 1]));
    EXPECT_NEAR(static_cast<double>(PositionOf(positions.back())), 2.9e7, 0.3e7);
    ASSERT_GE(spectra.size(), 30u);
    // Each spectrum note carries its value count in lParam, at least 256.
    for (const Note& s : spectra) EXPECT_GE(s.lParam, 256);
    for (size_t i = 1; i < spectra.size(); ++i) {
        // Consecutive spectrum notes are at least 39 ms apart.
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(spectra[i].at - spectra[i - 1].at).count(), 39);
    }
    // A peak above 10 shows the values came from the tone, not silence.
    EXPECT_GT(std::max_element(spectra.begin(), spectra.end(), [](auto& a, auto& b) { return a.peak < b.peak; })->peak, 10.0f);
}

TEST(EngineFileTest, PausesResumesAndSeeks) {
    const std::string file = Tone("long.mp3", 5, "-c:a libmp3lame -b:a 128k");
    // No buffer time, so playing starts as soon as possible.
    EngineHarness h(0);
    h->Open(ToUtf16(file).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 5000));
    ASSERT_EQ(h->Pause(), LX_OK);
    ASSERT_TRUE(h.WaitState(LXSTATE_PAUSED, 1000));
    int64_t paused = 0, later = 0;
    h->GetPosition(&paused);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    h->GetPosition(&later);
    // The position holds still while paused.
    EXPECT_EQ(paused, later);
    // Seeks to 4 s (4e7 units) while paused; the position reports the target at once.
    ASSERT_EQ(h->Seek(40000000), LX_OK);
    h->GetPosition(&later);
    EXPECT_EQ(later, 40000000);
    // Cleared so only notes after the resume are checked: none may lie before the seek target.
    h.Clear();
    ASSERT_EQ(h->Play(), LX_OK);
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 1000));
    ASSERT_TRUE(h.WaitState(LXSTATE_ENDED, 5000));  // one second was left
    for (const Note& n : h.Notes()) {
        if (n.message == LXMSG_POSITION) {
            EXPECT_GE(PositionOf(n), 40000000);
        }
    }
}

TEST(EngineNetworkTest, PlaysEveryFormatOverHttp) {
    HttpTestServer server;
    struct Case {
        const char* name;
        const char* args;
        const char* type;
    } cases[] = {
        {"t.mp3", "-c:a libmp3lame -b:a 96k", "audio/mpeg"},
        {"t.aac", "-c:a aac -b:a 64k -f adts", "audio/aac"},
        {"t.opus", "-c:a libopus -b:a 48k -f ogg", "audio/ogg"},
        {"t.flac", "-c:a flac", "audio/flac"},
        {"t.wav", "-c:a pcm_s16le", "audio/wav"},
        {"t.wma", "-c:a wmav2 -b:a 64k -f asf", "application/octet-stream"},  // probed
    };
    // Each format gets its own harness, so states of one case never mix with another.
    for (const Case& c : cases) {
        const std::string path = Tone(c.name, 1, c.args);
        // The WMA case is served as a generic binary type, so the engine must recognise it from
        // its content.
        server.AddFile(std::string("/") + c.name, Slurp(path), c.type);
        EngineHarness h(0);
        h->Open(ToUtf16(server.Url(std::string("/") + c.name)).c_str(), 0);
        h->Play();
        EXPECT_TRUE(h.WaitState(LXSTATE_ENDED, 8000)) << c.name;
        const auto states = h.States();
        EXPECT_TRUE(std::find(states.begin(), states.end(), LXSTATE_PLAYING) != states.end()) << c.name;
    }
}

TEST(EngineNetworkTest, PlaysAnHlsStreamWithSegmentsThroughCurl) {
    HttpTestServer server;
    const std::string dir = testsupport::MakeTempDir("hls");
    ASSERT_EQ(enginetest::Run("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=500:duration=4 -c:a aac -b:a 64k "
                  "-f hls -hls_time 1 -hls_list_size 0 '" + dir + "/live.m3u8'"), 0);
    server.AddFile("/hls/live.m3u8", Slurp(dir + "/live.m3u8"), "application/vnd.apple.mpegurl");
    int segments = 0;
    // Segments are served in order until the first missing file, up to ten.
    for (int i = 0; i < 10; ++i) {
        const std::string seg = Slurp(dir + "/live" + std::to_string(i) + ".ts");
        if (seg.empty()) break;
        server.AddFile("/hls/live" + std::to_string(i) + ".ts", seg, "video/mp2t");
        ++segments;
    }
    // At least three segments, so playback has to cross segment boundaries.
    ASSERT_GE(segments, 3);
    EngineHarness h(1);
    h->Open(ToUtf16(server.Url("/hls/live.m3u8")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    // The first segment was fetched from the server at least once.
    EXPECT_GE(server.Hits("/hls/live0.ts"), 1);
    EXPECT_TRUE(h.WaitState(LXSTATE_ENDED, 10000));
}

TEST(EngineNetworkTest, LiveIcyStreamBuffersPlaysAndDecodesTheTitle) {
    HttpTestServer server;
    // "测试" in GB18030: not UTF-8, so the second choice applies.
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 4000, "Artist - \xB2\xE2\xCA\xD4", 16000, 4000);
    EngineHarness h(2);
    h->Open(ToUtf16(server.Url("/live")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    const auto states = h.States();
    // A live stream starts with the same four states as a file.
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 4), (std::vector<int>{7, 4, 10, 1}));
    const auto buffers = h.Buffers();
    // Filling at real time from a small burst; playing starts with half a second of the two.
    ASSERT_GE(buffers.size(), 2u);
    // Buffer percentages only rise and end at 100.
    EXPECT_TRUE(std::is_sorted(buffers.begin(), buffers.end()));
    EXPECT_LT(buffers.front(), 50);
    EXPECT_EQ(buffers.back(), 100);
    char16_t title[64];
    // The title arrives with the stream's metadata, so it is polled until the engine has one.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h->GetStreamTitle(title, 64) > 0; }, 3000));
    EXPECT_EQ(std::u16string(title), u"Artist - 测试");
    EXPECT_GE(h.Count(LXMSG_TITLE), 1u);
    // A live stream has no pause or seek, and its duration reads as 0.
    EXPECT_EQ(h->Pause(), LX_E_NOTIMPL);
    EXPECT_EQ(h->Seek(0), LX_E_NOTIMPL);
    LXMediaInfo info;
    h->GetMediaInfo(&info);
    EXPECT_EQ(info.bitRate, 128);
    EXPECT_EQ(info.duration, 0);
}

TEST(EngineNetworkTest, BrokenStreamEndsWithState5) {
    HttpTestServer server;
    server.AddDroppingStream("/drop", Slurp(Mp3Tone()), "audio/mpeg", 24000, 16000);
    EngineHarness h(0);
    h->Open(ToUtf16(server.Url("/drop")).c_str(), 0);
    h->Play();
    // The server drops the connection part way; the session ends with the end state after having
    // played.
    ASSERT_TRUE(h.WaitState(LXSTATE_ENDED, 10000));
    const auto states = h.States();
    EXPECT_EQ(states.back(), LXSTATE_ENDED);
    EXPECT_TRUE(std::find(states.begin(), states.end(), LXSTATE_PLAYING) != states.end());
}

TEST(EngineNetworkTest, UnreachableAndUnplayableAddressesFail) {
    HttpTestServer server;
    server.AddFile("/page.html", "<html><body>" + std::string(5000, 'x') + "</body></html>", "text/html");
    struct Case {
        std::string url;
        int state;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(FreePort()) + "/stream", LXSTATE_OPEN_FAILED},
        {server.Url("/missing.mp3"), LXSTATE_OPEN_FAILED},
        {server.Url("/page.html"), LXSTATE_UNSUPPORTED},
        {testsupport::TempRoot() + "/no-such-file.mp3", LXSTATE_OPEN_FAILED},
        {"gopher://127.0.0.1/x", LXSTATE_UNSUPPORTED},
    };
    // Each address gives exactly two states: the first one every Open reports, then its failure.
    for (const Case& c : cases) {
        EngineHarness h(0);
        h->Open(ToUtf16(c.url).c_str(), 0);
        h->Play();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return h.States().size() >= 2; }, 5000)) << c.url;
        EXPECT_EQ(h.States(), (std::vector<int>{7, c.state})) << c.url;
    }
    EngineHarness h(0);
    // An empty address is refused by Open itself with LX_E_INVALIDARG.
    EXPECT_EQ(h->Open(u"", 0), LX_E_INVALIDARG);
}

TEST(EngineNetworkTest, ServerThatNeverAnswersGives6Within15Seconds) {
    // Accepts the connection but never answers.
    SilentServer silent;
    EngineHarness h(0);
    const auto start = Clock::now();
    h->Open(ToUtf16("http://127.0.0.1:" + std::to_string(silent.Port()) + "/").c_str(), 0);
    ASSERT_TRUE(h.WaitState(LXSTATE_OPEN_FAILED, 20000));
    // The open must fail within 16 s: 15 s plus a second of slack.
    EXPECT_LE(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 16);
    // One accepted connection shows the engine did not try again.
    EXPECT_EQ(silent.Accepted(), 1);
}

TEST(EngineNetworkTest, StopAndReleaseReturnAtOnceWhileTheConnectionHangs) {
    SilentServer silent;
    // Made on the heap so the time its deletion takes can be measured.
    auto* h = new EngineHarness(0);
    (*h)->Open(ToUtf16("http://127.0.0.1:" + std::to_string(silent.Port()) + "/").c_str(), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return silent.Accepted() == 1; }, 5000));
    const uint32_t before = (*h)->GetGeneration();
    auto start = Clock::now();
    EXPECT_EQ((*h)->Stop(), LX_OK);
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(stopMs, 1000);  // a hang guard; the engine's own goal is far below
    // Stop moves to a new generation.
    EXPECT_GT((*h)->GetGeneration(), before);
    const size_t after = h->Notes().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto notes = h->Notes();
    // For 300 ms after Stop nothing more arrives from the hung session, and the last note is the
    // stopped state.
    ASSERT_EQ(notes.size(), after);
    EXPECT_EQ(notes.back().message, LXMSG_STATE);
    EXPECT_EQ(notes.back().wParam, static_cast<uintptr_t>(LXSTATE_STOPPED));
    (*h)->Open(ToUtf16("http://127.0.0.1:" + std::to_string(silent.Port()) + "/").c_str(), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return silent.Accepted() == 2; }, 5000));
    start = Clock::now();
    delete h;  // Release joins the hung session
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
}

TEST(EngineNetworkTest, NothingOfAnEarlierOpenArrivesAfterTheNextOne) {
    HttpTestServer server;
    server.AddIcyStream("/a", Slurp(Mp3Tone()), "audio/mpeg", 4000, "A", 16000, 64000);
    EngineHarness h(0);
    h->Open(ToUtf16(server.Url("/a")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 5000));
    // Three spectrum notes show the first session is fully running before it is replaced.
    ASSERT_TRUE(h.WaitCount(LXMSG_SPECTRUM, 3, 2000));
    const uint32_t first = h->GetGeneration();
    h->Open(ToUtf16(server.Url("/a")).c_str(), 0);
    // Open changes the generation at once, before any state is reported.
    const uint32_t second = h->GetGeneration();
    EXPECT_NE(first, second);
    h->Play();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.States().back() == LXSTATE_PLAYING; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto notes = h.Notes();
    // From the second Open's own OPENING state on, everything carries the second generation.
    size_t boundary = 0;
    // Finds the first opening state whose lParam carries the second generation; states, buffer
    // reports and titles carry the generation in lParam.
    while (boundary < notes.size() && !(notes[boundary].message == LXMSG_STATE &&
                                        notes[boundary].wParam == static_cast<uintptr_t>(LXSTATE_OPENING) &&
                                        static_cast<uint32_t>(notes[boundary].lParam) == second)) {
        ++boundary;
    }
    ASSERT_LT(boundary, notes.size());
    size_t checked = 0;
    for (size_t i = boundary; i < notes.size(); ++i) {
        if (notes[i].message == LXMSG_STATE || notes[i].message == LXMSG_BUFFER || notes[i].message == LXMSG_TITLE) {
            EXPECT_EQ(static_cast<uint32_t>(notes[i].lParam), second) << i;
            ++checked;
        }
    }
    // At least four generation-bearing notes must follow the boundary, so the check is not
    // vacuous.
    EXPECT_GE(checked, 4u);
    // Before it, nothing of the second; the first's notes never follow it.
    for (size_t i = 0; i < boundary; ++i) {
        if (notes[i].message == LXMSG_STATE) {
            EXPECT_EQ(static_cast<uint32_t>(notes[i].lParam), first);
        }
    }
}

TEST(EngineNetworkTest, PlaylistsPlayTheirFirstWorkingEntry) {
    HttpTestServer server;
    server.AddFile("/s.mp3", Slurp(Mp3Tone()), "audio/mpeg");
    const std::string dead = "http://127.0.0.1:" + std::to_string(FreePort()) + "/dead";
    // The first entry of each playlist is dead; the second works. The PLS entry is a bare name,
    // resolved against the playlist's own address.
    server.AddFile("/l.pls", "[playlist]\nNumberOfEntries=2\nFile1=" + dead + "\nFile2=s.mp3\n", "audio/x-scpls");
    server.AddFile("/l.m3u", "#EXTM3U\n" + dead + "\n" + server.Url("/s.mp3") + "\n", "audio/x-mpegurl");
    // The ASX entry is a path from the server's root.
    server.AddFile("/l.asx", "<asx version=\"3.0\"><entry><ref href=\"" + dead + "\"/></entry><entry><ref href=\"/s.mp3\"/></entry></asx>",
                   "video/x-ms-asf");
    const std::string local = testsupport::TempRoot() + "/local.m3u";
    // The local list starts with a name that does not exist, then the tone's full path.
    testsupport::WriteFile(local, "missing.mp3\n" + Mp3Tone() + "\n");
    for (const std::string& url : {server.Url("/l.pls"), server.Url("/l.m3u"), server.Url("/l.asx"), local}) {
        EngineHarness h(0);
        h->Open(ToUtf16(url).c_str(), 0);
        h->Play();
        EXPECT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000)) << url;
    }
    // The three HTTP playlists each fetch s.mp3 at least once; the local one plays the file from
    // disk.
    EXPECT_GE(server.Hits("/s.mp3"), 3);
}

TEST(EngineRecordTest, Mp3StreamCopyKeepsTheSourceFramesAndDropsIcyMetadata) {
    const std::string source = Slurp(Mp3Tone());
    HttpTestServer server;
    server.AddIcyStream("/live", source, "audio/mpeg", 3000, "Title 1", 16000, 16000);
    EngineHarness h(0);
    h->Open(ToUtf16(server.Url("/live")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 5000));
    const std::string out = testsupport::TempRoot() + "/copy.mp3";
    // A result of 0 or more means recording started.
    ASSERT_GE(h->StartRecord(ToUtf16(out).c_str(), 0, nullptr, LXRECORD_MP3, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(h->StopRecord(false), LX_OK);
    const std::string recorded = Slurp(out);
    ASSERT_GT(recorded.size(), 10000u);
    lxengine::Recorder::Mp3Header header;
    ASSERT_TRUE(lxengine::Recorder::ParseMp3Header(reinterpret_cast<const uint8_t*>(recorded.data()), recorded.size(), &header));
    // No ICY metadata text may reach the file.
    EXPECT_EQ(recorded.find("StreamTitle"), std::string::npos);
    // Frame by frame, every recorded frame is a frame of the source file, byte for byte.
    size_t at = 0, frames = 0;
    // Walking strictly by frame lengths from byte 0: the file starts on a frame, holds only whole
    // frames, and each is found in the source.
    while (at < recorded.size()) {
        ASSERT_TRUE(lxengine::Recorder::ParseMp3Header(reinterpret_cast<const uint8_t*>(recorded.data() + at),
                                                       recorded.size() - at, &header)) << at;
        const std::string frame = recorded.substr(at, header.frameBytes);
        ASSERT_NE(source.find(frame), std::string::npos) << "frame " << frames;
        at += header.frameBytes;
        ++frames;
    }
    // The last frame ends exactly at the end of the file, with no partial frame.
    EXPECT_EQ(at, recorded.size());
    EXPECT_GT(frames, 30u);
}

TEST(EngineRecordTest, WavLimitStopsAt4Point5SecondsWithOneCompletion) {
    HttpTestServer server;
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 4000, "T", 16000, 64000);
    EngineHarness h(0);
    h->Open(ToUtf16(server.Url("/live")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 5000));
    const std::string out = testsupport::TempRoot() + "/rec.wav";
    Callback callback;
    // A limit of 45000000 units is 4.5 s; the progress flag asks for calls during recording.
    ASSERT_GE(h->StartRecord(ToUtf16(out).c_str(), 45000000, &callback, LXRECORD_PCM, LXRECORD_FLAG_PROGRESS), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return callback.Finals() == 1; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // After a further 300 ms there is still one final call.
    EXPECT_EQ(callback.Finals(), 1);
    EXPECT_EQ(callback.finalStatus, LX_OK);
    EXPECT_EQ(callback.finalLength, 45000000);
    EXPECT_GT(callback.progress, 20);
    // After the limit ended the recording, there is nothing left to stop, hence LX_FALSE.
    EXPECT_EQ(h->StopRecord(true), LX_FALSE);
    // The engine has released every reference it took on the callback.
    EXPECT_EQ(callback.refs.load(), 1u);

    IAudioDecoder* decoder = nullptr;
    ASSERT_EQ(CreateDecoder(&decoder), LX_OK);
    ASSERT_EQ(decoder->Open(ToUtf16(out).c_str()), LX_OK);
    int32_t bits = 0, channels = 0, rate = 0;
    decoder->GetFormat(&bits, &channels, &rate);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(rate, 44100);
    std::vector<uint8_t> buf(65536);
    uint64_t bytes = 0;
    uint32_t read = 0;
    while (decoder->Read(buf.data(), static_cast<uint32_t>(buf.size()), &read) == LX_OK && read > 0) bytes += read;
    decoder->Release();
    // Bytes over (channels x 2 bytes per 16-bit sample) over the rate give seconds; the tolerance
    // is one MP3 frame.
    const double seconds = static_cast<double>(bytes) / (channels * 2) / rate;
    EXPECT_NEAR(seconds, 4.5, 1152.0 / 44100);
}

TEST(EngineProxyTest, EveryKindOfProxyCarriesTheStreamAndIsReallyUsed) {
    HttpTestServer server;
    server.AddFile("/s.mp3", Slurp(Mp3Tone()), "audio/mpeg");
    // Each proxy is given the test server's port in its allowed list.
    TinyProxy tiny("", "", {server.Port()});
    TinyProxy tinyAuth("puser", "ppass", {server.Port()});
    MicroSocks socks("", "");
    MicroSocks socksAuth("suser", "spass");
    ASSERT_TRUE(tiny.Ready() && tinyAuth.Ready() && socks.Ready() && socksAuth.Ready());
    // A free port that no proxy listens on.
    const std::string closed = std::to_string(FreePort());
    struct Case {
        std::string text;
        int type;
        int state;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(tiny.Port()), LXPROXY_HTTP, LXSTATE_PLAYING},
        {"puser:ppass@127.0.0.1:" + std::to_string(tinyAuth.Port()), LXPROXY_HTTP, LXSTATE_PLAYING},
        {"puser:wrong@127.0.0.1:" + std::to_string(tinyAuth.Port()), LXPROXY_HTTP, LXSTATE_OPEN_FAILED},
        {"127.0.0.1:" + std::to_string(socks.Port()), LXPROXY_SOCKS5, LXSTATE_PLAYING},
        {"suser:spass@127.0.0.1:" + std::to_string(socksAuth.Port()), LXPROXY_SOCKS5, LXSTATE_PLAYING},
        {"suser:wrong@127.0.0.1:" + std::to_string(socksAuth.Port()), LXPROXY_SOCKS5, LXSTATE_OPEN_FAILED},
        {"127.0.0.1:" + closed, LXPROXY_HTTP, LXSTATE_OPEN_FAILED},
        {"127.0.0.1:" + closed, LXPROXY_SOCKS5, LXSTATE_OPEN_FAILED},
    };
    for (const Case& c : cases) {
        EngineHarness h(0);
        ASSERT_TRUE(h.SetProxy(ToUtf16(c.text), c.type)) << c.text;
        h->Open(ToUtf16(server.Url("/s.mp3")).c_str(), 0);
        h->Play();
        // Waits for the expected state or any open failure, so failing cases do not wait the full
        // 8 s.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            const auto s = h.States();
            return std::find(s.begin(), s.end(), c.state) != s.end() ||
                   std::find(s.begin(), s.end(), LXSTATE_OPEN_FAILED) != s.end();
        }, 8000)) << c.text;
        const auto s = h.States();
        // The expected state must be in the log; a proxy that should carry the stream fails here
        // if only an open failure came.
        EXPECT_TRUE(std::find(s.begin(), s.end(), c.state) != s.end()) << c.text << " type " << c.type;
    }
}

TEST(EngineIcecastTest, IcecastMp3MountPlaysWithItsTitleAndAacRecordsToMp3) {
    IcecastServer icecast(Mp3Tone());
    ASSERT_TRUE(icecast.Ready());
    {
        EngineHarness h(1);
        h->Open(ToUtf16(icecast.Url("/mp3")).c_str(), 0);
        h->Play();
        ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
        const auto states = h.States();
        EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 4), (std::vector<int>{7, 4, 10, 1}));
        // The mount's title is changed while playing; the engine must pick up the new one.
        ASSERT_TRUE(icecast.SetTitle("/mp3", "歌手 - 歌名"));
        char16_t title[64] = {};
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            h->GetStreamTitle(title, 64);
            return std::u16string(title) == u"歌手 - 歌名";
        }, 8000)) << ToUtf8(title);
    }
    EngineHarness h(0);
    h->Open(ToUtf16(icecast.Url("/aac")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    LXMediaInfo info;
    h->GetMediaInfo(&info);
    EXPECT_EQ(info.formatTag, 0xFF);
    const std::string out = testsupport::TempRoot() + "/aac.mp3";
    Callback callback;
    // A 2 s limit; the AAC mount is recorded as MP3, so it is encoded rather than copied.
    ASSERT_GE(h->StartRecord(ToUtf16(out).c_str(), 20000000, &callback, LXRECORD_MP3, 0), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return callback.Finals() == 1; }, 10000));
    EXPECT_EQ(callback.finalStatus, LX_OK);
    EXPECT_EQ(callback.progress, 0);  // no progress calls without the flag
    const std::string mp3 = Slurp(out);
    lxengine::Recorder::Mp3Header header;
    ASSERT_TRUE(lxengine::Recorder::ParseMp3Header(reinterpret_cast<const uint8_t*>(mp3.data()), mp3.size(), &header));
    // The written file decodes to about 2 s.
    EXPECT_NEAR(ProbeSeconds(out), 2.0, 0.1);
}

TEST(EngineLifetimeTest, ThousandsOfOpenStopCyclesLeaveNothingBehind) {
    HttpTestServer server;
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 4000, "T", 16000, 64000);
    SilentServer silent;
    const std::u16string addresses[] = {ToUtf16(server.Url("/live")),
                                        ToUtf16("http://127.0.0.1:" + std::to_string(silent.Port()) + "/"),
                                        ToUtf16(Mp3Tone())};
    // Built directly with an empty notify target, so LiveSessions can be read.
    auto* engine = new lxengine::PlayerEngine(LXNotifyTarget{});
    engine->SetOption(LXOPTION_AUDIO_OUTPUT, LXOUTPUT_NULL);
    engine->SetOption(LXOPTION_SPECTRUM, 1);
    for (int i = 0; i < 2000; ++i) {
        // The three addresses take turns: live stream, silent server, local file.
        engine->Open(addresses[i % 3].c_str(), 0);
        engine->Play();
        // Every hundredth cycle waits 30 ms so some sessions get further before they are stopped.
        if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        engine->Stop();
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // Each Stop joins sessions that have finished; reaching 0 within 10 s means none stay
        // behind.
        engine->Stop();  // joins what has finished
        return engine->LiveSessions() == 0;
    }, 10000));
    engine->Release();
}

TEST(EngineMeasureTest, MeasuresPlayableStreamsAndRejectsOthers) {
    HttpTestServer server;
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 4000, "T", 16000, 64000);
    // Time in milliseconds for a playable stream.
    const int32_t ms = MeasureStreamSpeed(ToUtf16(server.Url("/live")).c_str());
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 15000);
    // An unreachable address and an empty one both give -1.
    EXPECT_EQ(MeasureStreamSpeed(ToUtf16("http://127.0.0.1:" + std::to_string(FreePort()) + "/").c_str()), -1);
    EXPECT_EQ(MeasureStreamSpeed(u""), -1);
}

TEST(LxPlayTest, PrintsJsonLinesAndExitsWithTheDocumentedCodes) {
    const std::string lxplay = testsupport::BinDir() + "/lxplay";
    // Runs lxplay with stderr discarded and returns its exit code, or -1 if it did not exit
    // normally.
    auto run = [&](const std::string& args, std::string* out) {
        FILE* p = popen((lxplay + " " + args + " 2>/dev/null").c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
        const int rc = pclose(p);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    std::string out;
    // Bad arguments (a volume of 300, an unknown option, no address) exit with 2.
    EXPECT_EQ(run("--volume 300 x.mp3", &out), 2);
    EXPECT_EQ(run("--bogus x.mp3", &out), 2);
    EXPECT_EQ(run("", &out), 2);
    out.clear();
    // An unreachable stream exits with 1 after printing state 6.
    EXPECT_EQ(run("--ao null --buffer 0 http://127.0.0.1:" + std::to_string(FreePort()) + "/", &out), 1);
    EXPECT_NE(out.find("\"event\": \"state\", \"value\": 6}"), std::string::npos) << out;
    out.clear();
    const std::string wav = testsupport::TempRoot() + "/lx.wav";
    // With a 1 s WAV limit the run completes and exits with 0.
    EXPECT_EQ(run("--ao null --buffer 0 --wav '" + wav + "' --limit 1 '" + Mp3Tone() + "'", &out), 0);
    EXPECT_NE(out.find("\"event\": \"state\", \"value\": 1}"), std::string::npos) << out;
    EXPECT_NE(out.find("\"event\": \"state\", \"value\": 5}"), std::string::npos) << out;
    EXPECT_NE(out.find("\"status\": \"complete\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"event\": \"spectrum\", \"value\": {\"count\": 256"), std::string::npos) << out;
    // A 44-byte header plus 44100 mono 16-bit samples of 2 bytes each.
    EXPECT_EQ(Slurp(wav).size(), 44u + 44100u * 2);  // one second of the mono tone
    out.clear();
    const auto start = Clock::now();
    // --seconds 1 stops the 3 s tone early: well under its length, and with no end state printed.
    EXPECT_EQ(run("--ao null --seconds 1 '" + Mp3Tone() + "'", &out), 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 2900);
    EXPECT_EQ(out.find("\"event\": \"state\", \"value\": 5}"), std::string::npos) << out;  // ended by --seconds
}

// ---------------------------------------------------------------------------------------------
// The sound device is handed from source to source

TEST(EngineDeviceTest, AOneDeviceDriverPlaysAgainAfterEveryOpenAndStop) {
    // Set before the engine opens the device, so the one-device driver is in effect.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // allows one open device per process
    HttpTestServer server;
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 4000, "T", 16000, 64000);
    const std::u16string live = ToUtf16(server.Url("/live"));
    const std::u16string file = ToUtf16(Mp3Tone());
    // Core mode, so DeviceOpen can be read.
    EngineHarness h(0, LXOUTPUT_DEVICE, true);
    // Next/previous between files and a reconnect, each waiting for sound.
    for (const std::u16string* address : {&file, &file, &live, &live}) {
        h.Clear();
        h->Open(address->c_str(), 0);
        h->Play();
        ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000)) << ToUtf8(*address);
    }
    // Opens while the previous session is still closing, 200 times in a row (files, so that the
    // test server's threads are not all held by abandoned connections).
    h.Clear();
    for (int i = 0; i < 200; ++i) {
        h->Open(file.c_str(), 0);
        h->Play();
        // A Stop at iterations 25, 75, 125 and 175 mixes stops in with opens that follow each
        // other directly.
        if (i % 50 == 25) h->Stop();
    }
    const bool played = testsupport::WaitUntil([&] { return !h.States().empty() && h.States().back() == LXSTATE_PLAYING; }, 8000);
    const auto states = h.States();
    // On failure, prints the last twelve states at most.
    ASSERT_TRUE(played) << ::testing::PrintToString(std::vector<int>(states.end() - std::min<size_t>(states.size(), 12), states.end()));
    // No output failure means each new session could open the device the last one gave back.
    EXPECT_EQ(std::count(states.begin(), states.end(), LXSTATE_OUTPUT_FAILED), 0);
    EXPECT_TRUE(h.Core()->DeviceOpen());
    h->Stop();  // the device is given back at Stop
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !h.Core()->DeviceOpen(); }, 2000));
}

TEST(EngineDeviceTest, ADeviceThatCannotOpenGivesState9WithTheDriversWords) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EngineHarness h(0, LXOUTPUT_DEVICE);
    h->Open(ToUtf16(Mp3Tone()).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_OUTPUT_FAILED, 8000));
    char16_t text[256] = {};
    // The error text passes on the driver's own words, including its name.
    EXPECT_GT(h->GetErrorText(text, 256), 0);
    EXPECT_NE(ToUtf8(text).find("no-such-driver"), std::string::npos) << ToUtf8(text);
    std::string out;
    // SDL keeps a few bytes of a driver it failed to start; under the sanitizer build that is SDL's
    // leak, not lxplay's, so the child's leak check is off (its exit code is what is checked).
    FILE* p = popen(("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=no-such-driver " + testsupport::BinDir() +
                     "/lxplay --buffer 0 '" + Mp3Tone() +
                     "' 2>/dev/null").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // lxplay exits with 1 when the device cannot open.
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
    EXPECT_NE(out.find("\"event\": \"error\", \"value\": \""), std::string::npos) << out;
    EXPECT_NE(out.find("no-such-driver"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------------------------
// "Playing" only with sound

TEST(EngineBufferingTest, AStreamThatEndsWhileBufferingEndsWithoutPlaying) {
    HttpTestServer server;
    // One second at once, then nothing (the buffer runs dry and re-buffers), then the drop.
    server.AddStallingStream("/stall", Slurp(Mp3Tone()), "audio/mpeg", 16000, 2500);
    EngineHarness h(1);
    h->Open(ToUtf16(server.Url("/stall")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_ENDED, 10000));
    const auto states = h.States();
    // After playing, the stream goes back to the state before playing and then ends, with no
    // second playing state.
    EXPECT_EQ(states, (std::vector<int>{7, 4, 10, 1, 10, 5}));
}

TEST(EngineBufferingTest, ALiveStreamStartsOnceTheServersBurstIsInAndRebuffersFully) {
    HttpTestServer server;
    // A 2 s burst, then real time: with 5 s to buffer, playing starts after the burst.
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 4000, "T", 16000, 32000);
    EngineHarness h(5);
    const auto start = Clock::now();
    h->Open(ToUtf16(server.Url("/live")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    // Without the early start it would take the 3 s of real time the server needs for the rest.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 2500);
    EXPECT_EQ(h.Buffers().back(), 100);
    int64_t position = 0;
    h->GetPosition(&position);
    EXPECT_GE(position, 0);
}

// ---------------------------------------------------------------------------------------------
// Recording what is heard

TEST(EngineRecordTest, ARecordingHoldsWhatWasHeardFromStartToStop) {
    const std::string source = Slurp(Mp3Chirp());
    const std::vector<size_t> sourceFrames = Mp3Frames(source);
    // Twelve seconds hold about 459 frames of 26.1 ms.
    ASSERT_GT(sourceFrames.size(), 400u);
    HttpTestServer server;
    // A 4 s burst: the decoder runs 4 s ahead of what is heard.
    server.AddIcyStream("/live", source, "audio/mpeg", 8000, "T", 16000, 64000);
    EngineHarness h(5);
    h->Open(ToUtf16(server.Url("/live")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    // Lets the listener get 0.7 s into the stream before recording starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::string out = testsupport::TempRoot() + "/heard.mp3";
    int64_t from = 0, to = 0;
    h->GetPosition(&from);
    ASSERT_GE(h->StartRecord(ToUtf16(out).c_str(), 0, nullptr, LXRECORD_MP3, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    h->GetPosition(&to);
    ASSERT_EQ(h->StopRecord(false), LX_OK);

    const std::string recorded = Slurp(out);
    const std::vector<size_t> frames = Mp3Frames(recorded);
    ASSERT_GT(frames.size(), 20u);
    lxengine::Recorder::Mp3Header first;
    ASSERT_TRUE(lxengine::Recorder::ParseMp3Header(reinterpret_cast<const uint8_t*>(recorded.data()), recorded.size(), &first));
    // Finds where in the source the recording's first frame lies, e.g. a listener at 1.0 s gives
    // an index near 1.0 / 0.0261 + 1 = 39.3.
    const long index = FrameIndex(source, sourceFrames, recorded.substr(0, static_cast<size_t>(first.frameBytes)));
    ASSERT_GE(index, 0);
    // The file starts where the listener was (the source's first frame is its header frame)...
    EXPECT_NEAR((index - 1) * kMp3FrameSeconds, from / 1e7, 0.15);
    // ...and holds what was heard until the stop.
    EXPECT_NEAR(frames.size() * kMp3FrameSeconds, (to - from) / 1e7, 0.1);
}

TEST(EngineRecordTest, ARecordingGoesOnIntoTheSameFileAcrossAReconnect) {
    HttpTestServer server;
    server.AddIcyStream("/live", Slurp(Mp3Chirp()), "audio/mpeg", 8000, "T", 16000, 16000);
    const std::u16string url = ToUtf16(server.Url("/live"));
    EngineHarness h(1);
    h->Open(url.c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    const std::string out = testsupport::TempRoot() + "/across.mp3";
    Callback callback;
    ASSERT_GE(h->StartRecord(ToUtf16(out).c_str(), 0, &callback, LXRECORD_MP3, 0), 0);
    int64_t first = 0, second = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    h->GetPosition(&first);
    h.Clear();
    // A new Open on the same address while recording, as a reconnect is done.
    h->Open(url.c_str(), 0);  // what the program does to reconnect
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    h->GetPosition(&second);
    ASSERT_EQ(h->StopRecord(false), LX_OK);
    // The recording is not ended by the reopen: no final call.
    EXPECT_EQ(callback.Finals(), 0);
    // Positions start again with each Open, so the file should last as long as both sessions
    // together.
    EXPECT_NEAR(ProbeSeconds(out), (first + second) / 1e7, 0.25);
}

TEST(EngineRecordTest, AFullDiskEndsTheRecordingWithATraceNamingTheFile) {
    HttpTestServer server;
    server.AddIcyStream("/live", Slurp(Mp3Tone()), "audio/mpeg", 8000, "T", 16000, 16000);
    const std::string out = testsupport::TempRoot() + "/full.mp3";
    const std::string err = testsupport::TempRoot() + "/full.err";
    // A file size limit of 20 KiB stands in for a disk that fills (1.3 s at 128 kbit/s).
    const std::string cmd = "trap '' XFSZ; ulimit -f 40; LOXANRADIO_TRACE=1 " + testsupport::BinDir() +
                            "/lxplay --ao null --buffer 0 --seconds 4 --record '" + out + "' '" + server.Url("/live") +
                            "' 2>'" + err + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string lines;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) lines.append(buf, n);
    pclose(p);
    EXPECT_NE(lines.find("\"status\": \"failed\""), std::string::npos) << lines;
    const std::string trace = Slurp(err);
    EXPECT_NE(trace.find("recording to " + out + " failed: File too large"), std::string::npos) << trace;
    // Nothing beyond the size limit was written.
    EXPECT_LE(Slurp(out).size(), 20480u);
}

// ---------------------------------------------------------------------------------------------
// A dropped live stream is spliced

TEST(EngineSpliceTest, AStationThatDropsItsListenersIsReconnectedWithoutAGapOrARepeat) {
    IcecastServer icecast(Mp3Chirp());
    ASSERT_TRUE(icecast.Ready());
    const std::string source = Slurp(Mp3Chirp());
    const std::vector<size_t> sourceFrames = Mp3Frames(source);
    // Core mode, so Splices can be read.
    EngineHarness h(5, LXOUTPUT_NULL, true);
    h->Open(ToUtf16(icecast.Url("/mp3")).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    const std::string out = testsupport::TempRoot() + "/spliced.mp3";
    ASSERT_GE(h->StartRecord(ToUtf16(out).c_str(), 0, nullptr, LXRECORD_MP3, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const size_t before = h.States().size();
    // Exactly one listener, the engine, is kicked off the mount.
    ASSERT_EQ(icecast.KickListeners("/mp3"), 1);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.Core()->Splices() == 1; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(h->StopRecord(false), LX_OK);
    // No state at all: the listener never noticed.
    EXPECT_EQ(h.States().size(), before);
    // The recording runs through the splice frame after frame: nothing missing, nothing twice.
    const std::string recorded = Slurp(out);
    const std::vector<size_t> frames = Mp3Frames(recorded);
    ASSERT_GT(frames.size(), 80u);
    long previous = -1;
    int seams = 0;
    // Each recorded frame is looked up in the source; consecutive frames must have consecutive
    // indices.
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t end = i + 1 < frames.size() ? frames[i + 1] : recorded.size();
        const long index = FrameIndex(source, sourceFrames, recorded.substr(frames[i], end - frames[i]));
        ASSERT_GE(index, 0) << "frame " << i;
        if (previous >= 0 && index != previous + 1) {
            ++seams;
            // Only the loop of the source may break the sequence.
            EXPECT_EQ(index, 1) << "frame " << i << " follows " << previous;
        }
        previous = index;
    }
    // At most one break, for the loop of the source.
    EXPECT_LE(seams, 1);
}

// ---------------------------------------------------------------------------------------------
// Through a real sound server (a private PulseAudio with a null sink; its monitor is recorded)

namespace {

constexpr size_t kRate = 44100;

// The longest run of silence (10 ms blocks below -60 dBFS) between the first and the last sound.
double LongestGapSeconds(const std::vector<int16_t>& samples) {
    // 441 samples per channel, i.e. 10 ms at 44.1 kHz.
    const size_t block = kRate / 100;
    std::vector<bool> loud;
    // samples holds interleaved stereo, so half its size is the number of sample frames.
    for (size_t f = 0; f + block <= samples.size() / 2; f += block) loud.push_back(LevelDb(samples, f, block) > -60);
    const auto first = std::find(loud.begin(), loud.end(), true);
    // base() of the reverse match is one past the last loud block; with no loud block both ends
    // meet and the result is 0.
    const auto last = std::find(loud.rbegin(), loud.rend(), true).base();
    size_t longest = 0, run = 0;
    for (auto it = first; it < last; ++it) {
        // A loud block resets the run; each quiet block lengthens it.
        run = *it ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest * 0.01;
}

}  // namespace

TEST(EnginePulseTest, TheLevelFollowsTheVolumeCurveAndMuteIsSilence) {
    PulseServer pulse;
    ASSERT_TRUE(pulse.Ready());
    // A sine of amplitude 0.5 has an RMS of 0.354, which is -9.03 dBFS.
    const std::string tone = testsupport::TempRoot() + "/level.wav";  // -9 dBFS RMS, no codec in the way
    ASSERT_EQ(enginetest::Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=44100:d=30' "
                  "-c:a pcm_s16le '" + tone + "'"), 0);
    EngineHarness h(0, LXOUTPUT_DEVICE);
    h->Open(ToUtf16(tone).c_str(), 0);
    h->Play();
    ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000));
    // Gain = (volume / 100)^2: 40 * log10(volume / 100) dB.
    auto levelAt = [&](int volume, bool mute) {
        h->SetVolume(volume);
        h->SetMute(mute);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string raw = testsupport::TempRoot() + "/level-" + std::to_string(volume) + (mute ? "m" : "") + ".raw";
        EXPECT_TRUE(pulse.StartRecording(raw));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        pulse.StopRecording();
        const std::vector<int16_t> samples = ReadRawSamples(raw);
        EXPECT_GT(samples.size(), kRate / 2);
        return LevelDb(samples, samples.size() / 2 - kRate / 4, kRate / 5);  // 200 ms near the end
    };
    const double full = levelAt(100, false);
    EXPECT_NEAR(full, -9.03, 1.0);
    // 50 gives about -12 dB and 10 gives -40 dB relative to full volume.
    for (int volume : {50, 10}) EXPECT_NEAR(levelAt(volume, false) - full, 40 * std::log10(volume / 100.0), 1.0) << volume;
    // Muted output is all zero, which LevelDb reports as -200.
    EXPECT_EQ(levelAt(100, true), -200);  // digital silence
}

TEST(EnginePulseTest, SoundGoesOnThroughADropAndResumesWithinASecondOfAReconnect) {
    PulseServer pulse;
    ASSERT_TRUE(pulse.Ready());
    HttpTestServer server;
    const std::string chirp = Slurp(Mp3Chirp());
    // Drops every listener after 3 s (1 s burst): with sound buffered, the engine splices.
    server.AddLiveStream("/long", chirp, "audio/mpeg", 16000, 16000, 48000);
    // Drops after 1 s of sound (0.5 s burst, 0.5 s real time): too soon for a splice, so the
    // buffer plays out and the program re-opens.
    server.AddLiveStream("/short", chirp, "audio/mpeg", 16000, 8000, 16000);
    struct Case {
        const char* path;
        double maxGap;
    } cases[] = {{"/short", 1.0}, {"/long", 0.05}};
    for (const Case& c : cases) {
        EngineHarness h(1, LXOUTPUT_DEVICE);
        const std::string raw = testsupport::TempRoot() + "/drop" + (c.path + 1) + ".raw";
        ASSERT_TRUE(pulse.StartRecording(raw));
        const auto start = Clock::now();
        // Earlier cases already hit the server, so hits are counted from here.
        const size_t hits = static_cast<size_t>(server.Hits(c.path));
        h->Open(ToUtf16(server.Url(c.path)).c_str(), 0);
        h->Play();
        ASSERT_TRUE(h.WaitState(LXSTATE_PLAYING, 8000)) << c.path;
        // Stand in for the program: re-open on every end, for 4.5 s.
        size_t handled = 0;
        int reopens = 0;
        while (Clock::now() - start < std::chrono::milliseconds(4500)) {
            const auto states = h.States();
            // handled remembers how far the states were read, so each end or failure is answered
            // by one reopen.
            for (; handled < states.size(); ++handled) {
                if (states[handled] == LXSTATE_ENDED || states[handled] == LXSTATE_OPEN_FAILED) {
                    h->Open(ToUtf16(server.Url(c.path)).c_str(), 0);
                    h->Play();
                    ++reopens;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        h->Stop();
        pulse.StopRecording();
        const std::vector<int16_t> samples = ReadRawSamples(raw);
        // The sink ran all along (a gap would show as silence, not as missing time).
        EXPECT_NEAR(samples.size() / 2.0 / kRate, wall, 0.5) << c.path;
        // The engine connected at least twice: the first open plus a reconnect.
        EXPECT_GE(static_cast<size_t>(server.Hits(c.path)), hits + 2) << c.path;
        if (c.maxGap < 0.1) {
            EXPECT_EQ(reopens, 0) << c.path;  // spliced: the program never saw the drop
        } else {
            EXPECT_GE(reopens, 2) << c.path;
        }
        EXPECT_LT(LongestGapSeconds(samples), c.maxGap) << c.path;
    }
}

// SDL2 keeps per-thread error texts and its drivers' tables for the life of the process (also
// after SDL_Quit); the leak checker is not to report that library's own bookkeeping.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\nleak:libpulse\n"; }
