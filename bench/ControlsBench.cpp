// The skinned controls' speed goals: a full repaint of an 800 x 600 host of 60 real controls
// (<= 4 ms), a 25-item popup menu from TrackPopup to painted and closed (<= 30 ms to painted),
// re-tinting a 100-image skin and repainting its window (<= 60 ms), and the wake-ups of an idle
// user-interface thread over 10 s (goal: none).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "directui/Button.h"
#include "directui/CartoonMessageLoop.h"
#include "directui/Label.h"
#include "directui/Panel.h"
#include "directui/PopMenu.h"
#include "directui/SkinLoader.h"
#include "directui/SlideBar.h"
#include "directui/WinCtrlImpl.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"
#include "tests/directui/SkinTestPackage.h"

namespace {

std::shared_ptr<Bitmap> Strip(int frameWidth, int height, int frames) {
    auto strip = std::make_shared<Bitmap>(frameWidth * frames, height, 0xFF3070C0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < frameWidth * frames; ++x) {
            const int fx = x % frameWidth;
            if (fx == 0 || fx == frameWidth - 1 || y == 0 || y == height - 1) strip->SetPixel(x, y, 0x80204060);
        }
    return strip;
}

// 60 controls on an 800 x 600 host: 20 panels each holding a button, a label and a slide bar.
struct Window {
    CWinCtrlImpl host;
    std::vector<std::unique_ptr<CControl>> controls;
    Window() {
        host.CreateHostWindow(nullptr, {0, 0, 800, 600});
        auto button = Strip(30, 24, 4), thumb = Strip(10, 10, 4), track = Strip(40, 6, 1);
        for (int i = 0; i < 20; ++i) {
            auto panel = std::make_unique<CDirectUIPanel>();
            panel->Create(u"", {(i % 4) * 200, (i / 4) * 120, 196, 116}, &host, i);
            panel->SetBackColour(0xFFE8ECF0);
            auto b = std::make_unique<CDirectUIButton>();
            b->Create(u"播放", {8, 8, 80, 24}, panel.get(), 100 + i);
            b->SetImage(button);
            auto l = std::make_unique<CDirectUILabel>();
            l->Create(u"中国之声 FM106.1 正在播放", {8, 40, 180, 20}, panel.get(), 200 + i);
            auto s = std::make_unique<CDirectUISlideBar>();
            s->Create(u"", {8, 80, 180, 12}, panel.get(), 300 + i);
            s->SetImages(thumb, track);
            s->SetPos(i * 5);
            controls.push_back(std::move(b));
            controls.push_back(std::move(l));
            controls.push_back(std::move(s));
            controls.push_back(std::move(panel));
        }
        host.UpdateWindow();
    }
};

void BM_FullRepaint60Controls(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.host.Invalidate();
        w.host.UpdateWindow();
    }
}
BENCHMARK(BM_FullRepaint60Controls)->Unit(benchmark::kMillisecond);

// Ends the menu's loop as soon as the loop serves its queue: TrackPopup's time is then the time
// to make, lay out, place, paint and show the menu, plus one pass of the loop and the close.
class Closer : public IWindowProc {
public:
    explicit Closer(CDirectUIPopMenu& menu) : menu_(menu), hwnd_(CreateMessageWindow(this)) {}
    ~Closer() { DestroyWindow(hwnd_); }
    void Arm() { PostMessage(hwnd_, WM_USER, 0, 0); }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_USER) PostMessage(menu_.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
        return 0;
    }

private:
    CDirectUIPopMenu& menu_;
    HWND hwnd_;
};

void BM_PopupMenu25Items(benchmark::State& state) {
    CSkinLoader loader;
    CDirectUIPopMenu menu;
    for (int i = 0; i < 25; ++i) menu.AppendItem(static_cast<uint16_t>(1000 + i), u"添加到我的收藏 " + std::u16string(1, u'A' + i));
    Closer closer(menu);
    for (auto _ : state) {
        closer.Arm();
        benchmark::DoNotOptimize(menu.TrackPopup(100, 100, CDirectUIPopMenu::kReturnCommand, nullptr, &loader));
    }
}
BENCHMARK(BM_PopupMenu25Items)->Unit(benchmark::kMillisecond);

// A package of 100 strips named by 100 buttons of one window.
std::string HundredImageSkin() {
    std::string xml = "<skin version=\"6\" name=\"bench\"><Common/><Normal><BenchWnd Position=\"0,0,800,600\">";
    std::vector<skintest::ZipEntry> entries;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        xml += "<B" + n + " Position=\"" + std::to_string((i % 10) * 80) + "," + std::to_string((i / 10) * 60) +
               ",76,40\" BtnImg=\"img" + n + ".png\"/>";
        entries.push_back({"img" + n + ".png", skintest::PngBytes(*Strip(64, 40, 4))});
    }
    xml += "</BenchWnd></Normal></skin>";
    entries.push_back({"SkinResDef.xml", xml});
    const std::string path = "/tmp/lx_bench_retint.zip";
    skintest::WriteZip(path, entries);
    return path;
}

class SkinnedWindow : public CWinCtrlImpl {
public:
    SkinnedWindow() { SetName(u"BenchWnd"); }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == DUI_CREATE) {
            for (int i = 0; i < 100; ++i) {
                buttons[i].SetName(u"B" + Utf8ToUtf16(std::to_string(i)));
                buttons[i].Create(u"", {}, this, i);
            }
        }
        return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
    }
    CDirectUIButton buttons[100];
};

void BM_RetintHundredImagesAndRepaint(benchmark::State& state) {
    CSkinLoader loader;
    loader.LoadSkin(Utf8ToUtf16(HundredImageSkin()));
    SkinnedWindow window;
    window.CreateHostWindow(nullptr, {0, 0, 800, 600}, {}, &loader);
    window.UpdateWindow();
    bool flip = false;
    for (auto _ : state) {
        loader.SetTone(flip ? 0xFF2C8CC0 : 0xFFC2413B);
        flip = !flip;
        window.UpdateWindow();
    }
}
BENCHMARK(BM_RetintHundredImagesAndRepaint)->Unit(benchmark::kMillisecond);

// Voluntary context switches of the calling thread so far (each one is a wake-up after a wait).
long WakeUps() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    return -1;
}

// A host with no timer and no effect; the thread waits for messages for 10 s.
void BM_IdleWakeUpsOver10s(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        const uint64_t ticks = CCartoonMessageLoop::TickCount();
        const long before = WakeUps();
        const uint32_t end = GetTickCount() + 10000;
        MSG msg;
        for (uint32_t now = GetTickCount(); now < end; now = GetTickCount()) {
            if (WaitMessage(end - now)) {
                while (PeekMessage(&msg, true)) DispatchMessage(msg);
            }
        }
        state.counters["wakeups"] = static_cast<double>(WakeUps() - before);
        state.counters["ticks"] = static_cast<double>(CCartoonMessageLoop::TickCount() - ticks);
    }
}
BENCHMARK(BM_IdleWakeUpsOver10s)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
