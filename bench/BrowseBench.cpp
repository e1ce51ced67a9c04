// Browse benchmarks: "find next" over a catalogue of 50,000 stations (a full pass per step, the
// worst case), filling the catalogue tab's tree (the first painted frame waits for it), and
// adding a folder of 10,000 audio files (the scan on its worker, then the store and the rows on
// the UI thread). Everything lives in a private temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browse/BrowseUi.h"
#include "browse/CatalogueSearch.h"
#include "browse/FileListLogic.h"
#include "browse/FolderScanJob.h"
#include "browse/MenuPlan.h"
#include "browse/MyTree.h"
#include "browse/RadioFrameLogic.h"
#include "platform/Text.h"
#include "storage/DatabasePath.h"
#include "storage/FileDataManagement.h"
#include "storage/Group.h"
#include "storage/LastListManagement.h"
#include "storage/Radio.h"
#include "storage/SqlWriteQueue.h"
#include "storage/RadioManagement.h"
#include "storage/UserRadioMgr.h"

namespace {

constexpr int kStations = 50000;
constexpr int kFiles = 10000;

const std::string& BenchRoot() {
    static const std::string root = [] {
        std::string pattern = "/tmp/lxbench-browse.XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("APPDATA", pattern.c_str(), 1);
        SetDatabasePath(Utf8ToUtf16(pattern + "/LXRadio.db"));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(BenchRoot(), ec);
        });
        return pattern;
    }();
    return root;
}

// The catalogue's shape: two roots of stations, two roots of 30 and 60 groups.
struct Catalogue {
    CRadioManagement catalogue;
    CUserRadioMgr own{CUserRadioMgr::kUserRadioTable, CUserRadioMgr::kUserRadioMap, CUserRadioMgr::kUserRadioRoot};
    CLastListManagement recent;
    Catalogue() {
        Group* roots[4] = {new Group(u"推荐电台", CRadioManagement::kRecommendedRootId),
                           new Group(u"网络电台", CRadioManagement::kNetworkRootId),
                           new Group(u"地域电台", CRadioManagement::kRegionRootId),
                           new Group(u"主题电台", CRadioManagement::kThemeRootId)};
        for (Group* r : roots) catalogue.Append(r, nullptr, nullptr);
        std::vector<Group*> groups = {roots[0], roots[1]};
        for (int i = 0; i < 30; ++i) {
            groups.push_back(new Group(u"地区" + Utf8ToUtf16(std::to_string(i)), CRadioManagement::kRegionBase + 100 + i));
            catalogue.Append(groups.back(), roots[2], nullptr);
        }
        for (int i = 0; i < 60; ++i) {
            groups.push_back(new Group(u"分类" + Utf8ToUtf16(std::to_string(i)), CRadioManagement::kThemeBase + i));
            catalogue.Append(groups.back(), roots[3], nullptr);
        }
        for (int i = 0; i < kStations; ++i) {
            auto* r = new CRadio();
            r->SetName(u"测试电台" + Utf8ToUtf16(std::to_string(i)));
            r->radioUrl = u"http://live.example.com/" + Utf8ToUtf16(std::to_string(i));
            catalogue.Append(r, groups[i % groups.size()], nullptr);
        }
        own.Append(new Group(u"我的电台", 0), nullptr, nullptr);
        recent.Append(new Group(u"最近收听", 0), nullptr, nullptr);
    }
};

Catalogue& TheCatalogue() {
    static Catalogue c;
    return c;
}

class NullUi : public IBrowseUi {
public:
    int MessageBox(std::u16string_view, std::u16string_view, bool) override { return 1; }
    int RunRadioDialog(RadioDlgForm&) override { return 2; }
    int RunInputDialog(std::u16string_view, std::u16string_view, std::u16string&) override { return 2; }
    std::vector<std::u16string> ChooseFiles(const std::vector<std::pair<std::u16string, std::u16string>>&) override {
        return {};
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return std::nullopt; }
    bool OpenUrl(std::u16string_view) override { return true; }
    bool MoveToTrash(std::u16string_view) override { return true; }
    bool ShowInFileManager(std::u16string_view) override { return true; }
    int TrackMenu(const MenuPlan&, CControl*) override { return 0; }
    void ShowScanProgress(size_t) override {}
    void HideScanProgress() override {}
};

// One step of "find next" that has to walk the whole catalogue: the text is only in the last
// station, and the search starts at the first.
void BM_FindNextWholeCatalogue(benchmark::State& state) {
    BenchRoot();
    Catalogue& c = TheCatalogue();
    CatalogueSearch search(c.catalogue, c.own, c.recent);
    const std::u16string last = u"测试电台" + Utf8ToUtf16(std::to_string(kStations - 1));
    for (auto _ : state) {
        TreeNode* found = search.FindNext(last, nullptr, 1);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindNextWholeCatalogue)->Unit(benchmark::kMillisecond);

// Filling the catalogue tab's real tree control from the loaded stores (what the first frame
// waits for), and expanding the largest root.
void BM_FillCatalogueTab(benchmark::State& state) {
    BenchRoot();
    Catalogue& c = TheCatalogue();
    NullUi ui;
    CMyTree tree;
    tree.InsertColumn(u"电台列表", 170);
    tree.InsertColumn(u"", 50);
    RadioFrameLogic logic(tree.Rows(), c.catalogue, c.own, c.recent, ui, [](UINT, WPARAM) { return LRESULT{1}; });
    for (auto _ : state) {
        logic.FillTree(false);
        state.PauseTiming();
        state.counters["rows"] = tree.GetRootItem()->subtreeCount - 1;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillCatalogueTab)->Unit(benchmark::kMillisecond);

const std::string& AudioFolder() {
    static const std::string folder = [] {
        const std::string dir = BenchRoot() + "/music";
        for (int i = 0; i < kFiles; ++i) {
            const std::string sub = dir + "/album" + std::to_string(i / 100);
            if (i % 100 == 0) std::filesystem::create_directories(sub);
            std::ofstream(sub + "/track" + std::to_string(i) + (i % 10 == 9 ? ".txt" : ".mp3")) << "x";
        }
        return dir;
    }();
    return folder;
}

void BM_ScanFolder10000(benchmark::State& state) {
    const std::u16string folder = Utf8ToUtf16(AudioFolder());
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        std::atomic<size_t> found{0};
        auto result = FolderScanJob::Scan({folder}, FolderScanJob::AudioExtensions(), cancel, found);
        state.counters["files"] = static_cast<double>(result.paths.size());
    }
}
BENCHMARK(BM_ScanFolder10000)->Unit(benchmark::kMillisecond);

// The UI thread's part of adding the scanned folder: 9,000 new files into an empty group of the
// store (queued inserts) and the file list's rows.
void BM_AddScannedFiles(benchmark::State& state) {
    const std::u16string folder = Utf8ToUtf16(AudioFolder());
    std::atomic<bool> cancel{false};
    std::atomic<size_t> found{0};
    const auto scanned = FolderScanJob::Scan({folder}, FolderScanJob::AudioExtensions(), cancel, found);
    NullUi ui;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SqlWriteQueue::DestroyInstance();
        SetDatabasePath(Utf8ToUtf16(BenchRoot() + "/files" + std::to_string(round++) + ".db"));
        CFileDataManagement store;
        CMyTree groups, files;
        groups.InsertColumn(u"分组列表", 50);
        files.InsertColumn(u"文件列表", 169);
        FileListLogic logic(groups.Rows(), files.Rows(), store, ui, [](UINT, WPARAM) { return LRESULT{1}; });
        logic.Load();
        state.ResumeTiming();
        const size_t added = logic.AddPaths(scanned.paths, CFileDataManagement::kDefaultGroupId);
        state.counters["added"] = static_cast<double>(added);
    }
}
BENCHMARK(BM_AddScannedFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
