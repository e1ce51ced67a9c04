// CDirectUISlideBar: thumb geometry, presses, drags and their notices, track fill and drawing.
// User-interface thread only.
#include "directui/SlideBar.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

// After the base properties, the images and fill settings are reset so that keys missing from the
// new skin do not keep the old skin's values; because each Get leaves its output unchanged for a
// missing key, a later node visited by ReadSkinNodes overrides an earlier one only for the keys it
// has.
void CDirectUISlideBar::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_thumbImg = m_frameImg = nullptr;
    m_fillMode = 0;
    m_fillSpace = m_fillThickness = 0;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"SldeThumbImg", m_thumbImg);
        ReadImageKey(node, u"SldeFrameImg", m_frameImg);
        node.GetInt(u"SldeFillMode", m_fillMode);
        node.GetInt(u"SldeFillSpace", m_fillSpace);
        node.GetInt(u"SlideFillRect", m_fillThickness);
    });
    SetImages(m_thumbImg, m_frameImg);
}

void CDirectUISlideBar::SetImages(std::shared_ptr<Bitmap> thumb, std::shared_ptr<Bitmap> track) {
    m_thumbImg = std::move(thumb);
    m_frameImg = std::move(track);
    // The thumb image is a horizontal strip of four frames and the track a single frame; the
    // turned copies used by vertical bars are rebuilt on every call, so they always match the
    // current images.
    m_thumbTurned = m_thumbImg ? std::make_shared<Bitmap>(TransposeStrip(*m_thumbImg, 4)) : nullptr;
    m_frameTurned = m_frameImg ? std::make_shared<Bitmap>(TransposeStrip(*m_frameImg, 1)) : nullptr;
    Invalidate();
}

void CDirectUISlideBar::SetMax(int32_t maximum) {
    // A negative maximum becomes 0 and the position is pulled down to fit; an unchanged maximum
    // skips the redraw.
    maximum = std::max(0, maximum);
    if (maximum == m_max) return;
    m_max = maximum;
    m_pos = std::min(m_pos, m_max);
    Invalidate();
}

void CDirectUISlideBar::SetPos(int32_t pos) {
    // Clamps to 0..m_max and sends no notice; ProcessMessage compares the position before and
    // after to decide whether to notify.
    pos = std::clamp(pos, 0, m_max);
    if (pos == m_pos) return;
    m_pos = pos;
    Invalidate();
}

void CDirectUISlideBar::SetVertical(bool vertical) {
    m_vertical = vertical;
    Invalidate();
}

void CDirectUISlideBar::SetFill(int mode, int32_t space, int32_t thickness) {
    m_fillMode = mode;
    m_fillSpace = space;
    m_fillThickness = thickness;
    Invalidate();
}

int32_t CDirectUISlideBar::ThumbLength() const {
    // With an image, the thumb length is one frame's width of the four-frame strip; without one it
    // is 10 pixels, or less when the bar is thinner than that.
    if (m_thumbImg) return m_thumbImg->Width() / 4;
    return std::min<int32_t>(10, m_vertical ? m_rect.width : m_rect.height);
}

Rect CDirectUISlideBar::ThumbRect() const {
    const int32_t t = ThumbLength();
    // The thumb start is (Length - thumb) * pos / max in 64-bit, with max taken as at least 1 so a
    // zero maximum does not divide by zero. Example: length 200, thumb 20, max 1000, pos 500 gives
    // 180 * 500 / 1000 = 90.
    const int32_t start = static_cast<int32_t>(int64_t{Length() - t} * m_pos / std::max(1, m_max));
    const int32_t across = m_thumbImg ? m_thumbImg->Height() : (m_vertical ? m_rect.width : m_rect.height);
    if (m_vertical) return {(m_rect.width - across) / 2, start, across, t};
    return {start, (m_rect.height - across) / 2, t, across};
}

CDirectUISlideBar::Part CDirectUISlideBar::HitPart(Point p) const {
    if (!GetClientRect().Contains(p)) return kNone;
    const Rect thumb = ThumbRect();
    if (thumb.Contains(p)) return kThumb;
    // A point in the bar but outside the thumb lies before the thumb when it is left of (or above)
    // the thumb's start, and after it otherwise.
    const int32_t along = m_vertical ? p.y - thumb.y : p.x - thumb.x;
    return along < 0 ? kBefore : kAfter;
}

int32_t CDirectUISlideBar::ValueAt(int32_t along) const {
    // The inverse of ThumbRect: the offset is clamped to 0..room and then scaled. Example: room
    // 180, max 1000, offset 90 gives 500. A bar no longer than its thumb always gives 0.
    const int32_t room = Length() - ThumbLength();
    if (room <= 0) return 0;
    return static_cast<int32_t>(int64_t{std::clamp(along, 0, room)} * m_max / room);
}

void CDirectUISlideBar::NotifyChange(int kind) {
    SlideNotifyRecord record;
    record.position = m_pos;
    record.kind = kind;
    Notify(record, kNotifyCode);
}

bool CDirectUISlideBar::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    const Point p = PointFromLParam(lParam);
    const int32_t along = m_vertical ? p.y : p.x;
    switch (msg) {
    case DUI_LBUTTONDOWN:
    case DUI_LBUTTONDBLCLK: {
        // Capture keeps the drag going outside the bar. A press on the thumb keeps the pointer's
        // offset inside it so the thumb does not jump; a press elsewhere centres the thumb under
        // the pointer and reports the direction with kTrackUp or kTrackDown.
        SetCapture();
        m_dragging = true;
        const Rect thumb = ThumbRect();
        if (HitPart(p) == kThumb) {
            m_dragOffset = along - (m_vertical ? thumb.y : thumb.x);
        } else {
            // Jump so that the thumb's middle sits under the pointer, then drag from there.
            m_dragOffset = ThumbLength() / 2;
            const int32_t old = m_pos;
            SetPos(ValueAt(along - m_dragOffset));
            if (m_pos != old) NotifyChange(m_pos > old ? kTrackUp : kTrackDown);
        }
        Invalidate();
        result = 0;
        return true;
    }
    case DUI_MOUSEMOVE:
        // Without the left button held, a move never changes the value, even if the drag flag is
        // still set.
        if (m_dragging && (wParam & MK_LBUTTON)) {
            const int32_t old = m_pos;
            SetPos(ValueAt(along - m_dragOffset));
            if (m_pos != old) NotifyChange(kDragging);
        }
        if (const bool hot = HitPart(p) == kThumb; hot != m_hot) {
            m_hot = hot;
            Invalidate();
        }
        result = 0;
        return true;
    case DUI_LBUTTONUP:
        ReleaseCapture();
        // After a press, the release always sends kReleased, even when nothing moved; SkinWnd's
        // colour bars apply their tone on this notice.
        if (m_dragging) {
            m_dragging = false;
            NotifyChange(kReleased);
        }
        Invalidate();
        result = 0;
        return true;
    case DUI_MOUSELEAVE:
        if (m_hot) {
            m_hot = false;
            Invalidate();
        }
        result = 0;
        return true;
    case DUI_SETCURSOR:
        // The point comes from wParam here. Returning false when disabled or off the thumb leaves
        // the cursor to other handlers.
        if (!m_enabled || HitPart(PointFromLParam(static_cast<LPARAM>(wParam))) != kThumb) return false;
        SetCursorShape(CursorShape::Hand);
        result = 1;
        return true;
    case DUI_NCHITTEST: result = 1; return true;
    default: return false;
    }
}

void CDirectUISlideBar::Draw(Graphics& g) {
    const Rect all = GetClientRect();
    FillRect(g, all, m_backColour);
    if (const Bitmap* track = m_vertical ? m_frameTurned.get() : m_frameImg.get()) {
        DrawImage(g, all, track, track->Width() / 2, track->Height() / 2, m_alpha);
    }
    const Rect thumb = ThumbRect();
    if (m_fillMode == 1) {
        const int32_t across = m_vertical ? all.width : all.height;
        // Fill mode 1 paints from the track's start to the thumb's middle. A positive thickness is
        // centred and capped at the bar's width; otherwise the fill is inset by m_fillSpace on
        // both sides. Example: across 20, space 6 gives from 6, thick 8; thickness 4 gives from 8,
        // thick 4.
        const int32_t thick = m_fillThickness > 0 ? std::min(m_fillThickness, across) : across - 2 * m_fillSpace;
        const int32_t from = m_fillThickness > 0 ? (across - thick) / 2 : m_fillSpace;
        const int32_t middle = m_vertical ? thumb.y + thumb.height / 2 : thumb.x + thumb.width / 2;
        const Rect fill = m_vertical ? Rect{from, 0, thick, middle} : Rect{0, from, middle, thick};
        FillRect(g, fill, (m_fontColour & 0x00FFFFFFu) | (static_cast<uint32_t>(m_alpha) << 24));
    }
    if (const Bitmap* image = m_vertical ? m_thumbTurned.get() : m_thumbImg.get()) {
        // The disabled frame takes precedence over dragging, and dragging over hot.
        const int frame = !m_enabled ? 3 : m_dragging ? 2 : m_hot ? 1 : 0;
        const Rect src = StripFrame(*image, 4, frame);
        DrawImageGrid(g, thumb, image, src, src.width / 2, src.height / 2, m_alpha);
    } else {
        // Without a thumb image, the thumb is a solid rectangle in the font colour.
        FillRect(g, thumb, m_fontColour);
    }
    DrawFrameRect(g, all, m_frameColour);
}
