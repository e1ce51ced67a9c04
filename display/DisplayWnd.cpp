// The now-playing panel: keeps what is shown, hands it to its skinned children and turns wheel
// turns, mute clicks and volume-bar moves into messages for the main window.
// User-interface thread only.
#include "display/DisplayWnd.h"

#include <algorithm>

#include "platform/Text.h"

CDisplayWnd::CDisplayWnd() { SetName(u"DisplayWnd"); }

CDisplayWnd::~CDisplayWnd() = default;

std::u16string CDisplayWnd::BitRateText(int kbps) { return kbps == 0 ? std::u16string() : Format(u"%dKbps", kbps); }

void CDisplayWnd::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CContainer::LoadSkinProperties(loader, applyPosition, lookupMode);
}

void CDisplayWnd::Draw(Graphics& g) { CContainer::Draw(g); }

bool CDisplayWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return CContainer::ProcessMessage(msg, wParam, lParam, result);
}

void CDisplayWnd::SetStatus(const std::u16string& text) {
    if (status_ == text) return;
    status_ = text;
    Invalidate();
}

void CDisplayWnd::SetTitle(const std::u16string& text) {
    if (title_ == text) return;
    title_ = text;
    Invalidate();
}

void CDisplayWnd::SetLedTime(int64_t seconds) {
    if (led_seconds_ == seconds) return;  // redraw only when it changed
    led_seconds_ = seconds;
    Invalidate();
}

void CDisplayWnd::SetBitRate(const std::u16string& text) {
    if (frequency_ == text) return;
    frequency_ = text;
    Invalidate();
}

void CDisplayWnd::ShowPlayPicture(bool show) {
    play_shown_ = show;
    Invalidate();
}

void CDisplayWnd::ShowPausePicture(bool show) {
    pause_shown_ = show;
    Invalidate();
}

void CDisplayWnd::ShowRecordPicture(bool show) {
    record_shown_ = show;
    Invalidate();
}

void CDisplayWnd::SetVolumeSlider(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    Invalidate();
}

void CDisplayWnd::SetMuteLook(bool muted) {
    muted_ = muted;
    Invalidate();
}
