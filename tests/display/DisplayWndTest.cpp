// The now-playing panel on its own: what it passes up to its parent (wheel notches, mute clicks,
// volume-bar moves but not the release) and the bit-rate text.
#include <gtest/gtest.h>

#include <vector>

#include "directui/Container.h"
#include "display/DisplayWnd.h"

namespace {

// A parent that records what reaches it.
class Recorder : public CContainer {
public:
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == CDisplayWnd::kMsgWheelVolume || msg == CDisplayWnd::kMsgToggleMute) {
            got.push_back({msg, static_cast<intptr_t>(wParam), -1});
        } else if (msg == DUI_NOTIFY) {
            got.push_back({msg, static_cast<intptr_t>(wParam), reinterpret_cast<const SlideNotifyRecord*>(lParam)->kind});
        }
        return CContainer::ProcessMessage(msg, wParam, lParam, result);
    }
    struct Got {
        UINT msg;
        intptr_t wParam;
        int kind;
    };
    std::vector<Got> got;
};

}  // namespace

TEST(DisplayWnd, PassesGesturesUp) {
    Recorder parent;
    CDisplayWnd display;
    display.SetParent(&parent);
    // Two notches up, one down.
    SendControlMessage(&display, DUI_MOUSEWHEEL, MakeWParam(0, 240), 0);
    SendControlMessage(&display, DUI_MOUSEWHEEL, MakeWParam(0, static_cast<uint16_t>(-120)), 0);
    ASSERT_EQ(parent.got.size(), 2u);
    EXPECT_EQ(parent.got[0].msg, CDisplayWnd::kMsgWheelVolume);
    EXPECT_EQ(parent.got[0].wParam, 2);
    EXPECT_EQ(parent.got[1].wParam, -1);

    // The mute button flips the flag and asks for the toggle.
    SendControlMessage(&display, DUI_COMMAND, MakeWParam(CDisplayWnd::kMuteButtonId, 1),
                       reinterpret_cast<LPARAM>(&display.MuteButton()));
    EXPECT_TRUE(display.Muted());
    ASSERT_EQ(parent.got.size(), 3u);
    EXPECT_EQ(parent.got[2].msg, CDisplayWnd::kMsgToggleMute);

    // Volume-bar moves go up while the bar moves; the release adds nothing.
    for (int kind : {CDirectUISlideBar::kTrackDown, CDirectUISlideBar::kDragging, CDirectUISlideBar::kDragging,
                     CDirectUISlideBar::kReleased}) {
        SlideNotifyRecord r;
        r.sender = &display.VolumeBar();
        r.id = CDisplayWnd::kVolumeBarId;
        r.code = CDirectUISlideBar::kNotifyCode;
        r.position = 40;
        r.kind = kind;
        SendControlMessage(&display, DUI_NOTIFY, CDisplayWnd::kVolumeBarId, reinterpret_cast<LPARAM>(&r));
    }
    ASSERT_EQ(parent.got.size(), 6u);
    EXPECT_EQ(parent.got[5].kind, CDirectUISlideBar::kDragging);
    display.SetParent(nullptr);
}

TEST(DisplayWnd, TextsAndPictures) {
    EXPECT_EQ(CDisplayWnd::BitRateText(128), u"128Kbps");
    EXPECT_EQ(CDisplayWnd::BitRateText(0), u"");
    CDisplayWnd display;
    EXPECT_EQ(display.GetStatus(), u"就绪");
    EXPECT_FALSE(display.PlayPictureShown());
    EXPECT_FALSE(display.PausePictureShown());
    EXPECT_FALSE(display.RecordPictureShown());
    EXPECT_EQ(display.Volume(), 100);
    display.SetLedTime(360000);  // 100 hours
    EXPECT_EQ(display.LedTime(), 360000);
    display.SetMuteLook(true);
    EXPECT_TRUE(display.MuteButton().IsChecked());
}
