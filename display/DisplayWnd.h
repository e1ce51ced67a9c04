// CDisplayWnd ("DisplayWnd"): the now-playing panel of the main window, a skinned frame holding
// the status word ("PlayStatus"), the title ("Curplay", scrolling when too long), the bit rate or
// buffer fill ("Frequency"), the LED clock ("SongLedTime"), the play, pause and recording
// pictures, the volume bar ("ValueBar", id 702) and the mute button ("MuteButton", id 701). It
// shows what the play-state logic tells it and passes the user's gestures up to its parent:
// 5055 for the wheel, 5034 for a mute click, 11102 for volume-bar moves (not the release).
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "directui/Button.h"
#include "directui/Frame.h"
#include "directui/Label.h"
#include "directui/LedTimer.h"
#include "directui/Picture.h"
#include "directui/SlideBar.h"
#include "playback/INowPlayingDisplay.h"

class CDisplayWnd : public CDirectUIFrame, public INowPlayingDisplay {
public:
    static constexpr UINT kMsgWheelVolume = 5055;  // wParam: wheel notches, positive = louder
    static constexpr UINT kMsgToggleMute = 5034;
    static constexpr int kVolumeBarId = 702;
    static constexpr int kMuteButtonId = 701;

    CDisplayWnd();
    ~CDisplayWnd() override;

    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;

    // INowPlayingDisplay
    void SetStatus(const std::u16string& text) override;
    void SetTitle(const std::u16string& text) override;
    void SetLedTime(int64_t seconds) override;
    void SetBitRate(const std::u16string& text) override;
    void SetPercent(const std::u16string& text) override { SetBitRate(text); }
    void ShowPlayPicture(bool show) override { play_.SetVisible(show); }
    void ShowPausePicture(bool show) override { pause_.SetVisible(show); }
    void ShowRecordPicture(bool show) override { record_.SetVisible(show); }
    void SetVolumeSlider(int volume) override { volume_.SetPos(volume); }
    void SetMuteLook(bool muted) override;
    void Redraw() override { Invalidate(); }

    // "%dKbps" for a bit rate, empty for 0.
    static std::u16string BitRateText(int kbps);

    // What is shown (tests, the connect animation).
    std::u16string GetStatus() const { return status_.GetText(); }
    std::u16string Title() const { return title_.GetText(); }
    std::u16string Frequency() const { return frequency_.GetText(); }
    int64_t LedTime() const { return led_.GetValue(); }
    bool PlayPictureShown() const { return play_.IsVisible(); }
    bool PausePictureShown() const { return pause_.IsVisible(); }
    bool RecordPictureShown() const { return record_.IsVisible(); }
    int Volume() const { return volume_.GetPos(); }
    bool Muted() const { return muted_; }
    bool TitleScrolls() const { return title_.GetScrollMode() != 0; }
    CDirectUIButton& MuteButton() { return mute_; }
    CDirectUISlideBar& VolumeBar() { return volume_; }

private:
    // The title scrolls only while it is wider than its label (an idle player keeps no timer).
    void UpdateTitleScroll();

    CDirectUILedTimer led_;
    CDirectUISlideBar volume_;
    CDirectUIButton mute_;
    CDirectUILabel status_;
    CDirectUILabel frequency_;
    CDirectUILabel title_;
    CDirectUIPicture record_;
    CDirectUIPicture play_;
    CDirectUIPicture pause_;
    bool muted_ = false;
};
