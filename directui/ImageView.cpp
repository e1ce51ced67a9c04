// CDirectUIImageView: item grid layout, hot/selected/pressed states, notices and drawing.
// User-interface thread only.
#include "directui/ImageView.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"

namespace {
// This is the height of the caption strip at the bottom of each cell; the picture area gives up
// this much height.
constexpr int32_t kCaptionHeight = 18;
}

// Both images are cleared first, so a skin without these keys draws no cells and no delete button.
void CDirectUIImageView::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    m_btnImg = m_delImg = nullptr;
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadImageKey(node, u"ImVwBtnImg", m_btnImg);
        ReadImageKey(node, u"ImVwDelImg", m_delImg);
    });
    Invalidate();
}

int CDirectUIImageView::AddItem(std::shared_ptr<Bitmap> picture, std::u16string_view caption, intptr_t data) {
    m_items.push_back(Item{std::move(picture), std::u16string(caption), data});
    Invalidate();
    return GetItemCount() - 1;
}

// Hot, selected and pressed are reset because their indices no longer exist.
void CDirectUIImageView::DeleteAllItems() {
    m_items.clear();
    m_hot = m_selected = m_pressed = -1;
    Invalidate();
}

// An index out of range gives 0, which looks the same as an item whose data is 0.
intptr_t CDirectUIImageView::GetItemData(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index].data : 0;
}

// Anything outside -1..count-1 becomes -1, meaning no selection. No notice is sent; only clicks
// notify.
void CDirectUIImageView::SetSelected(int index) {
    if (index < -1 || index >= GetItemCount()) index = -1;
    if (index == m_selected) return;
    m_selected = index;
    Invalidate();
}

// Columns are how many cell-plus-margin steps fit after the leading margin, with at least 1. For
// example, width 420 with 96-pixel cells gives (420-8)/104 = 3 columns, so index 4 sits at column
// 1, row 1, at (112, 112). A cell width of 0 or less makes every item empty.
Rect CDirectUIImageView::ItemRect(int index) const {
    if (index < 0 || index >= GetItemCount() || m_cell.width <= 0) return {};
    const int32_t columns = std::max(1, (m_rect.width - kMargin) / (m_cell.width + kMargin));
    const int32_t col = index % columns, row = index / columns;
    return {kMargin + col * (m_cell.width + kMargin), kMargin + row * (m_cell.height + kMargin), m_cell.width,
            m_cell.height};
}

int CDirectUIImageView::ItemAt(Point p) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (ItemRect(i).Contains(p)) return i;
    }
    return -1;
}

// The button is a quarter of the image wide (one frame of four) and the full image high, set 2
// pixels in from the cell's top-right corner.
Rect CDirectUIImageView::DeleteRect(int index) const {
    if (!m_delImg || !m_deletable) return {};
    const Rect item = ItemRect(index);
    const int32_t w = m_delImg->Width() / 4, h = m_delImg->Height();
    return item.IsEmpty() ? Rect{} : Rect{item.Right() - w - 2, item.y + 2, w, h};
}

void CDirectUIImageView::NotifyItem(int32_t code, int item) {
    ImageViewNotifyRecord record;
    record.item = item;
    record.data = GetItemData(item);
    Notify(record, code);
}

// The base control gets each message first; only messages it declines reach the cases below.
bool CDirectUIImageView::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    const Point p = PointFromLParam(lParam);
    switch (msg) {
    case DUI_MOUSEMOVE:
        if (const int hot = ItemAt(p); hot != m_hot) {
            m_hot = hot;
            Invalidate();
        }
        result = 0;
        return true;
    case DUI_MOUSELEAVE:
        m_hot = -1;
        Invalidate();
        result = 0;
        return true;
    // The pressed item is not drawn differently, because cell frames depend only on selection and
    // hot state, so nothing is invalidated.
    case DUI_LBUTTONDOWN:
        m_pressed = ItemAt(p);
        SetCapture();
        result = 0;
        return true;
    // The release must fall on the item that was pressed. A release on the delete button only
    // reports it; the item stays in the list. A plain click selects before notifying, so
    // GetSelected already matches in the handler.
    case DUI_LBUTTONUP: {
        ReleaseCapture();
        const int pressed = m_pressed;
        m_pressed = -1;
        if (pressed >= 0 && ItemAt(p) == pressed) {
            if (DeleteRect(pressed).Contains(p)) {
                NotifyItem(kItemDelete, pressed);
            } else {
                SetSelected(pressed);
                NotifyItem(kItemClick, pressed);
            }
        }
        result = 0;
        return true;
    }
    // A double click notifies but does not change the selection.
    case DUI_LBUTTONDBLCLK:
        if (const int item = ItemAt(p); item >= 0) NotifyItem(kItemDoubleClick, item);
        result = 0;
        return true;
    // The query point comes in wParam, and the answer (-1 for none) is written through the int
    // pointer in lParam, which is skipped when null.
    case DUI_POINTINSIDE:
        if (lParam) *reinterpret_cast<int*>(lParam) = ItemAt(PointFromLParam(static_cast<LPARAM>(wParam)));
        result = 0;
        return true;
    case DUI_NCHITTEST: result = 1; return true;
    default: return false;
    }
}

// A cell's frame is 3 when disabled, else 2 when selected, 1 when hot and 0 otherwise.
void CDirectUIImageView::Draw(Graphics& g) {
    FillRect(g, GetClientRect(), m_backColour);
    const FontSpec font = CreateFont(m_fontName, m_fontSize, m_fontStyle);
    for (int i = 0; i < GetItemCount(); ++i) {
        const Rect r = ItemRect(i);
        if (m_btnImg) {
            const int frame = !m_enabled ? 3 : i == m_selected ? 2 : i == m_hot ? 1 : 0;
            const Rect src = StripFrame(*m_btnImg, 4, frame);
            DrawImageGrid(g, r, m_btnImg.get(), src, src.width / 2, src.height / 2, m_alpha);
        }
        const Item& item = m_items[i];
        // The area is inset 6 pixels on every side and stops above the caption: a 96 x 96 cell
        // gives 84 x 66.
        const Rect area{r.x + 6, r.y + 6, r.width - 12, r.height - 12 - kCaptionHeight};
        if (item.picture && item.picture->Width() > 0 && !area.IsEmpty()) {
            // Fitted inside the area, keeping its proportions.
            const int64_t pw = item.picture->Width(), ph = item.picture->Height();
            // The picture is fitted to the width first, and to the height if it is too tall. A 200
            // x 100 picture in 84 x 66 becomes 84 x 42, 12 pixels down; 100 x 200 becomes 33 x 66.
            // The 64-bit products avoid overflow, and the Width() > 0 test prevents dividing by
            // pw. A zero height gives h = 0, so ph is never a divisor.
            int32_t w = area.width, h = static_cast<int32_t>(area.width * ph / pw);
            if (h > area.height) {
                h = area.height;
                w = static_cast<int32_t>(area.height * pw / ph);
            }
            g.DrawImage(*item.picture, {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h},
                        {0, 0, item.picture->Width(), item.picture->Height()}, m_alpha);
        }
        // The caption sits 4 pixels above the cell bottom, inset 2 pixels on each side.
        DrawText(g, item.caption, {r.x + 2, r.Bottom() - kCaptionHeight - 4, r.width - 4, kCaptionHeight}, TextColour(),
                 font, text::kCentre | text::kVCentre | text::kEllipsis, m_alpha);
        // Only the hot item shows the delete button, always in frame 0.
        if (i == m_hot && m_delImg && m_deletable) {
            DrawImageGrid(g, DeleteRect(i), m_delImg.get(), StripFrame(*m_delImg, 4, 0), -1, -1, m_alpha);
        }
    }
    // The outer frame is drawn last, over the cells.
    DrawFrameRect(g, GetClientRect(), m_frameColour);
}
