// CDirectUIButton ("DirectUIButton"): a push button drawn from a strip of 4 frames (normal, hot,
// pressed, disabled), 8 when checkable (the same four checked). A click (pressed and released
// inside) sends DUI_COMMAND (id | 1 << 16, button) to the parent. With "IsTransCheck" only the
// opaque pixels of the normal frame are the button. Pointer enter/leave and presses start the
// button's animations (CAnimationRegistry).
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Control.h"

class CDirectUIButton : public CControl {
public:
    // Pointer states.
    static constexpr int kNormal = 1;
    static constexpr int kHot = 2;
    static constexpr int kHeld = 4;
    static constexpr int kPressedInside = 8;
    static constexpr int kPressedOutside = 16;

    std::u16string_view GetTypeName() const override { return u"DirectUIButton"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    void DrawInState(DrawRecord* record) override;
    CControl* HitTest(Point point, int mode) override;

    // Each invalidates when it changes something.
    void SetCheckable(bool checkable);
    bool IsCheckable() const { return m_checkable; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    // A selected button shows the pressed frame (the active tab) and plays no hover effects.
    virtual void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    int GetState() const { return m_state; }
    void SetTransparencyCheck(bool on) { m_transparencyCheck = on; }
    // Replaces the strip (sepX/sepY -1: half a frame).
    void SetImage(std::shared_ptr<Bitmap> image, int32_t sepX = -1, int32_t sepY = -1);
    const Bitmap* GetImage() const { return m_image.get(); }
    // The strip frame Draw uses now.
    virtual int FrameIndex() const;

protected:
    // The type's own keys (the check box reads "CkB..." instead of "Btn...").
    virtual void ReadButtonKeys(const CPropertyView& node);
    int Frames() const { return m_checkable ? 8 : 4; }
    // The strip frame for explicit state bits (DrawRecord::k*).
    int FrameForStateBits(uint32_t bits) const;
    virtual void DrawFrame(Graphics& g, const Rect& r, int frame);
    void SetState(int state);

    std::shared_ptr<Bitmap> m_image;
    int32_t m_sepX = -1, m_sepY = -1;
    int m_state = kNormal;
    bool m_selected = false;
    bool m_checkable = false;
    bool m_checked = false;
    bool m_transparencyCheck = false;
};
