// Turns the station directory's list into a resource package (four UTF-16 text files) and imports
// it through CRadioManagement::ImportPackageFolder. Runs on the UI thread or the headless main
// thread; the fetch before it runs wherever the caller's RadioBrowserClient does.
#include "net/RadioBrowserCatalogue.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "net/IsoCountryNames.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/RadioManagement.h"

namespace {

// The tag is matched exactly against lower-case text. Several tags can share one group name, and
// `genre` marks the music genres that order the network root.
struct Theme {
    const char* tag;
    const char* name;
    bool genre;
};

// Common tags of the directory and the group they join; tags not listed go to "其他".
constexpr Theme kThemes[] = {
    {"news", "新闻", false},        {"talk", "谈话", false},         {"sports", "体育", false},
    {"sport", "体育", false},       {"classical", "古典", true},     {"jazz", "爵士", true},
    {"pop", "流行", true},          {"hits", "流行", true},          {"top 40", "流行", true},
    {"rock", "摇滚", true},         {"classic rock", "摇滚", true},  {"metal", "摇滚", true},
    {"electronic", "电子", true},   {"dance", "电子", true},         {"house", "电子", true},
    {"techno", "电子", true},       {"trance", "电子", true},        {"hip-hop", "嘻哈", true},
    {"hiphop", "嘻哈", true},       {"rap", "嘻哈", true},           {"country", "乡村", true},
    {"folk", "民谣", true},         {"blues", "蓝调", true},         {"soul", "节奏布鲁斯", true},
    {"rnb", "节奏布鲁斯", true},    {"r&b", "节奏布鲁斯", true},     {"oldies", "怀旧", true},
    {"60s", "怀旧", true},          {"70s", "怀旧", true},           {"80s", "怀旧", true},
    {"90s", "怀旧", true},          {"ambient", "轻音乐", true},     {"chillout", "轻音乐", true},
    {"lounge", "轻音乐", true},     {"easy listening", "轻音乐", true}, {"latin", "拉丁", true},
    {"reggae", "雷鬼", true},       {"world music", "世界音乐", true}, {"christian", "宗教", false},
    {"religion", "宗教", false},    {"religious", "宗教", false},    {"gospel", "宗教", false},
    {"kids", "少儿", false},        {"children", "少儿", false},     {"culture", "文化", false},
    {"education", "教育", false},   {"community radio", "社区", false}, {"community", "社区", false},
    {"public radio", "公共广播", false}, {"comedy", "娱乐", false},   {"entertainment", "娱乐", false},
    {"traffic", "交通", false},     {"weather", "天气", false},      {"chinese", "华语", false},
    {"mandarin", "华语", false},    {"cantonese", "粤语", false},
};
constexpr char kOtherTheme[] = "其他";

// A linear scan with a case-sensitive comparison; tags from RadioBrowserClient::SplitTags are
// already lower case.
const Theme* FindTheme(const std::string& tag) {
    for (const Theme& t : kThemes) {
        if (tag == t.tag) return &t;
    }
    return nullptr;
}

// The catalogue refuses plain http streams (unless HLS) and mms/rtmp ones; leave those out here so
// the counts we report are the stations that arrive.
bool Acceptable(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    if (url.find("http://") != std::string::npos && url.find("m3u8") == std::string::npos) return false;
    if (url.size() > 700) return false;
    // A comma or any whitespace would split or break the package field holding the address.
    return url.find_first_of(", \t\r\n") == std::string::npos;
}

// A package field: no separators or line ends inside, never empty (an empty field shifts the rest).
std::u16string Field(const std::string& utf8, size_t maxUnits, std::u16string_view fallback) {
    // Commas become full-width commas and control characters become spaces, so one value stays one
    // field on one line.
    std::u16string s = Utf8ToUtf16(utf8);
    for (char16_t& c : s) {
        if (c == u',')
            c = u'，';
        else if (c < 0x20)
            c = u' ';
    }
    if (s.size() > maxUnits) {
        size_t n = maxUnits;
        // If the cut would end on the high half of a surrogate pair, that half goes as well,
        // leaving maxUnits - 1 units.
        if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;  // no half surrogate pair
        s.resize(n);
    }
    while (!s.empty() && s.back() == u' ') s.pop_back();
    while (!s.empty() && s.front() == u' ') s.erase(0, 1);
    // The fallback applies after trimming, so a name made only of spaces or control characters
    // also gets it.
    return s.empty() ? std::u16string(fallback) : s;
}

std::u16string Num(int64_t n) { return Utf8ToUtf16(std::to_string(n)); }

class PackageFile {
public:
    PackageFile(std::u16string_view folder, const char16_t* name, std::u16string_view header)
        : out_(NativePath(JoinPath(folder, name)), std::ios::binary | std::ios::trunc) {
        // Each file starts with the UTF-16LE byte order mark, then its header line; trunc replaces
        // any file of the same name.
        out_.write("\xff\xfe", 2);
        Line(header);
    }
    void Line(std::u16string_view text) {
        for (char16_t c : text) Unit(c);
        Unit(u'\r');
        Unit(u'\n');
    }
    bool Close() {
        out_.close();
        // fail() is sticky, so a file that never opened or any write that failed is reported here.
        return !out_.fail();
    }

private:
    void Unit(char16_t c) {
        // The low byte is written first, so the files are little-endian whatever the host's byte
        // order.
        const char b[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        out_.write(b, 2);
    }
    std::ofstream out_;
};

// The name and hz fields are built once per station and reused in both the channel lines and the
// category map lines.
struct Row {
    const RadioBrowserStation* station;
    std::u16string name;
    std::u16string hz;
};

}  // namespace

std::string RadioBrowserCatalogue::ThemeName(const std::string& tag) {
    const Theme* t = FindTheme(tag);
    return t ? t->name : std::string();
}

bool RadioBrowserCatalogue::IsGenre(const std::string& tag) {
    const Theme* t = FindTheme(tag);
    return t && t->genre;
}

bool RadioBrowserCatalogue::WritePackage(const std::vector<RadioBrowserStation>& stations,
                                         const IsoCountryNames& names, std::u16string_view folder,
                                         RadioBrowserCounts* counts) {
    // Most listened first, each stream once.
    std::vector<const RadioBrowserStation*> order;
    order.reserve(stations.size());
    for (const RadioBrowserStation& s : stations) {
        if (s.working && Acceptable(s.url)) order.push_back(&s);
    }
    // The sort is stable and descending by clicks, so stations with equal counts keep their input
    // order.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->clickCount > b->clickCount;
    });
    // The set holds views into the URLs inside `stations`, which outlive this call; a URL seen
    // before is skipped, so its most-clicked station is the one kept.
    std::unordered_set<std::string_view> seen;
    std::vector<Row> rows;
    rows.reserve(order.size());
    for (const RadioBrowserStation* s : order) {
        if (!seen.insert(s->url).second) continue;
        std::string hz = s->codec;
        // Codec "MP3" at bitrate 128 gives "MP3 128k". A bitrate alone gives "128k", and neither
        // gives an empty string that Field turns into "-".
        if (s->bitrate > 0) hz += (hz.empty() ? "" : " ") + std::to_string(s->bitrate) + "k";
        // A station without a usable name is listed under the first 120 bytes of its URL.
        rows.push_back(Row{s, Field(s->name, 120, Utf8ToUtf16(s->url.substr(0, 120))), Field(hz, 24, u"-")});
    }

    // Countries by number of stations, then name; keys from 100 up, clear of the two fixed roots.
    std::map<std::string, size_t> perCountry;
    for (const Row& r : rows) {
        // Stations with no code, or a code the name list lacks, are not counted and later go to
        // the network root.
        if (!names.Name(r.station->countryCode).empty()) ++perCountry[r.station->countryCode];
    }
    std::vector<std::pair<std::string, size_t>> countries(perCountry.begin(), perCountry.end());
    // perCountry yields codes in alphabetical order and the sort is stable, so countries with
    // equal counts stay in code order.
    std::stable_sort(countries.begin(), countries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::unordered_map<std::string, int> countryKey;
    // The country with the most stations gets 100, the next 101, and so on.
    for (size_t i = 0; i < countries.size(); ++i) countryKey[countries[i].first] = 100 + static_cast<int>(i);

    // Theme groups in the order of the table, "其他" last.
    std::vector<std::string> themeNames;
    // Names are kept in order of first appearance, so "体育" appears once although two tags lead to
    // it.
    for (const Theme& t : kThemes) {
        if (std::find(themeNames.begin(), themeNames.end(), t.name) == themeNames.end())
            themeNames.push_back(t.name);
    }
    themeNames.push_back(kOtherTheme);
    // The key is the 1-based position in themeNames: the first name gives 1, and "其他" gives
    // themeNames.size().
    auto themeKey = [&](const std::string& name) {
        return static_cast<int>(std::find(themeNames.begin(), themeNames.end(), name) - themeNames.begin()) + 1;
    };
    // The first genre tag in the station's own tag order decides its rank. A station with no genre
    // gets size + 1 and sorts after every theme.
    auto genreRank = [&](const RadioBrowserStation& s) {
        for (const std::string& t : s.tags) {
            if (IsGenre(t)) return themeKey(ThemeName(t));
        }
        return static_cast<int>(themeNames.size()) + 1;
    };

    PackageFile channel(folder, u"channel.txt", u"channel_key,key,name,url,location_key,location_name,switch,weight,hz,update_time");
    // One counter serves every write call, so channel keys run 1, 2, 3 … across all roots. A
    // recommended station is written again under a second key.
    int key = 0;
    // Because the network and regional writes come after the recommended ones, home holds a
    // station's key in those roots, and the theme lines refer to that key.
    std::unordered_map<const RadioBrowserStation*, int> home;  // station -> the channel key themes refer to
    auto write = [&](const Row& r, int location, std::u16string_view locationName) {
        ++key;
        channel.Line(Num(key) + u"," + Num(key) + u"," + r.name + u"," + Utf8ToUtf16(r.station->url) + u"," +
                     Num(location) + u"," + std::u16string(locationName) + u",1," +
                     Num(std::min<int64_t>(r.station->clickCount, 2000000000)) + u"," + r.hz + u",0");
        return key;
    };
    // Rows are already in click order, so the first kRecommended rows are the most listened
    // stations.
    for (size_t i = 0; i < rows.size() && i < kRecommended; ++i) write(rows[i], CRadioManagement::kRecommendedLocation, u"推荐电台");

    std::vector<const Row*> network, regional;
    // A row is regional exactly when its country received a key above.
    for (const Row& r : rows) (countryKey.count(r.station->countryCode) ? regional : network).push_back(&r);
    // The sort is stable, so within one genre rank the click order stays.
    std::stable_sort(network.begin(), network.end(),
                     [&](const Row* a, const Row* b) { return genreRank(*a->station) < genreRank(*b->station); });
    for (const Row* r : network) home[r->station] = write(*r, CRadioManagement::kNetworkLocation, u"网络电台");
    // Countries follow their keys. Within a country, states compare as bytes with empty states
    // first, and equal states keep click order.
    std::stable_sort(regional.begin(), regional.end(), [&](const Row* a, const Row* b) {
        const int ka = countryKey[a->station->countryCode], kb = countryKey[b->station->countryCode];
        if (ka != kb) return ka < kb;
        return a->station->state < b->station->state;
    });
    for (const Row* r : regional) {
        const std::string& code = r->station->countryCode;
        home[r->station] = write(*r, countryKey[code], Field(names.Name(code), 40, u"-"));
    }

    PackageFile location(folder, u"location.txt", u"key,name,index");
    // The two fixed roots come first, then the countries in key order.
    location.Line(u"42,推荐电台,0");
    location.Line(u"1,网络电台,0");
    for (const auto& [code, n] : countries)
        location.Line(Num(countryKey[code]) + u"," + Field(names.Name(code), 40, u"-") + u",0");

    PackageFile map(folder, u"category_map.txt", u"key,channel_key,channel_name,category_key,category_name,weight,hz");
    // The vector is indexed by theme key from 1 to themeNames.size(); slot 0 stays unused.
    std::vector<bool> used(themeNames.size() + 1, false);
    int mapKey = 0;
    for (const Row& r : rows) {
        std::vector<std::string> groups;
        for (const std::string& t : r.station->tags) {
            // Group names are deduplicated, so "sport" and "sports" together join "体育" once.
            std::string g = ThemeName(t);
            if (!g.empty() && std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(std::move(g));
        }
        // Tags that all lack a group put the station under "其他"; a station with no tags gets no
        // theme line.
        if (groups.empty() && !r.station->tags.empty()) groups.push_back(kOtherTheme);
        for (const std::string& g : groups) {
            const int k = themeKey(g);
            used[static_cast<size_t>(k)] = true;
            ++mapKey;
            map.Line(Num(mapKey) + u"," + Num(home[r.station]) + u"," + r.name + u"," + Num(k) + u"," +
                     Utf8ToUtf16(g) + u",0," + r.hz);
        }
    }

    PackageFile category(folder, u"category.txt", u"key,name,index,update_time");
    size_t categories = 0;
    for (size_t i = 0; i < themeNames.size(); ++i) {
        // Only groups that received a station are written. Keys keep their table positions, so a
        // key with no station leaves a gap.
        if (!used[i + 1]) continue;
        ++categories;
        category.Line(Num(static_cast<int64_t>(i + 1)) + u"," + Utf8ToUtf16(themeNames[i]) + u"," +
                      Num(static_cast<int64_t>(i + 1)) + u",0");
    }
    // The counts are filled before the files are closed, so they are set even when a close then
    // fails.
    if (counts) *counts = RadioBrowserCounts{rows.size(), 2 + countries.size(), categories};
    // The channel file is closed on its own line so it is always closed; any stream that the &&
    // chain skips is closed by its destructor on return.
    const bool ok = channel.Close();
    return location.Close() && map.Close() && category.Close() && ok;
}

bool RadioBrowserCatalogue::Import(const std::vector<RadioBrowserStation>& stations, RadioBrowserCounts* counts,
                                   std::string* error) {
    IsoCountryNames names;
    // The result is ignored: without the list every Name is empty, so all stations go to the
    // network root.
    names.Load();
    const std::u16string folder = CRadioManagement::MakePackageTempFolder();
    if (folder.empty()) {
        if (error) *error = "no temporary folder for the station list";
        return false;
    }
    RadioBrowserCounts written;
    bool ok = WritePackage(stations, names, folder, &written);
    if (!ok && error) *error = "the station list could not be written to a temporary folder";
    // A package with no station is never imported, so the existing catalogue stays in place.
    if (ok && written.stations == 0) {
        ok = false;
        if (error) *error = "the directory sent no working station the catalogue can play";
    }
    if (ok) {
        CRadioManagement store;
        // The import runs only after every package file was written without error.
        ok = store.ImportPackageFolder(folder);
        if (!ok && error) *error = "the catalogue database failed";
    }
    // The folder is removed on every path once it exists, whether or not the import succeeded.
    RemoveDirectoryTree(folder);
    if (ok && counts) *counts = written;
    return ok;
}

bool RadioBrowserCatalogue::Update(RadioBrowserClient& client, RadioBrowserCounts* counts, std::string* error,
                                   const std::function<void(size_t)>& progress) {
    std::vector<RadioBrowserStation> stations;
    // When the fetch fails, the client has already set *error.
    if (!client.FetchStationsFromAny(stations, error, progress)) return false;
    return Import(stations, counts, error);
}
