// The open station directory's JSON API over libcurl: which server to ask, the working stations
// page by page, and the click a station's start of playing is counted with.
// Threading: FetchStations and CountClick block and run on the caller's thread (a worker: never the
// UI thread); Cancel may be called from any thread (cancel_ is atomic). RadioBrowserFetch runs one
// FetchStations on its own thread; its owner's thread calls Start, Cancel and Join.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// One station as the directory describes it; text fields are UTF-8, cut to a sane length.
struct RadioBrowserStation {
    std::string uuid;
    std::string name;
    std::string url;           // the resolved stream address when there is one, else the listed one
    std::string listedUrl;     // the address as listed (a playlist, often)
    std::string homepage;
    std::string favicon;
    std::string countryCode;   // ISO 3166-1 alpha-2, upper case; empty when unknown
    std::string country;       // the directory's own (English) name
    std::string state;
    std::vector<std::string> tags;  // lower case, at most kMaxTags
    std::string codec;
    int bitrate = 0;
    int64_t clickCount = 0;
    bool working = false;      // the directory's last check reached the stream
};

class RadioBrowserClient {
public:
    static constexpr size_t kMaxTags = 16;
    static constexpr size_t kMaxField = 512;

    RadioBrowserClient();

    // Base addresses to try in order: LOXANRADIO_RADIO_BROWSER when set, else the discovered ones.
    static std::vector<std::string> ServerBases();
    // The directory's servers: all.api.radio-browser.info resolved, each address mapped back to its
    // name, shuffled; "https://<name>" each. Empty when the name does not resolve.
    static std::vector<std::string> DiscoverServers();

    // Reads every working station from `base`, most listened first, `pageSize` per request,
    // reporting the count so far to `progress` after each page. False with *error set when a page
    // fails (connection, status, time-out, a body that is no JSON array) or Cancel was called;
    // `out` then holds nothing.
    bool FetchStations(const std::string& base, std::vector<RadioBrowserStation>& out, std::string* error,
                       const std::function<void(size_t)>& progress = {});
    // Tries each of ServerBases() in turn until one answers completely.
    bool FetchStationsFromAny(std::vector<RadioBrowserStation>& out, std::string* error,
                              const std::function<void(size_t)>& progress = {});
    // Counts one click for the station (GET <base>/json/url/<uuid>). True on status 200.
    bool CountClick(const std::string& base, const std::string& uuid, std::string* error = nullptr);

    // Makes the running and every later transfer of this client stop soon with an error.
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }

    void SetPageSize(uint32_t n) { pageSize_ = n ? n : 1; }
    // Connection and stall limits in milliseconds (a transfer below 1 byte/s for stall_ms fails).
    void SetTimeouts(uint32_t connect_ms, uint32_t stall_ms) {
        connectMs_ = connect_ms;
        stallMs_ = stall_ms;
    }

    // Parses one page of the station list; false when the text is no JSON array. Entries that are
    // no object or miss an address are skipped; fields of the wrong type read as empty or 0.
    // *entries (when given) receives the array's length, skipped entries included.
    static bool ParseStations(const std::string& json, std::vector<RadioBrowserStation>& out,
                              size_t* entries = nullptr);
    // "LoxanRadio/<version>".
    static std::string UserAgent();

private:
    bool Get(const std::string& url, std::string& body, std::string* error);

    std::atomic<bool> cancel_{false};
    uint32_t pageSize_ = 10000;
    uint32_t connectMs_ = 10000;
    uint32_t stallMs_ = 30000;
};

// One fetch on its own thread. `done` runs on that thread with the outcome; the caller posts it on.
class RadioBrowserFetch {
public:
    using Done = std::function<void(bool ok, std::vector<RadioBrowserStation>&& stations, std::string error)>;
    ~RadioBrowserFetch() {
        Cancel();
        Join();
    }
    // Starts the fetch; false when one is running already.
    bool Start(Done done, std::function<void(size_t)> progress = {});
    void Cancel() { client_.Cancel(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    RadioBrowserClient& client() { return client_; }

private:
    RadioBrowserClient client_;
    std::thread thread_;
};
