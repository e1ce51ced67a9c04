// CDirectUIPanel: owner drawing through the custom-draw record, background and border.
// User-interface thread only.
#include "directui/Panel.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"

void CDirectUIPanel::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    // The base properties load first; the image and grid are then cleared so that a skin without
    // PnlBkImg does not keep an earlier image.
    CContainer::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_bkImg = nullptr;
    m_bkSepX = m_bkSepY = 0;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"PnlBkImg", m_bkImg);
        node.GetInt(u"PnlBkSepX", m_bkSepX);
        node.GetInt(u"PnlBkSepY", m_bkSepY);
        node.GetColour(u"PnlFrameClr", m_frameColour);
        node.GetColour(u"PnlBkClr", m_backColour);
    });
    Invalidate();
}

void CDirectUIPanel::SetBackground(std::shared_ptr<Bitmap> image, int32_t sepX, int32_t sepY) {
    m_bkImg = std::move(image);
    m_bkSepX = sepX;
    m_bkSepY = sepY;
    Invalidate();
}

void CDirectUIPanel::DrawBackground(Graphics& g) {
    // An image is stretched over the client area by its grid, or else the colour fills it. The
    // border is always drawn on top.
    if (m_bkImg) {
        DrawImage(g, GetClientRect(), m_bkImg.get(), m_bkSepX, m_bkSepY, 255);
    } else {
        FillRect(g, GetClientRect(), m_backColour);
    }
    DrawFrameRect(g, GetClientRect(), m_frameColour);
}

void CDirectUIPanel::Draw(Graphics& g) {
    // When the owner answers the custom-draw offer, the background and border are not drawn.
    if (!OfferCustomDraw(g)) DrawBackground(g);
}
