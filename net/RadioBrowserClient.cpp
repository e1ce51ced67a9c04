// Talks to the open station directory: server discovery, the paged station list and click
// counting, each one blocking libcurl transfer on the calling worker thread (never the UI thread).
// RadioBrowserFetch gives a fetch its own thread.
#include "net/RadioBrowserClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <json/json.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <random>

#include "platform/Text.h"
#include "platform/Version.h"

namespace {

// A page of 10,000 stations is a few megabytes; far more is no answer we want to hold.
constexpr size_t kMaxBody = 256u << 20;

// One Transfer is shared by the write and progress callbacks of a single Get through their user
// pointers.
struct Transfer {
    std::string* body;
    const std::atomic<bool>* cancel;
    bool tooLarge = false;
};

// Returning fewer bytes than offered makes libcurl stop the transfer with a write error. tooLarge
// lets Get name the cause.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > kMaxBody) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

// A nonzero return aborts the transfer, so setting cancel_ stops a transfer in progress at the
// next progress call.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

std::string Cut(std::string s) {
    if (s.size() <= RadioBrowserClient::kMaxField) return s;
    // If the byte at the cut is a UTF-8 continuation byte, the cut moves back to the start of that
    // character. A three-byte character starting at kMaxField - 1 is therefore dropped whole.
    size_t n = RadioBrowserClient::kMaxField;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // whole characters only
    // The result is at most kMaxField bytes.
    s.resize(n);
    return s;
}

std::string Str(const Json::Value& o, const char* key) {
    const Json::Value& v = o[key];
    return v.isString() ? Cut(v.asString()) : std::string();
}

// An address cut short would lead somewhere else: one too long reads as none.
std::string Address(const Json::Value& o, const char* key) {
    const Json::Value& v = o[key];
    if (!v.isString()) return {};
    std::string s = v.asString();
    // The address is returned in full or not at all.
    return s.size() <= RadioBrowserClient::kMaxField ? s : std::string();
}

int64_t Int(const Json::Value& o, const char* key) {
    const Json::Value& v = o[key];
    // Only whole numbers that fit in int64 are read; floating-point values, strings and missing
    // keys give 0.
    if (v.isInt64()) return v.asInt64();
    // A boolean counts as 1 or 0, so lastcheckok is read either as a number or as a bool.
    if (v.isBool()) return v.asBool() ? 1 : 0;
    return 0;
}

// Only ASCII letters change; UTF-8 bytes above 0x7F pass unchanged.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Only spaces and tabs are trimmed.
std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

std::vector<std::string> SplitTags(const Json::Value& v) {
    std::vector<std::string> tags;
    if (!v.isString()) return tags;
    const char* begin = nullptr;
    const char* end = nullptr;
    // getString exposes the stored text without copying it, so the view is valid as long as `v`
    // is.
    v.getString(&begin, &end);
    std::string_view rest(begin, static_cast<size_t>(end - begin));
    // At most kMaxTags distinct tags are kept. "Jazz, jazz ,Rock" gives {"jazz", "rock"}.
    while (!rest.empty() && tags.size() < RadioBrowserClient::kMaxTags) {
        const size_t comma = rest.find(',');
        std::string tag = Lower(Trim(rest.substr(0, comma)));
        // Empty tags, tags longer than 64 bytes and repeats after lower-casing are dropped.
        if (!tag.empty() && tag.size() <= 64 && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return tags;
}

std::once_flag g_curlInit;

}  // namespace

RadioBrowserClient::RadioBrowserClient() {
    // curl_global_init runs once per process, before the first client is built on any thread.
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string RadioBrowserClient::UserAgent() {
    return "LoxanRadio/" + Utf16ToUtf8(ProgramVersion());
}

std::vector<std::string> RadioBrowserClient::DiscoverServers() {
    std::vector<std::string> names;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // One DNS name gives the addresses of every server; if it does not resolve, the list is empty.
    if (getaddrinfo("all.api.radio-browser.info", nullptr, &hints, &list) != 0) return names;
    for (addrinfo* a = list; a; a = a->ai_next) {
        char host[NI_MAXHOST];
        // Each address is looked up back to a host name, and NI_NAMEREQD skips addresses without
        // one, so each base is an https address by host name.
        if (getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof(host), nullptr, 0, NI_NAMEREQD) != 0) continue;
        const std::string base = std::string("https://") + host;
        // An IPv4 and an IPv6 address of the same host give one base.
        if (std::find(names.begin(), names.end(), base) == names.end()) names.push_back(base);
    }
    freeaddrinfo(list);
    // The shuffle gives each fetch a random first server.
    std::shuffle(names.begin(), names.end(), std::mt19937(std::random_device{}()));
    return names;
}

std::vector<std::string> RadioBrowserClient::ServerBases() {
    // A non-empty environment value replaces discovery with that single base, trailing slashes
    // removed ("host//" becomes "host").
    if (const char* e = std::getenv("LOXANRADIO_RADIO_BROWSER"); e && *e) {
        std::string base = e;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return {base};
    }
    return DiscoverServers();
}

bool RadioBrowserClient::Get(const std::string& url, std::string& body, std::string* error) {
    body.clear();
    // A cancelled client starts no further transfer.
    if (cancel_) {
        if (error) *error = "cancelled";
        return false;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        if (error) *error = "libcurl could not start a transfer";
        return false;
    }
    Transfer t{&body, &cancel_};
    const std::string agent = UserAgent();
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    // An empty string asks libcurl for every content encoding it supports and decodes the body.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // NOSIGNAL keeps libcurl from using signals for timeouts, which a worker thread requires.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs_));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer slower than 1 byte per second for the stall time is aborted. The time is in whole
    // seconds: stallMs_ 2500 gives 2 and 500 gives 1.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<uint32_t>(1, stallMs_ / 1000)));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // Progress calls must be switched on for the cancel check in Progress to run.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // Only status 200 counts as success, so redirects beyond five and other statuses fail.
    if (rc == CURLE_OK && status == 200) return true;
    if (error) {
        if (cancel_)
            *error = "cancelled";
        else if (t.tooLarge)
            *error = url + ": the answer is too large";
        else if (rc != CURLE_OK)
            *error = url + ": " + curl_easy_strerror(rc);
        else
            *error = url + ": the server answered status " + std::to_string(status);
    }
    // On failure the body is emptied, so a caller never sees a partial answer.
    body.clear();
    return false;
}

bool RadioBrowserClient::ParseStations(const std::string& json, std::vector<RadioBrowserStation>& out,
                                       size_t* entries) {
    Json::CharReaderBuilder builder;
    // The nesting limit makes deeper input throw, which is caught below.
    builder["stackLimit"] = 64;
    builder["collectComments"] = false;
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors) || !root.isArray()) return false;
    } catch (const std::exception&) {
        return false;  // nested deeper than any station list (the reader throws past its stack limit)
    }
    // entries counts every array element, including ones skipped below, so a page of skipped
    // entries still counts as a full page.
    if (entries) *entries = root.size();
    for (const Json::Value& o : root) {
        if (!o.isObject()) continue;
        RadioBrowserStation s;
        s.listedUrl = Address(o, "url");
        s.url = Address(o, "url_resolved");
        // The resolved address is preferred and the listed one is the fallback; a station with
        // neither is dropped.
        if (s.url.empty()) s.url = s.listedUrl;
        if (s.url.empty()) continue;
        s.uuid = Str(o, "stationuuid");
        s.name = Str(o, "name");
        s.homepage = Address(o, "homepage");
        s.favicon = Address(o, "favicon");
        s.countryCode = Str(o, "countrycode");
        // Only two-character codes are kept, upper-cased in ASCII; anything else becomes empty.
        if (s.countryCode.size() != 2) s.countryCode.clear();
        for (char& c : s.countryCode) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        s.country = Str(o, "country");
        s.state = Str(o, "state");
        s.tags = SplitTags(o["tags"]);
        s.codec = Str(o, "codec");
        // The bitrate is clamped to 0..100000 and negative click counts become 0.
        s.bitrate = static_cast<int>(std::clamp<int64_t>(Int(o, "bitrate"), 0, 100000));
        s.clickCount = std::max<int64_t>(0, Int(o, "clickcount"));
        // A station is working only when lastcheckok is 1 or true.
        s.working = Int(o, "lastcheckok") == 1;
        out.push_back(std::move(s));
    }
    return true;
}

bool RadioBrowserClient::FetchStations(const std::string& base, std::vector<RadioBrowserStation>& out,
                                       std::string* error, const std::function<void(size_t)>& progress) {
    out.clear();
    std::string body;
    // Pages follow each other by offset; ParseStations appends, so `out` gathers every page.
    for (uint64_t offset = 0;; offset += pageSize_) {
        const std::string url = base + "/json/stations/search?hidebroken=true&order=clickcount&reverse=true&offset=" +
                                std::to_string(offset) + "&limit=" + std::to_string(pageSize_);
        if (!Get(url, body, error)) {
            out.clear();
            return false;
        }
        size_t entries = 0;
        // A failed page empties `out`, so a partial list is never returned.
        if (!ParseStations(body, out, &entries)) {
            if (error) *error = url + ": the answer is no complete station list";
            out.clear();
            return false;
        }
        // The callback receives the running total after each page; it runs on the fetching thread.
        if (progress) progress(out.size());
        // A short page is the last one.
        if (entries < pageSize_) break;
    }
    return true;
}

bool RadioBrowserClient::FetchStationsFromAny(std::vector<RadioBrowserStation>& out, std::string* error,
                                              const std::function<void(size_t)>& progress) {
    const std::vector<std::string> bases = ServerBases();
    if (bases.empty()) {
        if (error) *error = "no server of the station directory could be found (all.api.radio-browser.info)";
        return false;
    }
    for (const std::string& base : bases) {
        // Each server is tried in turn, and FetchStations clears `out` at its start. *error keeps
        // the last failure.
        if (FetchStations(base, out, error, progress)) return true;
        // A cancellation stops the loop rather than moving on to the next server.
        if (cancel_) break;
    }
    return false;
}

bool RadioBrowserClient::CountClick(const std::string& base, const std::string& uuid, std::string* error) {
    std::string body;
    std::string escaped;
    // Only ASCII letters, digits and '-' are kept, so "ab/c d" becomes "abcd".
    for (char c : uuid) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') escaped += c;
    }
    if (escaped.empty()) {
        if (error) *error = "no station id";
        return false;
    }
    return Get(base + "/json/url/" + escaped, body, error);
}

bool RadioBrowserFetch::Start(Done done, std::function<void(size_t)> progress) {
    // A thread that is still joinable, whether running or finished but not joined, refuses a new
    // start.
    if (thread_.joinable()) return false;
    // The lambda captures `this`, so the fetch object must outlive the thread.
    thread_ = std::thread([this, done = std::move(done), progress = std::move(progress)] {
        std::vector<RadioBrowserStation> stations;
        std::string error;
        const bool ok = client_.FetchStationsFromAny(stations, &error, progress);
        // `done` runs on the fetch thread, not on the thread that called Start.
        done(ok, std::move(stations), std::move(error));
    });
    return true;
}
