// CDirectUIScrollBar: part geometry, pointer handling with repeating arrows and pages, thumb
// dragging, and drawing from the skin's strips. User-interface thread only.
#include "directui/ScrollBar.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

namespace {
// Smallest thumb length in pixels, unless the track itself is shorter.
constexpr int32_t kMinThumb = 12;
}

CDirectUIScrollBar::CDirectUIScrollBar() = default;

void CDirectUIScrollBar::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_btnImg = m_thumbImg = m_bkImg = nullptr;
    m_thumbSepX = m_thumbSepY = 0;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"SBrBtnImg", m_btnImg);
        ReadImageKey(node, u"SBrThumbImg", m_thumbImg);
        ReadImageKey(node, u"SBrBkImg", m_bkImg);
        node.GetInt(u"SBrThumbSepX", m_thumbSepX);
        node.GetInt(u"SBrThumbSepY", m_thumbSepY);
    });
    // The skin's strips are drawn as they are on a vertical bar; transposed copies serve a
    // horizontal one. The button strip has 8 frames, four states of the up arrow then four of the
    // down arrow, and the thumb strip 4; the copies are made once per skin load.
    m_btnTurned = m_btnImg ? std::make_shared<Bitmap>(TransposeStrip(*m_btnImg, 8)) : nullptr;
    m_thumbTurned = m_thumbImg ? std::make_shared<Bitmap>(TransposeStrip(*m_thumbImg, 4)) : nullptr;
    Invalidate();
}

void CDirectUIScrollBar::SetVertical(bool vertical) {
    if (vertical == m_vertical) return;
    m_vertical = vertical;
    Invalidate();
}

// The highest position still keeps a whole page in range, with a page of 0 counted as 1: min 0,
// max 100, page 10 gives 91; a page of 200 gives min 0.
int32_t CDirectUIScrollBar::GetMaxPos() const { return std::max(m_min, m_max - std::max(m_page, 1) + 1); }

void CDirectUIScrollBar::SetScrollInfo(int32_t minimum, int32_t maximum, int32_t page) {
    // The maximum is raised to the minimum and a negative page becomes 0; the position is clamped
    // again so it stays valid in the new range.
    maximum = std::max(minimum, maximum);
    page = std::max(0, page);
    if (minimum == m_min && maximum == m_max && page == m_page) return;
    m_min = minimum;
    m_max = maximum;
    m_page = page;
    m_pos = std::clamp(m_pos, m_min, GetMaxPos());
    Invalidate();
}

void CDirectUIScrollBar::SetPos(int32_t pos) {
    pos = std::clamp(pos, m_min, GetMaxPos());
    if (pos == m_pos) return;
    m_pos = pos;
    Invalidate();
}

int32_t CDirectUIScrollBar::ArrowLength() const {
    // Square arrows, shrunk when the bar is too short for two of them.
    return std::min(Thickness(), Length() / 2);
}

void CDirectUIScrollBar::ThumbSpan(int32_t& start, int32_t& length) const {
    const int32_t arrow = ArrowLength();
    // The track lies between the arrows and the thumb's share of it is page over range, with
    // 64-bit products against overflow. A 16×200 vertical bar over 0–100 with page 10 has arrow
    // 16, track 168 and length 168·10/101 = 16; at position 45 the start is 16 + 152·45/91 = 91.
    const int32_t track = Length() - 2 * arrow;
    const int64_t range = int64_t{m_max} - m_min + 1;
    length = range > 0 ? static_cast<int32_t>(int64_t{track} * std::max(m_page, 1) / range) : track;
    // The length never exceeds the track and is at least 12 when the track allows it.
    length = std::clamp(length, std::min(kMinThumb, track), std::max(track, 0));
    const int64_t span = int64_t{GetMaxPos()} - m_min;
    const int32_t room = track - length;
    // With nothing to scroll (span 0) the thumb sits at the start of the track.
    start = arrow + (span > 0 ? static_cast<int32_t>(int64_t{room} * (m_pos - m_min) / span) : 0);
}

Rect CDirectUIScrollBar::Along(int32_t start, int32_t length) const {
    return m_vertical ? Rect{0, start, m_rect.width, length} : Rect{start, 0, length, m_rect.height};
}

Rect CDirectUIScrollBar::PartRect(Part part) const {
    const int32_t arrow = ArrowLength();
    int32_t start = 0, length = 0;
    ThumbSpan(start, length);
    switch (part) {
    case kArrowUp: return Along(0, arrow);
    case kArrowDown: return Along(Length() - arrow, arrow);
    case kThumb: return Along(start, length);
    // The page areas are the gaps between the arrows and the thumb; either may have zero length.
    case kPageUpArea: return Along(arrow, start - arrow);
    case kPageDownArea: return Along(start + length, Length() - arrow - start - length);
    default: return {};
    }
}

CDirectUIScrollBar::Part CDirectUIScrollBar::HitPart(Point p) const {
    // The first part whose rectangle contains the point wins, arrows before the thumb and the
    // thumb before the page areas.
    for (Part part : {kArrowUp, kArrowDown, kThumb, kPageUpArea, kPageDownArea}) {
        if (PartRect(part).Contains(p)) return part;
    }
    return kNone;
}

void CDirectUIScrollBar::Notify(int code) {
    const UINT msg = m_vertical ? DUI_VSCROLL : DUI_HSCROLL;
    SendControlMessage(GetOwner(), msg, MakeWParam(static_cast<DWORD>(code), static_cast<DWORD>(m_pos)),
                       reinterpret_cast<LPARAM>(this));
}

void CDirectUIScrollBar::Step(Part part) {
    // A page moves at least 1; the message goes out even when clamping left the position
    // unchanged, as with an up arrow at the top.
    const int32_t page = std::max(1, m_page);
    switch (part) {
    case kArrowUp: SetPos(m_pos - m_lineStep); Notify(scroll::kLineUp); break;
    case kArrowDown: SetPos(m_pos + m_lineStep); Notify(scroll::kLineDown); break;
    case kPageUpArea: SetPos(m_pos - page); Notify(scroll::kPageUp); break;
    case kPageDownArea: SetPos(m_pos + page); Notify(scroll::kPageDown); break;
    default: break;
    }
}

bool CDirectUIScrollBar::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    const Point p = PointFromLParam(lParam);
    switch (msg) {
    case DUI_LBUTTONDOWN:
    case DUI_LBUTTONDBLCLK: {
        // The pointer is captured so moves and the release arrive here even outside the bar. On
        // the thumb the offset is kept so the thumb does not jump to the pointer; an arrow or page
        // area steps once at once and the timer repeats it every kRepeatMs.
        const Part part = HitPart(p);
        m_pressed = part;
        SetCapture();
        if (part == kThumb) {
            m_dragOffset = (m_vertical ? p.y : p.x) - (m_vertical ? PartRect(kThumb).y : PartRect(kThumb).x);
        } else if (part != kNone) {
            Step(part);
            ::SetTimer(this, part == kArrowUp || part == kArrowDown ? kArrowTimer : kPageTimer, kRepeatMs);
        }
        Invalidate();
        result = 0;
        return true;
    }
    case DUI_MOUSEMOVE: {
        if (m_pressed == kThumb && (wParam & MK_LBUTTON)) {
            int32_t start = 0, length = 0;
            ThumbSpan(start, length);
            const int32_t arrow = ArrowLength();
            const int32_t room = Length() - 2 * arrow - length;
            // The pointer minus the offset is clamped to [0, room] and scaled onto [min, max
            // position]: with room 152 and span 91, at = 76 gives 91·76/152 = 45.
            const int32_t at = (m_vertical ? p.y : p.x) - m_dragOffset - arrow;
            const int64_t span = int64_t{GetMaxPos()} - m_min;
            const int32_t pos = room > 0 ? m_min + static_cast<int32_t>(span * std::clamp(at, 0, room) / room) : m_min;
            if (pos != m_pos) {
                SetPos(pos);
                Notify(scroll::kThumbTrack);
            }
        }
        // The hot part is tracked on every move, pressed or not, and repainted only when it
        // changes.
        const Part hot = HitPart(p);
        if (hot != m_hot) {
            m_hot = hot;
            Invalidate();
        }
        result = 0;
        return true;
    }
    case DUI_LBUTTONUP: {
        ::KillTimer(this, kArrowTimer);
        ::KillTimer(this, kPageTimer);
        ReleaseCapture();
        const Part was = m_pressed;
        m_pressed = kNone;
        // Releasing the thumb reports its final position before the end; a press that hit no part
        // sends nothing.
        if (was == kThumb) Notify(scroll::kThumbPosition);
        if (was != kNone) Notify(scroll::kEndScroll);
        Invalidate();
        result = 0;
        return true;
    }
    case DUI_TIMER:
        if (wParam == kArrowTimer || wParam == kPageTimer) {
            // Pages repeat only while the thumb has not reached the pointer yet.
            if (m_pressed != kNone && m_pressed != kThumb) Step(m_pressed);
            result = 0;
            return true;
        }
        return false;
    case DUI_MOUSELEAVE:
        if (m_hot != kNone) {
            m_hot = kNone;
            Invalidate();
        }
        result = 0;
        return true;
    // The wheel and the focus query go to the owner, whose answer is returned.
    case DUI_MOUSEWHEEL: result = SendControlMessage(GetOwner(), msg, wParam, lParam); return true;
    case DUI_QUERYFOCUSTARGET:
        result = SendControlMessage(GetOwner(), msg, wParam, lParam);
        return true;
    case DUI_SETCURSOR:
        SetCursorShape(CursorShape::Arrow);
        result = 1;
        return true;
    default: return false;
    }
}

void CDirectUIScrollBar::Draw(Graphics& g) {
    const Rect all = GetClientRect();
    if (m_bkImg) {
        DrawImage(g, all, m_bkImg.get(), m_bkImg->Width() / 2, m_bkImg->Height() / 2, m_alpha);
    } else {
        FillRect(g, all, m_backColour);
    }
    auto stateOf = [&](Part part) {
        // State indexes: 3 disabled, 2 pressed, 1 hot, 0 normal; the down arrow's frames start at
        // 4.
        if (!m_enabled) return 3;
        if (m_pressed == part) return 2;
        return m_hot == part ? 1 : 0;
    };
    // A horizontal bar draws the turned copies.
    const Bitmap* btn = m_vertical ? m_btnImg.get() : m_btnTurned.get();
    if (btn) {
        DrawImageGrid(g, PartRect(kArrowUp), btn, StripFrame(*btn, 8, stateOf(kArrowUp)), -1, -1, m_alpha);
        DrawImageGrid(g, PartRect(kArrowDown), btn, StripFrame(*btn, 8, 4 + stateOf(kArrowDown)), -1, -1, m_alpha);
    }
    const Bitmap* thumb = m_vertical ? m_thumbImg.get() : m_thumbTurned.get();
    const Rect t = PartRect(kThumb);
    // The thumb is drawn only when the range is longer than a page and the thumb has area; the
    // separators are swapped for a turned image because its axes are exchanged.
    if (thumb && m_max - m_min + 1 > m_page && !t.IsEmpty()) {
        const int32_t sx = m_vertical ? m_thumbSepX : m_thumbSepY;
        const int32_t sy = m_vertical ? m_thumbSepY : m_thumbSepX;
        DrawImageGrid(g, t, thumb, StripFrame(*thumb, 4, stateOf(kThumb)), sx, sy, m_alpha);
    }
    DrawFrameRect(g, all, m_frameColour);
}
