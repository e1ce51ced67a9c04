// CTipWindow ("DirectUITipWin"): a translucent pop-up for tips. It has no close button, never
// takes the focus, and draws either through its owner (the custom-draw record sent to the
// receiver set with SetDrawReceiver; a nonzero answer means drawn) or as background and centred
// text.
// Threading: user-interface thread only.
#pragma once

#include "directui/PopWin.h"

class CTipWindow : public CDirectUIPopWin {
public:
    CTipWindow();
    std::u16string_view GetTypeName() const override { return u"DirectUITipWin"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    // A tip window of `owner` (tool, topmost, not activated).
    bool CreateTip(HWND owner, const Rect& screenRect, CSkinLoader* loader);
    void SetDrawReceiver(CControl* receiver) { m_receiver = receiver; }

private:
    void Prepare();
    CControl* m_receiver = nullptr;
};
