// CDirectUIButton: skin keys, the pointer state machine (normal, hot, pressed inside/outside),
// the frame choice, drawing and the transparency hit test. User-interface thread only.
//
//   normal(1) --enter/move--> hot(2) --press--> pressed inside(8) <--move--> pressed outside(16)
//   8 --release--> hot(2) + DUI_COMMAND      16 --release--> normal(1)      leave --> normal(1)
#include "directui/Button.h"

#include "directui/AnimationRegistry.h"
#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "directui/UISettings.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

// The base keys load first. The image and separators are then reset so a skin without these keys
// does not keep the old values; -1 separators mean the frame's centre in DrawFrame.
void CDirectUIButton::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_image = nullptr;
    m_sepX = m_sepY = -1;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) { ReadButtonKeys(node); });
    // The height snaps to the image height only when the position is applied and fit-height is
    // set.
    if (applyPosition && m_fitHeight && m_image) SetRect(m_rect.x, m_rect.y, m_rect.width, m_image->Height());
    Invalidate();
}

void CDirectUIButton::ReadButtonKeys(const CPropertyView& node) {
    ReadImageKey(node, u"BtnImg", m_image);
    node.GetInt(u"BtnSepX", m_sepX);
    node.GetInt(u"BtnSepY", m_sepY);
    ReadTextKeys(node, u"Btn");
    node.GetBool(u"IsTransCheck", m_transparencyCheck);
}

// A separator of -1 selects half of the frame's width or height.
void CDirectUIButton::SetImage(std::shared_ptr<Bitmap> image, int32_t sepX, int32_t sepY) {
    m_image = std::move(image);
    m_sepX = sepX;
    m_sepY = sepY;
    Invalidate();
}

// Like the setters below, this repaints only on an actual change.
void CDirectUIButton::SetCheckable(bool checkable) {
    if (checkable == m_checkable) return;
    m_checkable = checkable;
    Invalidate();
}

void CDirectUIButton::SetChecked(bool checked) {
    if (checked == m_checked) return;
    m_checked = checked;
    Invalidate();
}

void CDirectUIButton::SetSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    Invalidate();
}

void CDirectUIButton::SetState(int state) {
    if (state == m_state) return;
    m_state = state;
    Invalidate();
}

// Priority is disabled 3, then held, pressed inside or selected 2, then hot 1, else 0. A checked
// checkable button adds 4, so checked and hot gives 5. Pressed outside draws frame 0.
int CDirectUIButton::FrameIndex() const {
    int frame = 0;
    if (!m_enabled) {
        frame = 3;
    } else if (m_state == kHeld || m_state == kPressedInside || m_selected) {
        frame = 2;
    } else if (m_state == kHot) {
        frame = 1;
    }
    return frame + (m_checkable && m_checked ? 4 : 0);
}

// The same scheme, read from a draw record's state bits: disabled beats pressed, which beats hot.
// The checked offset still comes from the button itself.
int CDirectUIButton::FrameForStateBits(uint32_t bits) const {
    int frame = 0;
    if (bits & DrawRecord::kDisabled) {
        frame = 3;
    } else if (bits & DrawRecord::kPressed) {
        frame = 2;
    } else if (bits & DrawRecord::kHot) {
        frame = 1;
    }
    return frame + (m_checkable && m_checked ? 4 : 0);
}

void CDirectUIButton::DrawFrame(Graphics& g, const Rect& r, int frame) {
    if (m_image) {
        const Rect src = StripFrame(*m_image, Frames(), frame);
        // With a frame 40 wide and m_sepX of -1, the grid splits at 20. The text is drawn centred
        // over the image, with an ellipsis when it does not fit.
        DrawImageGrid(g, r, m_image.get(), src, m_sepX >= 0 ? m_sepX : src.width / 2,
                      m_sepY >= 0 ? m_sepY : src.height / 2, m_alpha, true);
    }
    const FontSpec font = CreateFont(m_fontName, m_fontSize, m_fontStyle);
    DrawText(g, m_text, r, TextColour(), font, text::kCentre | text::kVCentre | text::kEllipsis, m_alpha);
}

void CDirectUIButton::Draw(Graphics& g) { DrawFrame(g, GetClientRect(), FrameIndex()); }

void CDirectUIButton::DrawInState(DrawRecord* record) {
    // A missing record or graphics draws nothing; the record's position and size become the target
    // rect.
    if (!record || !record->graphics) return;
    const Rect r{static_cast<int32_t>(record->x), static_cast<int32_t>(record->y),
                 static_cast<int32_t>(record->width), static_cast<int32_t>(record->height)};
    DrawFrame(*record->graphics, r, FrameForStateBits(record->state));
}

CControl* CDirectUIButton::HitTest(Point point, int mode) {
    CControl* hit = CControl::HitTest(point, mode);
    // Only with the transparency check on and an image. Frame 0 is drawn at full alpha into a
    // button-sized scratch surface, so the current state and alpha do not change what counts as
    // hit.
    if (!hit || !m_transparencyCheck || !m_image) return hit;
    // The normal frame as it is drawn: transparent or colour-key pixels are not the button.
    Surface scratch(m_rect.width, m_rect.height);
    {
        Graphics g(scratch);
        const Rect src = StripFrame(*m_image, Frames(), 0);
        DrawImageGrid(g, GetClientRect(), m_image.get(), src, m_sepX >= 0 ? m_sepX : src.width / 2,
                      m_sepY >= 0 ? m_sepY : src.height / 2, 255, true);
    }
    const uint32_t pixel = scratch.Pixel(point.x, point.y);
    const uint32_t key = UISettings::Get().colourKey;
    // Zero alpha, or an RGB equal to the colour key's RGB, turns a hit into nullptr.
    return (pixel >> 24) != 0 && (pixel & 0xFFFFFFu) != (key & 0xFFFFFFu) ? hit : nullptr;
}

bool CDirectUIButton::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The base gets the message first; when it handles it, none of the button logic below runs.
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    CAnimationRegistry& animations = CAnimationRegistry::Instance();
    const Point p = PointFromLParam(lParam);
    switch (msg) {
    case DUI_MOUSEENTER:
        // Entering only starts the enter effect; the state turns hot on the following move.
        if (!m_selected && m_enabled) animations.StartAnimation(this, anim::kEnter);
        result = 0;
        return true;
    case DUI_MOUSEMOVE: {
        // HitTest applies the transparency check, so a transparent pixel counts as outside and the
        // state switches between pressed inside and outside.
        const bool inside = HitTest(p, HIT_VISIBLE_ENABLED) != nullptr;
        SetState((wParam & MK_LBUTTON) ? (inside ? kPressedInside : kPressedOutside) : (inside ? kHot : kNormal));
        result = 0;
        return true;
    }
    case DUI_LBUTTONDOWN:
    case DUI_LBUTTONDBLCLK:
        // A double click counts as another press. Capture makes the release arrive even outside
        // the button.
        animations.StartAnimation(this, anim::kPress);
        SetCapture();
        SetState(kPressedInside);
        result = 0;
        return true;
    case DUI_LBUTTONUP: {
        ReleaseCapture();
        // Default params match the press effect, which was started with default params.
        animations.StopAnimation(this);
        const bool inside = HitTest(p, HIT_VISIBLE_ENABLED) != nullptr;
        // Read before SetState overwrites the state. The command goes out only for a release
        // inside after a press on this button; a release outside just returns to normal.
        const bool wasPressed = m_state == kPressedInside || m_state == kPressedOutside;
        SetState(inside ? kHot : kNormal);
        if (inside && wasPressed) {
            CommandParent(1);
        }
        result = 0;
        return true;
    }
    case DUI_MOUSELEAVE:
        SetState(kNormal);
        // The leave effect plays only when lParam is 1; other leaves only reset the state.
        if (lParam == 1 && !m_selected && m_enabled) animations.StartAnimation(this, anim::kLeave);
        result = 0;
        return true;
    case DUI_SETCURSOR:
        // The hand shows only in the hot state, so a pressed button shows the arrow.
        SetCursorShape(m_state == kHot ? CursorShape::Hand : CursorShape::Arrow);
        result = 1;
        return true;
    case DUI_KEYDOWN:
    // Keys are consumed without any action.
    case DUI_KEYUP: result = 0; return true;
    default: return false;
    }
}
