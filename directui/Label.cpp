// CDirectUILabel: background, aligned and trimmed text, marquee and bounce scrolling, links.
// User-interface thread only.
#include "directui/Label.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

// The scroll timer is keyed on this object, so it is stopped here and no tick arrives for a
// destroyed label.
CDirectUILabel::~CDirectUILabel() { ::KillTimer(this, kScrollTimer); }

// m_cover is reset to true, so a skin without LblBkCover stretches the background over the whole
// label.
void CDirectUILabel::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_bkImg = nullptr;
    m_sepX = m_sepY = -1;
    m_cover = true;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadTextKeys(node, u"Lbl");
        ReadImageKey(node, u"LblBkImg", m_bkImg);
        node.GetInt(u"LblBkSepX", m_sepX);
        node.GetInt(u"LblBkSepY", m_sepY);
        node.GetBool(u"LblBkCover", m_cover);
    });
    Invalidate();
}

// The scroll offset and direction are reset before the base call stores the text, so new text
// starts unscrolled and moving left.
void CDirectUILabel::SetText(std::u16string_view text) {
    m_scrollOffset = 0;
    m_scrollDirection = -1;
    CControl::SetText(text);
}

// The width is capped at the control's width. Any align value other than centre or right puts the
// text at x 0; centring 80 in 200 gives x 60. Draw calls this on every paint, so link hit tests
// use the last painted layout.
Rect CDirectUILabel::MeasureTextRect() {
    FontSpec font = CreateFont(m_fontName, m_fontSize, m_fontStyle);
    const Size size = MeasureText(m_text, font);
    const int32_t width = std::min(size.width, m_rect.width);
    int32_t x = 0;
    if (m_align == kAlignCentre) x = (m_rect.width - width) / 2;
    if (m_align == kAlignRight) x = m_rect.width - width;
    m_textRect = {x, (m_rect.height - size.height) / 2, width, size.height};
    return m_textRect;
}

// Any mode other than kScrollNone starts the timer. The offset and direction are reset, so a
// bounce also begins moving left.
void CDirectUILabel::SetScrollMode(int mode) {
    m_scrollMode = mode;
    m_scrollOffset = 0;
    m_scrollDirection = -1;
    if (mode == kScrollNone) {
        ::KillTimer(this, kScrollTimer);
    } else {
        ::SetTimer(this, kScrollTimer, kScrollMs);
    }
    Invalidate();
}

// Text that fits is put back at offset 0, with a repaint only if it had moved. With marquee and
// text 120 wide, the offset runs 0..-119, then wraps to 0. With bounce, width 100 and text 150,
// direction turns at -54 and at 4.
void CDirectUILabel::ScrollStep() {
    const int32_t textWidth = MeasureText(m_text, CreateFont(m_fontName, m_fontSize, m_fontStyle)).width;
    if (textWidth <= m_rect.width) {
        if (m_scrollOffset != 0) {
            m_scrollOffset = 0;
            Invalidate();
        }
        return;
    }
    if (m_scrollMode == kScrollMarquee) {
        m_scrollOffset = m_scrollOffset - 1 <= -textWidth ? 0 : m_scrollOffset - 1;
    } else if (m_scrollMode == kScrollBounce) {
        // To and fro between the two ends, turning 3 pixels past each.
        m_scrollOffset += m_scrollDirection;
        if (m_scrollOffset < m_rect.width - textWidth - 3) m_scrollDirection = 1;
        if (m_scrollOffset > 3) m_scrollDirection = -1;
    }
    Invalidate();
}

bool CDirectUILabel::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    switch (msg) {
    // Ticks from other timer ids are left unhandled.
    case DUI_TIMER:
        if (wParam != kScrollTimer) return false;
        ScrollStep();
        result = 0;
        return true;
    // The point arrives in wParam; the hand shows only over the text rectangle from the last
    // paint.
    case DUI_SETCURSOR:
        if (!m_link) return false;
        SetCursorShape(m_textRect.Contains(PointFromLParam(static_cast<LPARAM>(wParam))) ? CursorShape::Hand
                                                                                         : CursorShape::Arrow);
        result = 1;
        return true;
    // A press on a plain label starts a move of the host window; a link waits for the release.
    case DUI_LBUTTONDOWN:
        if (!m_link) {
            if (NativeWindow* w = NativeWindow::FromHandle(GetHost(this))) w->StartMove();
        }
        result = 0;
        return true;
    case DUI_LBUTTONUP:
        if (m_link && m_textRect.Contains(PointFromLParam(lParam))) {
            CommandParent(1);
        }
        result = 0;
        return true;
    // Link labels answer 1 and plain labels 2, matching the window-drag behaviour on press.
    case DUI_NCHITTEST:
        result = m_link ? 1 : 2;
        return true;
    default: return false;
    }
}

// Measuring first refreshes m_textRect. Without cover, the background starts at the text's right
// edge; the image is no taller than the label and is centred vertically.
void CDirectUILabel::Draw(Graphics& g) {
    const Rect all = GetClientRect();
    const Rect text = MeasureTextRect();
    if (m_bkImg) {
        const int32_t left = m_cover ? 0 : text.Right();
        const int32_t h = std::min(m_bkImg->Height(), all.height);
        DrawImageGrid(g, {left, (all.height - h) / 2, all.width - left, h}, m_bkImg.get(),
                      {0, 0, m_bkImg->Width(), m_bkImg->Height()}, m_sepX >= 0 ? m_sepX : m_bkImg->Width() / 2,
                      m_sepY >= 0 ? m_sepY : m_bkImg->Height() / 2, m_alpha);
    } else {
        FillRect(g, all, m_backColour);
    }
    FontSpec font = CreateFont(m_fontName, m_fontSize, m_link ? (m_fontStyle | FontSpec::kUnderline) : m_fontStyle);
    uint32_t format = text::kVCentre;
    if (m_align == kAlignCentre) format |= text::kCentre;
    if (m_align == kAlignRight) format |= text::kRight;
    // Offset 0 takes the plain aligned path with an ellipsis. When scrolled, the marquee's second
    // copy starts 24 pixels after the first ends: text 120 at -100 puts it at 44.
    if (m_scrollMode != kScrollNone && m_scrollOffset != 0) {
        // A scrolling text is drawn whole from its offset (the marquee's copy follows it round).
        const int32_t width = MeasureText(m_text, font).width;
        DrawText(g, m_text, {m_scrollOffset, 0, width + 1, all.height}, TextColour(), font, text::kVCentre, m_alpha);
        if (m_scrollMode == kScrollMarquee) {
            DrawText(g, m_text, {m_scrollOffset + width + 24, 0, width + 1, all.height}, TextColour(), font,
                     text::kVCentre, m_alpha);
        }
    } else {
        DrawText(g, m_text, all, TextColour(), font, format | text::kEllipsis, m_alpha);
    }
    DrawFrameRect(g, all, m_frameColour);
}
