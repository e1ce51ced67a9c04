// CDirectUIFrame: frame image, caption placements and dragging by the pointer.
// User-interface thread only.
#include "directui/Frame.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"

void CDirectUIFrame::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    // Image and separators are reset after the panel's load, so a skin without these keys drops
    // the old image. The value -1 means "image middle" at draw time. Own-node keys override the
    // type defaults.
    CDirectUIPanel::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_frameImg = nullptr;
    m_sepX = m_sepY = -1;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"FrmImg", m_frameImg);
        node.GetInt(u"FrmSepX", m_sepX);
        node.GetInt(u"FrmSepY", m_sepY);
        ReadTextKeys(node, u"Frm");
    });
    Invalidate();
}

void CDirectUIFrame::SetCaptionPlacement(int placement, int32_t dx, int32_t dy) {
    m_placement = placement;
    m_dx = dx;
    m_dy = dy;
    Invalidate();
}

bool CDirectUIFrame::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // In caption mode 2 the whole frame is a drag handle, and press, move and release never reach
    // the panel. Capture keeps moves arriving when the pointer leaves the frame.
    if (m_captionMode == 2) {
        const Point p = PointFromLParam(lParam);
        switch (msg) {
        case DUI_LBUTTONDOWN:
            m_dragging = true;
            m_pressPoint = p;
            SetCapture();
            result = 0;
            return true;
        case DUI_MOUSEMOVE:
            // The frame moves only while a press began here and the left button is still held. A
            // press at (10,5) with the pointer now at (14,3) moves the frame by (+4,−2).
            if (m_dragging && (wParam & MK_LBUTTON)) {
                // Local points move with the frame: the offset from the press point is the step.
                SetRect(m_rect.x + p.x - m_pressPoint.x, m_rect.y + p.y - m_pressPoint.y, m_rect.width, m_rect.height);
            }
            result = 0;
            return true;
        case DUI_LBUTTONUP:
            m_dragging = false;
            ReleaseCapture();
            result = 0;
            return true;
        default: break;
        }
    }
    return CDirectUIPanel::ProcessMessage(msg, wParam, lParam, result);
}

void CDirectUIFrame::Draw(Graphics& g) {
    // The parent may draw the whole control itself, which skips everything below.
    if (OfferCustomDraw(g)) return;
    if (m_frameImg) {
        // Negative separators pick the middle, so a 40×20 image stretches column 20 and row 10.
        // The outline is drawn only when the frame colour has alpha.
        DrawImage(g, GetClientRect(), m_frameImg.get(), m_sepX >= 0 ? m_sepX : m_frameImg->Width() / 2,
                  m_sepY >= 0 ? m_sepY : m_frameImg->Height() / 2, 255);
        DrawFrameRect(g, GetClientRect(), m_frameColour);
    } else {
        DrawBackground(g);
    }
    // Captions are drawn only in caption mode 1 with non-empty text.
    if (m_captionMode != 1 || m_text.empty()) return;
    static constexpr uint32_t kAlign[] = {text::kLeft, text::kCentre, text::kRight};
    // Out-of-range placements act as 1. (placement−1)%3 picks left, centre or right. Placements
    // 1–3 are top, 4–6 bottom, 7–9 rotated left and 10–12 rotated right, both vertically centred;
    // for example, 8 gives centre, rotated left.
    const int placement = m_placement >= 1 && m_placement <= 12 ? m_placement : 1;
    const int column = (placement - 1) % 3;
    uint32_t format = kAlign[column];
    if (placement <= 3) format |= text::kTop;
    if (placement >= 4 && placement <= 6) format |= text::kBottom;
    if (placement >= 7 && placement <= 9) format |= text::kRotateLeft | text::kVCentre;
    if (placement >= 10) format |= text::kRotateRight | text::kVCentre;
    const Rect r = GetClientRect().Offset(m_dx, m_dy);
    // The font is rebuilt on each draw from the base font fields, and m_alpha replaces the text
    // colour's alpha.
    DrawText(g, m_text, r, TextColour(), CreateFont(m_fontName, m_fontSize, m_fontStyle), format, m_alpha);
}
