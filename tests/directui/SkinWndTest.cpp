// The skin window: the package list from the "Skin" folder, presets, the default colour, colour
// bars, transparency and the notices 5043/5059 to the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directui/SkinColour.h"
#include "directui/SkinWnd.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"
#include "tests/directui/SkinTestPackage.h"
#include "tests/support/TestSupport.h"

namespace {

// In-memory settings that the skin window reads and writes; each setter stores its value and
// counts a save. The defaults are no tone, transparency off, value 40 and the configured skin
// dark.zip.
class Choices : public ISkinChoices {
public:
    uint32_t Tone() const override { return tone; }
    void SetTone(uint32_t argb) override {
        tone = argb;
        ++saves;
    }
    bool Transparent() const override { return transparent; }
    void SetTransparent(bool on) override {
        transparent = on;
        ++saves;
    }
    int TransparentValue() const override { return value; }
    void SetTransparentValue(int v) override {
        value = v;
        ++saves;
    }
    std::u16string SkinName() const override { return name; }
    uint32_t tone = 0;
    bool transparent = false;
    int value = 40;
    std::u16string name = u"dark.zip";
    int saves = 0;
};

// The main window's side: what 5043 and 5059 brought.
class MainWindow : public IWindowProc {
public:
    MainWindow() : hwnd(CreateMessageWindow(this)) {}
    ~MainWindow() { DestroyWindow(hwnd); }
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        // The package path arrives as a char16_t pointer in wParam and is copied into a string at
        // once.
        if (msg == WM_SKIN_CHOSEN) chosen.push_back(reinterpret_cast<const char16_t*>(wParam));
        // The transparency notice is recorded as a (wParam, lParam) pair.
        if (msg == WM_SKIN_TRANSPARENCY) transparency.push_back({static_cast<int>(wParam), static_cast<int>(lParam)});
        return 0;
    }
    HWND hwnd;
    std::vector<std::u16string> chosen;
    std::vector<std::pair<int, int>> transparency;
};

class SkinWndFixture : public ::testing::Test {
protected:
    // Builds a temporary program folder whose Skin subfolder holds two zip packages, light and
    // dark, plus a text file. Each package has a definition carrying its own name, a default
    // colour and a window position, and a preview PNG.
    void SetUp() override {
        folder = testsupport::MakeTempDir("program");
        std::filesystem::create_directories(folder + "/Skin");
        const std::string xml = "<skin version=\"6\" name=\"NAME\" DefauleColor=\"$FF336699\"><Common/><Normal>"
                                "<SkinWnd Position=\"0,0,300,236\"/></Normal></skin>";
        for (std::string name : {"light", "dark"}) {
            std::string definition = xml;
            // Replaces the four-character NAME placeholder with the package name.
            definition.replace(definition.find("NAME"), 4, name);
            ASSERT_TRUE(skintest::WriteZip(folder + "/Skin/" + name + ".zip",
                                           {{"SkinResDef.xml", definition}, {"PreView.png", skintest::PngBytes(40, 30, 0xFF808080)}}));
        }
        testsupport::WriteFile(folder + "/Skin/notes.txt", "not a skin");
        // The loaded light package supplies the DefauleColor attribute that the window reports as
        // its default colour.
        ASSERT_TRUE(loader.LoadSkin(Utf8ToUtf16(folder + "/Skin/light.zip")));
        // This window was built with an empty folder, so tests that need the package list build
        // their own window.
        ASSERT_TRUE(window.Open(main.hwnd, {10, 10}));
    }
    std::string folder;
    CSkinLoader loader;
    Choices choices;
    MainWindow main;
    // Declared after loader, choices and main, so it is constructed after them and destroyed
    // before them.
    CSkinWnd window{loader, choices, main.hwnd, u""};
    // Presses and releases 2 pixels inside the control's top-left corner in host coordinates, so
    // the control needs a rect inside the window first.
    void Click(CControl& c) {
        const Rect r = c.GetRectInHost();
        SendMessage(window.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(r.x + 2, r.y + 2));
        SendMessage(window.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(r.x + 2, r.y + 2));
    }
};

}  // namespace

TEST_F(SkinWndFixture, ListsThePackagesAndSelectsTheConfiguredOne) {
    // The window was opened before the folder was known: open again with it.
    CSkinWnd withFolder(loader, choices, main.hwnd, Utf8ToUtf16(folder));
    ASSERT_TRUE(withFolder.Open(main.hwnd, {10, 10}));
    // Only the two zip packages are listed, not notes.txt, and dark comes first.
    ASSERT_EQ(withFolder.Skins().size(), 2u);
    EXPECT_EQ(withFolder.Skins()[0].name, u"dark");
    EXPECT_EQ(withFolder.ImageList().GetItemCount(), 2);
    // Item 0 is selected because the stored skin name is dark.zip.
    EXPECT_EQ(withFolder.ImageList().GetSelected(), 0);
    EXPECT_EQ(window.DefaultColour(), 0xFF336699u);
    // No tone configured: the bars show the default colour.
    const Hsl hsl = RgbToHsl(SwapRedBlue(0xFF336699u));
    EXPECT_EQ(withFolder.Hue().GetPos(), static_cast<int>(hsl.h * 10));
    // The transparency bar starts from the stored value of 40.
    EXPECT_EQ(withFolder.TransparentBar().GetPos(), 40);
    // Shown: the skin page, and the main window hears the transparency.
    withFolder.ShowWindow();
    EXPECT_TRUE(withFolder.IsSkinPage());
    EXPECT_FALSE(withFolder.Hue().IsVisible());
    EXPECT_EQ(main.transparency.back(), (std::pair<int, int>{215, 0}));
    // Choosing a package: tinting off, transparency off, 5043 with its path.
    loader.SetTone(0xFF2C8CC0);
    // The list gets a rect so that item 1 has a position; the click lands 10 pixels into that
    // item, offset by the list's place in the host.
    withFolder.ImageList().SetRect(12, 70, 276, 154);
    const Rect item = withFolder.ImageList().ItemRect(1);
    const Rect list = withFolder.ImageList().GetRectInHost();
    const LPARAM at = MakePointLParam(list.x + item.x + 10, list.y + item.y + 10);
    SendMessage(withFolder.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(withFolder.GetHwnd(), WM_LBUTTONUP, 0, at);
    ASSERT_EQ(main.chosen.size(), 1u);
    // Item 1 is the light package, and its full path is sent.
    EXPECT_EQ(main.chosen[0], Utf8ToUtf16(folder + "/Skin/light.zip"));
    EXPECT_FALSE(loader.IsToneOn());
    EXPECT_EQ(choices.tone, 0u);
    EXPECT_FALSE(withFolder.TransparentCheck().IsChecked());
}

TEST_F(SkinWndFixture, PresetsDefaultColourAndBarsSetTheTone) {
    window.ShowWindow();
    window.ShowSkinPage(false);
    // Each control on the colour page is given an explicit rect before Click uses it.
    window.ColorButton(0).SetRect(10, 80, 20, 20);
    Click(window.ColorButton(0));
    // The first preset turns tinting on with its colour, stores it through SetTone and moves the
    // three bars to that colour's HSL in tenths.
    EXPECT_TRUE(loader.IsToneOn());
    EXPECT_EQ(loader.GetTone(), 0xFF2C8CC0u);
    EXPECT_EQ(choices.tone, 0xFF2C8CC0u);
    const Hsl preset = RgbToHsl(SwapRedBlue(0xFF2C8CC0u));
    EXPECT_EQ(window.Hue().GetPos(), static_cast<int>(preset.h * 10));
    EXPECT_EQ(window.Saturation().GetPos(), static_cast<int>(preset.s * 10));
    EXPECT_EQ(window.Luminance().GetPos(), static_cast<int>(preset.l * 10));
    window.DefaultColorButton().SetRect(40, 80, 20, 20);
    Click(window.DefaultColorButton());
    // The default-colour button turns tinting off and stores a zero tone.
    EXPECT_FALSE(loader.IsToneOn());
    EXPECT_EQ(choices.tone, 0u);
    // A colour bar released: the tone from the three bars.
    window.Hue().SetRect(10, 120, 200, 10);
    // Saturation and luminance at 500, that is 50.0, make the tone depend only on where the press
    // leaves the hue bar.
    window.Saturation().SetPos(500);
    window.Luminance().SetPos(500);
    const Rect hue = window.Hue().GetRectInHost();
    SendMessage(window.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(hue.x + 5, hue.y + 5));
    SendMessage(window.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(hue.x + 5, hue.y + 5));
    // The hue position divided by 10 gives degrees again; the HSL result is in colour-reference
    // order, so it is swapped back to ARGB with full alpha.
    const uint32_t expected = SwapRedBlue(HslToRgb(255, window.Hue().GetPos() / 10.0, 50, 50));
    EXPECT_EQ(loader.GetTone(), expected);
    EXPECT_EQ(choices.tone, expected);
}

TEST_F(SkinWndFixture, TransparencyCheckAndBarTellTheMainWindow) {
    window.ShowWindow();
    window.ShowSkinPage(false);
    window.TransparentCheck().SetRect(10, 190, 120, 20);
    Click(window.TransparentCheck());
    // Checking stores transparency on, enables the bar and notifies the main window with flag 1.
    EXPECT_TRUE(choices.transparent);
    EXPECT_TRUE(window.TransparentBar().IsEnabled());
    EXPECT_EQ(main.transparency.back(), (std::pair<int, int>{215, 1}));
    // The bar moved to its end: 5059 with 255 - 254 = 1.
    window.TransparentBar().SetRect(140, 200, 144, 12);
    const Rect bar = window.TransparentBar().GetRectInHost();
    // A press 140 pixels into the 144-wide bar moves it to its end and notifies the main window on
    // the press itself.
    SendMessage(window.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(bar.x + 140, bar.y + 5));
    EXPECT_EQ(choices.value, 254);
    EXPECT_EQ(main.transparency.back(), (std::pair<int, int>{1, 1}));
    const size_t sent = main.transparency.size();
    SendMessage(window.GetHwnd(), WM_LBUTTONUP, 0, MakePointLParam(bar.x + 140, bar.y + 5));
    EXPECT_EQ(main.transparency.size(), sent);  // the release itself sends nothing more
    // Unchecking keeps the last value and sends it again with flag 0.
    Click(window.TransparentCheck());
    EXPECT_FALSE(choices.transparent);
    EXPECT_EQ(main.transparency.back(), (std::pair<int, int>{1, 0}));
}
