// The skin window and a popup menu dressed by the bundled light skin (bin/skin/default.zip):
// every named control finds its images, the swatches keep their colours under a tone, and the
// pictures (kept in the test folder) show what a user sees.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "directui/PopMenu.h"
#include "directui/SkinWnd.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"
#include "tests/support/TestSupport.h"

namespace {

// Skin choices that only keep the tone, so the test can read what a swatch click set. Transparency
// stays off and the skin name is fixed.
class Choices : public ISkinChoices {
public:
    uint32_t Tone() const override { return tone; }
    void SetTone(uint32_t argb) override { tone = argb; }
    bool Transparent() const override { return false; }
    void SetTransparent(bool) override {}
    int TransparentValue() const override { return 0; }
    void SetTransparentValue(int) override {}
    std::u16string SkinName() const override { return u"default.zip"; }
    uint32_t tone = 0;
};

// Runs an action from inside the menu's loop once Fire() was called.
class Step : public IWindowProc {
public:
    // The message window is created with this object as its procedure, so messages posted to it
    // reach WindowProc on the test's thread.
    explicit Step(std::function<void()> action) : action_(std::move(action)), hwnd_(CreateMessageWindow(this)) {}
    ~Step() { DestroyWindow(hwnd_); }
    // Posted, not sent: the action runs only when a message loop, here the menu's, dispatches it.
    void Fire() { PostMessage(hwnd_, WM_USER, 0, 0); }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_USER) action_();
        return 0;
    }

private:
    std::function<void()> action_;
    HWND hwnd_;
};

}  // namespace

TEST(BundledSkinControlsTest, SkinWindowAndMenuDressedByTheLightSkin) {
    CSkinLoader loader;
    const std::string program = testsupport::BinDir();
    // The bundled skin is read from the program folder, and the test stops if it cannot be loaded.
    ASSERT_TRUE(loader.LoadSkin(Utf8ToUtf16(program + "/skin/default.zip")));
    Choices choices;
    CSkinWnd window(loader, choices, nullptr, Utf8ToUtf16(program));
    ASSERT_TRUE(window.Open(nullptr, {0, 0}));
    window.ShowWindow();
    // The skin gives the window 300 by 236 at the requested origin.
    EXPECT_EQ(window.GetRect(), (Rect{0, 0, 300, 236}));
    EXPECT_GE(window.Skins().size(), 2u);
    window.UpdateWindow();
    // The pictures go to the temporary test folder for a person to look at; nothing compares them.
    window.GetSurface()->ToBitmap()->SavePng((testsupport::TempRoot() + "/skinwnd_skin.png").c_str());
    window.ShowSkinPage(false);
    window.UpdateWindow();
    // A preset's swatch shows its own colour under any tone.
    for (int i = 0; i < 8; ++i) ASSERT_NE(window.ColorButton(i).GetImage(), nullptr) << i;
    const Rect swatch = window.ColorButton(1).GetRectInHost();
    // The swatch's centre pixel before any tone is set.
    const uint32_t before = window.GetSurface()->Pixel(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2);
    // A sent press and release at 5,5 inside swatch 1 are handled before SendMessage returns, so
    // the tone is already set on the next line.
    SendMessage(window.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(swatch.x + 5, swatch.y + 5));
    SendMessage(window.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(swatch.x + 5, swatch.y + 5));
    // The click stores preset 1's colour through the choices.
    EXPECT_EQ(choices.tone, CSkinWnd::kPresets[1]);
    window.Invalidate();
    window.UpdateWindow();
    // After a full repaint the centre is unchanged, so the tone does not tint the swatch.
    EXPECT_EQ(window.GetSurface()->Pixel(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2), before);
    window.GetSurface()->ToBitmap()->SavePng((testsupport::TempRoot() + "/skinwnd_colour.png").c_str());
    // The tone is switched off on the loader before the menu, drawn with the same loader, is
    // built.
    loader.ToneOff();

    CDirectUIPopMenu menu;
    menu.SetName(u"RadioTreeMenu");
    // Items carry ids 1 to 5; item 5 sits in the submenu.
    menu.AppendItem(1, u"播放");
    menu.AppendItem(2, u"添加到我的收藏");
    menu.AppendSeparator();
    menu.AppendItem(3, u"删除");
    menu.AppendItem(4, u"显示收听人数");
    auto sub = menu.CreateSubMenu();
    sub->AppendItem(5, u"按名称");
    menu.InsertSubMenu(-1, std::move(sub), u"排序");
    // A disabled item and a checked one make the menu use more of the skin; the check image is
    // tested below.
    menu.EnableItem(3, false);
    menu.CheckItem(4, true);
    bool looked = false;
    // Runs inside the menu's loop: it paints, saves the picture and checks the look, then posts
    // WM_CANCELMODE so the loop ends without a choice.
    Step picture([&] {
        menu.UpdateWindow();
        menu.GetSurface()->ToBitmap()->SavePng((testsupport::TempRoot() + "/menu_light.png").c_str());
        EXPECT_NE(menu.Menu().Look().check, nullptr);
        EXPECT_NE(menu.Menu().Look().subIcon, nullptr);
        EXPECT_EQ(menu.Menu().GetHotItem(), 0);
        looked = true;
        PostMessage(menu.GetHwnd(), WM_CANCELMODE, 0, 0);
    });
    Step down([&] {
        // The key is posted before picture is fired, so it is queued ahead and handled first.
        PostMessage(menu.GetHwnd(), WM_KEYDOWN, VK_DOWN, 0);
        picture.Fire();
    });
    // Fired before TrackPopup: the posted message waits in the queue until the menu's loop picks
    // it up.
    down.Fire();
    // A menu closed by WM_CANCELMODE returns 0.
    EXPECT_EQ(menu.TrackPopup(100, 100, 0, nullptr, &loader), 0);
    // Shows the actions ran inside the loop rather than the menu closing without them.
    EXPECT_TRUE(looked);
}
