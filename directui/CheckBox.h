// CDirectUICheckBox ("DirectUICheckBox"): a button whose click toggles its check mark before the
// click is reported. Its 8-frame strip ("CkBImg") is drawn at its own size at the left with the
// text beside it; without an image a 16 x 16 black square stands in.
// Threading: user-interface thread only.
#pragma once

#include "directui/Button.h"

class CDirectUICheckBox : public CDirectUIButton {
public:
    std::u16string_view GetTypeName() const override { return u"DirectUICheckBox"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    void DrawInState(DrawRecord* record) override;
    CControl* HitTest(Point point, int mode) override { return CControl::HitTest(point, mode); }
    int FrameIndex() const override;

protected:
    void ReadButtonKeys(const CPropertyView& node) override;
    void DrawBox(Graphics& g, const Rect& r, int frame);
};
