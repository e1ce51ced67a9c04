// CDirectUICheckBox: toggling on a click inside, the 8-frame choice and drawing.
// User-interface thread only.
#include "directui/CheckBox.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"

void CDirectUICheckBox::ReadButtonKeys(const CPropertyView& node) {
    ReadImageKey(node, u"CkBImg", m_image);
    ReadTextKeys(node, u"CkB");
}

// Frames 0-3 are unchecked normal, hot, pressed and disabled, and 4-7 are the same four checked.
// Disabled wins over any pointer state, and held shows as pressed.
int CDirectUICheckBox::FrameIndex() const {
    if (!m_enabled) return m_checked ? 7 : 3;
    switch (m_state) {
    case kHeld:
    case kPressedInside: return m_checked ? 6 : 2;
    case kHot: return m_checked ? 5 : 1;
    case kNormal: return m_checked ? 4 : 0;
    default: return 0;
    }
}

bool CDirectUICheckBox::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Toggles before the base class handles the release, so the command the button then sends
    // already sees the new check state. A release outside the box, or one without a press inside,
    // leaves the state unchanged.
    if (msg == DUI_LBUTTONUP && m_state == kPressedInside && GetClientRect().Contains(PointFromLParam(lParam))) {
        m_checked = !m_checked;
        Invalidate();
    }
    return CDirectUIButton::ProcessMessage(msg, wParam, lParam, result);
}

void CDirectUICheckBox::DrawBox(Graphics& g, const Rect& r, int frame) {
    // Without an image the box is 16 x 16 and centred vertically; with one it takes the frame's
    // own size.
    Rect box{r.x, r.y, 16, 16};
    if (m_image) {
        const Rect src = StripFrame(*m_image, 8, frame);
        box = {r.x, r.y + (r.height - src.height) / 2, src.width, src.height};
        DrawImageGrid(g, box, m_image.get(), src, -1, -1, m_alpha);
    } else {
        box.y = r.y + (r.height - 16) / 2;
        g.FillRect(box, 0xFF000000u);
    }
    const FontSpec font = CreateFont(m_fontName, m_fontSize, m_fontStyle);
    // The text starts 4 pixels right of the box, gets the remaining width and is ellipsised when
    // too long.
    DrawText(g, m_text, {box.Right() + 4, r.y, r.width - box.width - 4, r.height}, TextColour(), font,
             text::kLeft | text::kVCentre | text::kEllipsis, m_alpha);
}

void CDirectUICheckBox::Draw(Graphics& g) { DrawBox(g, GetClientRect(), FrameIndex()); }

void CDirectUICheckBox::DrawInState(DrawRecord* record) {
    if (!record || !record->graphics) return;
    const Rect r{static_cast<int32_t>(record->x), static_cast<int32_t>(record->y),
                 static_cast<int32_t>(record->width), static_cast<int32_t>(record->height)};
    // Only the pointer part of the state bits is used (modulo 4); the checked half comes from the
    // control's own check state.
    DrawBox(*record->graphics, r, FrameForStateBits(record->state) % 4 + (m_checked ? 4 : 0));
}
