// CDirectUIHead: item layout, hot/pressed states, clicks and edge dragging, drawing with the
// skin's item and sort strips. User-interface thread only.
#include "directui/Head.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

// Both images are cleared and both separators set back to -1 before the skin is read, so a skin
// without these keys gets no image and a split at half the frame. Any node that ReadSkinNodes
// visits may set them.
void CDirectUIHead::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CContainer::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_itemImg = m_sortImg = nullptr;
    m_sepX = m_sepY = -1;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"HeadItemImg", m_itemImg);
        ReadImageKey(node, u"HeadSortImg", m_sortImg);
        node.GetInt(u"HeadItemSepX", m_sepX);
        node.GetInt(u"HeadItemSepY", m_sepY);
        ReadTextKeys(node, u"Head");
    });
    Invalidate();
}

// A negative width is stored as 0, and an index outside 0..count is changed into an append. For
// example, with 3 items, index 7 becomes 3, and 3 is returned.
int CDirectUIHead::InsertItem(int index, std::u16string_view text, int32_t width) {
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    m_items.insert(m_items.begin() + index, Item{std::u16string(text), std::max(0, width), kNoSort});
    Invalidate();
    return index;
}

// Hot, pressed and sizing go back to -1 because every index after the erased one shifts down by
// one.
bool CDirectUIHead::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return false;
    m_items.erase(m_items.begin() + index);
    m_hot = m_pressed = m_sizing = -1;
    Invalidate();
    return true;
}

// This returns true for any valid index even when the width is unchanged, so the drag handler
// sends a resize notice on every move. It invalidates only when the width actually changes.
bool CDirectUIHead::SetItemWidth(int index, int32_t width) {
    if (index < 0 || index >= GetItemCount()) return false;
    width = std::max(0, width);
    if (m_items[index].width != width) {
        m_items[index].width = width;
        Invalidate();
    }
    return true;
}

int32_t CDirectUIHead::GetItemWidth(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index].width : 0;
}

bool CDirectUIHead::SetItemText(int index, std::u16string_view text) {
    if (index < 0 || index >= GetItemCount()) return false;
    m_items[index].text = text;
    Invalidate();
    return true;
}

std::u16string CDirectUIHead::GetItemText(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index].text : std::u16string();
}

// Any index outside the items clears every arrow. For example, SetSortState(-1, kAscending) leaves
// all items at kNoSort.
void CDirectUIHead::SetSortState(int index, Sort sort) {
    for (int i = 0; i < GetItemCount(); ++i) m_items[i].sort = i == index ? sort : kNoSort;
    Invalidate();
}

CDirectUIHead::Sort CDirectUIHead::GetSortState(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index].sort : kNoSort;
}

void CDirectUIHead::SetOffset(int32_t offset) {
    if (offset == m_offset) return;
    m_offset = offset;
    Invalidate();
}

// The left edge is the sum of the widths before the item, minus the offset. For example, with
// widths 100 and 80 and offset 30, item 1 spans x 70..150.
Rect CDirectUIHead::ItemRect(int index) const {
    if (index < 0 || index >= GetItemCount()) return {};
    int32_t x = -m_offset;
    for (int i = 0; i < index; ++i) x += m_items[i].width;
    return {x, 0, m_items[index].width, m_rect.height};
}

// Each span is half-open, [x, x + width), so an item of width 0 is never hit. Points above or
// below the strip give -1.
int CDirectUIHead::ItemAt(Point p) const {
    if (p.y < 0 || p.y >= m_rect.height) return -1;
    int32_t x = -m_offset;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (p.x >= x && p.x < x + m_items[i].width) return i;
        x += m_items[i].width;
    }
    return -1;
}

// This checks no y range, and the leftmost match wins. With widths 100 and 80 and offset 0, x 98
// gives edge 0 and x 183 gives edge 1. A zero-width item shares its left neighbour's edge, and the
// neighbour is the one returned.
int CDirectUIHead::EdgeAt(Point p) const {
    int32_t x = -m_offset;
    for (int i = 0; i < GetItemCount(); ++i) {
        x += m_items[i].width;
        if (p.x >= x - 3 && p.x <= x + 3) return i;
    }
    return -1;
}

// The width is read at notice time, so a resize notice carries the new width.
void CDirectUIHead::NotifyItem(int32_t code, int item) {
    HeadNotifyRecord record;
    record.item = item;
    record.width = GetItemWidth(item);
    Notify(record, code);
}

bool CDirectUIHead::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const Point p = PointFromLParam(lParam);
    switch (msg) {
    // An edge takes priority over pressing an item. m_sizingFrom keeps the pointer's distance from
    // the edge: width 100, pressed at 102, gives 2, so a move to 150 makes the width 148.
    case DUI_LBUTTONDOWN:
        m_sizing = EdgeAt(p);
        if (m_sizing >= 0) {
            m_sizingFrom = p.x - m_items[m_sizing].width;
        } else {
            m_pressed = ItemAt(p);
        }
        SetCapture();
        Invalidate();
        result = 0;
        return true;
    case DUI_MOUSEMOVE:
        // While dragging, the width is held at kMinItemWidth (8) or more, although SetItemWidth
        // itself accepts 0.
        if (m_sizing >= 0 && (wParam & MK_LBUTTON)) {
            if (SetItemWidth(m_sizing, std::max(kMinItemWidth, p.x - m_sizingFrom))) NotifyItem(kHeadItemResized, m_sizing);
        } else if (const int hot = ItemAt(p); hot != m_hot) {
            m_hot = hot;
            Invalidate();
        }
        result = 0;
        return true;
    // Pressed and sizing state are cleared before the click notice, so the parent sees a header at
    // rest. A click counts only if the button is released over the item it was pressed on.
    case DUI_LBUTTONUP: {
        ReleaseCapture();
        const int pressed = m_pressed;
        m_pressed = -1;
        m_sizing = -1;
        Invalidate();
        if (pressed >= 0 && ItemAt(p) == pressed) NotifyItem(kHeadItemClick, pressed);
        result = 0;
        return true;
    }
    case DUI_MOUSELEAVE:
        m_hot = -1;
        Invalidate();
        result = 0;
        return true;
    // The cursor position arrives in wParam. During a drag the sizing cursor stays even when the
    // pointer leaves the edge.
    case DUI_SETCURSOR:
        SetCursorShape(m_sizing >= 0 || EdgeAt(PointFromLParam(static_cast<LPARAM>(wParam))) >= 0 ? CursorShape::SizeWE
                                                                                              : CursorShape::Arrow);
        result = 1;
        return true;
    case DUI_NCHITTEST: result = 1; return true;  // a header is no place to drag the window
    // Only messages not handled above reach the container; the ones above are never offered to it.
    default: return CContainer::ProcessMessage(msg, wParam, lParam, result);
    }
}

// Items lying wholly left or right of the control, or with zero size, are skipped. The strip frame
// is 3 when disabled, otherwise 2 when pressed, 1 when hot and 0 otherwise, in that priority.
void CDirectUIHead::Draw(Graphics& g) {
    FillRect(g, GetClientRect(), m_backColour);
    const FontSpec font = CreateFont(m_fontName, m_fontSize, m_fontStyle);
    for (int i = 0; i < GetItemCount(); ++i) {
        const Rect r = ItemRect(i);
        if (r.Right() < 0 || r.x >= m_rect.width || r.IsEmpty()) continue;
        const int frame = !m_enabled ? 3 : m_pressed == i ? 2 : m_hot == i ? 1 : 0;
        if (m_itemImg) {
            const Rect src = StripFrame(*m_itemImg, 4, frame);
            DrawImageGrid(g, r, m_itemImg.get(), src, m_sepX >= 0 ? m_sepX : src.width / 2,
                          m_sepY >= 0 ? m_sepY : src.height / 2, m_alpha);
        } else {
            DrawFrameRect(g, r, m_frameColour);
        }
        // Text runs from 6 pixels inside the left edge to 4 pixels short of the right edge, or to
        // 2 pixels before the arrow when an arrow is shown. Ascending uses frame 0 and descending
        // frame 1.
        int32_t textRight = r.Right() - 4;
        if (m_items[i].sort != kNoSort && m_sortImg) {
            const Rect src = StripFrame(*m_sortImg, 2, m_items[i].sort == kAscending ? 0 : 1);
            // The arrow keeps its own size, sits 4 pixels from the right edge and is centred
            // vertically.
            const Rect arrow{r.Right() - src.width - 4, r.y + (r.height - src.height) / 2, src.width, src.height};
            DrawImageGrid(g, arrow, m_sortImg.get(), src, -1, -1, m_alpha);
            textRight = arrow.x - 2;
        }
        DrawText(g, m_items[i].text, {r.x + 6, r.y, textRight - r.x - 6, r.height}, TextColour(), font,
                 text::kLeft | text::kVCentre | text::kEllipsis, m_alpha);
    }
}
