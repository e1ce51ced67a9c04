// The skin window (both pages) and the main menu as the framework draws them with each bundled
// skin, offscreen, compared with the reference pictures in tests/skin/reference/ within a
// tolerance for text rendering. A changed look is accepted on purpose: run the test with
// LOXANRADIO_UPDATE_REFERENCES=1, look at the pictures and commit them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "directui/PopMenu.h"
#include "directui/SkinWnd.h"
#include "platform/Text.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gui/Input.h"
#include "tests/support/TestSupport.h"

namespace {

class Choices : public ISkinChoices {
public:
    explicit Choices(std::u16string skin) : skin_(std::move(skin)) {}
    uint32_t Tone() const override { return 0; }
    void SetTone(uint32_t) override {}
    bool Transparent() const override { return false; }
    void SetTransparent(bool) override {}
    int TransparentValue() const override { return 0; }
    void SetTransparentValue(int) override {}
    std::u16string SkinName() const override { return skin_; }

private:
    std::u16string skin_;
};

// Runs an action from inside a modal loop (the menu's) once Fire() was called.
class Step : public IWindowProc {
public:
    explicit Step(std::function<void()> action) : action_(std::move(action)), hwnd_(CreateMessageWindow(this)) {}
    ~Step() { DestroyWindow(hwnd_); }
    void Fire() { PostMessage(hwnd_, WM_USER, 0, 0); }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_USER) action_();
        return 0;
    }

private:
    std::function<void()> action_;
    HWND hwnd_;
};

std::unique_ptr<Bitmap> ReadPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    return Bitmap::Decode(bytes.data(), bytes.size());
}

// Pixels whose colour or alpha differs by more than `tolerance` in some channel.
int DifferingPixels(const Bitmap& a, const Bitmap& b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// Compares `got` with tests/skin/reference/<name>.png (or writes it when asked to).
void ExpectLikeReference(const Bitmap& got, const std::string& name) {
    const std::string actual = testsupport::TempRoot() + "/" + name + ".png";
    const std::string reference = testsupport::SourceDir() + "/tests/skin/reference/" + name + ".png";
    ASSERT_TRUE(got.SavePng(actual.c_str()));
    if (const char* update = std::getenv("LOXANRADIO_UPDATE_REFERENCES"); update && *update == '1') {
        ASSERT_TRUE(got.SavePng(reference.c_str())) << reference;
        return;
    }
    const std::unique_ptr<Bitmap> want = ReadPicture(reference);
    ASSERT_TRUE(want) << "no reference picture " << reference;
    ASSERT_EQ(got.Width(), want->Width()) << name;
    ASSERT_EQ(got.Height(), want->Height()) << name;
    // Font hinting and anti-aliasing may move some edge pixels; a changed control moves hundreds.
    const int differing = DifferingPixels(got, *want, 48);
    EXPECT_LE(differing, got.Width() * got.Height() / 200)
        << differing << " pixels of " << name << " differ from " << reference << "; drawn now: " << actual;
}

class SkinPicture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        skin_ = GetParam();
        ASSERT_TRUE(loader_.LoadSkin(Utf8ToUtf16(testsupport::BinDir() + "/skin/" + skin_ + ".zip")));
    }
    std::string skin_;
    CSkinLoader loader_;
};

TEST_P(SkinPicture, SkinWindowPages) {
    Choices choices(Utf8ToUtf16(skin_ + ".zip"));
    CSkinWnd window(loader_, choices, nullptr, Utf8ToUtf16(testsupport::BinDir()));
    ASSERT_TRUE(window.Open(nullptr, {0, 0}));
    window.ShowWindow();
    ASSERT_GE(window.Skins().size(), 2u);
    window.UpdateWindow();
    ExpectLikeReference(*window.GetSurface()->ToBitmap(), skin_ + "-skin-window");
    window.ShowSkinPage(false);
    window.UpdateWindow();
    ExpectLikeReference(*window.GetSurface()->ToBitmap(), skin_ + "-skin-window-colour");
}

TEST_P(SkinPicture, MainMenuWithHotCheckedDisabledAndSubMenuItems) {
    CDirectUIPopMenu menu;
    menu.SetName(u"Menu");
    menu.AppendItem(670, u"录音机");
    menu.AppendItem(602, u"录音计划");
    auto play = menu.CreateSubMenu();
    play->AppendItem(604, u"打开文件");
    menu.InsertSubMenu(-1, std::move(play), u"播放");
    menu.AppendSeparator();
    menu.AppendItem(630, u"总在最前端");
    menu.AppendItem(631, u"启用代理");
    menu.AppendItem(632, u"参数设置");
    menu.AppendSeparator();
    menu.AppendItem(662, u"退出");
    menu.CheckItem(630, true);
    menu.EnableItem(631, false);
    std::unique_ptr<Bitmap> picture;
    Step draw([&] {
        menu.UpdateWindow();
        picture = menu.GetSurface()->ToBitmap();
        PostMessage(menu.GetHwnd(), WM_CANCELMODE, 0, 0);
    });
    Step down([&] {
        PostMessage(menu.GetHwnd(), WM_KEYDOWN, VK_DOWN, 0);
        draw.Fire();
    });
    down.Fire();
    EXPECT_EQ(menu.TrackPopup(100, 100, 0, nullptr, &loader_), 0);
    ASSERT_TRUE(picture);
    ExpectLikeReference(*picture, skin_ + "-menu");
}

INSTANTIATE_TEST_SUITE_P(BundledSkins, SkinPicture, ::testing::Values("default", "dark"));

}  // namespace
