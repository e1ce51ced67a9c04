// CDirectUIPopMenu ("DirectUIPopMenu"): a popup menu in its own translucent pop-up window.
// Build it with AppendItem/InsertSubMenu, name it after its skin node ("RadioTreeMenu") and call
// TrackPopup: the menu opens at the point (to the left/above when it would cross the screen's
// right/bottom edge), runs a nested modal loop and returns the chosen command id, 0 when it
// closed without a choice (a click outside, Esc). Unless kReturnCommand is given, a choice is
// also sent to the owner control as DUI_COMMAND (id | 1 << 16, menu).
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "directui/Menu.h"
#include "directui/WinCtrlImpl.h"

class CDirectUIPopMenu : public CWinCtrlImpl, public IMessageFilter {
public:
    static constexpr uint32_t kReturnCommand = 0x0100;

    CDirectUIPopMenu();
    ~CDirectUIPopMenu() override;
    std::u16string_view GetTypeName() const override { return u"DirectUIPopMenu"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(MSG* msg) override;

    // Appends a text item.
    void AppendItem(uint16_t id, std::u16string_view text);
    void AppendSeparator();
    // A text item opening `subMenu` (owned from now on), before `position` or at the end.
    void InsertSubMenu(int position, std::unique_ptr<CDirectUIPopMenu> subMenu, std::u16string_view text);
    // A new empty sub-menu sharing this menu's owner and skin (insert it with InsertSubMenu).
    std::unique_ptr<CDirectUIPopMenu> CreateSubMenu() const;
    bool RemoveSubMenu(int position);
    void SetItemChecked(int index, bool checked);
    // By command id, in this menu and its sub-menus.
    bool EnableItem(uint16_t id, bool enabled);
    bool CheckItem(uint16_t id, bool checked);
    int GetItemCount() const { return static_cast<int>(m_menu.Items().size()); }
    CDirectUIMenu& Menu() { return m_menu; }

    // Shows the menu at the screen point and waits for the choice (see above).
    uint16_t TrackPopup(int32_t x, int32_t y, uint32_t flags, CControl* owner, CSkinLoader* loader = nullptr);
    bool IsOpen() const { return m_open; }

    // Used by the items: opens this sub-menu beside `item` (screen rectangle), or closes it.
    void OpenAt(const Rect& item, CDirectUIPopMenu* parent);
    void CloseMenu();
    // Ends the whole chain with `id` (0: no choice).
    void Choose(uint16_t id);
    CDirectUIPopMenu* Root();
    CDirectUIPopMenu* OpenChild();
    CControl* Owner() const { return m_owner; }
    bool OwnerEnabled() const { return !m_owner || m_owner->IsEnabled(); }
    // Where the window went (screen rectangle).
    Rect Placement() const { return m_placement; }
    // The screen-edge placement: the menu of `size` at `point` on `screen`.
    static Rect PlaceAt(Point point, Size size, const Rect& screen);
    static Rect PlaceBeside(const Rect& item, Size size, const Rect& screen);

private:
    bool Open(const Rect& screenRect, HWND ownerWindow);

    CDirectUIMenu m_menu{this};
    std::vector<std::unique_ptr<CDirectUIPopMenu>> m_subMenus;
    CDirectUIPopMenu* m_parent = nullptr;
    CControl* m_owner = nullptr;
    CSkinLoader* m_loader = nullptr;
    bool m_open = false;
    bool m_done = false;
    uint16_t m_chosen = 0;
    Rect m_placement;
};
