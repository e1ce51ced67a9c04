// The resource package update end to end against the simulator: version query, download,
// unscrambling, unpacking, import (5038), the direct conditional request, and every bad reply or
// broken package leaving the catalogue, the stored version and the temporary folder as they were.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "net/GetAllRadioResourceEvent.h"
#include "net/GetListenerCountEvent.h"
#include "net/GetRadioResourceVersionEvent.h"
#include "net/HttpClient.h"
#include "net/ListenerCountRequest.h"
#include "net/RadioResourceUpdate.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/Version.h"
#include "storage/Config.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "tests/net/WebSim.h"
#include "tests/support/TestSupport.h"

namespace {

using nettest::WebSim;

// Worked example: 1.2.3 gives 1×1048576 + 2×1024 + 3 = 1050627, so the parts take 11, 10 and 10
// bits. 2047.1023.1023 gives 2147483647, the largest int32, and a first part of 2048 no longer
// fits. Anything other than exactly three plain decimal parts is rejected, including a sign or a
// trailing space.
TEST(RadioResourceVersion, NumbersOfThreeDecimalParts) {
    struct Case {
        const char* text;
        int32_t number;  // -1: not a version
    } cases[] = {
        {"1.2.3", 1050627}, {"0.0.0", 0},    {"0.0.7", 7}, {"2047.1023.1023", 2147483647},
        {"1.2", -1},        {"1.2.3.4", -1}, {"1..3", -1}, {"1.2.x", -1},
        {"+1.2.3", -1},     {"1.2.3 ", -1},  {"", -1},     {"2048.0.0", -1},
        {"1.2.-3", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // value_or(-1) turns a rejected text into the -1 that the cases use.
        EXPECT_EQ(GetRadioResourceVersionEvent::VersionNumber(c.text).value_or(-1), c.number);
    }
}

// Worked example: 0x12 swaps to 0x21, and 0x21 ^ 0xB6 = 0x97; 0xF0 swaps to 0x0F, and 0x0F ^ 0xB6
// = 0xB9. Those two bytes are the expected file content. An empty or missing input file makes
// UnscrambleFile fail.
TEST(RadioResourceVersion, UnscramblingSwapsNibblesThenAppliesTheKey) {
    EXPECT_EQ(GetAllRadioResourceHandler::UnscrambleByte(0x00), 0xB6);
    EXPECT_EQ(GetAllRadioResourceHandler::UnscrambleByte(0x12), 0x21 ^ 0xB6);
    EXPECT_EQ(GetAllRadioResourceHandler::UnscrambleByte(0xF0), 0x0F ^ 0xB6);
    const std::string dir = testsupport::MakeTempDir("unscramble");
    testsupport::WriteFile(dir + "/in.bin", std::string("\x12\xF0", 2));
    ASSERT_TRUE(
        GetAllRadioResourceHandler::UnscrambleFile(Utf8ToUtf16(dir + "/in.bin"), Utf8ToUtf16(dir + "/out")));
    EXPECT_EQ(testsupport::ReadFile(dir + "/out"), std::string("\x97\xB9", 2));
    testsupport::WriteFile(dir + "/empty.bin", "");
    EXPECT_FALSE(GetAllRadioResourceHandler::UnscrambleFile(Utf8ToUtf16(dir + "/empty.bin"),
                                                            Utf8ToUtf16(dir + "/o2")));
    EXPECT_FALSE(
        GetAllRadioResourceHandler::UnscrambleFile(Utf8ToUtf16(dir + "/missing"), Utf8ToUtf16(dir + "/o3")));
}

// The path is the folder, "/Package_", the hash, "_", the version and ".bin". Slashes in the hash
// become underscores, so "../../etc/x" stays a single file name inside /w. An empty folder gives
// an empty path.
TEST(RadioResourceVersion, PackageFileNameKeepsToItsFolder) {
    RadioResourceVersionInfo info;
    info.version = "1.2.3";
    info.hash = "ab12";
    EXPECT_EQ(RadioResourceUpdate::PackageFilePath(info, u"/w"), u"/w/Package_ab12_1.2.3.bin");
    info.hash = "../../etc/x";
    EXPECT_EQ(RadioResourceUpdate::PackageFilePath(info, u"/w"), u"/w/Package_.._.._etc_x_1.2.3.bin");
    EXPECT_EQ(RadioResourceUpdate::PackageFilePath(info, u""), u"");
    info.hash = std::string(300, 'a');  // cut to 128 units, still within 259
    // 149 = "/w/" (3) + "Package_" (8) + 128 hash units + "_" (1) + "1.2.3" (5) + ".bin" (4).
    EXPECT_EQ(RadioResourceUpdate::PackageFilePath(info, u"/w").size(), 3 + 8 + 128 + 1 + 5 + 4u);
}

// Writes a package folder of `stations` stations of location 42 (UTF-16LE, first line skipped).
void WritePackageFolder(const std::string& dir, int stations) {
    // Copies the UTF-16 code units byte for byte, so the byte order is the host's.
    auto utf16 = [](const std::u16string& s) {
        return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    };
    std::u16string channels = u"header\n";
    for (int i = 1; i <= stations; ++i) {
        // Every station line names location 42, which location.txt defines below.
        channels += Format(u"%d,%d,station%d,mms://127.0.0.1/s%d,42,推荐,1,1,FM,x\n", 100 + i, i, i, i);
    }
    testsupport::WriteFile(dir + "/channel.txt", utf16(channels));
    testsupport::WriteFile(dir + "/location.txt", utf16(u"header\n42,推荐\n"));
    // The category files hold only their header line.
    testsupport::WriteFile(dir + "/category.txt", utf16(u"header\n"));
    testsupport::WriteFile(dir + "/category_map.txt", utf16(u"header\n"));
}

// The main window's part of the flow: starts downloads it is offered and imports on 5038.
struct MainStandIn : IWindowProc, IGetRadioResourceVersion {
    // Counts every offer and starts the download at once, as the main window would.
    void OnNewRadioResourceVersion(const RadioResourceVersionInfo& info) override {
        ++offers;
        RadioResourceUpdate::StartPackageDownload(info);
    }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_RADIO_RESOURCE_READY) {
            ++ready;
            // ready counts each ready message, but refreshes counts only imports that call back,
            // so a refused import shows up as ready without a refresh.
            RadioResourceUpdate::ImportDownloadedPackage(store, [this] { ++refreshes; });
        }
        return 0;
    }
    CRadioManagement store;
    int offers = 0;
    int ready = 0;
    int refreshes = 0;
};

class UpdateFlowTest : public ::testing::Test {
protected:
    // The simulator is started before anything else because LoadConfig writes its address into the
    // settings file.
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        // Each test is a first start of its own: a fresh user data folder and database.
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        saved_appdata_ = getenv("APPDATA");
        setenv("APPDATA", testsupport::MakeTempDir(std::string("appdata-") + info->name()).c_str(), 1);
        SetDatabasePath(AppDataPath(u"LXRadio.db"));
        ASSERT_TRUE(EnsureDirectory(AppDataPath()));
        // 1 selects the version-query flow. 0, used by the direct tests, selects the single
        // /resource2/IOS request.
        LoadConfig(1);
        client_ = HttpClient::GetInstance();
        client_->SetTimeouts({5000, 3000, 1500});
        window_ = CreateMessageWindow(&main_);
        // The download handler posts its ready message to this window, which MainStandIn handles.
        GetAllRadioResourceEvent::Instance().Handler().SetWindow(window_);
    }
    void TearDown() override {
        // The handler is destroyed before the HTTP client and the window it posts to.
        GetAllRadioResourceEvent::DestroyInstance();
        HttpClient::DestroyInstance();
        DestroyWindow(window_);
        CConfig::DestroyInstance();
        SqlWriteQueue::DestroyInstance();
        setenv("APPDATA", saved_appdata_.c_str(), 1);
    }

    // A start of the program: the companion's settings file points at the simulator.
    void LoadConfig(int use_magpie) {
        SqlWriteQueue::Instance().Flush();  // as the queue does when the program ends
        // Destroying the config singleton makes the Load below a fresh read, as on a new start.
        CConfig::DestroyInstance();
        const std::u16string ini = CompanionDataPath(u"net_option.ini");
        ASSERT_TRUE(EnsureDirectory(ParentPath(ini)));
        // MagpieUrl is the version-query address and RADIO_API_SERVER_HOST is the simulator's
        // root; both point at this simulator.
        testsupport::WriteFile(NativePath(ini),
                               "[WebURL]\nMagpieUrl=" + sim_.Url("/api/package/v1/query") +
                                   "\nRADIO_API_SERVER_HOST=" + sim_.Url() +
                                   "\n[Option2]\nRadioUseMagpie=" + std::to_string(use_magpie) + "\n");
        CConfig::Instance().Load();
    }

    // Runs one update and waits until everything it started has ended.
    void RunUpdate() {
        RadioResourceUpdate::Request(&main_);
        // Waits up to 20 seconds for every HTTP request to end, then uses Join to wait for the
        // unpacking thread.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }, 20000));
        GetAllRadioResourceEvent::Instance().Handler().Join();
        testsupport::WaitUntil([] { return true; });  // handles a 5038 posted by the unpacking thread
    }

    int Stations() {
        CppSQLite3DB db;
        db.Open(DatabasePath());
        // -1 means no catalogue table exists yet, which is distinct from an empty one.
        return db.TableExists(u"channel_v2") ? db.QueryScalar(u"select count(*) from channel_v2") : -1;
    }
    int StoredVersion() {
        // The flush makes a version still waiting in the write queue visible to this separate
        // connection.
        SqlWriteQueue::Instance().Flush();
        CppSQLite3DB db;
        db.Open(DatabasePath());
        // A missing config table reads as 0, the same as no stored version.
        return db.TableExists(u"config") ? CConfig::ReadInt(db, u"RadioPackage", u"Version", 0) : 0;
    }
    // Imports straight into the store, without any download, so a test starts from a known station
    // count.
    void ImportFixture(int stations) {
        const std::string dir = testsupport::MakeTempDir("fixture");
        WritePackageFolder(dir, stations);
        main_.store.ImportPackageFolder(Utf8ToUtf16(dir));
        ASSERT_EQ(Stations(), stations);
    }
    // Anything the flow may leave in the temporary folder, and the file a climbing entry aims at.
    std::vector<std::string> Leftovers() {
        // Matches names by prefix at the top of the temporary folder only; subfolders are not
        // searched.
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(NativePath(TempFilePath()))) {
            const std::string name = e.path().filename().string();
            if (name.rfind("Package_", 0) == 0 || name.rfind("radio_resource", 0) == 0 ||
                name.rfind("TFR", 0) == 0 || name.rfind("loxanradio-", 0) == 0 || name == "escaped.txt") {
                found.push_back(name);
            }
        }
        return found;
    }
    size_t Requests(const std::string& path_prefix) {
        size_t n = 0;
        // Counts logged requests whose path starts with the prefix.
        for (const Json::Value& r : sim_.Log()) n += r["path"].asString().rfind(path_prefix, 0) == 0;
        return n;
    }

    WebSim sim_;
    std::string saved_appdata_;
    HttpClient* client_ = nullptr;
    MainStandIn main_;
    HWND window_ = nullptr;
};

// A fresh database reports packageVer=0, the simulator offers 1.2.3 and its three-station package
// is fetched. Afterwards 1050627 is held both in the config and in the database.
TEST_F(UpdateFlowTest, NewVersionDownloadsOnceAndIsImported) {
    RunUpdate();
    const Json::Value log = sim_.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["path"].asString(), "/api/package/v1/query");
    EXPECT_EQ(log[0]["query"].asString(), "appVer=" + Utf16ToUtf8(ProgramVersion()) +
                                              "&platform=1001&encrypt=1&pId=40&getFull=1&packageVer=0");
    EXPECT_EQ(log[0]["headers"]["User-Agent"].asString(), "LoxanRadio");
    EXPECT_EQ(log[1]["path"].asString(), "/package/Package_1.2.3.bin");
    EXPECT_EQ(log[1]["headers"]["User-Agent"].asString(), "LoxanRadio");
    EXPECT_EQ(main_.ready, 1);
    EXPECT_EQ(main_.refreshes, 1);
    EXPECT_EQ(Stations(), 3);
    EXPECT_EQ(CConfig::Instance().Version, 1050627);
    EXPECT_EQ(StoredVersion(), 1050627);
    EXPECT_TRUE(Leftovers().empty());

    // The same reply on a later start downloads nothing.
    LoadConfig(1);
    RunUpdate();
    // Across both starts there are two queries but only one package download and one offer,
    // because the stored 1050627 equals the offered version.
    EXPECT_EQ(Requests("/api/package/"), 2u);
    EXPECT_EQ(Requests("/package/"), 1u);
    EXPECT_EQ(main_.offers, 1);
}

// begin immediate takes the write lock on another connection. With a 20 ms busy timeout the import
// gives up, so the ready message arrives but no refresh, version or station change follows.
TEST_F(UpdateFlowTest, AnImportTheDatabaseRefusesChangesNothingAndIsTriedAgain) {
    ImportFixture(2);
    SqlWriteQueue::Instance().SetBusyTimeout(20);
    {
        // Another writer holds the database while the downloaded package is imported.
        CppSQLite3DB other;
        other.Open(DatabasePath());
        other.Execute(std::string("begin immediate transaction;"));
        RunUpdate();
        EXPECT_EQ(main_.ready, 1);
        EXPECT_EQ(main_.refreshes, 0);
        // The version stays 0, so the next start still treats the package as new.
        EXPECT_EQ(CConfig::Instance().Version, 0);
        EXPECT_TRUE(Leftovers().empty());
        other.Execute(std::string("commit transaction;"));
    }
    EXPECT_EQ(Stations(), 2);
    EXPECT_EQ(StoredVersion(), 0);

    // The next start downloads the package again and imports it.
    LoadConfig(1);
    RunUpdate();
    EXPECT_EQ(main_.refreshes, 1);
    EXPECT_EQ(Stations(), 3);
    EXPECT_EQ(StoredVersion(), 1050627);
}

// Links carry the names the flow gives its files; the configured hash "h" makes the package name
// Package_h_1.2.3.bin. They point at a file and a folder elsewhere. The update must still import,
// and must leave both the targets and the links as they were.
TEST_F(UpdateFlowTest, LinksPlantedInTheSharedTemporaryFolderAreNeverFollowed) {
    // Another account's links under the names a download once used in the shared folder.
    const std::string tmp = NativePath(TempFilePath());
    const std::string victim = testsupport::MakeTempDir("victim");
    testsupport::WriteFile(victim + "/file", "precious");
    for (const char* name : {"radio_resource.zip", "Package_h_1.2.3.bin"})
        ASSERT_EQ(symlink((victim + "/file").c_str(), (tmp + name).c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), (tmp + "radio_resource").c_str()), 0);
    ASSERT_TRUE(sim_.Configure(R"({"hash": "h"})"));
    RunUpdate();
    EXPECT_EQ(Stations(), 3);
    EXPECT_EQ(testsupport::ReadFile(victim + "/file"), "precious");
    // The victim folder still holds only its one file, so nothing was unpacked through the
    // radio_resource link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victim), std::filesystem::directory_iterator()), 1);
    for (const char* name : {"radio_resource.zip", "Package_h_1.2.3.bin", "radio_resource"})
        EXPECT_EQ(unlink((tmp + name).c_str()), 0) << name;  // still the planted links
    LoadConfig(0);  // the direct request as well
    ImportFixture(1);
    // For the direct flow only the zip name is planted.
    ASSERT_EQ(symlink((victim + "/file").c_str(), (tmp + "radio_resource.zip").c_str()), 0);
    RunUpdate();
    EXPECT_EQ(Stations(), 3);
    EXPECT_EQ(testsupport::ReadFile(victim + "/file"), "precious");
    unlink((tmp + "radio_resource.zip").c_str());
    EXPECT_TRUE(Leftovers().empty());
}

// Each reply is broken or offers nothing newer: a two- or four-part version, a code other than the
// number 0 or no code at all, info that is not an object or is missing, a numeric version, and
// 0.0.0, which is not above the stored 0. None may lead to an offer or a download.
TEST_F(UpdateFlowTest, RepliesThatStartNoDownload) {
    ImportFixture(2);
    const char* replies[] = {
        R"({"code": 0, "data": {"info": {"version": "1.2", "url": "/package/x"}}})",
        R"({"code": 0, "data": {"info": {"version": "1.2.3.4", "url": "/package/x"}}})",
        R"({"code": 1, "data": {"info": {"version": "1.2.3", "url": "/package/x"}}})",
        R"({"code": "0", "data": {"info": {"version": "1.2.3", "url": "/package/x"}}})",
        R"({"data": {"info": {"version": "1.2.3", "url": "/package/x"}}})",
        R"({"code": 0, "data": {"info": ["1.2.3"]}})",
        R"({"code": 0, "data": {}})",
        R"({"code": 0, "data": {"info": {"version": 123, "url": "/package/x"}}})",
        R"({"code": 0, "data": {"info": {"version": "0.0.0", "url": "/package/x"}}})",
        R"([0])",
        R"({"code": 0, "data": {"info": {"version": "1.2.3")",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        Json::Value cfg;
        cfg["version_reply"] = reply;
        ASSERT_TRUE(sim_.Configure(Json::FastWriter().write(cfg)));
        std::string trace;
        TraceSink old = SetTraceSink([&](const std::string& line) { trace += line + "\n"; });
        RunUpdate();
        SetTraceSink(old);
        // Only a reply that does not end in a closing brace or bracket is broken JSON, here the
        // last one, and only those must trace the parse-error diagnostic.
        const bool invalid = std::string(reply).back() != '}' && std::string(reply).back() != ']';
        EXPECT_EQ(trace.find("get_radio_resource_version_handler: assertion failed: false && "
                             "L\"Json::Reader().parse error\"") != std::string::npos,
                  invalid);
    }
    EXPECT_EQ(Requests("/package/"), 0u);
    EXPECT_EQ(main_.offers, 0);
    EXPECT_EQ(Stations(), 2);
    EXPECT_EQ(CConfig::Instance().Version, 0);
    EXPECT_TRUE(Leftovers().empty());
}

// Every case starts from the imported two stations. Only the partial package unpacks far enough to
// post the ready message, and its import still fails, so refreshes stay 0.
TEST_F(UpdateFlowTest, BrokenPackagesChangeNothingAndLeaveNoFiles) {
    ImportFixture(2);
    const std::string reply = R"({"code": 0, "data": {"info": {"version": "1.2.3", "hash": "h", "url": ")";
    struct Case {
        const char* config;
        bool unpacked;  // 5038 arrives (the folder lacks a file)
    } cases[] = {
        {R"({"package_b64": "aGVsbG8gd29ybGQ="})", false},  // not a zip
        {R"({"package_b64": ""})", false},                  // empty
        {R"({"package_kind": "climbing"})", false},         // an entry climbs out of the folder
        {R"({"package_kind": "partial"})", true},           // no category.txt
        {R"({"url": "/test/status/404"})", false},
        {R"({"url": "/test/stall?n=100000&after=2000"})", false},
        {R"({"url": "/test/reset?n=100000&after=2000"})", false},
        {R"({"url": "/test/noanswer?hold_s=8"})", false},
    };
    int expected_ready = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Clears the previous case's package data and version reply and selects the sample package
        // kind, so no setting carries from one case into the next.
        ASSERT_TRUE(
            sim_.Configure(R"({"package_b64": null, "package_kind": "sample", "version_reply": null})"));
        Json::Value cfg;
        Json::Reader().parse(c.config, cfg);
        // A "url" case aims the version reply at one of the simulator's failure routes. The reply
        // prefix ends in an open quote, so appending the address and "\"}}}" closes the JSON.
        if (cfg.isMember("url")) {
            cfg["version_reply"] = reply + sim_.Url(cfg["url"].asString()) + "\"}}}";
            cfg.removeMember("url");
        }
        ASSERT_TRUE(sim_.Configure(Json::FastWriter().write(cfg)));
        RunUpdate();
        // expected_ready grows only for the partial package, so this single check holds across all
        // the cases.
        expected_ready += c.unpacked;
        EXPECT_EQ(main_.ready, expected_ready);
        EXPECT_EQ(main_.refreshes, 0);
        EXPECT_EQ(Stations(), 2);
        EXPECT_EQ(CConfig::Instance().Version, 0);
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
    }
    EXPECT_EQ(StoredVersion(), 0);
}

// The first direct request carries no If-None-Match and no X-Session-Key. The reply's ETag "pkg-1"
// and session key "sk-1" are stored and sent back on the next start.
TEST_F(UpdateFlowTest, DirectRequestIsConditionalAndKeepsTheServersKeys) {
    LoadConfig(0);
    RunUpdate();
    Json::Value log = sim_.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["path"].asString(), "/resource2/IOS");
    EXPECT_TRUE(log[0]["headers"]["If-None-Match"].isNull());
    EXPECT_TRUE(log[0]["headers"]["X-Session-Key"].isNull());
    EXPECT_EQ(log[0]["headers"]["Referer"].asString(), Utf16ToUtf8(RadioResourceUpdate::kCatalogueSite));
    EXPECT_EQ(log[0]["headers"]["User-Agent"].asString(), "LoxanRadio");
    EXPECT_EQ(main_.ready, 1);
    EXPECT_EQ(Stations(), 3);
    EXPECT_EQ(CConfig::Instance().etag, u"\"pkg-1\"");
    EXPECT_EQ(CConfig::Instance().session_key, u"sk-1");
    EXPECT_TRUE(Leftovers().empty());

    // The next start asks conditionally; 304 changes nothing.
    LoadConfig(0);
    // The fixture import replaces the three stations with one. A 304 must leave that single
    // station, which shows nothing was imported.
    ImportFixture(1);
    RunUpdate();
    log = sim_.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["headers"]["If-None-Match"].asString(), "\"pkg-1\"");
    EXPECT_EQ(log[1]["headers"]["X-Session-Key"].asString(), "sk-1");
    // ready stays at 1, counting only the first run.
    EXPECT_EQ(main_.ready, 1);
    EXPECT_EQ(Stations(), 1);
    EXPECT_EQ(CConfig::Instance().etag, u"\"pkg-1\"");
    EXPECT_TRUE(Leftovers().empty());
}

// The simulator sends both headers under names in unusual letter case, and the values must still
// be stored.
TEST_F(UpdateFlowTest, DirectResponseHeadersInAnyLetterCase) {
    LoadConfig(0);
    ASSERT_TRUE(sim_.Configure(
        R"({"etag": "\"v2\"", "session_key": "sk-2", "etag_header": "ETAG", "session_header": "set-SESSION-key"})"));
    RunUpdate();
    EXPECT_EQ(CConfig::Instance().etag, u"\"v2\"");
    EXPECT_EQ(CConfig::Instance().session_key, u"sk-2");
}

// A direct package that cannot be unpacked leaves no ETag stored, so the next request is
// unconditional and imports the sample's three stations.
TEST_F(UpdateFlowTest, DirectPackageThatCannotBeUnpackedIsAskedForAgain) {
    LoadConfig(0);
    ImportFixture(2);
    ASSERT_TRUE(sim_.Configure(R"({"package_kind": "climbing"})"));
    RunUpdate();
    EXPECT_EQ(Stations(), 2);
    EXPECT_TRUE(CConfig::Instance().etag.empty());
    EXPECT_TRUE(Leftovers().empty());
    ASSERT_TRUE(sim_.Configure(R"({"package_kind": "sample"})"));
    RunUpdate();
    const Json::Value log = sim_.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1]["headers"]["If-None-Match"].isNull());
    EXPECT_EQ(Stations(), 3);
}

// The version request goes to a slow route and the listener-count request waits behind it.
// DestroyAll on both events withdraws them; once nothing is pending, there must be no offer and no
// second request.
TEST_F(UpdateFlowTest, RequestsOnTheirWayAreWithdrawnAtTearDown) {
    CConfig::Instance().MagpieUrl = Utf8ToUtf16(sim_.Url("/test/slow?n=20000&chunk=1000&delay_ms=50"));
    ASSERT_TRUE(RadioResourceUpdate::Request(&main_));
    ASSERT_TRUE(ListenerCountRequest::Request(2000031, 1, 31));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sim_.RequestCount() == 1; }));
    GetRadioResourceVersionEvent::DestroyAll();
    GetListenerCountEvent::DestroyAll();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client_->PendingCount() == 0; }));
    EXPECT_EQ(main_.offers, 0);
    EXPECT_EQ(sim_.RequestCount(), 1u);  // the queued listener-count request never ran
}

}  // namespace
