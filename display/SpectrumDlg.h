// CSpectrumDlg ("SpectrumDlg"): the small popup beside the display that shows the sixteen
// spectrum bars (control "Spectrum"). The main window creates it at late initialisation at the
// skin placeholder's place, moves it with itself and hides/shows it with itself; it never takes
// the focus. Its skin gives the background the bars stand on.
// Threading: user-interface thread only.
#pragma once

#include "directui/WinCtrlImpl.h"
#include "display/DirectUISpectrum.h"
#include "display/SpectrumLevels.h"
#include "playback/ISpectrumView.h"

class CSpectrumDlg : public CWinCtrlImpl, public ISpectrumView {
public:
    CSpectrumDlg();
    ~CSpectrumDlg() override;

    // A hidden popup at `screenRect` above `owner`, dressed from `loader` (may be null).
    bool Create(HWND owner, const Rect& screenRect, CSkinLoader* loader);
    void Destroy() { DestroyHostWindow(); }
    bool IsCreated() const { return GetHwnd() != nullptr; }

    // With values: the sixteen levels follow them and the bars are redrawn; null: all bars empty.
    void UpdateSpectrum(const float* values, int count);
    // ISpectrumView (the play-state logic).
    void DrawSpectrum(const float* values, int count) override { UpdateSpectrum(values, count); }
    void ClearSpectrum() override { UpdateSpectrum(nullptr, 0); }

    // Screen position of the popup's top-left corner; the size stays.
    void MoveTo(Point screen);
    void Show();
    void Hide();
    void Draw(Graphics& g) override;
    // Also takes the popup's background ("WinBkImg", "PnlBkClr").
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;

    const SpectrumLevels& Levels() const { return levels_; }
    CDirectUISpectrum& Spectrum() { return spectrum_; }

    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    SpectrumLevels levels_;
    std::shared_ptr<Bitmap> background_;
    int sep_x_ = 0, sep_y_ = 0;
    uint32_t background_colour_ = 0;
    CDirectUISpectrum spectrum_;
};
