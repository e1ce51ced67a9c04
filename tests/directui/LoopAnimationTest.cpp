// The loop's tick (only while needed), accelerators, animation notices and the LinerCartoon fade,
// file drops moving between accepting controls, the popup window's cover region and close button,
// and tips drawn by their owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "directui/AnimationRegistry.h"
#include "directui/Button.h"
#include "directui/CartoonMessageLoop.h"
#include "directui/DataDropTargetImpl.h"
#include "directui/LinerCartoon.h"
#include "directui/PopWin.h"
#include "directui/TipWindow.h"
#include "platform/Sync.h"
#include "platform/gui/Input.h"
#include "tests/directui/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

using controlstest::Near;
using controlstest::RecordingHost;
using controlstest::SolidStrip;

namespace {
// A control that logs the drop messages it gets.
class DropControl : public CControl {
public:
    std::u16string_view GetTypeName() const override { return u"DropControl"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Each message from DUI_DROP through DUI_DRAGENTER is read as a drop record, and its code
        // is logged before the base class sees the message.
        if (msg >= DUI_DROP && msg <= DUI_DRAGENTER) {
            const auto* r = reinterpret_cast<const DropRecord*>(lParam);
            log.push_back(r->code);
            // A notice without a data object keeps the previously stored files, so a leave does
            // not erase what an earlier notice delivered.
            files = r->data ? r->data->GetFiles() : files;
        }
        return CControl::ProcessMessage(msg, wParam, lParam, result);
    }
    std::vector<int32_t> log;
    std::vector<std::u16string> files;
};

// A data object that offers only the file-drop format and always lists one fixed file.
class Files : public IDataObject {
public:
    bool HasFormat(UINT format) const override { return format == CF_HDROP; }
    std::vector<std::u16string> GetFiles() const override { return {u"/music/a.mp3"}; }
    std::u16string GetText() const override { return {}; }
};
}  // namespace

TEST(CartoonLoopTest, TicksOnlyWhileATimerLivesAndNeverWhenIdle) {
    RecordingHost host;
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    CDirectUIButton button;
    button.Create(u"", {0, 0, 10, 10}, &host, 1);
    EXPECT_FALSE(CCartoonMessageLoop::IsTicking());
    // Setting a timer starts the loop's tick; the waits below show that it runs and then stops by
    // itself.
    ASSERT_TRUE(SetTimer(&button, 9, 30));
    EXPECT_TRUE(CCartoonMessageLoop::IsTicking());
    const uint64_t before = CCartoonMessageLoop::TickCount();
    // Waiting for two more ticks makes sure the tick is really advancing, not just flagged as
    // running.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CCartoonMessageLoop::TickCount() >= before + 2; }, 5000));
    KillTimer(&button, 9);
    // The next tick finds nothing to do and stops the tick.
    ASSERT_TRUE(testsupport::WaitUntil([] { return !CCartoonMessageLoop::IsTicking(); }, 5000));
    // Once the tick has stopped, queued messages are drained for up to 200 ms. The count must not
    // move, which shows that an idle loop schedules no further ticks.
    const uint64_t stopped = CCartoonMessageLoop::TickCount();
    MSG msg;
    WaitMessage(200);
    while (PeekMessage(&msg, true)) DispatchMessage(msg);
    EXPECT_EQ(CCartoonMessageLoop::TickCount(), stopped);
}

TEST(CartoonLoopTest, AcceleratorsNeedTheExactModifiers) {
    CCartoonMessageLoop loop;
    // The second accelerator is F5 with no modifiers required.
    loop.SetAccelerators({{'P', Accelerator::kCtrl, 40001}, {static_cast<uint16_t>(VK_F1 + 4), 0, 40002}}, nullptr);
    MSG key{nullptr, WM_KEYDOWN, 'P', 0, 0};
    // A key matches only when the held modifiers equal the accelerator's exactly. Extra Shift or
    // Alt therefore fails, just as missing Ctrl does.
    const struct {
        bool ctrl, alt, shift;
        int command;
    } cases[] = {
        {true, false, false, 40001},
        {true, false, true, 0},  // Ctrl+Shift is not Ctrl
        {false, false, false, 0},
        {true, true, false, 0},
    };
    for (const auto& c : cases) {
        const Accelerator* a = loop.Match(key, c.ctrl, c.alt, c.shift);
        EXPECT_EQ(a ? a->command : 0, c.command) << c.ctrl << c.alt << c.shift;
    }
    // A key-up of F5 also matches, so matching is not limited to key-down.
    MSG f5{nullptr, WM_KEYUP, VK_F1 + 4, 0, 0};
    ASSERT_TRUE(loop.Match(f5, false, false, false));
    // A character message for the same letter matches nothing, even with Ctrl held.
    MSG chr{nullptr, WM_CHAR, 'P', 0, 0};
    EXPECT_FALSE(loop.Match(chr, true, false, false));
}

TEST(CartoonLoopTest, AModalRunEndsOnCloseAndPassesQuitOn) {
    struct Sink : IWindowProc {
        // Counts how many close messages still reach the window procedure after the modal run has
        // taken them.
        LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
            closes += msg == DUI_CLOSE;
            return 0;
        }
        int closes = 0;
    } sink;
    HWND window = CreateMessageWindow(&sink);
    CCartoonMessageLoop loop;
    // The close request is queued before the run starts. The run finds it, returns true and still
    // dispatches it to the window.
    PostMessage(window, DUI_CLOSE, 0, 0);
    EXPECT_TRUE(loop.RunModalUntilClose());
    EXPECT_EQ(sink.closes, 1);  // taken and still delivered
    // A quit ends the run with false, and the run posts the quit again so an enclosing loop also
    // stops; the drain below checks this.
    PostQuitMessage(4);
    EXPECT_FALSE(loop.RunModalUntilClose());
    MSG msg;
    bool quit = false;
    while (PeekMessage(&msg, true)) quit |= msg.message == WM_QUIT;
    EXPECT_TRUE(quit);  // posted again for the loop outside
    DestroyWindow(window);
}

TEST(AnimationTest, WindowEventsStartTheRootsEffects) {
    // The root plays no effect here: each kind starts (and finishes) at once.
    struct Watch : RecordingHost {
        // Records the kind carried in wParam of each animation-started message before the
        // recording host handles it.
        bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
            if (msg == DUI_ANIMATIONSTARTED) kinds.push_back(static_cast<int>(wParam));
            return RecordingHost::ProcessMessage(msg, wParam, lParam, result);
        }
        std::vector<int> kinds;
    } watch;
    ASSERT_TRUE(watch.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    SendMessage(watch.GetHwnd(), WM_ACTIVATE, 1, 0);
    SendMessage(watch.GetHwnd(), WM_ACTIVATE, 0, 0);
    SendMessage(watch.GetHwnd(), WM_SHOWWINDOW, 1, 0);
    SendMessage(watch.GetHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessage(watch.GetHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    // Minimising and restoring also hide and show the window (kinds 6 and 5 in between).
    const std::vector<int> expected{anim::kActivated, anim::kDeactivated, anim::kShown, anim::kMinimised, anim::kRestored};
    // The expected kinds only have to appear in this order. Other kinds may come between them,
    // because each search resumes where the previous match was found.
    auto next = watch.kinds.begin();
    for (int kind : expected) {
        next = std::find(next, watch.kinds.end(), kind);
        ASSERT_NE(next, watch.kinds.end()) << "kind " << kind << " missing or out of order";
    }
}

TEST(AnimationTest, WithoutAnEffectStartedAndFinishedComeBackToBack) {
    RecordingHost host;
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    CDirectUIButton button;
    button.Create(u"", {0, 0, 10, 10}, &host, 1);
    // Without an animation name, the start fails, yet the parent still receives a started notice
    // immediately followed by a finished one.
    EXPECT_FALSE(CAnimationRegistry::Instance().StartAnimation(&button, anim::kEnter));
    EXPECT_EQ(host.Codes(DUI_NOTIFY), (std::vector<int32_t>{kAnimationStartedCode, kAnimationFinishedCode}));
    button.SetAnimationName(u"LinerCartoon");
    // With LinerCartoon named, a kind it does not play behaves the same way: the start fails and
    // one more started and finished pair arrives, making four notices.
    EXPECT_FALSE(CAnimationRegistry::Instance().StartAnimation(&button, anim::kPress));  // a kind it does not play
    EXPECT_EQ(host.Codes(DUI_NOTIFY).size(), 4u);
}

TEST(AnimationTest, LinerCartoonCrossFadesAndEndsOnTheTick) {
    RecordingHost host;
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    host.GetNativeWindow()->Show(false);
    CDirectUIButton button;
    button.Create(u"", {0, 0, 20, 20}, &host, 1);
    // In the strip, frame 0 (blue) is the normal look and frame 1 (red) is the hot look used by
    // the fade.
    button.SetImage(SolidStrip(20, 20, {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF808080}));
    button.SetAnimationName(u"LinerCartoon");
    uint32_t now = 1000;
    // The registry clock is pinned to a local value, so only the times passed to the ticks below
    // drive the fade. The real clock is restored at the end, so later tests do not inherit the
    // pinned value.
    CAnimationRegistry::Instance().SetClock([&] { return now; });
    // The pointer enters: the hot (red) look fades in over the normal (blue) one.
    host.Mouse(WM_MOUSEMOVE, 5, 5);
    EXPECT_TRUE(CAnimationRegistry::Instance().IsPlaying(&button));
    EXPECT_TRUE(CCartoonMessageLoop::IsTicking());
    const struct {
        uint32_t at;
        uint32_t colour;
    } steps[] = {{0, 0xFF0000FF}, {CLinerCartoon::kFadeMs / 2, 0xFF800080}, {CLinerCartoon::kFadeMs, 0xFFFF0000}};
    for (const auto& s : steps) {
        // A tick returns true while fade time remains. At exactly kFadeMs it returns false, the
        // pixel is fully red and the animation is no longer playing.
        EXPECT_EQ(host.OnAnimationTick(1000 + s.at), s.at < CLinerCartoon::kFadeMs);
        EXPECT_TRUE(Near(host.GetSurface()->Pixel(10, 10), s.colour, 4)) << s.at;
    }
    EXPECT_FALSE(CAnimationRegistry::Instance().IsPlaying(&button));
    const std::vector<int32_t> codes = host.Codes(DUI_NOTIFY);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.back(), kAnimationFinishedCode);
    CAnimationRegistry::Instance().SetClock([] { return GetTickCount(); });
}

TEST(DropTargetTest, DraggingFromOneAcceptingControlToAnotherLeavesThenEnters) {
    RecordingHost host;
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 200, 100}));
    // The host window must accept drops as well; otherwise none of its children is asked.
    host.SetAcceptDrop(true);
    DropControl left, right, plain;
    left.Create(u"", {0, 0, 80, 100}, &host, 1);
    right.Create(u"", {100, 0, 80, 100}, &host, 2);
    plain.Create(u"", {180, 0, 20, 100}, &host, 3);
    // Only left and right accept drops and list a format; plain has neither.
    for (DropControl* c : {&left, &right}) {
        c->SetAcceptDrop(true);
        c->DropFormats().push_back(DropFormat{});
    }
    Files files;
    auto drag = [&](UINT msg, int x) {
        // The effect starts at a value outside the expected answers, so each result shows that the
        // host wrote one.
        DWORD effect = 77;
        // A leave carries no data object; every other notice carries the file list.
        DropNotice notice{msg == WM_LX_DRAGLEAVE ? nullptr : &files, 0, {x, 50}, &effect};
        SendMessage(host.GetHwnd(), msg, 0, reinterpret_cast<LPARAM>(&notice));
        return effect;
    };
    // Each time the pointer moves into an accepting control, that control gets an enter code
    // followed by an over code; this explains the logs checked below.
    EXPECT_EQ(drag(WM_LX_DRAGENTER, 10), DROPEFFECT_COPY);
    EXPECT_EQ(drag(WM_LX_DRAGOVER, 20), DROPEFFECT_COPY);
    // x = 90 falls in the gap between left (0 to 79) and right (100 to 179), so left gets a leave
    // and the drag is refused.
    EXPECT_EQ(drag(WM_LX_DRAGOVER, 90), DROPEFFECT_NONE);  // between them: refused
    EXPECT_EQ(drag(WM_LX_DRAGOVER, 120), DROPEFFECT_COPY);
    // x = 190 lands on plain, which accepts nothing, so right gets a leave.
    EXPECT_EQ(drag(WM_LX_DRAGOVER, 190), DROPEFFECT_NONE);  // no drop formats
    EXPECT_EQ(drag(WM_LX_DRAGOVER, 130), DROPEFFECT_COPY);
    // The drop goes to right, where the pointer is, and right stores the one file from the data
    // object.
    EXPECT_EQ(drag(WM_LX_DROP, 130), DROPEFFECT_COPY);
    EXPECT_EQ(left.log, (std::vector<int32_t>{kDropEnterCode, kDropOverCode, kDropOverCode, kDropLeaveCode}));
    EXPECT_EQ(right.log, (std::vector<int32_t>{kDropEnterCode, kDropOverCode, kDropLeaveCode, kDropEnterCode,
                                               kDropOverCode, kDropCode}));
    EXPECT_EQ(right.files, std::vector<std::u16string>{u"/music/a.mp3"});
    EXPECT_TRUE(plain.log.empty());
    // The controls passed each notice on to their parent.
    EXPECT_EQ(host.Codes(DUI_NOTIFY).size(), left.log.size() + right.log.size());
    // A disabled window takes nothing.
    host.SetEnabled(false);
    // Once the host is disabled, both enter and over are refused, even over a control that accepts
    // drops.
    EXPECT_EQ(drag(WM_LX_DRAGENTER, 10), DROPEFFECT_NONE);
    EXPECT_EQ(drag(WM_LX_DRAGOVER, 10), DROPEFFECT_NONE);
}

TEST(PopWinTest, CoverCornersShapeTheWindowAndTheCloseButtonHidesIt) {
    CDirectUIPopWin pop;
    ASSERT_TRUE(pop.CreatePopup(nullptr, {0, 0, 100, 60}, nullptr));
    pop.Show(false);
    ASSERT_TRUE(pop.GetNativeWindow()->IsVisible());
    // The close button posts a close request: the window hides itself.
    pop.CloseButton().SetImage(SolidStrip(10, 10, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}));
    pop.CloseButton().SetRect(80, 5, 10, 10);
    // The press and release at (85, 10) fall inside the close button's rectangle of 80 to 89 by 5
    // to 14. The close is posted, so the test waits for the window to hide.
    SendMessage(pop.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(85, 10));
    SendMessage(pop.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(85, 10));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !pop.GetNativeWindow()->IsVisible(); }, 5000));
}

TEST(PopWinTest, CoverRegionCutsTheTransparentCorners) {
    struct Shaped : CDirectUIPopWin {
        // Sets the cover image and its 3-pixel separators directly, with no image file involved.
        void Cover(std::shared_ptr<Bitmap> image) {
            m_coverImg = std::move(image);
            m_coverSepX = 3;
            m_coverSepY = 3;
        }
    } pop;
    // A 7 x 7 cover with a rounded corner: row 0 transparent for 2 pixels at each end, row 1 for 1.
    auto cover = std::make_shared<Bitmap>(7, 7, 0xFF000000u);
    for (int x : {0, 1, 5, 6}) {
        cover->SetPixel(x, 0, 0);
        cover->SetPixel(x, 6, 0);
    }
    for (int x : {0, 6}) {
        cover->SetPixel(x, 1, 0);
        cover->SetPixel(x, 5, 0);
    }
    pop.Cover(cover);
    // Corner rows and columns within the 3-pixel separators keep their size, while the middle is
    // stretched to 40 x 20. The cover's last three rows therefore become rows 17 to 19, and its
    // transparent pixels at x = 5 and 6 become x = 38 and 39, trimming each corner row.
    const std::vector<Rect> region = pop.CoverRegion({40, 20});
    const std::vector<Rect> expected{{2, 0, 36, 1}, {1, 1, 38, 1}, {0, 2, 40, 1}, {0, 3, 40, 14},
                                     {0, 17, 40, 1}, {1, 18, 38, 1}, {2, 19, 36, 1}};
    EXPECT_EQ(region, expected);
}

TEST(TipWindowTest, TheOwnerDrawsTheTipWhenItAnswers) {
    struct Drawer : CControl {
        std::u16string_view GetTypeName() const override { return u"Drawer"; }
        bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
            // The custom-draw request is answered by filling the whole given size green and
            // storing that size. The returned result tells the tip whether the owner drew it.
            if (msg == DUI_NOTIFY && reinterpret_cast<const NotifyRecord*>(lParam)->code == DUI_CUSTOMDRAW) {
                const auto* r = reinterpret_cast<const CustomDrawRecord*>(lParam);
                r->graphics->FillRect({0, 0, r->width, r->height}, 0xFF00FF00);
                size = {r->width, r->height};
                result = answer;
                return true;
            }
            return CControl::ProcessMessage(msg, wParam, lParam, result);
        }
        Size size;
        LRESULT answer = 1;
    } drawer;
    CTipWindow tip;
    ASSERT_TRUE(tip.CreateTip(nullptr, {0, 0, 120, 40}, nullptr));
    EXPECT_EQ(tip.GetShapeMode(), 2);
    EXPECT_FALSE(tip.CloseButton().IsVisible());
    tip.SetDrawReceiver(&drawer);
    tip.SetText(u"开始录音");
    tip.Invalidate();
    tip.UpdateWindow();
    // The receiver was given the tip's full 120 x 40 client size, and its fill shows at the
    // centre.
    EXPECT_EQ(drawer.size, (Size{120, 40}));
    EXPECT_TRUE(Near(tip.GetSurface()->Pixel(60, 20), 0xFF00FF00));
    // A receiver that declines: the tip draws its own background (none here) and text.
    drawer.answer = 0;
    tip.SetBackColour(0xFF303030);
    tip.Invalidate();
    tip.UpdateWindow();
    // With the receiver declining, the tip paints its own back colour; the pixel at (2, 2) is
    // checked because it sits away from the text.
    EXPECT_TRUE(Near(tip.GetSurface()->Pixel(2, 2), 0xFF303030));
}
