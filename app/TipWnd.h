// CTipWnd: a small skinned notice ("TipWnd" with a title band, or "ConnectTipWnd") whose label
// "Tip" holds the text. A notice with a time limit fades out evenly over that many seconds and
// closes; one without stays until the user presses a mouse button or Enter/Esc in one of the
// program's windows (Dismiss), then fades over 4 seconds.
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "directui/WinCtrlImpl.h"

class Bitmap;

class CTipWnd : public CWinCtrlImpl {
public:
    static constexpr UINT_PTR kFadeTimer = 1;
    static constexpr int kDismissSeconds = 4;

    // `name` is the skin element of the window ("TipWnd" or "ConnectTipWnd").
    explicit CTipWnd(std::u16string name);
    ~CTipWnd() override;

    // Shows `text` (and `title` when not empty) topmost at `screen` (or, without it, where the
    // window is: at first the bottom-right corner of `work_area`); seconds -1: until dismissed.
    void Show(const std::u16string& text, int seconds, const std::u16string& title, const Point* screen,
              const Rect& work_area);
    // A press or Enter/Esc in the program's windows: a notice without limit starts fading.
    void Dismiss();
    // Stops the fade and destroys the window; the next Show creates it again.
    void Close();
    // One step of the fade (the timer's tick; tests call it directly).
    void OnFadeTick();

    bool IsOpen() const { return GetHwnd() != nullptr; }
    bool IsFading() const { return fading_; }
    int Seconds() const { return seconds_; }
    int FadeStep() const { return fade_step_; }
    uint32_t FadeIntervalMs() const { return fade_interval_ms_; }
    uint8_t Opacity() const;
    const std::u16string& Text() const { return text_; }
    const std::u16string& Title() const { return title_; }

    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    void Draw(Graphics& g) override;

private:
    void StartFade(int seconds);
    void StopFade();

    std::u16string text_;
    std::u16string title_;
    int seconds_ = -1;
    int fade_step_ = 0;
    bool fading_ = false;
    uint32_t fade_interval_ms_ = 0;
    Rect size_{0, 0, 260, 84};
    Rect text_rect_{12, 30, 236, 46};
    std::shared_ptr<Bitmap> background_;
    int sep_x_ = 0, sep_y_ = 0;
    uint32_t title_colour_ = 0xFF202020u;
    uint32_t text_colour_ = 0xFF202020u;
    FontSpec title_font_;
};
