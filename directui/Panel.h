// CDirectUIPanel ("DirectUIPanel"): a container with a background image ("PnlBkImg", grid at
// "PnlBkSepX"/"PnlBkSepY") or colour and a border. Before drawing it offers its owner the
// custom-draw record (DUI_NOTIFY, code 13057); a nonzero answer means the owner drew it.
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Container.h"

class CDirectUIPanel : public CContainer {
public:
    std::u16string_view GetTypeName() const override { return u"DirectUIPanel"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    void Draw(Graphics& g) override;
    void SetBackground(std::shared_ptr<Bitmap> image, int32_t sepX, int32_t sepY);

protected:
    void DrawBackground(Graphics& g);

    std::shared_ptr<Bitmap> m_bkImg;
    int32_t m_bkSepX = 0, m_bkSepY = 0;
};
