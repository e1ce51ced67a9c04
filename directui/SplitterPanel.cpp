// CDirectUISplitterPanel: pane layout, bar dragging, the collapse button, cursors and drawing.
// User-interface thread only.
#include "directui/SplitterPanel.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

// Both images and the grid splits are cleared before the skin is read, so a skin that leaves a key
// out gets the plain bar (kDefaultBar thick, frame colour) and no button, not the image of an
// earlier skin.
void CDirectUISplitterPanel::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CDirectUIPanel::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_splitImg = m_btnImg = nullptr;
    m_splitSepX = m_splitSepY = 0;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"SplitImage", m_splitImg);
        ReadImageKey(node, u"BtnImage", m_btnImg);
        node.GetFloat(u"SplitSepX", m_splitSepX);
        node.GetFloat(u"SplitSepY", m_splitSepY);
    });
    // The bar's thickness follows the split image, so the panes are placed again after every load.
    Layout();
}

void CDirectUISplitterPanel::SetPanes(CControl* first, CControl* second) {
    m_first = first;
    m_second = second;
    Layout();
}

void CDirectUISplitterPanel::SetSideBySide(bool on) {
    m_sideBySide = on;
    Layout();
}

// Measured across the bar: the image's width when the panes sit side by side, its height when one
// is above the other.
int32_t CDirectUISplitterPanel::BarThickness() const {
    if (!m_splitImg) return kDefaultBar;
    return m_sideBySide ? m_splitImg->Width() : m_splitImg->Height();
}

// Example: a panel 400 wide with a 6-pixel bar takes positions 0 to 394; a panel narrower than the
// bar pins the split at 0. Any explicit position also ends the collapsed state.
void CDirectUISplitterPanel::SetSplitPosition(int32_t pixels) {
    const int32_t length = m_sideBySide ? m_rect.width : m_rect.height;
    m_position = std::clamp(pixels, 0, std::max(0, length - BarThickness()));
    m_collapsed = false;
    Layout();
}

// Collapsing keeps the position in m_saved and gives the first pane a length of 0. Restoring goes
// through SetSplitPosition, so the saved value is clamped to the panel's current size and
// m_collapsed is cleared there.
void CDirectUISplitterPanel::ToggleCollapse() {
    if (m_collapsed) {
        SetSplitPosition(m_saved);
        return;
    }
    m_saved = m_position;
    m_position = 0;
    m_collapsed = true;
    Layout();
}

void CDirectUISplitterPanel::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    CDirectUIPanel::SetRect(x, y, width, height);
    // The panes follow the split, whatever their anchors did.
    const bool collapsed = m_collapsed;
    SetSplitPosition(m_position);
    m_collapsed = collapsed;
}

Rect CDirectUISplitterPanel::BarRect() const {
    return m_sideBySide ? Rect{m_position, 0, BarThickness(), m_rect.height}
                        : Rect{0, m_position, m_rect.width, BarThickness()};
}

Rect CDirectUISplitterPanel::ButtonRect() const {
    if (!m_btnImg) return {};
    const Rect bar = BarRect();
    // The button image is a strip of 4 equal frames, so one frame is a quarter of its width.
    const int32_t w = m_btnImg->Width() / 4, h = m_btnImg->Height();
    // Side by side, the frame is centred in the bar, e.g. bar {150, 0, 6, 300} and a 6×40 frame
    // give {150, 130, 6, 40}. One above the other, the rectangle's width and height are swapped
    // and it is centred across the bar.
    return m_sideBySide ? Rect{bar.x + (bar.width - w) / 2, (bar.height - h) / 2, w, h}
                        : Rect{(bar.width - h) / 2, bar.y + (bar.height - w) / 2, h, w};
}

// The first pane spans from 0 to the split, and the second starts after the bar. The second pane's
// width or height is floored at 0 when the bar reaches the panel's far edge.
void CDirectUISplitterPanel::Layout() {
    const Rect bar = BarRect();
    if (m_sideBySide) {
        if (m_first) m_first->SetRect(0, 0, m_position, m_rect.height);
        if (m_second) m_second->SetRect(bar.Right(), 0, std::max(0, m_rect.width - bar.Right()), m_rect.height);
    } else {
        if (m_first) m_first->SetRect(0, 0, m_rect.width, m_position);
        if (m_second) m_second->SetRect(0, bar.Bottom(), m_rect.width, std::max(0, m_rect.height - bar.Bottom()));
    }
    Invalidate();
}

bool CDirectUISplitterPanel::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const Point p = PointFromLParam(lParam);
    switch (msg) {
    case DUI_LBUTTONDOWN:
        if (ButtonRect().Contains(p)) {
            m_buttonPressed = true;
        } else if (BarRect().Contains(p)) {
            m_dragging = true;
            // The offset keeps the grip point under the pointer. A press at x 153 on a bar at 150
            // gives 3, and a later move to 200 targets 197.
            m_dragOffset = Along(p) - m_position;
            m_dragTo = m_position;
        } else {
            return CDirectUIPanel::ProcessMessage(msg, wParam, lParam, result);
        }
        SetCapture();
        Invalidate();
        result = 0;
        return true;
    case DUI_MOUSEMOVE:
        if (m_dragging && (wParam & MK_LBUTTON)) {
            m_dragTo = Along(p) - m_dragOffset;
            // With live dragging off, m_dragTo is applied only on button-up.
            if (m_liveDrag) SetSplitPosition(m_dragTo);
        }
        // Hot tracking of the button runs on every move, during a drag too, and repaints only when
        // the state flips.
        if (const bool hot = ButtonRect().Contains(p); hot != m_buttonHot) {
            m_buttonHot = hot;
            Invalidate();
        }
        result = 0;
        return true;
    case DUI_LBUTTONUP:
        // Capture is released on every button-up, even when this panel did not take it.
        ReleaseCapture();
        if (m_dragging) {
            m_dragging = false;
            SetSplitPosition(m_dragTo);
        } else if (m_buttonPressed) {
            m_buttonPressed = false;
            if (ButtonRect().Contains(p)) ToggleCollapse();
        }
        Invalidate();
        result = 0;
        return true;
    case DUI_SETCURSOR: {
        // For this message the point comes packed in wParam, in the same form as lParam for the
        // mouse messages.
        const Point at = PointFromLParam(static_cast<LPARAM>(wParam));
        if (ButtonRect().Contains(at)) {
            SetCursorShape(CursorShape::Hand);
        } else if (BarRect().Contains(at) || m_dragging) {
            SetCursorShape(m_sideBySide ? CursorShape::SizeWE : CursorShape::SizeNS);
        } else {
            return CDirectUIPanel::ProcessMessage(msg, wParam, lParam, result);
        }
        result = 1;
        return true;
    }
    case DUI_NCHITTEST:
        // Only the bar claims the hit test; the rest of the panel is left to the base panel.
        if (!BarRect().Contains(p)) return CDirectUIPanel::ProcessMessage(msg, wParam, lParam, result);
        result = 1;
        return true;
    default: return CDirectUIPanel::ProcessMessage(msg, wParam, lParam, result);
    }
}

void CDirectUISplitterPanel::Draw(Graphics& g) {
    CDirectUIPanel::Draw(g);
    const Rect bar = BarRect();
    if (m_splitImg) {
        DrawImageGrid(g, bar, m_splitImg.get(), {0, 0, m_splitImg->Width(), m_splitImg->Height()},
                      static_cast<int32_t>(m_splitSepX), static_cast<int32_t>(m_splitSepY), m_alpha);
    } else {
        FillRect(g, bar, m_frameColour);
    }
    if (m_btnImg) {
        // The disabled frame wins over pressed, and pressed wins over hot.
        const int frame = !m_enabled ? 3 : m_buttonPressed ? 2 : m_buttonHot ? 1 : 0;
        DrawImageGrid(g, ButtonRect(), m_btnImg.get(), StripFrame(*m_btnImg, 4, frame), -1, -1, m_alpha);
    }
}
