// The tree control with 100,000 rows (ten expanded groups of 10,000 stations) in a 320 x 600 host
// painted offscreen: expanding or collapsing one group of 10,000 and repainting (goal <= 5 ms), one
// scroll step and its repaint (goal <= 2 ms), filling a group of 10,000 stations, and hit testing
// at trees of 1,000 to 1,000,000 rows (its time should not grow with the size).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "directui/Container.h"
#include "directui/TreeCtrl.h"
#include "directui/WinCtrlImpl.h"
#include "platform/gfx/Bitmap.h"

namespace {

// An owner window with a tree filling it, as the catalogue frame has it.
struct TreeWindow {
    CWinCtrlImpl host;
    CDirectUITreeCtrl tree;
    std::vector<TreeItem*> groups;

    // `groups` groups of `perGroup` stations each, all expanded.
    TreeWindow(int groupCount, int perGroup) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        host.CreateHostWindow(nullptr, {0, 0, 320, 600});
        tree.Create(u"", {0, 0, 320, 600}, &host, 1);
        tree.SetTreeStyle(treestyle::kButtons | treestyle::kImages | treestyle::kScrollBars |
                          treestyle::kNoHScroll | treestyle::kFullRowSelect | treestyle::kMultiSelect);
        auto strip = std::make_shared<Bitmap>(96, 16, 0xFF3080E0);
        tree.SetItemImageStrip(strip, 6);
        tree.InsertColumn(u"电台", 240, true);
        tree.InsertColumn(u"速度", 60);
        for (int g = 0; g < groupCount; ++g) {
            TreeItem* group =
                tree.InsertItem(u"地域电台 " + std::u16string(1, u'A' + g % 26), kTreeRoot, kTreeLast);
            tree.SetItemHasButton(group);
            for (int i = 0; i < perGroup; ++i) {
                TreeItem* station = tree.InsertItem(u"北京交通广播 FM103.9", group, kTreeLast);
                tree.SetItemImages(station, i % 6, i % 6, i % 6);
                tree.SetItemText(station, u"120ms", 1);
            }
            tree.Expand(group, CDirectUITreeCtrl::kExpand);
            groups.push_back(group);
        }
        host.UpdateWindow();
    }
};

// One iteration expands or collapses (alternately) a group of 10,000 stations in the middle of
// a 100,000-row tree, with the view at that group, and repaints.
void BM_ExpandOrCollapse10000(benchmark::State& state) {
    TreeWindow w(10, 10000);
    TreeItem* group = w.groups[5];
    w.tree.EnsureVisible(group);
    w.tree.SetVScrollPos(w.tree.GetRowOfItem(group) * w.tree.GetItemHeight());
    w.host.UpdateWindow();
    state.counters["rows"] = w.tree.GetVisibleRowCount();
    for (auto _ : state) {
        w.tree.Expand(group, CDirectUITreeCtrl::kToggle);
        w.host.UpdateWindow();
    }
}
BENCHMARK(BM_ExpandOrCollapse10000)->Unit(benchmark::kMillisecond);

// One iteration scrolls one row down (back to the top at the end) and repaints.
void BM_ScrollStep(benchmark::State& state) {
    TreeWindow w(10, 10000);
    w.tree.SetVScrollPos(w.tree.GetVisibleRowCount() * w.tree.GetItemHeight() / 2);
    w.host.UpdateWindow();
    for (auto _ : state) {
        SendControlMessage(&w.tree, DUI_VSCROLL, 1 /* line down */, 0);
        w.host.UpdateWindow();
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

// Filling a group: 10,000 stations with their image and second column inserted at the end of a
// collapsed group of a tree that already has 10,000 rows shown.
void BM_Insert10000(benchmark::State& state) {
    TreeWindow w(1, 10000);
    for (auto _ : state) {
        TreeItem* group = w.tree.InsertItem(u"主题电台", kTreeRoot, kTreeLast);
        for (int i = 0; i < 10000; ++i) {
            TreeItem* station = w.tree.InsertItem(u"北京交通广播 FM103.9", group, kTreeLast);
            w.tree.SetItemImages(station, i % 6, i % 6, i % 6);
            w.tree.SetItemText(station, u"120ms", 1);
        }
        state.PauseTiming();
        w.tree.DeleteItem(group);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Insert10000)->Unit(benchmark::kMillisecond);

// Hit testing the bottom row of the view, scrolled to the middle of trees of growing size.
void BM_HitTest(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    TreeWindow w(10, rows / 10);
    w.tree.SetVScrollPos(w.tree.GetVisibleRowCount() * w.tree.GetItemHeight() / 2);
    TreeItem* hit = nullptr;
    for (auto _ : state) {
        hit = w.tree.HitTest(Point{150, 590}).item;
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HitTest)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
