// CTipWindow: tip windows without close button or activation, drawn by their owner or as text.
// User-interface thread only.
#include "directui/TipWindow.h"

#include "directui/DrawToolkit.h"

// Shape mode 2 is set here and again by Prepare, so it holds even after the base class re-creates
// or reloads the window.
CTipWindow::CTipWindow() { SetShapeMode(2); }

bool CTipWindow::CreateTip(HWND owner, const Rect& screenRect, CSkinLoader* loader) {
    return CreatePopup(owner, screenRect, loader, NativeWindow::kTool | NativeWindow::kTopmost | NativeWindow::kNoActivate);
}

void CTipWindow::Prepare() {
    m_close.SetVisible(false);
    SetShapeMode(2);
}

bool CTipWindow::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const bool handled = CDirectUIPopWin::ProcessMessage(msg, wParam, lParam, result);
    // Prepare runs after the base class has handled these three messages, so hiding the close
    // button and the shape mode are applied last. The base class's handled result is returned
    // unchanged.
    if (msg == DUI_CREATE || msg == DUI_INITDIALOG || msg == DUI_PROPERTIESLOADED) Prepare();
    return handled;
}

void CTipWindow::Draw(Graphics& g) {
    // A nonzero answer from the receiver means it painted the whole tip, so no background or text
    // is drawn.
    if (m_receiver && OfferCustomDraw(g, m_receiver)) return;
    DrawBackground(g);
    // The text is centred both ways and wrapped inside the client rectangle, in the window's own
    // font.
    DrawText(g, m_text, GetClientRect(), TextColour(), CreateFont(m_fontName, m_fontSize, m_fontStyle),
             text::kCentre | text::kVCentre | text::kWordWrap, m_alpha);
}
