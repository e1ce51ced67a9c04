// CDisplayWnd ("DisplayWnd"): the now-playing panel of the main window. It shows what the
// play-state logic tells it (status word, title, bit rate or buffer fill, LED clock, the play,
// pause and recording pictures, the volume bar and the mute button) and passes the user's volume
// and mute gestures up to the main window (5055 wheel, 5034 mute, 11102 volume bar).
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "directui/Container.h"
#include "playback/INowPlayingDisplay.h"

class CDisplayWnd : public CContainer, public INowPlayingDisplay {
public:
    static constexpr UINT kMsgWheelVolume = 5055;  // wParam: wheel notches, positive = louder
    static constexpr UINT kMsgToggleMute = 5034;
    static constexpr int kVolumeBarId = 702;
    static constexpr int kMuteButtonId = 701;

    CDisplayWnd();
    ~CDisplayWnd() override;

    std::u16string_view GetTypeName() const override { return u"DirectUIFrame"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;

    // INowPlayingDisplay
    void SetStatus(const std::u16string& text) override;
    void SetTitle(const std::u16string& text) override;
    void SetLedTime(int64_t seconds) override;
    void SetBitRate(const std::u16string& text) override;
    void SetPercent(const std::u16string& text) override { SetBitRate(text); }
    void ShowPlayPicture(bool show) override;
    void ShowPausePicture(bool show) override;
    void ShowRecordPicture(bool show) override;
    void SetVolumeSlider(int volume) override;
    void SetMuteLook(bool muted) override;
    void Redraw() override { Invalidate(); }

    // "%dKbps" for a bit rate, empty for 0.
    static std::u16string BitRateText(int kbps);

    // What is shown (tests, tooltips, the connect animation).
    const std::u16string& GetStatus() const { return status_; }
    const std::u16string& Title() const { return title_; }
    const std::u16string& Frequency() const { return frequency_; }
    int64_t LedTime() const { return led_seconds_; }
    bool PlayPictureShown() const { return play_shown_; }
    bool PausePictureShown() const { return pause_shown_; }
    bool RecordPictureShown() const { return record_shown_; }
    int Volume() const { return volume_; }
    bool Muted() const { return muted_; }

private:
    std::u16string status_ = u"就绪";
    std::u16string title_;
    std::u16string frequency_;
    int64_t led_seconds_ = 0;
    bool play_shown_ = false;
    bool pause_shown_ = false;
    bool record_shown_ = false;
    int volume_ = 100;
    bool muted_ = false;
};
