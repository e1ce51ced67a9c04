// CDirectUIHead ("DirectUIHead"): a list header of items side by side (text, width, sort arrow).
// A click on an item sends DUI_NOTIFY {code kHeadItemClick, item}; dragging an item's right edge
// resizes it live and sends {code kHeadItemResized, item}. The owner sorts and then sets the
// arrow with SetSortState. Items start at -GetOffset() so that the header follows a list
// scrolled sideways.
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "directui/Container.h"

constexpr int32_t kHeadItemClick = -322;
constexpr int32_t kHeadItemResized = -321;

struct HeadNotifyRecord : NotifyRecord {
    int32_t item = -1;
    int32_t width = 0;  // the item's width after the change
};

class CDirectUIHead : public CContainer {
public:
    enum Sort { kNoSort = 0, kAscending = 1, kDescending = 2 };

    std::u16string_view GetTypeName() const override { return u"DirectUIHead"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    // Inserts before `index` (at the end when out of range); returns the new item's index.
    int InsertItem(int index, std::u16string_view text, int32_t width);
    bool DeleteItem(int index);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool SetItemWidth(int index, int32_t width);
    int32_t GetItemWidth(int index) const;
    bool SetItemText(int index, std::u16string_view text);
    std::u16string GetItemText(int index) const;
    // Shows the arrow on one item (the others lose theirs).
    void SetSortState(int index, Sort sort);
    Sort GetSortState(int index) const;
    // Horizontal scroll of the items in pixels.
    void SetOffset(int32_t offset);
    int32_t GetOffset() const { return m_offset; }
    // The item's rectangle in local coordinates, and the item under a point (-1 for none).
    Rect ItemRect(int index) const;
    int ItemAt(Point p) const;

    static constexpr int32_t kMinItemWidth = 8;

private:
    struct Item {
        std::u16string text;
        int32_t width = 0;
        Sort sort = kNoSort;
    };
    // The item whose right edge is within 3 pixels of p.x, or -1.
    int EdgeAt(Point p) const;
    void NotifyItem(int32_t code, int item);

    std::vector<Item> m_items;
    std::shared_ptr<Bitmap> m_itemImg, m_sortImg;
    int32_t m_sepX = -1, m_sepY = -1;
    int32_t m_offset = 0;
    int m_hot = -1, m_pressed = -1;
    int m_sizing = -1;          // item being resized
    int32_t m_sizingFrom = 0;   // pointer x minus the item's width when sizing started
};
