// CDirectUIPicture: image or background colour, border, window dragging.
// User-interface thread only.
#include "directui/Picture.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"

void CDirectUIPicture::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    // The image is cleared before the skin is read, so a node without PictImg leaves the picture
    // drawing its background colour.
    m_image = nullptr;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) { ReadImageKey(node, u"PictImg", m_image); });
    Invalidate();
}

void CDirectUIPicture::SetImage(std::shared_ptr<Bitmap> image) {
    m_image = std::move(image);
    Invalidate();
}

bool CDirectUIPicture::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    // After the base class, only the hit test is answered (with 2); every other message is left
    // unhandled.
    if (msg != DUI_NCHITTEST) return false;
    result = 2;
    return true;
}

void CDirectUIPicture::Draw(Graphics& g) {
    if (m_image) {
        // The image is stretched with no grid, and the border is drawn over either fill.
        DrawImage(g, GetClientRect(), m_image.get(), 0, 0, 255);
    } else {
        FillRect(g, GetClientRect(), m_backColour);
    }
    DrawFrameRect(g, GetClientRect(), m_frameColour);
}
