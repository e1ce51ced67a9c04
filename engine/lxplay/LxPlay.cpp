// lxplay: plays, records or measures one address or file from a terminal through libLXPlayer.so
// and prints what the engine reports as JSON lines. The main thread owns the engine; engine
// threads only queue their notifications for it.
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "EngineText.h"
#include "LXPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;
// Start of the program's clock. It is set during static initialisation, before main parses
// anything, so both the t_ms of every line and the --seconds deadline count from program start
// rather than from Open.
const Clock::time_point g_start = Clock::now();
std::atomic<bool> g_signalled{false};

// The handler only sets an atomic flag. The main loop sees it within about 100 ms, at its next Pop
// timeout, and then leaves through the normal StopRecord/Stop/Release path, so a recording file is
// closed properly on Ctrl-C.
void OnSignal(int) { g_signalled = true; }

long long ElapsedMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_start).count();
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

// `value` must already be valid JSON (a number, a quoted string from JsonString, or an object),
// since it is inserted raw. `event` is also inserted without escaping. The flush makes each line
// reach a pipe as soon as it is printed.
void Emit(const char* event, const std::string& value) {
    std::printf("{\"t_ms\": %lld, \"event\": \"%s\", \"value\": %s}\n", ElapsedMs(), event, value.c_str());
    std::fflush(stdout);
}

// One queued item. With message 0 it is a recording report and only recordLength/recordStatus
// matter; otherwise it carries the engine's message with its wParam and lParam untouched.
struct Event {
    uint32_t message = 0;  // an engine message, or 0 for a recording report
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    int64_t recordLength = 0;
    LXRESULT recordStatus = LX_FALSE;
};

// Notifications and recording reports, queued by engine threads for the main thread.
class EventQueue {
public:
    void Push(const Event& e) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(e);
        }
        // The notify happens after the lock is released, so the woken main thread does not
        // immediately block on the mutex.
        wake_.notify_one();
    }
    // Returns false when nothing arrived within `wait`. This lets the main loop recheck the signal
    // flag, the deadline and the trim time at least every 100 ms while the engine is quiet.
    bool Pop(Event* e, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, wait, [&] { return !events_.empty(); });
        if (events_.empty()) return false;
        *e = events_.front();
        events_.pop_front();
        return true;
    }
    // Spectrum arrays still queued at destruction belong to this program, because PostToQueue
    // accepted them. They must be freed here or they would leak.
    ~EventQueue() {
        for (const Event& e : events_) {
            if (e.message == LXMSG_SPECTRUM) LXFreeNotifyValues(reinterpret_cast<const void*>(e.wParam));
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> events_;
};

bool PostToQueue(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Always returns true: every message is accepted. Each LXMSG_SPECTRUM array therefore becomes
    // this program's to free, either in the main loop or in the queue's destructor.
    static_cast<EventQueue*>(context)->Push(Event{message, wParam, lParam, 0, LX_FALSE});
    return true;
}

class RecordCallback final : public IAsyncCallback {
public:
    explicit RecordCallback(EventQueue* queue) : queue_(queue) {}
    LXRESULT QueryInterface(const LXIID& iid, void** out) override {
        if (out == nullptr) return LX_E_POINTER;
        if (iid == IID_ILXUnknown || iid == IID_IAsyncCallback) {
            AddRef();
            *out = static_cast<IAsyncCallback*>(this);
            return LX_OK;
        }
        *out = nullptr;
        return LX_E_NOINTERFACE;
    }
    // Lives on main's stack; the engine's references only keep it from being released early.
    uint32_t AddRef() override { return ++refs_; }
    // Never deletes the object; the count only goes down, because the object's lifetime is main's
    // scope.
    uint32_t Release() override { return --refs_; }
    // Takes a snapshot of length and status and queues it as a message-0 event. It does not call
    // the engine and does not block, as the callback contract requires of an engine-thread call.
    LXRESULT Invoke(IAsyncResult* result) override {
        Event e;
        result->GetProgress(&e.recordLength);
        e.recordStatus = result->GetStatus();
        queue_->Push(e);
        return LX_OK;
    }

private:
    EventQueue* queue_;
    std::atomic<uint32_t> refs_{1};
};

// The working-set trim the player does every 30 s: gives back freed heap, and drops the clean
// library pages touched only while loading and starting (the decoding libraries pull in a large
// closure of codecs and formats); pages still in use come straight back from the page cache.
// Only read-only file mappings without a single copied-on-write page are dropped, so nothing but
// file contents is given up.
void TrimWorkingSet() {
    // Hands freed heap memory back to the system before the library pages are considered.
    malloc_trim(0);
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr) return;
    struct Range {
        unsigned long start, end;
    };
    std::vector<Range> ranges;
    Range current{0, 0};
    bool candidate = false;
    char line[512];
    while (std::fgets(line, sizeof line, smaps) != nullptr) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        char path[400] = {};
        // Parses a mapping header of the form "start-end perms offset dev inode path". `fields` is
        // 4 only when a path is present. Field lines such as "Rss: 4 kB" fail at %lx and yield 0.
        const int fields = std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %399s", &start, &end, perms, path);
        // Accepts only header lines of private ('p') mappings. VmFlags is excluded explicitly, and
        // a leading space rules out indented continuation text.
        if (fields >= 3 && std::strchr(line, '-') != nullptr && line[0] != ' ' && std::strncmp(line, "VmFlags", 7) != 0 &&
            std::strchr(perms, 'p') != nullptr) {
            current = {start, end};
            // A candidate is a private mapping of a file (an absolute path) without write
            // permission. Anonymous, stack and writable data mappings are never candidates.
            candidate = fields == 4 && path[0] == '/' && perms[1] != 'w';
            continue;
        }
        unsigned long kb = 0;
        // "Anonymous:" counts the copied-on-write pages of the mapping. Only 0 kB qualifies,
        // meaning every resident page is plain file content. `candidate` is cleared so that only
        // the first such line after a header decides.
        if (candidate && std::sscanf(line, "Anonymous: %lu kB", &kb) == 1) {
            if (kb == 0) ranges.push_back(current);
            candidate = false;
        }
    }
    std::fclose(smaps);
    // MADV_DONTNEED on these private file mappings drops the resident pages. Later accesses fault
    // them back in from the file, so no data is lost.
    for (const Range& r : ranges) madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED);
}

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "lxplay: %s\n"
                 "usage: lxplay [--seconds N] [--buffer S] [--volume V] [--ao sdl|null] [--record FILE.mp3]\n"
                 "              [--wav FILE.wav --limit SECONDS] [--proxy http://[user:pass@]host:port | "
                 "socks5://...]\n"
                 "              [--measure] ADDRESS_OR_FILE\n",
                 problem);
    // Exit code 2 marks a command-line error, distinct from 1 for an engine, playback or
    // measurement failure.
    return 2;
}

// The whole text must be a finite number within [min, max]. For example, "5s" is rejected because
// `end` stops at 's', and "nan" or "inf" fail the isfinite check.
bool ParseNumber(const char* text, double min, double max, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(v) || v < min || v > max) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = -1, buffer = -1, volume = 100, limit = 0;
    std::string ao = "sdl", record, wav, proxy, address;
    bool measure = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing `i`, so the outer loop skips it. It returns null
        // when the option is the last word.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        const char* v = nullptr;
        if (arg == "--measure") {
            measure = true;
        } else if (arg == "--seconds" || arg == "--buffer" || arg == "--volume" || arg == "--limit" ||
                   arg == "--ao" || arg == "--record" || arg == "--wav" || arg == "--proxy") {
            if ((v = value(arg.c_str())) == nullptr) return Usage(("missing value for " + arg).c_str());
            bool ok = true;
            if (arg == "--seconds") ok = ParseNumber(v, 0, 1e7, &seconds);
            if (arg == "--buffer") ok = ParseNumber(v, 0, 60, &buffer);
            if (arg == "--volume") ok = ParseNumber(v, 0, 100, &volume);
            if (arg == "--limit") ok = ParseNumber(v, 0, 1e6, &limit);
            if (arg == "--ao") {
                ao = v;
                ok = ao == "sdl" || ao == "null";
            }
            if (arg == "--record") record = v;
            if (arg == "--wav") wav = v;
            if (arg == "--proxy") proxy = v;
            if (!ok) return Usage(("bad value for " + arg + ": " + v).c_str());
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Usage(("unknown option " + arg).c_str());
        } else if (address.empty()) {
            address = arg;
        } else {
            return Usage("only one address or file");
        }
    }
    if (address.empty()) return Usage("no address or file");
    if (!record.empty() && !wav.empty()) return Usage("--record and --wav exclude each other");
    // A nonzero limit only makes sense with --wav; "--limit 0" without it is accepted.
    if (limit > 0 && wav.empty()) return Usage("--limit needs --wav");
    int proxyType = 0;
    std::string proxyText;
    if (!proxy.empty()) {
        const size_t scheme = proxy.find("://");
        // The scheme is compared in lower case. "socks5h" maps to the same SOCKS5 type, since the
        // engine lets the proxy resolve host names anyway.
        const std::string kind = scheme == std::string::npos ? "" : lxengine::ToLowerAscii(proxy.substr(0, scheme));
        if (kind == "http") {
            proxyType = LXPROXY_HTTP;
        } else if (kind == "socks5" || kind == "socks5h") {
            proxyType = LXPROXY_SOCKS5;
        } else {
            return Usage("--proxy must start with http:// or socks5://");
        }
        proxyText = proxy.substr(scheme + 3);
        while (!proxyText.empty() && proxyText.back() == '/') proxyText.pop_back();
    }

    struct sigaction sa {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    const std::u16string address16 = lxengine::ToUtf16(address);
    EventQueue queue;
    IPlayerEngine* engine = nullptr;
    const LXNotifyTarget target{&PostToQueue, &queue};
    if (CreatePlayerEngine(&engine, &target) < 0 || engine == nullptr) {
        std::fprintf(stderr, "lxplay: the engine could not be created\n");
        return 1;
    }
    IPlayerProxy* proxyIf = nullptr;
    // The proxy is set before the --measure branch because MeasureStreamSpeed uses the proxy last
    // set on any engine in the process.
    if (proxyType != 0 && engine->QueryInterface(IID_IPlayerProxy, reinterpret_cast<void**>(&proxyIf)) == LX_OK) {
        const LXRESULT r = proxyIf->SetProxy(lxengine::ToUtf16(proxyText).c_str(), proxyType, 1);
        proxyIf->Release();
        if (r < 0) {
            engine->Release();
            return Usage("unreadable proxy address");
        }
    }
    if (measure) {
        const int32_t ms = MeasureStreamSpeed(address16.c_str());
        Emit("measure", std::to_string(ms));
        engine->Release();
        // Exits with 0 for any measured time and 1 when the engine reports -1.
        return ms >= 0 ? 0 : 1;
    }
    IPlayerOption* options = nullptr;
    if (engine->QueryInterface(IID_IPlayerOption, reinterpret_cast<void**>(&options)) == LX_OK) {
        // Spectrum is always switched on, so spectrum lines appear for whatever plays.
        options->SetOption(LXOPTION_SPECTRUM, 1);
        // Fractional seconds are rounded, so 2.6 becomes 3. When --buffer is not given, the
        // engine's default stays.
        if (buffer >= 0) options->SetOption(LXOPTION_BUFFER_TIME, static_cast<int64_t>(std::lround(buffer)));
        options->SetOption(LXOPTION_AUDIO_OUTPUT, ao == "null" ? LXOUTPUT_NULL : LXOUTPUT_DEVICE);
        options->Release();
    }
    engine->SetVolume(static_cast<int32_t>(std::lround(volume)));
    // Results are ignored here. An empty address was already refused, and failures arrive as
    // states 6, 8 or 9. Play right after Open lets sound start as soon as the buffer is ready.
    engine->Open(address16.c_str(), 0);
    engine->Play();

    RecordCallback callback(&queue);
    int exitCode = 0;
    bool played = false;
    bool recording = false;
    bool done = false;
    // For example, --seconds 2.5 gives 2,500,000 µs after g_start. A negative value, meaning no
    // --seconds, means no deadline.
    const auto deadline = seconds >= 0 ? g_start + std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6))
                                       : Clock::time_point::max();
    // No trimming happens before the first Playing state. After it the first trim comes 1 s later,
    // then one every 30 s.
    auto nextTrim = Clock::time_point::max();
    while (!done) {
        if (g_signalled || Clock::now() >= deadline) break;
        if (Clock::now() >= nextTrim) {
            TrimWorkingSet();
            nextTrim = Clock::now() + std::chrono::seconds(30);
        }
        Event e;
        if (!queue.Pop(&e, std::chrono::milliseconds(100))) continue;
        // Recording reports and spectrum messages carry no generation (a spectrum's lParam is its
        // count), so they are always handled. The other messages are dropped when their lParam is
        // not the engine's current generation.
        const bool current = e.message == 0 || e.message == LXMSG_SPECTRUM ||
                             static_cast<uint32_t>(e.lParam) == engine->GetGeneration();
        switch (e.message) {
            case 0: {
                // Maps GetStatus: LX_FALSE means still running, LX_OK means limit reached and file
                // closed, and anything else is a failure.
                const char* status = e.recordStatus == LX_FALSE ? "progress" : e.recordStatus == LX_OK ? "complete" : "failed";
                // Converts 100 ns units to milliseconds. For example, 123,456,789 becomes 12,345
                // ms.
                Emit("record", "{\"length_ms\": " + std::to_string(e.recordLength / 10000) + ", \"status\": \"" +
                                   status + "\"}");
                break;
            }
            case LXMSG_STATE: {
                if (!current) break;
                const int state = static_cast<int>(e.wParam);
                Emit("state", std::to_string(state));
                // Recording starts only at the first Playing state, when the engine can accept
                // StartRecord. --wav selects PCM and --record selects MP3. The limit in seconds
                // times 1e7 gives 100 ns units, so 30 s becomes 300,000,000, and 0 means until
                // StopRecord.
                if (state == LXSTATE_PLAYING && !played) {
                    played = true;
                    nextTrim = Clock::now() + std::chrono::seconds(1);
                    const std::string& file = record.empty() ? wav : record;
                    if (!file.empty()) {
                        const LXRESULT r = engine->StartRecord(
                            lxengine::ToUtf16(file).c_str(), static_cast<int64_t>(std::llround(limit * 1e7)), &callback,
                            record.empty() ? LXRECORD_PCM : LXRECORD_MP3, LXRECORD_FLAG_PROGRESS);
                        recording = r >= 0;
                        Emit("record", std::string("{\"length_ms\": 0, \"status\": \"") + (recording ? "started" : "refused") + "\"}");
                    }
                }
                // Failure states end the loop with exit code 1, printing the engine's error text
                // when there is any. A recording's failure or completion does not end the loop.
                if (state == LXSTATE_OPEN_FAILED || state == LXSTATE_UNSUPPORTED || state == LXSTATE_OUTPUT_FAILED) {
                    char16_t text[256] = {};
                    if (engine->GetErrorText(text, 256) > 0) Emit("error", JsonString(lxengine::ToUtf8(text)));
                    exitCode = 1;
                    done = true;
                } else if (state == LXSTATE_ENDED) {
                    // Ended counts as success only if sound actually played at least once.
                    exitCode = played ? 0 : 1;
                    done = true;
                }
                break;
            }
            case LXMSG_BUFFER:
                if (current) Emit("buffer", std::to_string(e.wParam));
                break;
            case LXMSG_POSITION: {
                if (!current) break;
                const auto position = static_cast<int64_t>(e.wParam);
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(position) / 1e7);
                Emit("position", buf);
                break;
            }
            case LXMSG_SPECTRUM: {
                const auto* values = reinterpret_cast<const float*>(e.wParam);
                float peak = 0;
                // Finds the largest of the lParam magnitudes. The array is freed right after,
                // exactly once, as the receiver must.
                for (intptr_t i = 0; i < e.lParam; ++i) peak = std::max(peak, values[i]);
                LXFreeNotifyValues(values);
                char buf[96];
                std::snprintf(buf, sizeof buf, "{\"count\": %ld, \"peak\": %.3f}", static_cast<long>(e.lParam), peak);
                Emit("spectrum", buf);
                break;
            }
            case LXMSG_TITLE: {
                if (!current) break;
                char16_t title[512];
                // The title is cut to 511 units plus the terminating zero.
                engine->GetStreamTitle(title, 512);
                Emit("title", JsonString(lxengine::ToUtf8(title)));
                break;
            }
            default:
                break;
        }
    }
    // StopRecord comes first so the file is closed and complete. Stop then ends the source, and
    // the last Release happens on this, the owner thread.
    if (recording) engine->StopRecord(false);
    engine->Stop();
    engine->Release();
    return exitCode;
}
