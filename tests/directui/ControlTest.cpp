// The control model in a real (offscreen) host window: anchors layout, pointer routing with
// capture and MouseLeave order, focus, timers, invalidation and dirty-rectangle painting.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "directui/Container.h"
#include "directui/Control.h"
#include "directui/SkinLoader.h"
#include "directui/WinCtrlImpl.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"
#include "tests/directui/SkinTestPackage.h"
#include "tests/support/TestSupport.h"

namespace {

// A control that fills itself, logs its messages and counts its paints.
class TestControl : public CControl {
public:
    // focusable decides the answer to DUI_QUERYFOCUSTARGET, so the fixture can let buttons take
    // the focus and the label refuse it.
    explicit TestControl(uint32_t colour, bool focusable = false) : colour_(colour), focusable_(focusable) {}
    std::u16string_view GetTypeName() const override { return u"TestControl"; }
    void Draw(Graphics& g) override {
        ++draws;
        g.FillRect(GetClientRect(), colour_);
    }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Every message but DUI_QUERYHOST is logged with its lParam before anything handles it, so
        // the log keeps the order of arrival.
        if (msg != DUI_QUERYHOST) log.emplace_back(msg, lParam);
        // The base class answers first; only what it leaves unhandled falls to the focus query
        // below.
        if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
        if (msg == DUI_QUERYFOCUSTARGET) {
            // A focusable control names itself as the focus target; 0 refuses.
            result = focusable_ ? reinterpret_cast<LRESULT>(this) : 0;
            return true;
        }
        return false;
    }
    // Messages received with `msg`, in order.
    int Count(UINT msg) const {
        int n = 0;
        // The bool comparison adds 1 or 0.
        for (auto& [m, l] : log) n += m == msg;
        return n;
    }
    // Pairs of message and lParam; tests clear it to count only their own traffic.
    std::vector<std::pair<UINT, LPARAM>> log;
    int draws = 0;

private:
    uint32_t colour_;
    bool focusable_;
};

// A push button reduced to its routing: capture on press, command when released inside.
class TestButton : public TestControl {
public:
    using TestControl::TestControl;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Passing through TestControl first keeps every message logged.
        if (TestControl::ProcessMessage(msg, wParam, lParam, result)) return true;
        switch (msg) {
        case DUI_LBUTTONDOWN:
            // Capture sends later moves and the release here even while the pointer is over
            // another control.
            SetCapture();
            return true;
        case DUI_LBUTTONUP:
            ReleaseCapture();
            // The lParam point is in the button's own coordinates, so the client rectangle decides
            // whether the release was inside.
            if (GetClientRect().Contains(PointFromLParam(lParam))) {
                // The command carries the id in the low word and 1 in the high word of wParam, and
                // the sender in lParam. It goes to the parent, and the test host records it.
                SendControlMessage(GetParent(), DUI_COMMAND, MakeWParam(static_cast<DWORD>(GetId()), 1),
                                   reinterpret_cast<LPARAM>(this));
            }
            return true;
        default: return false;
        }
    }
};

class TestPanel : public CContainer {
public:
    explicit TestPanel(uint32_t colour) : colour_(colour) {}
    std::u16string_view GetTypeName() const override { return u"TestPanel"; }
    void Draw(Graphics& g) override {
        ++draws;
        g.FillRect(GetClientRect(), colour_);
    }
    int draws = 0;

private:
    uint32_t colour_;
};

class TestHost : public CWinCtrlImpl {
public:
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Only the low word, the sending control's id, is kept; the message then goes on to the
        // base host.
        if (msg == DUI_COMMAND) commands.push_back(static_cast<int>(LoWord(wParam)));
        return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
    }
    // The dark background that pixel checks expect where nothing else is drawn.
    void Draw(Graphics& g) override { g.FillRect(GetClientRect(), 0xFF202020); }
    std::vector<int> commands;
};

constexpr uint32_t kPanelColour = 0xFF0000FF;
constexpr uint32_t kButton1Colour = 0xFF00FF00;
constexpr uint32_t kButton2Colour = 0xFFFFFF00;
// Alpha 0x80 makes the label half transparent for the blending check.
constexpr uint32_t kLabelColour = 0x80FF0000;

// Host 300 x 200 at the screen's corner: a panel with two buttons and a label.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 300, 200}));
        panel.Create(u"", {10, 10, 280, 180}, &host, 1);
        panel.SetAnchors(ANCHOR_LEFT | ANCHOR_TOP);
        button1.Create(u"", {10, 10, 60, 24}, &panel, 101);
        button2.Create(u"", {200, 10, 60, 24}, &panel, 102);
        // button2 keeps its distance to the panel's right edge.
        button2.SetAnchors(ANCHOR_RIGHT);
        label.Create(u"text", {0, 140, 100, 20}, &panel, 103);
        // Anchors come with the skin's positions, after the control joined its parent.
        label.SetAnchors(ANCHOR_HCENTRE | ANCHOR_BOTTOM);
        // Setting the same rectangle again after the anchors places the label by them: centred in
        // the panel's 280, x becomes (280 − 100) / 2 = 90.
        label.SetRect(label.GetRect());
        host.UpdateWindow();
        // The first paint has happened, and the logs are cleared so each test sees only its own
        // messages.
        for (TestControl* c : std::initializer_list<TestControl*>{&button1, &button2, &label}) c->log.clear();
    }

    LRESULT Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
        // Keys go in wParam and the point, in host coordinates, in lParam, as native mouse
        // messages carry them.
        return SendMessage(host.GetHwnd(), msg, keys, MakePointLParam(x, y));
    }

    TestHost host;
    TestPanel panel{kPanelColour};
    TestButton button1{kButton1Colour, true};
    TestButton button2{kButton2Colour, true};
    TestControl label{kLabelColour};
};

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3) {
    // Fails when any of the four 8-bit channels differs by more than tolerance; 0xFF0000FE is near
    // 0xFF0000FF, with a difference of 1.
    for (int shift : {0, 8, 16, 24}) {
        const int d = static_cast<int>(Channel(actual, shift)) - static_cast<int>(Channel(expected, shift));
        if (d > tolerance || d < -tolerance) {
            char text[64];
            snprintf(text, sizeof text, "%08X is not near %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Words may be joined by a comma, a pipe or a space. Left with right gives horizontal centring,
// and top with bottom gives vertical centring.
TEST(ControlTest, AnchorsTextGivesTheLayoutBits) {
    const struct {
        const char16_t* text;
        int32_t bits;
    } cases[] = {
        {u"", 0},
        {u"left", ANCHOR_LEFT},
        {u"right", ANCHOR_RIGHT},
        {u"left,right", ANCHOR_HCENTRE},
        {u"top", ANCHOR_TOP},
        {u"bottom", ANCHOR_BOTTOM},
        {u"top|bottom", ANCHOR_VCENTRE},
        {u"right bottom", ANCHOR_RIGHT | ANCHOR_BOTTOM},
    };
    for (const auto& c : cases) EXPECT_EQ(CControl::ParseAnchors(c.text), c.bits) << Utf16ToUtf8(c.text);
}

TEST_F(HostFixture, AnchorsFollowTheWindowSize) {
    EXPECT_EQ(host.GetRect(), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(label.GetRect(), (Rect{90, 140, 100, 20}));  // centred in the panel's 280
    // The window grows by 100 each way. The panel gains 100 each way and button2 moves from 200 to
    // 300. The label is centred in 380 at (380 − 100) / 2 = 140 and stays 20 above the bottom: 280
    // − 20 − 20 = 240.
    host.GetNativeWindow()->SetGeometry({0, 0, 400, 300});
    EXPECT_EQ(host.GetRect(), (Rect{0, 0, 400, 300}));
    EXPECT_EQ(panel.GetRect(), (Rect{10, 10, 380, 280}));   // "left" alone: the size follows
    EXPECT_EQ(button1.GetRect(), (Rect{10, 10, 60, 24}));   // no anchors: place and size kept
    EXPECT_EQ(button2.GetRect(), (Rect{300, 10, 60, 24}));  // "right": distance to the edge kept
    EXPECT_EQ(label.GetRect(), (Rect{140, 240, 100, 20}));  // centred; "bottom" keeps its distance
    // Shrinking back gives the first layout again, so repeated resizes do not drift.
    host.GetNativeWindow()->SetGeometry({0, 0, 300, 200});
    EXPECT_EQ(panel.GetRect(), (Rect{10, 10, 280, 180}));
    EXPECT_EQ(button2.GetRect(), (Rect{200, 10, 60, 24}));
    EXPECT_EQ(label.GetRect(), (Rect{90, 140, 100, 20}));
}

// Panel at (10,10) in the host; button1 at (20,20)-(80,44) and button2 at (210,20)-(270,44) in host
// coordinates; the label at (100,150)-(200,170).
TEST_F(HostFixture, ClickInsideSendsExactlyOneCommand) {
    // A move over button1 makes it the hover control and sends it one MouseEnter.
    Mouse(WM_MOUSEMOVE, 30, 30);
    EXPECT_EQ(host.GetHoverControl(), &button1);
    EXPECT_EQ(button1.Count(DUI_MOUSEENTER), 1);
    Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    // The press captures the button, as TestButton asks.
    EXPECT_EQ(host.GetCaptureControl(), &button1);
    Mouse(WM_MOUSEMOVE, 35, 32, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 35, 32);
    EXPECT_EQ(host.GetCaptureControl(), nullptr);
    // A release inside button1 sends exactly one command with its id.
    EXPECT_EQ(host.commands, std::vector<int>{101});
    // The local point of the button-up message is in the button's coordinates.
    ASSERT_FALSE(button1.log.empty());
    EXPECT_EQ(button1.log.back().first, DUI_LBUTTONUP);
    // (35,32) in the host minus the button's origin (20,20) gives (15,12).
    EXPECT_EQ(PointFromLParam(button1.log.back().second), (Point{15, 12}));
}

TEST_F(HostFixture, ReleaseOverAnotherControlSendsMouseLeaveBeforeButtonUp) {
    Mouse(WM_MOUSEMOVE, 30, 30);
    Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    // While captured, moves over button2 still go to button1 and nothing enters button2.
    Mouse(WM_MOUSEMOVE, 220, 30, MK_LBUTTON);
    EXPECT_EQ(button2.log.size(), 0u);
    // Both moves, the first at (30,30) and the captured one at (220,30), go to button1.
    EXPECT_EQ(button1.Count(DUI_MOUSEMOVE), 2);
    button1.log.clear();
    Mouse(WM_LBUTTONUP, 220, 30);
    ASSERT_GE(button1.log.size(), 2u);
    // On a release away from the captured control, the leave, with lParam 0, comes before the
    // button-up.
    EXPECT_EQ(button1.log[0], (std::pair<UINT, LPARAM>{DUI_MOUSELEAVE, 0}));
    EXPECT_EQ(button1.log[1].first, DUI_LBUTTONUP);
    // Hover then moves to the control under the pointer. No command is sent, since (220,30) is
    // outside button1.
    EXPECT_EQ(host.GetHoverControl(), &button2);
    EXPECT_TRUE(host.commands.empty());
    // Moving on over the panel: button2 is left with 1, the panel is entered.
    Mouse(WM_MOUSEMOVE, 150, 100);
    EXPECT_EQ(button2.log.back(), (std::pair<UINT, LPARAM>{DUI_MOUSELEAVE, 1}));
    EXPECT_EQ(host.GetHoverControl(), &panel);
    // The pointer leaves the window: the hover control gets 1 and is forgotten.
    SendMessage(host.GetHwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(host.GetHoverControl(), nullptr);
}

TEST_F(HostFixture, FocusFollowsPressesOfFocusableControls) {
    Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 30, 30);
    // A press and release on a focusable button gives it the focus once.
    EXPECT_EQ(host.GetFocusControl(), &button1);
    EXPECT_EQ(button1.Count(DUI_GOTFOCUS), 1);
    // Keys go to the focus control as native + 11024.
    SendMessage(host.GetHwnd(), WM_KEYDOWN, 'A', 1);
    EXPECT_EQ(button1.Count(DUI_KEYDOWN), 1);
    // SetFocus asks the host (13064).
    button2.SetFocus();
    EXPECT_EQ(host.GetFocusControl(), &button2);
    // The old focus gets one LostFocus and the new one one GotFocus.
    EXPECT_EQ(button1.Count(DUI_LOSTFOCUS), 1);
    EXPECT_EQ(button2.Count(DUI_GOTFOCUS), 1);
    // The label answers 0 to 13026: nothing is focused and the old focus lost it.
    Mouse(WM_LBUTTONDOWN, 150, 160, MK_LBUTTON);
    // (150,160) is inside the label, which is asked once whether it takes the focus.
    EXPECT_EQ(label.Count(DUI_QUERYFOCUSTARGET), 1);
    EXPECT_EQ(host.GetFocusControl(), nullptr);
    EXPECT_EQ(button2.Count(DUI_LOSTFOCUS), 1);
    EXPECT_EQ(label.Count(DUI_GOTFOCUS), 0);
    Mouse(WM_LBUTTONUP, 150, 160);
}

// Invalidate takes a rectangle in the control's own coordinates and clips it to the control.
TEST_F(HostFixture, InvalidationOutsideTheControlAsksTheHostForNothing) {
    host.UpdateWindow();
    ASSERT_TRUE(host.GetWindowDirtyRect().IsEmpty());
    const Rect outside{100, 100, 10, 10};
    // {100,100,10,10} misses button1's 60 by 24, so neither the control nor the window becomes
    // dirty.
    button1.Invalidate(&outside);
    EXPECT_TRUE(button1.GetDirtyRect().IsEmpty());
    EXPECT_TRUE(host.GetWindowDirtyRect().IsEmpty());
    // Partly inside: only the part inside, in window coordinates.
    const Rect partly{50, 20, 30, 30};
    button1.Invalidate(&partly);
    // {50,20,30,30} clipped to {0,0,60,24} leaves {50,20,10,4}; adding the button's window origin
    // (20,20) gives {70,40,10,4}.
    EXPECT_EQ(button1.GetDirtyRect(), (Rect{50, 20, 10, 4}));
    EXPECT_EQ(host.GetWindowDirtyRect(), (Rect{70, 40, 10, 4}));
}

TEST_F(HostFixture, OnlyDirtyChildrenArePaintedAgain) {
    host.UpdateWindow();
    const int b1 = button1.draws, b2 = button2.draws, l = label.draws;
    // Invalidate without a rectangle marks the whole button.
    button1.Invalidate();
    // The deferred paint arrives through the queue.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return button1.draws > b1; }, 5000));
    // The other children were not painted again.
    EXPECT_EQ(button2.draws, b2);
    EXPECT_EQ(label.draws, l);
    // The paint cleared the window's dirty rectangle.
    EXPECT_TRUE(host.GetWindowDirtyRect().IsEmpty());
    // A repaint covering two children paints both, through the panel.
    const Rect both{0, 0, 300, 40};
    // {0,0,300,40} covers the tops of both buttons but not the label.
    host.Invalidate(&both);
    host.UpdateWindow();
    // button1 was painted twice since b1: once by the deferred paint above and once now.
    EXPECT_EQ(button1.draws, b1 + 2);
    EXPECT_EQ(button2.draws, b2 + 1);
    EXPECT_EQ(label.draws, l);
}

TEST_F(HostFixture, HiddenChildrenAreNeitherPaintedNorHitDisabledOnesArePaintedButNotHit) {
    button1.SetVisible(false);
    button2.SetEnabled(false);
    host.UpdateWindow();
    const int b1 = button1.draws, b2 = button2.draws;
    host.Invalidate();
    host.UpdateWindow();
    EXPECT_EQ(button1.draws, b1);
    EXPECT_EQ(button2.draws, b2 + 1);
    // The flags choose which controls a hit may land on. When visible and enabled are both
    // required, the hidden and the disabled button are skipped and the panel under them is found.
    EXPECT_EQ(host.HitTest({30, 30}, HIT_VISIBLE_ENABLED), &panel);
    EXPECT_EQ(host.HitTest({220, 30}, HIT_VISIBLE_ENABLED), &panel);
    // Asking only for visible finds the disabled button2; asking only for enabled finds the hidden
    // button1.
    EXPECT_EQ(host.HitTest({220, 30}, HIT_VISIBLE), &button2);
    EXPECT_EQ(host.HitTest({30, 30}, HIT_ENABLED), &button1);
    EXPECT_EQ(host.HitTest({30, 30}, HIT_ANY), &button1);
    EXPECT_EQ(host.HitTest({30, 30}, 4), nullptr);
    // A press on the disabled button reaches the panel, not the button.
    Mouse(WM_LBUTTONDOWN, 220, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 220, 30);
    EXPECT_EQ(button2.Count(DUI_LBUTTONDOWN), 0);
    EXPECT_TRUE(host.commands.empty());
    const Surface* surface = host.GetSurface();
    ASSERT_TRUE(surface);
    // With button1 hidden, its place shows the panel's blue.
    EXPECT_TRUE(Near(surface->Pixel(30, 30), kPanelColour));
}

TEST_F(HostFixture, PaintedPictureShowsAnchorsAndAlpha) {
    // The window is grown to 400 by 300 first, so the picture shows the moved layout.
    host.GetNativeWindow()->SetGeometry({0, 0, 400, 300});
    host.UpdateWindow();
    const Surface* surface = host.GetSurface();
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->Width(), 400);
    auto picture = surface->ToBitmap();
    ASSERT_TRUE(picture->SavePng((testsupport::TempRoot() + "/host.png").c_str()));
    // The panel (group alpha 254) over the host's dark background.
    EXPECT_TRUE(Near(picture->Pixel(5, 5), 0xFF202020));
    // Blue 0xFF at alpha 254 gives 255 × 254 / 255, about 0xFE.
    EXPECT_TRUE(Near(picture->Pixel(15, 290 - 5), 0xFF0000FE));
    // Button2 moved right with the window.
    EXPECT_TRUE(Near(picture->Pixel(320, 30), 0xFFFEFE00));
    // Its old place at x 250 now shows the panel.
    EXPECT_TRUE(Near(picture->Pixel(250, 30), 0xFF0000FE));
    // The half-transparent label, centred and moved down, blends red into the panel's blue.
    EXPECT_TRUE(Near(picture->Pixel(10 + 140 + 50, 10 + 240 + 10), 0xFF7F007F, 4));
    // Three pixels left of the label only the panel shows.
    EXPECT_TRUE(Near(picture->Pixel(10 + 140 - 3, 10 + 240 + 10), 0xFF0000FE));
}

TEST_F(HostFixture, TimersRunFromTheTimerPassAndKilledOnesRevive) {
    // A new timer with id 7 and a 100 ms elapse returns true.
    ASSERT_TRUE(SetTimer(&button1, 7, 100));
    const uint32_t t0 = GetTickCount();  // not before the timer's start
    EXPECT_FALSE(SetTimer(&button1, 7, 50));  // live pair: left alone
    host.RunTimerPass(t0);
    // At t0 the 100 ms have not passed.
    EXPECT_EQ(button1.Count(DUI_TIMER), 0);
    host.RunTimerPass(t0 + 1000);
    // By t0 + 1000 the timer fires once, not once for each 100 ms that went by.
    EXPECT_EQ(button1.Count(DUI_TIMER), 1);
    EXPECT_TRUE(KillTimer(&button1, 7));
    EXPECT_FALSE(SetTimer(&button1, 7, 5000));  // revived before the next pass, new elapse
    host.RunTimerPass(t0 + 2000);
    // The new 5000 ms count from the last firing at t0 + 1000, so t0 + 2000 is too early.
    EXPECT_EQ(button1.Count(DUI_TIMER), 1);
    host.RunTimerPass(t0 + 1000 + 5000);
    // t0 + 6000 is due.
    EXPECT_EQ(button1.Count(DUI_TIMER), 2);
    EXPECT_TRUE(KillTimer(&button1, 7));
    host.RunTimerPass(t0 + 100000);
    EXPECT_EQ(button1.Count(DUI_TIMER), 2);
    // The pair was already killed, so a second kill returns false.
    EXPECT_FALSE(KillTimer(&button1, 7));
    // A control without a host has no timers.
    TestControl orphan(0);
    EXPECT_FALSE(SetTimer(&orphan, 1, 10));
}

TEST_F(HostFixture, NativeHitTestGivesFrameZonesOfResizableHosts) {
    // The point goes in lParam in screen terms, which equal window ones for a host at the corner;
    // the answer is the zone code.
    auto hit = [&](int x, int y) { return SendMessage(host.GetHwnd(), WM_NCHITTEST, 0, MakePointLParam(x, y)); };
    EXPECT_EQ(hit(0, 0), HTCLIENT);  // not resizable
    host.SetResizable(true);
    const struct {
        int x, y;
        LRESULT code;
    } cases[] = {
        {0, 0, HTTOPLEFT},       {299, 0, HTTOPRIGHT}, {299, 199, HTBOTTOMRIGHT}, {0, 199, HTBOTTOMLEFT},
        {150, 0, HTTOP},         {150, 199, HTBOTTOM}, {0, 100, HTLEFT},          {299, 100, HTRIGHT},
        {150, 100, HTCLIENT},    {5, 100, HTCLIENT},   {295, 100, HTRIGHT},       {294, 100, HTCLIENT},
    };
    // On the 300 by 200 resizable host, x 295, four pixels from the right edge, is frame, while x
    // 294 and x 5 are client; corners combine two edges.
    for (const auto& c : cases) EXPECT_EQ(hit(c.x, c.y), c.code) << c.x << "," << c.y;
    // Frame margins: outside the root is nowhere.
    host.SetResizable(false);
    // Margins of 10 shrink the root to 280 by 180.
    host.SetFrameMargins(10, 10, 10, 10);
    // (3,3) lies in the margin, outside the root, so it hits nothing.
    EXPECT_EQ(hit(3, 3), HTNOWHERE);
    EXPECT_EQ(host.GetRect(), (Rect{0, 0, 280, 180}));
}

TEST_F(HostFixture, CursorRequestsReachTheControlUnderThePointer) {
    // Only button1 asks for the move cursor.
    button1.SetMoveCursor(true);
    // Each WM_SETCURSOR here follows a WM_NCHITTEST at the point under test, and the cursor chosen
    // is the one for the control there.
    SendMessage(host.GetHwnd(), WM_NCHITTEST, 0, MakePointLParam(30, 30));
    SendMessage(host.GetHwnd(), WM_SETCURSOR, 0, HTCLIENT | (WM_MOUSEMOVE << 16));
    EXPECT_EQ(host.GetNativeWindow()->GetCursor(), CursorShape::SizeAll);
    SendMessage(host.GetHwnd(), WM_NCHITTEST, 0, MakePointLParam(220, 30));
    SendMessage(host.GetHwnd(), WM_SETCURSOR, 0, HTCLIENT | (WM_MOUSEMOVE << 16));
    EXPECT_EQ(host.GetNativeWindow()->GetCursor(), CursorShape::Arrow);
    // A frame code in WM_SETCURSOR gives the matching resize cursor.
    SendMessage(host.GetHwnd(), WM_SETCURSOR, 0, HTBOTTOMRIGHT);
    EXPECT_EQ(host.GetNativeWindow()->GetCursor(), CursorShape::SizeNWSE);
}

TEST_F(HostFixture, NotificationsBubbleToTheHost) {
    // The record names button1, id 101 and code 42; it is checked unchanged after passing along.
    NotifyRecord record{&button1, 101, 42};
    // A plain control answers 0 itself and passes nothing on; a container forwards.
    struct CountingHost : TestHost {
        // Answers every notification itself with 7 and counts it.
        bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
            if (msg == DUI_NOTIFY) {
                ++notifies;
                result = 7;
                return true;
            }
            return TestHost::ProcessMessage(msg, wParam, lParam, result);
        }
        int notifies = 0;
    };
    CountingHost counting;
    ASSERT_TRUE(counting.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    TestControl plain(0);
    plain.Create(u"", {0, 0, 10, 10}, &counting, 5);
    // plain answers 0, and the host count stays 0.
    EXPECT_EQ(SendControlMessage(&plain, DUI_NOTIFY, 5, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_EQ(counting.notifies, 0);
    TestPanel middle(0);
    middle.Create(u"", {0, 0, 20, 20}, &counting, 6);
    // A container whose parent is the counting host forwards, so its answer is the host's 7.
    EXPECT_EQ(SendControlMessage(&middle, DUI_NOTIFY, 5, reinterpret_cast<LPARAM>(&record)), 7);
    EXPECT_EQ(counting.notifies, 1);
    // The fixture's panel forwards to the plain TestHost, whose answer is 0.
    EXPECT_EQ(SendControlMessage(&panel, DUI_NOTIFY, 101, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_EQ(record.sender, &button1);  // forwarded unchanged through a container with a parent
    // GetHost gives the native window of the host a control belongs to.
    EXPECT_EQ(GetHost(&label), host.GetHwnd());
    TestControl orphan(0);
    EXPECT_EQ(GetHost(&orphan), nullptr);
    Point offset{-1, -1};
    // DUI_QUERYHOST answers with the window handle and writes an offset through lParam; for the
    // host itself it is (0,0), over the -1s.
    EXPECT_EQ(SendControlMessage(&host, DUI_QUERYHOST, 0, reinterpret_cast<LPARAM>(&offset)),
              reinterpret_cast<LRESULT>(host.GetHwnd()));
    EXPECT_EQ(offset, (Point{0, 0}));
}

TEST(ControlModelTest, ChildListsRefuseCyclesAndAlphaKeeps254) {
    TestPanel outer(0), inner(0);
    inner.SetParent(&outer);
    EXPECT_EQ(inner.GetParent(), &outer);
    // Adding the own parent, the control itself or null is refused, so no cycle can form.
    EXPECT_FALSE(inner.AddChild(&outer));
    EXPECT_FALSE(inner.AddChild(&inner));
    EXPECT_FALSE(inner.AddChild(nullptr));
    // outer under inner would close a cycle, so outer keeps no parent.
    outer.SetParent(&inner);
    EXPECT_EQ(outer.GetParent(), nullptr);
    TestControl c(0);
    c.SetName(u"Play");
    c.SetParent(&inner);
    EXPECT_EQ(inner.FindChild(u"Play"), &c);
    // Names match case-sensitively.
    EXPECT_EQ(inner.FindChild(u"play"), nullptr);
    c.SetAlpha(255);
    // 255 is stored as 254, while group alpha keeps 255.
    EXPECT_EQ(c.GetAlpha(), 254);
    inner.SetGroupAlpha(255);
    EXPECT_EQ(inner.GetGroupAlpha(), 255);
    {
        TestControl temporary(0);
        temporary.SetParent(&inner);
        EXPECT_EQ(inner.Children().size(), 2u);
    }
    EXPECT_EQ(inner.Children().size(), 1u);  // a deleted child leaves the list
    c.SetParent(&outer);  // moving to another parent leaves the former one
    EXPECT_EQ(inner.Children().size(), 0u);
    EXPECT_EQ(outer.Children().size(), 2u);
    EXPECT_EQ(c.GetParent(), &outer);
}

namespace {
// A window whose controls take their places from a skin: made in its creation handler, named,
// then skinned by the host.
class SkinnedHost : public TestHost {
public:
    // The name matches the window's element in the skin definition.
    SkinnedHost() { SetName(u"TestWnd"); }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Controls are made during host creation, named like the skin's elements and with empty
        // rectangles; the skin then gives them their places.
        if (msg == DUI_CREATE) {
            panel.SetName(u"MainPanel");
            panel.Create(u"", {}, this, 1);
            play.SetName(u"PlayBtn");
            play.Create(u"", {}, &panel, 101);
            stop.SetName(u"StopBtn");
            stop.Create(u"", {}, &panel, 102);
            title.SetName(u"Title");
            title.Create(u"洛新收音机", {}, &panel, 103);
        }
        // Records that the skin properties were applied.
        if (msg == DUI_PROPERTIESLOADED) propertiesLoaded = true;
        return TestHost::ProcessMessage(msg, wParam, lParam, result);
    }
    TestPanel panel{kPanelColour};
    TestButton play{kButton1Colour, true};
    TestButton stop{kButton2Colour, true};
    TestControl title{kLabelColour};
    bool propertiesLoaded = false;
};
}  // namespace

TEST(SkinnedHostTest, ControlsTakeTheirPlacesAndFontsFromTheSkin) {
    const std::string definition =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<skin version=\"6\" name=\"test\" FontName=\"Tahoma\" FontSize=\"12\" FontColor=\"$FF112233\">"
        "<Common/><Normal>"
        "<TestWnd Position=\"0,0,320,240\" MaxWidth=\"800\" MaxHeight=\"-1\">"
        "<MainPanel Position=\"10,10,300,220\" Anchors=\"Left,Top\">"
        "<PlayBtn Position=\"10,10,60,24\"/>"
        "<StopBtn Position=\"230,10,60,24\" Anchors=\"RIGHT\"/>"
        "<Title Position=\"0,190,100,20\" Anchors=\"left,right,bottom\"/>"
        "</MainPanel></TestWnd></Normal></skin>";
    const std::string path = testsupport::TempRoot() + "/layout.zip";
    ASSERT_TRUE(skintest::WriteZip(path, {{"SkinResDef.xml", definition}}));
    CSkinLoader loader;
    ASSERT_TRUE(loader.LoadSkin(Utf8ToUtf16(path)));

    SkinnedHost host;
    // The 100 by 100 asked for is replaced by the skin's 320 by 240.
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 100, 100}, {}, &loader));
    EXPECT_TRUE(host.propertiesLoaded);
    EXPECT_EQ(host.GetNativeWindow()->Geometry(), (Rect{0, 0, 320, 240}));
    // The skin's size becomes the smallest track size, and MaxHeight -1 comes through unchanged.
    EXPECT_EQ(host.GetMinTrackSize(), (Size{320, 240}));
    EXPECT_EQ(host.GetMaxTrackSize(), (Size{800, -1}));
    EXPECT_EQ(host.panel.GetRect(), (Rect{10, 10, 300, 220}));
    EXPECT_EQ(host.play.GetRect(), (Rect{10, 10, 60, 24}));
    EXPECT_EQ(host.stop.GetRect(), (Rect{230, 10, 60, 24}));
    // Left with right centres the title: (300 − 100) / 2 = 100.
    EXPECT_EQ(host.title.GetRect(), (Rect{100, 190, 100, 20}));
    EXPECT_EQ(host.title.GetAnchors(), ANCHOR_HCENTRE | ANCHOR_BOTTOM);
    // Skin texts come lower-cased: "Left,Top" and "RIGHT" anchor as their small letters do.
    EXPECT_EQ(host.panel.GetAnchors(), ANCHOR_LEFT | ANCHOR_TOP);
    EXPECT_EQ(host.stop.GetAnchors(), ANCHOR_RIGHT);
    const FontSpec font = host.title.GetFont();
    EXPECT_EQ(font.family, u"tahoma");  // property strings come lower-cased
    EXPECT_EQ(font.size, 12.0f);

    // Growing by 100 by 20 makes the panel 400 by 240 and moves stop from 230 to 330. The title is
    // centred at (400 − 100) / 2 = 150 and stays 10 above the bottom: 240 − 10 − 20 = 210.
    host.GetNativeWindow()->SetGeometry({0, 0, 420, 260});
    EXPECT_EQ(host.panel.GetRect(), (Rect{10, 10, 400, 240}));
    EXPECT_EQ(host.stop.GetRect(), (Rect{330, 10, 60, 24}));
    EXPECT_EQ(host.title.GetRect(), (Rect{150, 210, 100, 20}));

    // A click on the skinned button reaches the window as one command.
    SendMessage(host.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(25, 25));
    SendMessage(host.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(25, 25));
    EXPECT_EQ(host.commands, std::vector<int>{101});
    host.DestroyHostWindow();
}

TEST_F(HostFixture, AlphaChangesInvalidateOnlyWhenTheStoredValueChanges) {
    host.UpdateWindow();
    button1.SetAlpha(255);  // stored as 254, the default: nothing changes
    EXPECT_TRUE(host.GetWindowDirtyRect().IsEmpty());
    button1.SetAlpha(128);
    // A real change marks the button's window rectangle, (20,20) with its 60 by 24.
    EXPECT_EQ(host.GetWindowDirtyRect(), (Rect{20, 20, 60, 24}));
    host.UpdateWindow();
    // The same value again marks nothing.
    button1.SetAlpha(128);
    EXPECT_TRUE(host.GetWindowDirtyRect().IsEmpty());
    button1.SetText(u"same");
    host.UpdateWindow();
    // Setting the same text again marks nothing.
    button1.SetText(u"same");
    EXPECT_TRUE(host.GetWindowDirtyRect().IsEmpty());
}

TEST(DialogHostTest, DialogBasedHostsGetInitDialogInsteadOfCreate) {
    struct LoggingHost : CWinCtrlImpl {
        bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
            if (msg == DUI_CREATE || msg == DUI_INITDIALOG || msg == DUI_PROPERTIESLOADED) seen.push_back(msg);
            return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
        }
        std::vector<UINT> seen;
    };
    LoggingHost window, dialog;
    // Set before CreateHostWindow, which sends the creation messages.
    dialog.SetDialogBased(true);
    ASSERT_TRUE(window.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    ASSERT_TRUE(dialog.CreateHostWindow(nullptr, {0, 0, 50, 50}));
    // A plain window gets DUI_CREATE then DUI_PROPERTIESLOADED even without a skin; a dialog-based
    // one gets only DUI_INITDIALOG.
    EXPECT_EQ(window.seen, (std::vector<UINT>{DUI_CREATE, DUI_PROPERTIESLOADED}));
    EXPECT_EQ(dialog.seen, (std::vector<UINT>{DUI_INITDIALOG}));
}

TEST(SkinnedHostTest, PositionsBeyondTheLimitsAreRefused) {
    // A window size beyond the limit, a huge MaxWidth, a far-off x, a negative height and a title
    // exactly at the limit.
    const std::string definition =
        "<skin version=\"6\" name=\"hostile\"><Common/><Normal>"
        "<TestWnd Position=\"0,0,60000,60000\" MaxWidth=\"2000000000\" MaxHeight=\"-1\">"
        "<MainPanel Position=\"0,0,9000,10\"><PlayBtn Position=\"-40000,0,10,10\"/>"
        "<StopBtn Position=\"5,6,8192,-1\"/><Title Position=\"-5,-6,8192,8192\"/>"
        "</MainPanel></TestWnd></Normal></skin>";
    const std::string path = testsupport::TempRoot() + "/hostile.zip";
    ASSERT_TRUE(skintest::WriteZip(path, {{"SkinResDef.xml", definition}}));
    CSkinLoader loader;
    ASSERT_TRUE(loader.LoadSkin(Utf8ToUtf16(path)));
    SkinnedHost host;
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 100, 100}, {}, &loader));
    // The window keeps its size; the refused controls keep their own (empty) rectangles.
    EXPECT_EQ(host.GetNativeWindow()->Geometry(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(host.GetSurface()->Width(), 100);
    // MaxWidth is cut to kSkinMaxExtent rather than refused.
    EXPECT_EQ(host.GetMaxTrackSize().width, kSkinMaxExtent);
    // The panel's 9000 width, play's -40000 x and stop's -1 height are each refused.
    EXPECT_EQ(host.panel.GetRect(), (Rect{}));
    EXPECT_EQ(host.play.GetRect(), (Rect{}));
    EXPECT_EQ(host.stop.GetRect(), (Rect{}));
    EXPECT_EQ(host.title.GetRect(), (Rect{-5, -6, 8192, 8192}));  // at the limit: taken
    // Code asking for more than the limit gets the limit.
    host.SetRect(0, 0, 100000, 50);
    EXPECT_EQ(host.GetNativeWindow()->Geometry().width, kSkinMaxExtent);
    host.DestroyHostWindow();
}

TEST_F(HostFixture, AContainerComposesOnlyItsVisiblePartAndLetsLargeBuffersGo) {
    // big is far larger than the window, and a group alpha below 254 composes it through its own
    // buffer.
    TestPanel big(0xFF00FFFF);
    big.Create(u"", {-2000, -2000, 5000, 5000}, &host, 9);
    big.SetGroupAlpha(200);  // composed through its buffer
    host.UpdateWindow();
    // The buffer covers only the visible part, at most the window's 300 by 200.
    const Size kept = big.GetBufferSize();
    EXPECT_LE(kept.width, 300);
    EXPECT_LE(kept.height, 200);
    EXPECT_GT(big.draws, 0);
    // The window shows it blended over the host's background.
    EXPECT_FALSE(Near(host.GetSurface()->Pixel(150, 100), 0xFF202020));
    // A large buffer is not kept after a small paint.
    host.GetNativeWindow()->SetGeometry({0, 0, 1000, 800});
    host.UpdateWindow();
    EXPECT_GT(big.GetBufferSize().width, 300);
    // {2100,2100,8,8} in big's coordinates is host (100,100), an 8 by 8 repaint.
    const Rect small{2100, 2100, 8, 8};
    big.Invalidate(&small);
    host.UpdateWindow();
    // After that small paint the large buffer is released, leaving size 0 by 0.
    EXPECT_EQ(big.GetBufferSize(), (Size{0, 0}));
}

TEST_F(HostFixture, RemovingOrDeletingAContainerForgetsItsWholeSubtree) {
    // Hover, capture and focus all land on button1, and button2 holds a timer.
    Mouse(WM_MOUSEMOVE, 30, 30);
    Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    ASSERT_TRUE(SetTimer(&button2, 3, 10));
    ASSERT_EQ(host.GetFocusControl(), &button1);
    ASSERT_EQ(host.GetCaptureControl(), &button1);
    ASSERT_EQ(host.GetHoverControl(), &button1);
    // Removing the panel clears every host reference into its subtree, timers included.
    host.RemoveChild(&panel);
    EXPECT_EQ(host.GetFocusControl(), nullptr);
    EXPECT_EQ(host.GetCaptureControl(), nullptr);
    EXPECT_EQ(host.GetHoverControl(), nullptr);
    // A pass well past the 10 ms does not fire button2's timer.
    host.RunTimerPass(GetTickCount() + 1000);
    EXPECT_EQ(button2.Count(DUI_TIMER), 0);

    // A container deleted while one of its children holds the focus and a timer.
    auto* group = new TestPanel(0);
    group->Create(u"", {0, 0, 100, 100}, &host, 20);
    TestButton inner(0, true);
    inner.Create(u"", {0, 0, 50, 50}, group, 21);
    // (10,10) hits inner, which takes the focus and the capture.
    Mouse(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    ASSERT_EQ(host.GetFocusControl(), &inner);
    ASSERT_TRUE(SetTimer(&inner, 4, 10));
    // Deleting group clears focus and capture and drops inner's timer, although inner itself still
    // exists.
    delete group;
    EXPECT_EQ(host.GetFocusControl(), nullptr);
    EXPECT_EQ(host.GetCaptureControl(), nullptr);
    host.RunTimerPass(GetTickCount() + 1000);
    EXPECT_EQ(inner.Count(DUI_TIMER), 0);
}

namespace {
// A control whose timer deletes its own window (as a tip closing itself does).
class SelfClosingControl : public CControl {
public:
    std::u16string_view GetTypeName() const override { return u"SelfClosing"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == DUI_TIMER) {
            ++ticks;
            // The handler deletes the shared host and clears its pointer.
            delete window;
            window = nullptr;
            result = 0;
            return true;
        }
        return CControl::ProcessMessage(msg, wParam, lParam, result);
    }
    CWinCtrlImpl* window = nullptr;
    int ticks = 0;
};
}  // namespace

TEST(HostLifetimeTest, ATimerHandlerThatDeletesItsHostEndsThePass) {
    auto* host = new TestHost;
    ASSERT_TRUE(host->CreateHostWindow(nullptr, {0, 0, 40, 40}));
    // Both controls share one host and each one's timer would delete it.
    SelfClosingControl first, second;
    first.Create(u"", {0, 0, 10, 10}, host, 1);
    second.Create(u"", {10, 0, 10, 10}, host, 2);
    first.window = host;
    second.window = host;
    ASSERT_TRUE(SetTimer(&first, 1, 10));
    ASSERT_TRUE(SetTimer(&second, 1, 10));
    // RunTimerPass returns false when its host was deleted during the pass, and the second handler
    // does not run.
    EXPECT_FALSE(host->RunTimerPass(GetTickCount() + 100));
    EXPECT_EQ(first.ticks + second.ticks, 1);  // the pass stopped with its host
}
