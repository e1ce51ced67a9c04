// CDirectUILedTimer: glyph sequence of a time and drawing into cells from the right.
// User-interface thread only.
#include "directui/LedTimer.h"

#include <cstdlib>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"

// Cells default to 7 and are kept at least 1, so the cell width in Draw never divides by zero.
void CDirectUILedTimer::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_image = nullptr;
    m_cells = 7;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        node.GetInt(u"LedDCount", m_cells);
        ReadImageKey(node, u"LedImg", m_image);
    });
    if (m_cells < 1) m_cells = 1;
    Invalidate();
}

void CDirectUILedTimer::SetValue(int64_t seconds) {
    if (seconds == m_value) return;
    m_value = seconds;
    Invalidate();
}

void CDirectUILedTimer::SetImage(std::shared_ptr<Bitmap> image) {
    m_image = std::move(image);
    Invalidate();
}

void CDirectUILedTimer::SetCellCount(int count) {
    m_cells = count < 1 ? 1 : count;
    Invalidate();
}

// There are always two seconds digits, a colon and two minute digits, then more minute digits
// while any remain. 3725 gives {5,0,colon,2,6}, drawn as 62:05, and 6000 gives {0,0,colon,0,0,1}.
// The minus goes last, so it is drawn leftmost.
std::vector<int> CDirectUILedTimer::Glyphs(int64_t seconds) {
    // Magnitude as unsigned: -2^63 has no positive twin.
    const uint64_t a = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
    uint64_t minutes = a / 60;
    const int s = static_cast<int>(a % 60);
    std::vector<int> glyphs{s % 10, s / 10, kColon, static_cast<int>(minutes % 10), static_cast<int>(minutes / 10 % 10)};
    for (minutes /= 100; minutes; minutes /= 10) glyphs.push_back(static_cast<int>(minutes % 10));
    if (seconds < 0) glyphs.push_back(kMinus);
    return glyphs;
}

// After the base control declines it, any press sends command 1 to the parent.
bool CDirectUILedTimer::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    if (msg != DUI_LBUTTONDOWN) return false;
    CommandParent(1);
    result = 0;
    return true;
}

// Glyph i fills the i-th cell counted from the right, using frame glyphs[i] of a 12-frame strip.
// Drawing stops at the first cell wholly left of the control, and any remainder of the integer
// cell division is left blank at the left.
void CDirectUILedTimer::Draw(Graphics& g) {
    FillRect(g, GetClientRect(), m_backColour);
    if (m_image) {
        const int32_t cell = m_rect.width / m_cells;
        const std::vector<int> glyphs = Glyphs(m_value);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const Rect dest{m_rect.width - static_cast<int32_t>(i + 1) * cell, 0, cell, m_rect.height};
            if (dest.Right() <= 0) break;
            DrawImageGrid(g, dest, m_image.get(), StripFrame(*m_image, 12, glyphs[i]), -1, -1, m_alpha);
        }
    }
    DrawFrameRect(g, GetClientRect(), m_frameColour);
}
