// The spectrum popup: its window, the "Spectrum" child filling it, the level updates and the
// place beside the main window. User-interface thread only.
#include "display/SpectrumDlg.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/NativeWindow.h"

CSpectrumDlg::CSpectrumDlg() {
    SetName(u"SpectrumDlg");
    spectrum_.SetName(u"Spectrum");
    // With all four anchors the bars follow the popup's size.
    spectrum_.SetAnchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

CSpectrumDlg::~CSpectrumDlg() {
    // The member control is detached before the host window goes away.
    spectrum_.SetParent(nullptr);
    DestroyHostWindow();
}

bool CSpectrumDlg::Create(HWND owner, const Rect& screenRect, CSkinLoader* loader) {
    // Calling Create again once the window exists does nothing and reports success.
    if (GetHwnd()) return true;
    // The control is attached before the host window is made and detached again if that fails, so
    // a failed Create leaves it without a parent.
    spectrum_.SetParent(this);
    if (!CreateHostWindow(owner, screenRect, {}, loader, NativeWindow::kTool | NativeWindow::kNoActivate)) {
        spectrum_.SetParent(nullptr);
        return false;
    }
    // The popup is exactly the placeholder: whatever the skin says about the control, it fills it.
    spectrum_.SetRect(0, 0, screenRect.width, screenRect.height);
    // The control reads the levels_ array in place. That array belongs to this popup and lives as
    // long as the control.
    spectrum_.SetLevels(levels_.Levels().data(), SpectrumLevels::kBands);
    return true;
}

bool CSpectrumDlg::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // On every resize of the popup, the control is stretched to its full size again.
    if (msg == DUI_RESIZED) spectrum_.SetRect(0, 0, m_rect.width, m_rect.height);
    return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
}

void CSpectrumDlg::UpdateSpectrum(const float* values, int count) {
    levels_.Update(values, count);
    // The pointer is the same one as before, so this call serves to invalidate the control and
    // redraw the new levels.
    spectrum_.SetLevels(levels_.Levels().data(), SpectrumLevels::kBands);
}

void CSpectrumDlg::MoveTo(Point screen) {
    NativeWindow* w = GetNativeWindow();
    if (!w) return;
    const Rect g = w->Geometry();
    // The native window is moved only when its position really changed; its size is kept.
    if (g.x != screen.x || g.y != screen.y) w->SetGeometry({screen.x, screen.y, g.width, g.height});
}

void CSpectrumDlg::Show() {
    if (NativeWindow* w = GetNativeWindow()) w->Show(false);
}

void CSpectrumDlg::Hide() {
    if (NativeWindow* w = GetNativeWindow()) w->Hide();
}

void CSpectrumDlg::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CWinCtrlImpl::LoadSkinProperties(loader, applyPosition, lookupMode);
    if (!loader) return;
    const CPropertyView node = loader->FindNode(this, GetName(), 0);
    // Each value is reset before it is read, so a skin without the key gets the default rather
    // than the previous skin's value.
    background_.reset();
    node.GetImage(u"WinBkImg", background_);
    sep_x_ = sep_y_ = 0;
    node.GetInt(u"WinBkSepX", sep_x_);
    node.GetInt(u"WinBkSepY", sep_y_);
    background_colour_ = 0;
    node.GetColour(u"PnlBkClr", background_colour_);
    Invalidate();
}

void CSpectrumDlg::Draw(Graphics& g) {
    const Rect all = GetClientRect();
    // The colour is filled first and the image drawn over it, cut by sep_x_ and sep_y_.
    FillRect(g, all, background_colour_);
    DrawImage(g, all, background_.get(), sep_x_, sep_y_);
}
