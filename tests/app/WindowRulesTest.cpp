// The main window's rules: the close button with and without the close dialog, tray clicks per
// IsOnlyClick, hot-key commands against the configured count, and tip fading.
#include <gtest/gtest.h>

#include "app/WindowRules.h"

TEST(WindowRules, CloseButton) {
    struct Case {
        int is_close, close_tip;
        bool dialog;
        CloseDialogAnswer answer;
        CloseAction action;
        int is_close_after, close_tip_after;
    } cases[] = {
        // Without the dialog IsClose decides alone.
        {0, 0, false, {}, CloseAction::Minimise, 0, 0},
        {1, 0, false, {}, CloseAction::Exit, 1, 0},
        // "取消" leaves the window open and changes no setting.
        {0, 1, true, {false, true, true}, CloseAction::Nothing, 0, 1},
        {1, 1, true, {false, false, false}, CloseAction::Nothing, 1, 1},
        // "确定" stores both choices, then the choice decides.
        {0, 1, true, {true, true, false}, CloseAction::Exit, 1, 1},
        {1, 1, true, {true, false, true}, CloseAction::Minimise, 0, 0},
    };
    for (const Case& c : cases) {
        int is_close = c.is_close, close_tip = c.close_tip;
        EXPECT_EQ(DecideClose(is_close, close_tip, c.dialog ? &c.answer : nullptr), c.action);
        EXPECT_EQ(is_close, c.is_close_after);
        EXPECT_EQ(close_tip, c.close_tip_after);
    }
}

TEST(WindowRules, TrayClicksFollowIsOnlyClick) {
    struct Case {
        LPARAM mouse;
        bool only_click;
        TrayAction action;
    } cases[] = {
        {513, true, TrayAction::Restore},  {513, false, TrayAction::None},
        {515, false, TrayAction::Restore}, {515, true, TrayAction::None},
        {517, false, TrayAction::Menu},    {517, true, TrayAction::Menu},
        {24, false, TrayAction::Restore},  {512, false, TrayAction::None},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayClickAction(c.mouse, c.only_click), c.action) << c.mouse << c.only_click;
}

TEST(WindowRules, HotKeyCommands) {
    EXPECT_EQ(HotKeyActionOf(800, 11), HotKeyAction::Settings);
    EXPECT_EQ(HotKeyActionOf(801, 11), HotKeyAction::PlayButton);
    EXPECT_EQ(HotKeyActionOf(810, 11), HotKeyAction::Search);
    // 811 does nothing, however many hot keys are configured.
    EXPECT_EQ(HotKeyActionOf(811, 11), HotKeyAction::None);
    EXPECT_EQ(HotKeyActionOf(811, 20), HotKeyAction::None);
    // Beyond the configured count.
    EXPECT_EQ(HotKeyActionOf(805, 5), HotKeyAction::None);
    EXPECT_EQ(HotKeyActionOf(804, 5), HotKeyAction::Stop);
    EXPECT_EQ(HotKeyActionOf(799, 11), HotKeyAction::None);
}

TEST(WindowRules, TipFadesEvenlyOverItsSeconds) {
    // A 4-second notice: a step about every 15 ms, gone after 256 steps (about 4 s).
    EXPECT_EQ(TipFade::IntervalMs(4), 15u);
    EXPECT_EQ(TipFade::IntervalMs(5), 19u);
    EXPECT_EQ(TipFade::IntervalMs(1), 3u);
    EXPECT_EQ(TipFade::OpacityAfterTick(1), 254);
    EXPECT_EQ(TipFade::OpacityAfterTick(255), 0);
    EXPECT_EQ(TipFade::OpacityAfterTick(256), -1);
}

TEST(WindowRules, ShortcutOfferedOnTheSecondStartOnly) {
    int ever_open = 0;
    EXPECT_FALSE(ShouldOfferShortcut(ever_open, false));  // first start
    EXPECT_EQ(ever_open, 1);
    EXPECT_TRUE(ShouldOfferShortcut(ever_open, false));   // second start
    EXPECT_EQ(ever_open, 2);
    EXPECT_FALSE(ShouldOfferShortcut(ever_open, false));  // third start: never again
    EXPECT_EQ(ever_open, 2);
    int with_shortcut = 1;
    EXPECT_FALSE(ShouldOfferShortcut(with_shortcut, true));  // the shortcut is there already
    EXPECT_EQ(with_shortcut, 2);
}
