// CDirectUIMenu: the items of one popup menu, their vertical layout, drawing and pointer and key
// input. It lives inside a CDirectUIPopMenu window, which shows it, opens its sub-menus and runs
// the modal loop. Items carry flags (separator, inert, disabled, checkable/checked, text, hidden)
// and a command id; a chosen item ends the whole menu chain with its id.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directui/Control.h"

class CDirectUIPopMenu;

namespace menuflag {
constexpr uint32_t kSeparator = 0x4;
constexpr uint32_t kInert = 0x10;
constexpr uint32_t kDisabled = 0x20;
constexpr uint32_t kCheckable = 0x40;
constexpr uint32_t kChecked = 0x80;
constexpr uint32_t kText = 0x200;
constexpr uint32_t kControl = 0x400;
constexpr uint32_t kHidden = 0x1000;
}  // namespace menuflag

// The menu's look (the Pm* keys).
struct MenuLook {
    std::shared_ptr<Bitmap> background, check, subIcon, itemImages;
    int32_t sepX = 0, sepY = 0;
    uint32_t backColour = 0xFEFFFFFFu, frameColour = 0xFEFFFFFFu, selectedItemColour = 0xFE0000FFu;
    uint32_t fontColour = 0xFE000000u, selectedFontColour = 0xFEFFFFFFu, disabledFontColour = 0xFE808080u;
    uint32_t separatorColour = 0xFE808080u;
    int32_t separatorWeight = 1, separatorHeight = 5;
    int checkCount = 2;
    int itemImageCount = 1;
    FontSpec font;
};

class CDirectUIMenu : public CControl {
public:
    static constexpr int32_t kCell = 20;
    // Item states.
    static constexpr int kNormal = 1;
    static constexpr int kPressed = 2;
    static constexpr int kHot = 4;

    struct Item {
        uint32_t flags = menuflag::kText;
        int state = kNormal;
        uint16_t id = 0;
        int image = -1;
        std::u16string text;
        CControl* control = nullptr;
        CDirectUIPopMenu* subMenu = nullptr;  // owned by the menu window
        Rect rect;                             // after layout
    };

    explicit CDirectUIMenu(CDirectUIPopMenu* window) : m_window(window) {}
    std::u16string_view GetTypeName() const override { return u"DirectUIMenu"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    std::vector<Item>& Items() { return m_items; }
    const std::vector<Item>& Items() const { return m_items; }
    MenuLook& Look() { return m_look; }
    // Places the items top to bottom; returns the menu's size.
    Size Layout();
    int ItemAt(Point p) const;
    int GetHotItem() const { return m_hot; }
    void SetHotItem(int index);
    // Up/down: the previous/next item that can be hot, round at the ends.
    void MoveHot(int step);
    // The keys of an open menu (VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT, VK_RETURN, VK_ESCAPE); true when used.
    bool OnKey(uint32_t vk);
    // Acts as a release on the item: toggles a check, chooses it (or opens its sub-menu).
    void Activate(int index);
    int32_t LeftColumn() const { return m_leftColumn; }

private:
    static bool Selectable(const Item& item);
    void OpenSubMenu(int index);

    CDirectUIPopMenu* m_window;
    std::vector<Item> m_items;
    MenuLook m_look;
    int m_hot = -1;
    bool m_menuMode = false;
    int32_t m_leftColumn = 0;
    Rect m_margins;  // left, top, right, bottom
};
