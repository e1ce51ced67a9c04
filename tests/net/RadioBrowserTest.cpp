// The open station directory as a catalogue source, against tools/radiobrowser_sim.py: parsing of
// hostile answers, the Chinese country names, the mapping into the four roots (broken stations and
// repeated streams left out), failed fetches leaving the catalogue unchanged, the click count and
// "loxanradio --update-catalogue" end to end.
#include <gtest/gtest.h>
#include <json/json.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "net/IsoCountryNames.h"
#include "net/RadioBrowserCatalogue.h"
#include "net/RadioBrowserClient.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/CppSQLite3Query.h"
#include "storage/DatabasePath.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "tests/net/WebSim.h"
#include "tests/support/TestSupport.h"

namespace {

// The stand-in directory, started with `flags` on a free port and stopped by its process id.
class DirectorySim {
public:
    explicit DirectorySim(std::vector<std::string> flags) {
        std::string source = testsupport::SourceDir();
        // An empty SourceDir falls back to the source folder compiled in as a macro.
        if (source.empty()) source = LOXANRADIO_NET_TEST_SOURCE_DIR;
        const std::string script = source + "/tools/radiobrowser_sim.py";
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        // In the child, stdout goes to the pipe's write end, both original ends are closed and
        // python3 is looked up on PATH. flags is this constructor's own copy, so the pointers
        // taken from it stay valid until execvp.
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(script.c_str())};
            for (std::string& f : flags) argv.push_back(f.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            // _exit skips the atexit handlers and buffered output that the child inherited from
            // the test process; 127 marks a failed exec.
            _exit(127);
        }
        // The parent closes its write end so that read returns 0 once the child exits, which ends
        // the loop instead of polling until the deadline.
        close(out[1]);
        std::string line;
        const uint64_t deadline = GetTickCount64() + 20000;
        // pid_ <= 0 means the fork failed and there is nothing to read. The loop ends at the first
        // newline, at end of file or a read error, or after 20000 ms.
        while (pid_ > 0 && line.find('\n') == std::string::npos && GetTickCount64() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            // Polling in 100 ms steps lets the deadline be checked even while the script stays
            // silent.
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof(buf));
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        const size_t at = line.find("http://");
        if (at != std::string::npos && line.find('\n') != std::string::npos)
            base_ = line.substr(at, line.find('\n') - at);
    }
    // Sends SIGTERM and reaps the child, so no script outlives the fixture; nothing is done when
    // no child was started.
    ~DirectorySim() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& base() const { return base_; }
    // Returns a null Json::Value unless the fetch answers 200 and the body parses. A null value
    // has size 0, so callers that iterate it see no elements.
    Json::Value Get(const std::string& path) const {
        std::string body;
        Json::Value v;
        if (nettest::Fetch(base_ + path, "", &body, false) == 200) Json::Reader().parse(body, v);
        return v;
    }

private:
    pid_t pid_ = -1;
    std::string base_;
};

class RadioBrowserTest : public ::testing::Test {
protected:
    // Each test gets a user data folder and catalogue of its own.
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        saved_appdata_ = getenv("APPDATA");
        // A temporary folder named after the test becomes APPDATA, so AppDataPath and the database
        // below resolve inside it.
        setenv("APPDATA", testsupport::MakeTempDir(std::string("rb-") + info->name()).c_str(), 1);
        // Set only after APPDATA has changed, because AppDataPath reads it.
        SetDatabasePath(AppDataPath(u"LXRadio.db"));
        ASSERT_TRUE(EnsureDirectory(AppDataPath()));
    }
    void TearDown() override {
        // Removes the address override set by UpdateFrom so it does not carry into later tests.
        // The write queue is destroyed before APPDATA is restored.
        unsetenv("LOXANRADIO_RADIO_BROWSER");
        SqlWriteQueue::DestroyInstance();
        setenv("APPDATA", saved_appdata_.c_str(), 1);
    }
    // Every catalogue row as "location|name|url", in key order; empty without a catalogue.
    static std::vector<std::string> Snapshot() {
        // Two snapshots are compared for equality to show the catalogue is unchanged; ordering by
        // key keeps that comparison stable.
        std::vector<std::string> rows;
        CppSQLite3DB db;
        db.Open(DatabasePath());
        if (db.TableExists(u"channel_v2")) {
            CppSQLite3Query q = db.Query(u"select location_key,name,url from channel_v2 order by key");
            for (; !q.AtEnd(); q.NextRow())
                rows.push_back(Utf16ToUtf8(q.TextField(0)) + "|" + Utf16ToUtf8(q.TextField(1)) + "|" +
                               Utf16ToUtf8(q.TextField(2)));
        }
        db.Close();
        return rows;
    }
    // The directory address reaches the client only through LOXANRADIO_RADIO_BROWSER. The page
    // size sets how many requests one update needs; 300 stations at the default 50 take several
    // pages. The counts are discarded.
    static bool UpdateFrom(const DirectorySim& sim, std::string* error, uint32_t page = 50) {
        setenv("LOXANRADIO_RADIO_BROWSER", sim.base().c_str(), 1);
        RadioBrowserClient client;
        client.SetPageSize(page);
        client.SetTimeouts(5000, 5000);
        RadioBrowserCounts counts;
        return RadioBrowserCatalogue::Update(client, &counts, error);
    }

    std::string saved_appdata_;
};

// These helpers accept null and then give an empty result, so a group that was never created fails
// an expectation instead of crashing.
std::vector<std::string> Children(const TreeNode* group) {
    std::vector<std::string> names;
    for (const TreeNode* c = group ? group->GetFirstChild() : nullptr; c; c = c->GetNext())
        names.push_back(Utf16ToUtf8(c->GetName()));
    return names;
}

std::set<std::string> Urls(const TreeNode* group) {
    std::set<std::string> urls;
    for (const TreeNode* c = group ? group->GetFirstChild() : nullptr; c; c = c->GetNext()) {
        // Only radio children contribute, and the set drops repeated addresses within one group.
        if (c->GetType() == TYPE_RADIO) urls.insert(Utf16ToUtf8(static_cast<const CRadio*>(c)->radioUrl));
    }
    return urls;
}

const TreeNode* Child(const TreeNode* group, const std::string& name) {
    for (const TreeNode* c = group ? group->GetFirstChild() : nullptr; c; c = c->GetNext()) {
        if (Utf16ToUtf8(c->GetName()) == name) return c;
    }
    return nullptr;
}

// Elements of the wrong kind inside the array are skipped without failing the parse. A non-array
// root, truncated text or the deeply nested array fail it as a whole.
TEST(RadioBrowserParse, WrongTypesHugeStringsAndBrokenTextAreHandled) {
    struct Case {
        const char* json;
        bool ok;
        size_t stations;
    } cases[] = {
        {"[]", true, 0},
        {"{\"a\":1}", false, 0},
        {"[{\"url_resolved\":\"https://a/\",\"name\":\"A\",\"lastcheckok\":1}", false, 0},  // truncated
        {"[1, null, \"x\", [], {\"name\":\"no address\"}]", true, 0},
        {"[{\"url\":\"https://b/\",\"name\":7,\"tags\":[1],\"clickcount\":\"many\",\"bitrate\":-3,"
         "\"countrycode\":\"de\",\"lastcheckok\":\"1\"}]",
         true, 1},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]"
         "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<RadioBrowserStation> out;
        // out starts empty for each case, so the count covers only this call.
        EXPECT_EQ(RadioBrowserClient::ParseStations(c.json, out), c.ok);
        EXPECT_EQ(out.size(), c.stations);
    }
    std::vector<RadioBrowserStation> out;
    ASSERT_TRUE(RadioBrowserClient::ParseStations(
        "[{\"url\":\"https://b/\",\"name\":7,\"tags\":[1],\"clickcount\":\"many\",\"bitrate\":-3,"
        "\"countrycode\":\"de\",\"lastcheckok\":\"1\"}]",
        out));
    // A station that has only "url" keeps it. Each field of the wrong type takes its default: the
    // numeric name gives "", the numeric tag array gives no tags and the text click count gives 0.
    // The negative bitrate also becomes 0, and the country code is upper-cased.
    EXPECT_EQ(out[0].url, "https://b/");
    EXPECT_EQ(out[0].name, "");
    EXPECT_TRUE(out[0].tags.empty());
    EXPECT_EQ(out[0].clickCount, 0);
    EXPECT_EQ(out[0].bitrate, 0);
    EXPECT_EQ(out[0].countryCode, "DE");
    EXPECT_FALSE(out[0].working);  // only the number 1 says the last check succeeded

    std::string tags;
    // A million comma-separated tags cycling through T0 to T39 and a 300000-character name exceed
    // the limits, so both come back cut to kMaxField and kMaxTags. This station gives only
    // "url_resolved".
    for (int i = 0; i < 1000000; ++i) tags += "T" + std::to_string(i % 40) + ",";
    const std::string huge = "[{\"url_resolved\":\"https://h/\",\"name\":\"" + std::string(300000, 'x') +
                             "\",\"tags\":\"" + tags + "\",\"lastcheckok\":1}]";
    out.clear();
    ASSERT_TRUE(RadioBrowserClient::ParseStations(huge, out));
    EXPECT_EQ(out[0].name.size(), RadioBrowserClient::kMaxField);
    EXPECT_EQ(out[0].tags.size(), RadioBrowserClient::kMaxTags);
    // Tags are lower-cased, so "T0" is stored as "t0".
    EXPECT_EQ(out[0].tags[0], "t0");
    EXPECT_TRUE(out[0].working);
}

TEST(RadioBrowserCountries, ChineseNamesFromIsoCodes) {
    IsoCountryNames names;
    ASSERT_TRUE(names.Load());
    const std::pair<const char*, const char*> cases[] = {
        {"DE", "德国"}, {"US", "美国"}, {"CN", "中国"}, {"JP", "日本"}, {"FR", "法国"}, {"BR", "巴西"}, {"ZZ", ""}, {"", ""},
    };
    // Name gives "" for a code that is not in the table, such as "ZZ", and for the empty code.
    for (const auto& [code, name] : cases) EXPECT_EQ(names.Name(code), name) << code;
    EXPECT_FALSE(names.Load("/nonexistent/iso_3166-1.json"));
}

// 300 stations are served compressed. The expected streams are rebuilt from the simulator's rules
// described below and compared with what lands in the regional groups and the network root.
TEST_F(RadioBrowserTest, StationsLandInTheFourRootsOnceAndWorkingOnly) {
    DirectorySim sim({"--stations", "300", "--gzip"});
    ASSERT_FALSE(sim.base().empty());
    std::string error;
    ASSERT_TRUE(UpdateFrom(sim, &error)) << error;

    // Every request named the program; paging asked more than once.
    const Json::Value agents = sim.Get("/test/user-agents");
    // More than one logged user agent means more than one request, which shows the fetch paged.
    // rfind(..., 0) == 0 is a prefix test.
    ASSERT_GT(agents.size(), 1u);
    for (const Json::Value& a : agents) EXPECT_EQ(a.asString().rfind("LoxanRadio/", 0), 0u) << a.asString();

    CRadioManagement store;
    store.Load();
    const TreeNode* recommended = store.FindGroup(CRadioManagement::kRecommendedRootId);
    const TreeNode* network = store.FindGroup(CRadioManagement::kNetworkRootId);
    const TreeNode* regions = store.FindGroup(CRadioManagement::kRegionRootId);
    const TreeNode* themes = store.FindGroup(CRadioManagement::kThemeRootId);
    ASSERT_TRUE(recommended && network && regions && themes);

    // The stand-in: station i is in country i % 7 (the seventh has none), broken when i % 11 == 5,
    // and station i (i % 10 == 9) repeats the stream of station i - 1.
    std::set<std::string> all;
    size_t regional = 0;
    // Each country group's addresses are summed separately and also merged into all. If one stream
    // landed in two groups, regional plus online would exceed expected.size() at the check below.
    for (const TreeNode* g = regions->GetFirstChild(); g; g = g->GetNext()) {
        const auto urls = Urls(g);
        regional += urls.size();
        all.insert(urls.begin(), urls.end());
    }
    const auto online = Urls(network);
    all.insert(online.begin(), online.end());
    // One group per country, the largest first.
    std::vector<std::string> countries = Children(regions);
    std::sort(countries.begin(), countries.end());
    EXPECT_EQ(countries, (std::vector<std::string>{"中国", "巴西", "德国", "日本", "法国", "美国"}));
    // Each country group must hold at least as many stations as the group after it.
    for (const TreeNode* g = regions->GetFirstChild(); g && g->GetNext(); g = g->GetNext())
        EXPECT_GE(Urls(g).size(), Urls(g->GetNext()).size());
    std::set<std::string> expected;
    // Worked example: station 38 is broken (38 % 11 == 5) and skipped, but station 39 works and
    // repeats its stream, so stream38 is still expected, reached through 39.
    for (int i = 0; i < 300; ++i) {
        if (i % 11 == 5) continue;
        expected.insert("https://stream" + std::to_string(i % 10 == 9 ? i - 1 : i) + ".example.net/live");
    }
    EXPECT_EQ(all, expected);
    // With the union equal to the expected set, this sum shows that each stream sits in exactly
    // one home group.
    EXPECT_EQ(regional + online.size(), expected.size());  // each stream once across its home groups
    // The recommended root holds expected.size() stations or kRecommended, whichever is smaller.
    EXPECT_EQ(Urls(recommended).size(), expected.size() < RadioBrowserCatalogue::kRecommended
                                            ? expected.size()
                                            : RadioBrowserCatalogue::kRecommended);
    // Station 0 (Germany) is the most listened; station 5 is broken.
    EXPECT_EQ(Utf16ToUtf8(recommended->GetFirstChild()->GetName()), "Station 0");
    EXPECT_TRUE(Urls(Child(regions, "德国")).count("https://stream0.example.net/live"));
    EXPECT_FALSE(all.count("https://stream5.example.net/live"));
    EXPECT_TRUE(online.count("https://stream13.example.net/live"));  // 13 % 7 == 6: no country

    const std::vector<std::string> groups = Children(themes);
    for (const char* g : {"新闻", "谈话", "爵士", "古典", "流行", "其他"})
        EXPECT_NE(std::find(groups.begin(), groups.end(), g), groups.end()) << g;
    // The catch-all group "其他" must come last.
    EXPECT_EQ(groups.back(), "其他");
    // The simulator's own listing, sorted by click count, used as the reference for the tags.
    const Json::Value page = sim.Get("/json/stations/search?hidebroken=true&order=clickcount&reverse=true");
    for (const Json::Value& s : page) {
        const std::string url = s["url_resolved"].asString();
        // A repeated stream keeps the tags of the station listed first.
        if (!expected.count(url) || std::stoi(s["stationuuid"].asString().substr(2, 8)) % 10 == 9) continue;
        // Commas on both sides make ",jazz," match only a whole tag, not a longer tag that
        // contains it.
        const std::string tags = "," + s["tags"].asString() + ",";
        // A station must be in the jazz group exactly when its tags include jazz.
        EXPECT_EQ(tags.find(",jazz,") != std::string::npos, Urls(Child(themes, "爵士")).count(url) > 0) << url;
    }
}

// A good import of 120 stations is the baseline. Every failing server afterwards must make Update
// return false with an error and leave each row as it was.
TEST_F(RadioBrowserTest, FailedFetchesLeaveTheCatalogueUnchanged) {
    {
        DirectorySim good({"--stations", "120"});
        std::string error;
        ASSERT_TRUE(UpdateFrom(good, &error)) << error;
    }
    const std::vector<std::string> before = Snapshot();
    ASSERT_FALSE(before.empty());
    // A failing server, a page cut short, a directory without stations.
    const std::vector<std::vector<std::string>> servers = {
        {"--stations", "200", "--broken"}, {"--stations", "200", "--truncate"}, {"--stations", "0"}};
    for (const auto& flags : servers) {
        // The last flag names the case in the failure output.
        SCOPED_TRACE(flags.back());
        DirectorySim bad(flags);
        std::string error;
        EXPECT_FALSE(UpdateFrom(bad, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Snapshot(), before);
    }
    // Cancelled before the first page, and a server that is gone.
    DirectorySim slow({"--stations", "50", "--slow", "200"});
    setenv("LOXANRADIO_RADIO_BROWSER", slow.base().c_str(), 1);
    RadioBrowserClient client;
    // Cancelling before Update is called makes Update fail at once with the error "cancelled".
    client.Cancel();
    RadioBrowserCounts counts;
    std::string error;
    EXPECT_FALSE(RadioBrowserCatalogue::Update(client, &counts, &error));
    EXPECT_EQ(error, "cancelled");
    // An address on port 9 with nothing answering. Only the return value and the unchanged rows
    // are checked here, not the error text.
    setenv("LOXANRADIO_RADIO_BROWSER", "http://127.0.0.1:9", 1);
    RadioBrowserClient gone;
    EXPECT_FALSE(RadioBrowserCatalogue::Update(gone, &counts, &error));
    EXPECT_EQ(Snapshot(), before);
}

// With ten stations to a page from a slow server, the fetch is cancelled once its progress
// callback has reported some stations. outcome stays -1 unless the completion callback runs, so
// the final check requires that it ran and reported failure or no stations.
TEST_F(RadioBrowserTest, CancelStopsARunningFetchOnItsThread) {
    DirectorySim slow({"--stations", "300", "--slow", "300"});
    setenv("LOXANRADIO_RADIO_BROWSER", slow.base().c_str(), 1);
    RadioBrowserFetch fetch;
    fetch.client().SetPageSize(10);
    std::atomic<int> outcome{-1};
    std::atomic<size_t> seen{0};
    ASSERT_TRUE(fetch.Start([&](bool ok, std::vector<RadioBrowserStation>&& s, std::string) {
        outcome = ok && !s.empty() ? 1 : 0;
    }, [&](size_t n) { seen = n; }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return seen.load() > 0; }));
    fetch.Cancel();
    // Join waits for the fetch thread to end, after which outcome holds its final value.
    fetch.Join();
    EXPECT_EQ(outcome.load(), 0);
}

// A page size of 1000 fetches all 40 hostile stations in a single request.
TEST_F(RadioBrowserTest, HostileStationsDoNotBreakTheImport) {
    DirectorySim sim({"--stations", "40", "--hostile"});
    std::string error;
    ASSERT_TRUE(UpdateFrom(sim, &error, 1000)) << error;
    const std::vector<std::string> rows = Snapshot();
    bool comma = false;
    for (const std::string& r : rows) {
        // No stored row may reach 1024 characters.
        EXPECT_LT(r.size(), 1024u);
        EXPECT_EQ(r.find("huge.example.net"), std::string::npos);  // an address too long to keep
        if (r.find("Comma， newline name") != std::string::npos) comma = true;
    }
    EXPECT_FALSE(comma);  // its address holds a comma, which a package line cannot carry
    // The many.example.net station must still be imported: hostile entries are dropped one by one
    // and do not fail the whole import.
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const std::string& r) { return r.find("many.example.net") != std::string::npos; }),
              rows.end());
}

// A valid station id counts one click and the id "/../" is refused, so the simulator logs exactly
// one click.
TEST_F(RadioBrowserTest, ClickIsCountedOncePerRequest) {
    DirectorySim sim({"--stations", "10"});
    RadioBrowserClient client;
    EXPECT_TRUE(client.CountClick(sim.base(), "s-00000003-0000-0000-0000-000000000000"));
    EXPECT_FALSE(client.CountClick(sim.base(), "/../"));
    const Json::Value clicks = sim.Get("/test/clicks");
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks["s-00000003-0000-0000-0000-000000000000"].asInt(), 1);
}

// Runs the built program through the shell with the directory address and an offscreen Qt platform
// in its environment, and stderr merged into the output. status is written only when popen
// succeeds, so callers set it beforehand.
std::string RunUpdateCommand(const std::string& base, int* status) {
    const std::string command = "LOXANRADIO_RADIO_BROWSER=" + base + " QT_QPA_PLATFORM=offscreen '" +
                                testsupport::BinDir() + "/loxanradio' --update-catalogue 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof(buf), p)) out += buf;
    *status = WEXITSTATUS(pclose(p));
    return out;
}

// Worked numbers for 70 stations: the broken ones are 5, 16, 27, 38, 49 and 60. Of the repeats 9,
// 19, 29, 39, 49, 59 and 69, station 49 is broken and 39 repeats the broken 38, which leaves five.
// So 70 − 6 − 5 = 59 are imported.
TEST_F(RadioBrowserTest, UpdateCatalogueCommandEndToEnd) {
    DirectorySim sim({"--stations", "70"});
    int status = -1;
    // 70 stations, 6 broken, 5 repeated streams of working ones; six countries.
    EXPECT_EQ(RunUpdateCommand(sim.base(), &status), "imported 59 stations, 8 locations, 15 categories\n");
    EXPECT_EQ(status, 0);
    const std::vector<std::string> before = Snapshot();
    ASSERT_FALSE(before.empty());
    // This simulator answers with status 500, as the checked output shows. The command must exit
    // with 1, report both messages and leave the rows unchanged.
    DirectorySim broken({"--broken"});
    const std::string out = RunUpdateCommand(broken.base(), &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot update the catalogue"), std::string::npos) << out;
    EXPECT_NE(out.find("status 500"), std::string::npos) << out;
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
