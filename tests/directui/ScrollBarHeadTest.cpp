// The scroll bar and the list header in a real (offscreen) host: part geometry, stepping and
// repeating, thumb dragging, focus and wheel going to the owner; header clicks, sizing and arrows.
#include <gtest/gtest.h>

#include <vector>

#include "directui/Head.h"
#include "directui/ScrollBar.h"
#include "directui/WinCtrlImpl.h"
#include "platform/Sync.h"
#include "platform/gui/Input.h"

namespace {

// The owner: records scroll messages and header notifications, takes the focus.
class Owner : public CWinCtrlImpl {
public:
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == DUI_VSCROLL || msg == DUI_HSCROLL) {
            scrolls.push_back({msg, static_cast<int>(LoWord(wParam)), bar ? bar->GetPos() : 0});
            result = 0;
            return true;
        }
        if (msg == DUI_NOTIFY && lParam) {
            const auto* r = reinterpret_cast<const HeadNotifyRecord*>(lParam);
            heads.push_back({r->code, r->item, r->width});
            result = 0;
            return true;
        }
        if (msg == DUI_MOUSEWHEEL) {
            ++wheels;
            result = 0;
            return true;
        }
        if (msg == DUI_QUERYFOCUSTARGET) {
            result = reinterpret_cast<LRESULT>(this);
            return true;
        }
        return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
    }
    struct Scroll {
        UINT msg;
        int code;
        int pos;
        bool operator==(const Scroll&) const = default;
    };
    struct Head {
        int code, item, width;
        bool operator==(const Head&) const = default;
    };
    std::vector<Scroll> scrolls;
    std::vector<Head> heads;
    int wheels = 0;
    CDirectUIScrollBar* bar = nullptr;
};

class BarFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 300, 200}));
        // A vertical bar 16 x 116 at (200, 0): arrows 16 high, a track of 84.
        bar.Create(u"", {200, 0, 16, 116}, &host, 7);
        bar.SetScrollInfo(0, 999, 100);
        host.bar = &bar;
    }
    void Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessage(host.GetHwnd(), msg, keys, MakePointLParam(x, y));
    }
    Owner host;
    CDirectUIScrollBar bar;
};

}  // namespace

TEST_F(BarFixture, PartsFollowRangePageAndPosition) {
    const struct {
        int pos;
        Rect thumb;
    } cases[] = {
        {0, {0, 16, 16, 12}},      // 84 * 100 / 1000 = 8, raised to the 12-pixel minimum
        {900, {0, 88, 16, 12}},    // the last position puts the thumb against the lower arrow
        {450, {0, 52, 16, 12}},    // halfway: 16 + 72 * 450 / 900
        {5000, {0, 88, 16, 12}},   // clamped to 900
    };
    for (const auto& c : cases) {
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.PartRect(CDirectUIScrollBar::kThumb), c.thumb) << c.pos;
    }
    EXPECT_EQ(bar.GetPos(), 900);
    EXPECT_EQ(bar.PartRect(CDirectUIScrollBar::kArrowUp), (Rect{0, 0, 16, 16}));
    EXPECT_EQ(bar.PartRect(CDirectUIScrollBar::kArrowDown), (Rect{0, 100, 16, 16}));
    bar.SetScrollInfo(0, 999, 500);
    bar.SetPos(0);
    EXPECT_EQ(bar.PartRect(CDirectUIScrollBar::kThumb), (Rect{0, 16, 16, 42}));
    EXPECT_EQ(bar.HitPart({5, 70}), CDirectUIScrollBar::kPageDownArea);
    // Horizontal: the same along x.
    bar.SetVertical(false);
    bar.SetRect(0, 0, 116, 16);
    EXPECT_EQ(bar.PartRect(CDirectUIScrollBar::kThumb), (Rect{16, 0, 42, 16}));
}

TEST_F(BarFixture, ArrowsAndPagesStepAndRepeatWhileHeld) {
    bar.SetLineStep(10);
    Mouse(WM_LBUTTONDOWN, 205, 105, MK_LBUTTON);  // lower arrow
    EXPECT_EQ(bar.GetPos(), 10);
    const uint32_t t0 = GetTickCount();
    host.RunTimerPass(t0 + 100);
    host.RunTimerPass(t0 + 200);
    EXPECT_EQ(bar.GetPos(), 30);
    Mouse(WM_LBUTTONUP, 205, 105);
    host.RunTimerPass(t0 + 1000);
    EXPECT_EQ(bar.GetPos(), 30);  // released: no more repeats
    ASSERT_EQ(host.scrolls.size(), 4u);
    EXPECT_EQ(host.scrolls[0], (Owner::Scroll{DUI_VSCROLL, scroll::kLineDown, 10}));
    EXPECT_EQ(host.scrolls[3].code, scroll::kEndScroll);
    // A press below the thumb pages down by the page size.
    host.scrolls.clear();
    Mouse(WM_LBUTTONDOWN, 205, 80, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 205, 80);
    EXPECT_EQ(bar.GetPos(), 130);
    EXPECT_EQ(host.scrolls.front(), (Owner::Scroll{DUI_VSCROLL, scroll::kPageDown, 130}));
}

TEST_F(BarFixture, DraggingTheThumbTracksAndReleasingReportsThePosition) {
    Mouse(WM_LBUTTONDOWN, 205, 20, MK_LBUTTON);  // on the thumb at 16..28
    Mouse(WM_MOUSEMOVE, 205, 20 + 36, MK_LBUTTON);  // half the room of 72
    EXPECT_EQ(bar.GetPos(), 450);
    Mouse(WM_MOUSEMOVE, 205, 400, MK_LBUTTON);  // beyond the end: the last position
    EXPECT_EQ(bar.GetPos(), 900);
    Mouse(WM_LBUTTONUP, 205, 400);
    ASSERT_GE(host.scrolls.size(), 3u);
    EXPECT_EQ(host.scrolls[0], (Owner::Scroll{DUI_VSCROLL, scroll::kThumbTrack, 450}));
    EXPECT_EQ(host.scrolls[host.scrolls.size() - 2], (Owner::Scroll{DUI_VSCROLL, scroll::kThumbPosition, 900}));
}

TEST_F(BarFixture, FocusAndWheelGoToTheOwner) {
    Mouse(WM_LBUTTONDOWN, 205, 60, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 205, 60);
    EXPECT_EQ(host.GetFocusControl(), &host);
    SendControlMessage(&bar, DUI_MOUSEWHEEL, 120 << 16, 0);
    EXPECT_EQ(host.wheels, 1);
}

TEST_F(BarFixture, HeaderClicksSizesAndArrows) {
    CDirectUIHead head;
    head.Create(u"", {0, 150, 200, 20}, &host, 9);
    head.InsertItem(0, u"名称", 100);
    head.InsertItem(1, u"速度", 60);
    EXPECT_EQ(head.InsertItem(0, u"#", 20), 0);
    EXPECT_EQ(head.GetItemText(1), u"名称");
    EXPECT_EQ(head.ItemRect(2), (Rect{120, 0, 60, 20}));
    // A click on the second item, pressed and released inside it.
    Mouse(WM_LBUTTONDOWN, 50, 160, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 55, 160);
    // Pressed on one item, released on another: no click.
    Mouse(WM_LBUTTONDOWN, 50, 160, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 160);
    // The right edge of "名称" at x = 120 dragged to 140.
    Mouse(WM_LBUTTONDOWN, 120, 160, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 140, 160, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 0, 160, MK_LBUTTON);  // never below the least width
    Mouse(WM_LBUTTONUP, 0, 160);
    EXPECT_EQ(host.heads, (std::vector<Owner::Head>{{kHeadItemClick, 1, 100},
                                                    {kHeadItemResized, 1, 120},
                                                    {kHeadItemResized, 1, CDirectUIHead::kMinItemWidth}}));
    head.SetSortState(2, CDirectUIHead::kDescending);
    head.SetSortState(1, CDirectUIHead::kAscending);
    EXPECT_EQ(head.GetSortState(2), CDirectUIHead::kNoSort);
    EXPECT_EQ(head.GetSortState(1), CDirectUIHead::kAscending);
    head.SetOffset(20);
    EXPECT_EQ(head.ItemAt({0, 5}), 1);
}
