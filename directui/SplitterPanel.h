// CDirectUISplitterPanel ("DirectUISplitPanel"): two panes side by side (or one above the other)
// split by a bar at a position in pixels (default 150). Dragging the bar moves the split (live,
// or on release when live dragging is off); the bar's collapse button hides the first pane and
// a second click restores the position before. The bar is "SplitImage" (grid at "SplitSepX",
// "SplitSepY"), the button "BtnImage" (4 frames).
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Panel.h"

class CDirectUISplitterPanel : public CDirectUIPanel {
public:
    static constexpr int32_t kDefaultPosition = 150;
    static constexpr int32_t kDefaultBar = 6;

    std::u16string_view GetTypeName() const override { return u"DirectUISplitPanel"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    // Also lays the panes out again (on every resize).
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using CDirectUIPanel::SetRect;

    // The panes (children of this panel, not owned).
    void SetPanes(CControl* first, CControl* second);
    // Side by side (true) or one above the other.
    void SetSideBySide(bool on);
    void SetLiveDrag(bool on) { m_liveDrag = on; }
    // Clamped to the panel; lays the panes out.
    void SetSplitPosition(int32_t pixels);
    int32_t GetSplitPosition() const { return m_position; }
    bool IsCollapsed() const { return m_collapsed; }
    // Collapses the first pane, or restores it.
    void ToggleCollapse();
    Rect BarRect() const;
    Rect ButtonRect() const;

private:
    void Layout();
    int32_t BarThickness() const;
    int32_t Along(Point p) const { return m_sideBySide ? p.x : p.y; }

    CControl* m_first = nullptr;
    CControl* m_second = nullptr;
    std::shared_ptr<Bitmap> m_splitImg, m_btnImg;
    float m_splitSepX = 0, m_splitSepY = 0;
    bool m_sideBySide = true;
    bool m_liveDrag = true;
    int32_t m_position = kDefaultPosition;
    int32_t m_saved = kDefaultPosition;
    bool m_collapsed = false;
    bool m_dragging = false, m_buttonPressed = false, m_buttonHot = false;
    int32_t m_dragOffset = 0, m_dragTo = 0;
};
