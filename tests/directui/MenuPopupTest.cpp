// Popup menus driven through their nested modal loop (keys and clicks posted before TrackPopup),
// screen-edge placement, the popup window's cover region and close button, and tip drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "directui/PopMenu.h"
#include "directui/PopWin.h"
#include "directui/SkinLoader.h"
#include "directui/TipWindow.h"
#include "platform/gui/Input.h"
#include "tests/directui/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

using controlstest::Near;
using controlstest::RecordingHost;

namespace {

// Runs actions one after another from inside whatever loop is running (the menu's modal loop):
// each runs once the messages the one before posted have been handled.
class Driver : public IWindowProc {
public:
    Driver() : hwnd_(CreateMessageWindow(this)) {}
    ~Driver() { DestroyWindow(hwnd_); }
    void Then(std::function<void()> action) {
        actions_.push_back(std::move(action));
        if (actions_.size() == next_ + 1) PostMessage(hwnd_, WM_USER, 0, 0);
    }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg != WM_USER || next_ >= actions_.size()) return 0;
        actions_[next_++]();
        if (next_ < actions_.size()) PostMessage(hwnd_, WM_USER, 0, 0);
        return 0;
    }

private:
    HWND hwnd_;
    std::vector<std::function<void()>> actions_;
    size_t next_ = 0;
};

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateHostWindow(nullptr, {0, 0, 200, 100}));
        menu.AppendItem(101, u"播放");
        menu.AppendSeparator();
        menu.AppendItem(102, u"删除");
        menu.AppendItem(103, u"静音");
        auto sub = menu.CreateSubMenu();
        sub->AppendItem(201, u"每天");
        sub->AppendItem(202, u"一次");
        menu.InsertSubMenu(-1, std::move(sub), u"录音计划");
        menu.EnableItem(102, false);
        menu.CheckItem(103, true);
    }
    // Posts a key to the open menu window (the deepest one gets it through the loop's filter).
    void Key(uint32_t vk) {
        driver.Then([this, vk] { PostMessage(menu.GetHwnd(), WM_KEYDOWN, vk, 0); });
    }
    RecordingHost owner;
    CDirectUIPopMenu menu;
    Driver driver;
    CSkinLoader loader;  // no skin: the built-in look
};

}  // namespace

TEST_F(MenuFixture, KeyboardSkipsSeparatorsAndDisabledItemsAndChoosesWithEnter) {
    Key(VK_DOWN);  // 播放
    Key(VK_DOWN);  // over the separator and the disabled item: 静音
    Key(VK_RETURN);
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 103);
    EXPECT_EQ(owner.Codes(DUI_COMMAND), std::vector<int32_t>{1});
    EXPECT_EQ(owner.notices.back().id, 103);
    // The checked item was toggled by the choice.
    EXPECT_FALSE(menu.Menu().Items()[3].flags & menuflag::kChecked);
    EXPECT_FALSE(menu.IsOpen());
    // Up from nothing wraps to the last item.
    Key(VK_UP);
    Key(VK_RETURN);  // opens the sub-menu with 每天 hot
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(menu.TrackPopup(10, 10, CDirectUIPopMenu::kReturnCommand, &owner, &loader), 202);
    EXPECT_EQ(owner.Codes(DUI_COMMAND).size(), 1u);  // kReturnCommand: nothing sent
}

TEST_F(MenuFixture, ClosedWithoutAChoiceSendsNoCommand) {
    driver.Then([this] { PostMessage(menu.GetHwnd(), WM_CANCELMODE, 0, 0); });  // a click outside
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 0);
    // Esc in a sub-menu closes only the sub-menu.
    Key(VK_UP);
    Key(VK_RIGHT);
    driver.Then([this] {
        EXPECT_TRUE(menu.OpenChild());
        PostMessage(menu.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    driver.Then([this] {
        EXPECT_FALSE(menu.OpenChild());
        EXPECT_TRUE(menu.IsOpen());
        PostMessage(menu.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 0);
    EXPECT_TRUE(owner.Codes(DUI_COMMAND).empty());
}

TEST_F(MenuFixture, ClicksChooseEnabledItemsOnly) {
    // Items are 20 high from the top: 播放 0-19, separator 20-24, 删除 25-44, 静音 45-64.
    auto click = [this](int y) {
        driver.Then([this, y] {
            SendMessage(menu.GetHwnd(), WM_MOUSEMOVE, 0, MakePointLParam(10, y));
            SendMessage(menu.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(10, y));
            SendMessage(menu.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(10, y));
        });
    };
    click(30);  // disabled: nothing
    click(22);  // separator: nothing
    click(5);
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 101);
    EXPECT_EQ(menu.Menu().Items()[2].rect, (Rect{0, 25, menu.Menu().Items()[2].rect.width, 20}));
}

TEST_F(MenuFixture, AQuitTakenByTheMenuLoopIsPostedAgain) {
    driver.Then([] { PostQuitMessage(3); });
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 0);
    MSG msg;
    bool sawQuit = false;
    while (PeekMessage(&msg, true)) sawQuit |= msg.message == WM_QUIT;
    EXPECT_TRUE(sawQuit);
}

TEST(MenuPlacementTest, MenusStayOnTheScreen) {
    const Rect screen{0, 0, 1000, 800};
    const Size size{150, 200};
    const struct {
        Point at;
        Rect expected;
    } cases[] = {
        {{100, 100}, {100, 100, 150, 200}},
        {{900, 100}, {750, 100, 150, 200}},  // would cross the right edge: opens to the left
        {{100, 700}, {100, 500, 150, 200}},  // would cross the bottom: opens above
        {{990, 790}, {840, 590, 150, 200}},
        {{20, 150}, {20, 150, 150, 200}},
    };
    for (const auto& c : cases) EXPECT_EQ(CDirectUIPopMenu::PlaceAt(c.at, size, screen), c.expected);
    // Sub-menus: beside the item, on the left side near the right edge, moved up near the bottom.
    EXPECT_EQ(CDirectUIPopMenu::PlaceBeside({100, 100, 120, 20}, size, screen), (Rect{220, 100, 150, 200}));
    EXPECT_EQ(CDirectUIPopMenu::PlaceBeside({800, 100, 120, 20}, size, screen), (Rect{650, 100, 150, 200}));
    EXPECT_EQ(CDirectUIPopMenu::PlaceBeside({100, 700, 120, 20}, size, screen), (Rect{220, 600, 150, 200}));
}

TEST_F(MenuFixture, MenuPicture) {
    driver.Then([this] {
        // A check strip (frame 4 = the check mark), set after the window loaded its look.
        auto check = std::make_shared<Bitmap>(8 * 12, 12, 0u);
        for (int y = 3; y < 9; ++y)
            for (int x = 3; x < 9; ++x) check->SetPixel(4 * 12 + x, y, 0xFF00A000u);
        menu.Menu().Look().check = check;
        menu.Menu().Look().checkCount = 8;
        menu.Menu().Layout();
        menu.Menu().Invalidate();
        PostMessage(menu.GetHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    });
    driver.Then([this] {
        menu.UpdateWindow();
        auto picture = menu.GetSurface()->ToBitmap();
        picture->SavePng((testsupport::TempRoot() + "/menu.png").c_str());
        const auto& items = menu.Menu().Items();
        // The hot first item is filled with the selection colour.
        EXPECT_TRUE(Near(picture->Pixel(items[0].rect.Right() - 4, 10), 0xFE0000FF, 4));
        // The checked item shows the mark in the left column.
        const Rect checked = items[3].rect;
        EXPECT_TRUE(Near(picture->Pixel(checked.x + menu.Menu().LeftColumn() / 2, checked.y + 10), 0xFF00A000, 4));
        // Ink of the enabled text is black, of the disabled text never darker than its grey.
        auto darkest = [&](const Rect& r) {
            int least = 255;
            for (int y = r.y; y < r.Bottom(); ++y)
                for (int x = r.x + menu.Menu().LeftColumn(); x < r.Right() - 8; ++x)
                    least = std::min<int>(least, picture->Pixel(x, y) & 0xFF);
            return least;
        };
        EXPECT_LT(darkest(items[3].rect), 0x40);
        EXPECT_GE(darkest(items[2].rect), 0x70);
        EXPECT_LT(darkest(items[2].rect), 0xE0);
        PostMessage(menu.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(menu.TrackPopup(10, 10, 0, &owner, &loader), 0);
}
