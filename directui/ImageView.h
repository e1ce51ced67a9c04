// CDirectUIImageView ("DirectUIImageView"): a grid of picture items (a preview image and a
// caption each) on cells drawn from "ImVwBtnImg" (4 frames: normal, hot, selected, disabled);
// the hot item shows the delete button "ImVwDelImg" (4 frames) at its top-right corner when
// deleting is allowed. Clicks, double clicks and delete clicks go to the parent as DUI_NOTIFY
// ImageViewNotifyRecord {code, item, data}; DUI_POINTINSIDE answers the item under a point.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directui/Control.h"

struct ImageViewNotifyRecord : NotifyRecord {
    int32_t item = -1;
    intptr_t data = 0;
};

class CDirectUIImageView : public CControl {
public:
    static constexpr int32_t kItemClick = 1;
    static constexpr int32_t kItemDoubleClick = 2;
    static constexpr int32_t kItemDelete = 3;
    static constexpr int32_t kMargin = 8;

    std::u16string_view GetTypeName() const override { return u"DirectUIImageView"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    int AddItem(std::shared_ptr<Bitmap> picture, std::u16string_view caption, intptr_t data);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    intptr_t GetItemData(int index) const;
    void SetSelected(int index);
    int GetSelected() const { return m_selected; }
    // Cell size (default 96 x 96: picture above, caption below).
    void SetItemSize(Size size) { m_cell = size; Invalidate(); }
    void SetDeletable(bool on) { m_deletable = on; Invalidate(); }
    Rect ItemRect(int index) const;
    int ItemAt(Point p) const;
    Rect DeleteRect(int index) const;

private:
    struct Item {
        std::shared_ptr<Bitmap> picture;
        std::u16string caption;
        intptr_t data = 0;
    };
    void NotifyItem(int32_t code, int item);

    std::vector<Item> m_items;
    std::shared_ptr<Bitmap> m_btnImg, m_delImg;
    Size m_cell{96, 96};
    int m_hot = -1, m_selected = -1, m_pressed = -1;
    bool m_deletable = false;
};
