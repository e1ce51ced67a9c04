// CDirectUIFrame ("DirectUIFrame"): a panel with its own image ("FrmImg" at "FrmSepX"/"FrmSepY")
// that can show its text as a caption at one of twelve placements (caption mode 1: 1-3 top
// left/centre/right, 4-6 bottom, 7-9 read upwards, 10-12 read downwards, shifted by dx, dy) or
// follow the pointer when dragged (caption mode 2).
// Threading: user-interface thread only.
#pragma once

#include "directui/Panel.h"

class CDirectUIFrame : public CDirectUIPanel {
public:
    std::u16string_view GetTypeName() const override { return u"DirectUIFrame"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    void SetCaptionMode(int mode) { m_captionMode = mode; Invalidate(); }
    void SetCaptionPlacement(int placement, int32_t dx = 0, int32_t dy = 0);

private:
    std::shared_ptr<Bitmap> m_frameImg;
    int32_t m_sepX = -1, m_sepY = -1;
    int m_captionMode = 0;
    int m_placement = 1;
    int32_t m_dx = 0, m_dy = 0;
    bool m_dragging = false;
    Point m_pressPoint;
};
