// CDirectUIPopMenu: the menu window, its skin keys, placement at the screen edges, sub-menus and
// the nested modal loop of TrackPopup. User-interface thread only.
#include "directui/PopMenu.h"

#include <algorithm>

#include "directui/SkinLoader.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

CDirectUIPopMenu::CDirectUIPopMenu() {
    SetShapeMode(2);
    // The menu control becomes this window's only content, with this window as its parent.
    m_menu.Create(u"", {}, this, 0);
}

CDirectUIPopMenu::~CDirectUIPopMenu() {
    // Sub-menus are destroyed before this menu's own host window.
    m_subMenus.clear();
    DestroyHostWindow();
}

void CDirectUIPopMenu::LoadSkinProperties(CSkinLoader* loader, bool, int lookupMode) {
    // The window's size comes from its items, never from a "Position".
    CWinCtrlImpl::LoadSkinProperties(loader, false, lookupMode);
    MenuLook& look = m_menu.Look();
    // The look is reset to its defaults first, so keys missing from the skin fall back to those
    // defaults rather than to values from an earlier load.
    look = MenuLook{};
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        node.GetImage(u"PmBkImg", look.background);
        node.GetInt(u"PmSepX", look.sepX);
        node.GetInt(u"PmSepY", look.sepY);
        node.GetColour(u"PmBkClr", look.backColour);
        node.GetColour(u"PmFrameClr", look.frameColour);
        node.GetColour(u"PmSelItemClr", look.selectedItemColour);
        node.GetColour(u"PmFontClr", look.fontColour);
        node.GetColour(u"PmSelFontClr", look.selectedFontColour);
        node.GetColour(u"PmDisableFontClr", look.disabledFontColour);
        node.GetColour(u"PmSepClr", look.separatorColour);
        node.GetInt(u"PmSepWeight", look.separatorWeight);
        node.GetInt(u"PmSepHeight", look.separatorHeight);
        node.GetImage(u"PmCheckImg", look.check);
        node.GetInt(u"PmCheckCount", look.checkCount);
        node.GetImage(u"PmSubIcon", look.subIcon);
        ReadTextKeys(node, u"Win");
    });
    // The font is built after the text keys are read, from the window's font name and size.
    look.font = FontSpec{Graphics::ResolveFamily(m_fontName), m_fontSize, 0};
}

void CDirectUIPopMenu::AppendItem(uint16_t id, std::u16string_view text) {
    CDirectUIMenu::Item item;
    item.id = id;
    item.text = text;
    m_menu.Items().push_back(std::move(item));
}

void CDirectUIPopMenu::AppendSeparator() {
    CDirectUIMenu::Item item;
    item.flags = menuflag::kSeparator;
    m_menu.Items().push_back(std::move(item));
}

void CDirectUIPopMenu::InsertSubMenu(int position, std::unique_ptr<CDirectUIPopMenu> subMenu, std::u16string_view text) {
    CDirectUIMenu::Item item;
    item.text = text;
    item.subMenu = subMenu.get();
    // The sub-menu is owned by m_subMenus. The item holds a plain pointer to it, which stays valid
    // until RemoveSubMenu or this menu's destruction.
    subMenu->m_parent = this;
    m_subMenus.push_back(std::move(subMenu));
    auto& items = m_menu.Items();
    // A position outside the item list appends the item at the end.
    const auto at = position >= 0 && position < static_cast<int>(items.size()) ? items.begin() + position : items.end();
    items.insert(at, std::move(item));
}

// The new menu copies the name, owner and loader but is not linked in until InsertSubMenu.
std::unique_ptr<CDirectUIPopMenu> CDirectUIPopMenu::CreateSubMenu() const {
    auto sub = std::make_unique<CDirectUIPopMenu>();
    sub->SetName(m_name);
    sub->m_owner = m_owner;
    sub->m_loader = m_loader;
    return sub;
}

bool CDirectUIPopMenu::RemoveSubMenu(int position) {
    auto& items = m_menu.Items();
    if (position < 0 || position >= static_cast<int>(items.size()) || !items[position].subMenu) return false;
    CDirectUIPopMenu* sub = items[position].subMenu;
    // The sub-menu is closed before its item and its ownership are dropped.
    sub->CloseMenu();
    items.erase(items.begin() + position);
    std::erase_if(m_subMenus, [&](const auto& m) { return m.get() == sub; });
    Invalidate();
    return true;
}

void CDirectUIPopMenu::SetItemChecked(int index, bool checked) {
    auto& items = m_menu.Items();
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    uint32_t& flags = items[index].flags;
    // Exactly one of checked and checkable is left set, so this makes an item checkable even if it
    // was not before.
    flags = (flags & ~(menuflag::kChecked | menuflag::kCheckable)) | (checked ? menuflag::kChecked : menuflag::kCheckable);
    m_menu.Invalidate();
}

bool CDirectUIPopMenu::EnableItem(uint16_t id, bool enabled) {
    bool found = false;
    for (auto& item : m_menu.Items()) {
        // Every matching item in this menu and in every sub-menu changes, not only the first
        // match; separators are never touched. The result is true when any match was found.
        if (item.id == id && !(item.flags & menuflag::kSeparator)) {
            item.flags = enabled ? (item.flags & ~menuflag::kDisabled) : (item.flags | menuflag::kDisabled);
            found = true;
        }
        if (item.subMenu) found |= item.subMenu->EnableItem(id, enabled);
    }
    m_menu.Invalidate();
    return found;
}

bool CDirectUIPopMenu::CheckItem(uint16_t id, bool checked) {
    bool found = false;
    auto& items = m_menu.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == id && !(items[i].flags & menuflag::kSeparator)) {
            SetItemChecked(static_cast<int>(i), checked);
            found = true;
        }
        if (items[i].subMenu) found |= items[i].subMenu->CheckItem(id, checked);
    }
    return found;
}

Rect CDirectUIPopMenu::PlaceAt(Point point, Size size, const Rect& screen) {
    Rect r{point.x, point.y, size.width, size.height};
    // The menu flips left or up when it would cross the right or bottom edge, then is clamped to
    // the top-left. Example: screen right 1920, x 1850, width 120 gives Right 1970, so x becomes
    // 1730.
    if (r.Right() > screen.Right()) r.x = point.x - size.width;
    if (r.Bottom() > screen.Bottom()) r.y = point.y - size.height;
    r.x = std::max(r.x, screen.x);
    r.y = std::max(r.y, screen.y);
    return r;
}

Rect CDirectUIPopMenu::PlaceBeside(const Rect& item, Size size, const Rect& screen) {
    Rect r{item.Right(), item.y, size.width, size.height};
    // A sub-menu opens to the right of its item and flips to the item's left when that crosses the
    // edge. At the bottom it is shifted up to end on the edge instead of flipping.
    if (r.Right() > screen.Right()) r.x = item.x - size.width;
    if (r.Bottom() > screen.Bottom()) r.y = screen.Bottom() - size.height;
    r.x = std::max(r.x, screen.x);
    r.y = std::max(r.y, screen.y);
    return r;
}

bool CDirectUIPopMenu::Open(const Rect& anchor, HWND ownerWindow) {
    // The host window is created once, 1 by 1 pixel at the anchor; its real size comes from Layout
    // on every open, so item changes show.
    if (!GetHwnd()) {
        const uint32_t flags = NativeWindow::kPopup | NativeWindow::kTopmost | NativeWindow::kNoActivate | NativeWindow::kTool;
        if (!CreateHostWindow(ownerWindow, {anchor.x, anchor.y, 1, 1}, {}, m_loader, flags)) return false;
    }
    const Size size = m_menu.Layout();
    const Rect screen = GetScreenRect({anchor.x, anchor.y});
    m_placement = m_parent ? PlaceBeside(anchor, size, screen) : PlaceAt({anchor.x, anchor.y}, size, screen);
    GetNativeWindow()->SetGeometry(m_placement);
    m_menu.SetRect(0, 0, size.width, size.height);
    m_menu.SetHotItem(-1);
    m_open = true;
    Invalidate();
    GetNativeWindow()->Show(false);
    UpdateWindow();
    return true;
}

void CDirectUIPopMenu::OpenAt(const Rect& item, CDirectUIPopMenu* parent) {
    // An open sub-menu ignores the call. Otherwise it takes its parent's owner, loader and name
    // before opening.
    if (m_open) return;
    m_parent = parent;
    m_owner = parent->m_owner;
    m_loader = parent->m_loader;
    SetName(parent->GetName());
    Open(item, parent->GetHwnd());
}

CDirectUIPopMenu* CDirectUIPopMenu::Root() {
    CDirectUIPopMenu* m = this;
    while (m->m_parent) m = m->m_parent;
    return m;
}

CDirectUIPopMenu* CDirectUIPopMenu::OpenChild() {
    for (auto& sub : m_subMenus) {
        if (sub->m_open) return sub.get();
    }
    return nullptr;
}

void CDirectUIPopMenu::CloseMenu() {
    // Children are closed first even when this menu is already closed. The parent's menu is then
    // repainted to drop the highlight.
    for (auto& sub : m_subMenus) sub->CloseMenu();
    if (!m_open) return;
    m_open = false;
    m_menu.SetHotItem(-1);
    DestroyHostWindow();
    if (m_parent) m_parent->m_menu.Invalidate();
}

void CDirectUIPopMenu::Choose(uint16_t id) {
    CDirectUIPopMenu* root = Root();
    // The choice and the done flag are set on the root, whose m_done is the flag TrackPopup's
    // modal loop watches.
    root->m_chosen = id;
    root->m_done = true;
}

bool CDirectUIPopMenu::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
    // Keys go to the deepest open sub-menu. A system key ends the chain with no choice, and every
    // key-down is consumed while the menu runs.
    CDirectUIPopMenu* deepest = this;
    while (CDirectUIPopMenu* child = deepest->OpenChild()) deepest = child;
    if (msg->message == WM_SYSKEYDOWN) {
        Choose(0);
        return true;
    }
    deepest->m_menu.OnKey(static_cast<uint32_t>(msg->wParam));
    // While a menu is open, keys belong to it.
    return true;
}

LRESULT CDirectUIPopMenu::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CANCELMODE || msg == WM_CLOSE || msg == DUI_CLOSE) {
        // A cancel or close on a sub-menu closes only that branch; on the root menu it ends the
        // whole chain with no choice.
        if (m_parent) {
            CloseMenu();
        } else {
            Choose(0);
        }
        return 0;
    }
    return CWinCtrlImpl::WindowProc(hwnd, msg, wParam, lParam);
}

uint16_t CDirectUIPopMenu::TrackPopup(int32_t x, int32_t y, uint32_t flags, CControl* owner, CSkinLoader* loader) {
    // A menu that is already open returns 0 at once. The loader falls back to the shared instance,
    // and the result fields are cleared before opening.
    if (m_open) return 0;
    m_owner = owner;
    m_loader = loader ? loader : &CSkinLoader::Instance();
    m_chosen = 0;
    m_done = false;
    if (!Open({x, y, 0, 0}, owner ? GetHost(owner) : nullptr)) return 0;
    MessageLoop loop;
    // The filter routes key-downs through PreTranslateMessage while the modal loop runs until
    // Choose sets m_done.
    loop.AddMessageFilter(this);
    loop.RunModal(&m_done);
    loop.RemoveMessageFilter(this);
    // The whole chain is closed, and the choice is cleared for the next run, before the owner is
    // notified.
    CloseMenu();
    const uint16_t chosen = m_chosen;
    m_chosen = 0;
    if (chosen && owner && !(flags & kReturnCommand)) {
        SendControlMessage(owner, DUI_COMMAND, MakeWParam(chosen, 1), reinterpret_cast<LPARAM>(this));
    }
    return chosen;
}
