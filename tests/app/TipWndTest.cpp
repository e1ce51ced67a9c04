// The tip windows in a real offscreen popup, with the fade driven tick by tick: the even fade of
// a timed notice, a second notice during a fade, and the dismissal of a notice without limit.
#include <gtest/gtest.h>

#include "app/TipWnd.h"

namespace {
const Rect kWorkArea{0, 0, 1280, 800};
}

TEST(TipWnd, FourSecondNoticeFadesEvenlyAndCloses) {
    CTipWnd tip(u"TipWnd");
    tip.Show(u"停止录音", 4, u"洛新收音机", nullptr, kWorkArea);
    ASSERT_TRUE(tip.IsOpen());
    EXPECT_TRUE(tip.IsFading());
    EXPECT_EQ(tip.FadeIntervalMs(), 15u);  // 256 ticks of 15 ms: gone after about 4 s
    EXPECT_EQ(tip.Opacity(), 255);
    tip.OnFadeTick();
    EXPECT_EQ(tip.Opacity(), 254);
    for (int i = 2; i <= 255; ++i) tip.OnFadeTick();
    EXPECT_TRUE(tip.IsOpen());
    EXPECT_EQ(tip.Opacity(), 0);
    tip.OnFadeTick();
    EXPECT_FALSE(tip.IsOpen());
    // The next notice makes the window again.
    tip.Show(u"开始录音\n保存在:默认分组分组", 4, u"洛新收音机", nullptr, kWorkArea);
    EXPECT_TRUE(tip.IsOpen());
    EXPECT_EQ(tip.Opacity(), 255);
}

TEST(TipWnd, SecondNoticeRestartsAtFullOpacity) {
    CTipWnd tip(u"TipWnd");
    tip.Show(u"first", 4, u"洛新收音机", nullptr, kWorkArea);
    for (int i = 0; i < 100; ++i) tip.OnFadeTick();
    EXPECT_EQ(tip.Opacity(), 155);
    tip.Show(u"second", 5, {}, nullptr, kWorkArea);
    EXPECT_EQ(tip.Text(), u"second");
    EXPECT_EQ(tip.Title(), u"洛新收音机");  // no new title: the old one stays
    EXPECT_EQ(tip.Opacity(), 255);
    EXPECT_EQ(tip.FadeStep(), 0);
    EXPECT_EQ(tip.FadeIntervalMs(), 19u);
}

TEST(TipWnd, NoticeWithoutLimitStaysUntilDismissed) {
    CTipWnd tip(u"TipWnd");
    tip.Dismiss();  // nothing open: nothing happens
    EXPECT_FALSE(tip.IsOpen());
    tip.Show(u"已经录音超过两小时,自动停止!", -1, u"洛新收音机", nullptr, kWorkArea);
    EXPECT_FALSE(tip.IsFading());
    tip.Dismiss();
    EXPECT_TRUE(tip.IsFading());
    EXPECT_EQ(tip.FadeIntervalMs(), 15u);  // 4 seconds
    // The default place is the work area's bottom-right corner.
    const Rect g = tip.GetNativeWindow()->Geometry();
    EXPECT_EQ(g.x + g.width, kWorkArea.Right());
    EXPECT_EQ(g.y + g.height, kWorkArea.Bottom());
}

TEST(TipWnd, ConnectNoticeGoesWhereItIsTold) {
    CTipWnd tip(u"ConnectTipWnd");
    const Point at{900, 600};
    tip.Show(u"抱歉对方电台网络故障,暂时未能连通,请稍后再试.", 5, {}, &at, kWorkArea);
    const Rect g = tip.GetNativeWindow()->Geometry();
    EXPECT_EQ(g.x, 900);
    EXPECT_EQ(g.y, 600);
}
