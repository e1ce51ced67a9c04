// CDirectUIPicture ("DirectUIPicture"): an image stretched over the control ("PictImg"), or its
// background colour, then its border. The window can be dragged through it.
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Control.h"

class CDirectUIPicture : public CControl {
public:
    std::u16string_view GetTypeName() const override { return u"DirectUIPicture"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    void SetImage(std::shared_ptr<Bitmap> image);
    const Bitmap* GetImage() const { return m_image.get(); }

private:
    std::shared_ptr<Bitmap> m_image;
};
