// CDirectUIMenu: item layout, drawing and input of one popup menu. User-interface thread only.
#include "directui/Menu.h"

#include <algorithm>

#include "directui/DrawToolkit.h"
#include "directui/PopMenu.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

// An item can become hot or be activated only when none of the separator, inert, disabled or
// hidden flags is set; the text, checkable and checked flags play no part here.
bool CDirectUIMenu::Selectable(const Item& item) {
    return !(item.flags & (menuflag::kSeparator | menuflag::kInert | menuflag::kDisabled | menuflag::kHidden));
}

Size CDirectUIMenu::Layout() {
    // The left column holds the check marks and item images: at least as wide as their frames.
    if (m_look.check && m_leftColumn < m_look.check->Width() / std::max(1, m_look.checkCount)) {
        m_leftColumn += m_look.check->Width() / std::max(1, m_look.checkCount);
    }
    if (m_look.itemImages && m_leftColumn < m_look.itemImages->Width() / std::max(1, m_look.itemImageCount)) {
        m_leftColumn += m_look.itemImages->Width() / std::max(1, m_look.itemImageCount);
    }
    // The sub-menu arrow's width is kept free at the right of every text item.
    const int32_t subIcon = m_look.subIcon ? m_look.subIcon->Width() : 0;
    int32_t width = 0;
    // Only visible text items set the width. Example: text 60, arrow 8 and left column 16 give 60
    // + 5 + 8 + 20 = 93. Without a column, 8 replaces the column plus 4.
    for (const Item& item : m_items) {
        if ((item.flags & menuflag::kText) && !(item.flags & (menuflag::kSeparator | menuflag::kHidden))) {
            const int32_t text = MeasureText(item.text, m_look.font).width;
            width = std::max(width, text + 5 + subIcon + (m_leftColumn > 0 ? m_leftColumn + 4 : 8));
        }
    }
    // m_margins stores left, top, right and bottom in x, y, width and height, so the left and
    // right margins are added here.
    width += m_margins.x + m_margins.width;
    int32_t y = m_margins.y;
    for (Item& item : m_items) {
        // Hidden items get zero height, so they take no space. Separators use the skin's height,
        // and control items use their control's height; every other item is one kCell of 20
        // pixels.
        int32_t h = kCell;
        if (item.flags & menuflag::kHidden) {
            h = 0;
        } else if (item.flags & menuflag::kSeparator) {
            h = m_look.separatorHeight;
        } else if ((item.flags & menuflag::kControl) && item.control) {
            h = item.control->GetRect().height;
        }
        // Every item spans the full inner width, so hit-testing and highlighting cover the whole
        // row.
        item.rect = {m_margins.x, y, width - m_margins.x - m_margins.width, h};
        y += h;
    }
    return {width, y + m_margins.height};
}

// Returns the first item whose rectangle holds the point, or -1 when none does.
int CDirectUIMenu::ItemAt(Point p) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].rect.Contains(p)) return static_cast<int>(i);
    }
    return -1;
}

// The old hot item returns to normal and its open sub-menu closes before the hot item moves. An
// index that is out of range or not selectable clears the hot item to -1.
void CDirectUIMenu::SetHotItem(int index) {
    if (index == m_hot) return;
    if (m_hot >= 0 && m_hot < static_cast<int>(m_items.size())) {
        Item& old = m_items[m_hot];
        old.state = kNormal;
        if (old.subMenu && old.subMenu->IsOpen()) old.subMenu->CloseMenu();
    }
    m_hot = index >= 0 && index < static_cast<int>(m_items.size()) && Selectable(m_items[index]) ? index : -1;
    if (m_hot >= 0) m_items[m_hot].state = kHot;
    Invalidate();
}

// With nothing hot, the start is -1 or n, so the first step lands on item 0 or item n-1.
void CDirectUIMenu::MoveHot(int step) {
    const int n = static_cast<int>(m_items.size());
    if (n == 0) return;
    int i = m_hot < 0 ? (step > 0 ? -1 : n) : m_hot;
    for (int tries = 0; tries < n; ++tries) {
        // The double modulo keeps negative steps inside 0..n-1. Example: n = 5, i = 0, step -1
        // gives ((-1 % 5) + 5) % 5 = 4. The loop tries at most n items, so a menu with no
        // selectable item is left unchanged.
        i = ((i + step) % n + n) % n;
        if (Selectable(m_items[i])) {
            SetHotItem(i);
            return;
        }
    }
}

// The item's screen rectangle is built from the host window's origin, this control's offset inside
// the host and the item rectangle. Nothing happens when the sub-menu is already open or the host
// has no native window.
void CDirectUIMenu::OpenSubMenu(int index) {
    Item& item = m_items[index];
    if (!item.subMenu || item.subMenu->IsOpen()) return;
    NativeWindow* w = NativeWindow::FromHandle(GetHost(this));
    if (!w) return;
    const Rect g = w->Geometry();
    Point origin{0, 0};
    LocalToHost(origin);
    item.subMenu->OpenAt(item.rect.Offset(g.x + origin.x, g.y + origin.y), m_window);
}

// Only selectable text items act. An item with a sub-menu opens it instead of choosing. A checked
// item becomes checkable and a checkable one becomes checked, then Choose ends the whole chain
// with the item's id.
void CDirectUIMenu::Activate(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    Item& item = m_items[index];
    if (!Selectable(item) || !(item.flags & menuflag::kText)) return;
    if (item.subMenu) {
        OpenSubMenu(index);
        return;
    }
    if (item.flags & menuflag::kChecked) {
        item.flags = (item.flags & ~menuflag::kChecked) | menuflag::kCheckable;
    } else if (item.flags & menuflag::kCheckable) {
        item.flags = (item.flags & ~menuflag::kCheckable) | menuflag::kChecked;
    }
    m_window->Choose(item.id);
}

bool CDirectUIMenu::OnKey(uint32_t vk) {
    switch (vk) {
    case VK_UP: MoveHot(-1); return true;
    case VK_DOWN: MoveHot(1); return true;
    case VK_RIGHT:
        // After opening the sub-menu, its first selectable item is made hot so that the keys can
        // continue inside it.
        if (m_hot >= 0 && m_items[m_hot].subMenu) {
            OpenSubMenu(m_hot);
            m_items[m_hot].subMenu->Menu().MoveHot(1);
        }
        return true;
    case VK_LEFT:
    case VK_ESCAPE:
        // Left and Esc close only sub-menus. In the root menu, Left does nothing and Esc ends the
        // chain with no choice.
        if (m_window->Root() != m_window) {
            m_window->CloseMenu();
        } else if (vk == VK_ESCAPE) {
            m_window->Choose(0);
        }
        return true;
    case VK_RETURN:
        if (m_hot >= 0) {
            Activate(m_hot);
            // When the activated item has a sub-menu, the sub-menu's first selectable item becomes
            // hot, as it does for the Right key.
            if (m_items[m_hot].subMenu) m_items[m_hot].subMenu->Menu().MoveHot(1);
        }
        return true;
    default: return false;
    }
}

bool CDirectUIMenu::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The base class gets the message first; the item under the pointer is worked out once for the
    // mouse cases.
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    const Point p = PointFromLParam(lParam);
    const int index = ItemAt(p);
    switch (msg) {
    case DUI_MOUSEMOVE:
        SetHotItem(index);
        // Resting on an item with a sub-menu opens it.
        if (m_hot >= 0 && m_items[m_hot].subMenu) OpenSubMenu(m_hot);
        result = 0;
        return true;
    case DUI_LBUTTONDOWN:
    case DUI_RBUTTONDOWN:
        m_menuMode = true;
        if (index >= 0 && Selectable(m_items[index])) {
            Item& item = m_items[index];
            // Pressing an item whose sub-menu is already open closes that sub-menu again, so
            // presses toggle it.
            if (item.subMenu && item.subMenu->IsOpen()) {
                item.subMenu->CloseMenu();
                item.state = kNormal;
            } else {
                item.state = kPressed;
                if (item.subMenu) OpenSubMenu(index);
            }
            Invalidate();
        }
        result = 0;
        return true;
    case DUI_LBUTTONUP:
    case DUI_RBUTTONUP:
        // Items with a sub-menu are skipped on release because they opened on press or on hover.
        if (index >= 0 && !m_items[index].subMenu) Activate(index);
        result = 0;
        return true;
    case DUI_MOUSELEAVE:
        // The hot item is kept while its sub-menu is open, so the path to the open sub-menu stays
        // highlighted while the pointer is inside it.
        if (m_hot < 0 || !m_items[m_hot].subMenu || !m_items[m_hot].subMenu->IsOpen()) {
            SetHotItem(-1);
            m_menuMode = false;
        }
        result = 0;
        return true;
    case DUI_SETCURSOR:
        SetCursorShape(CursorShape::Arrow);
        result = 1;
        return true;
    case DUI_NCHITTEST: result = 1; return true;
    default: return false;
    }
}

void CDirectUIMenu::Draw(Graphics& g) {
    const Rect all = GetClientRect();
    // A background image is drawn stretched by its grid (sepX, sepY); without one, the background
    // colour fills the menu.
    if (m_look.background) {
        DrawImage(g, all, m_look.background.get(), m_look.sepX, m_look.sepY, 255);
    } else {
        FillRect(g, all, m_look.backColour);
    }
    const bool ownerEnabled = m_window->OwnerEnabled();
    // The owner's alpha is used for the images and text of all items; 254 is used when there is no
    // owner.
    const uint8_t alpha = m_window->Owner() ? m_window->Owner()->GetAlpha() : 254;
    for (const Item& item : m_items) {
        const Rect& r = item.rect;
        // Hidden items and items with an empty rectangle are skipped.
        if ((item.flags & menuflag::kHidden) || r.IsEmpty()) continue;
        if (item.flags & menuflag::kSeparator) {
            // Separators are drawn as a line across the vertical middle, from the end of the left
            // column to 3 pixels before the right edge.
            const int32_t y = r.y + r.height / 2;
            g.DrawLine({r.x + m_leftColumn, y}, {r.Right() - 3, y}, m_look.separatorColour,
                       static_cast<float>(m_look.separatorWeight));
            continue;
        }
        if (item.state == kPressed || item.state == kHot) {
            // The hot or pressed highlight is inset by 2 pixels on every side.
            FillRect(g, {r.x + 2, r.y + 2, r.width - 4, r.height - 4}, m_look.selectedItemColour);
        }
        const Rect column{r.x, r.y, m_leftColumn, r.height};
        // A check mark takes the place of the item's image; both are centred in the left column.
        if ((item.flags & menuflag::kChecked) && m_look.check) {
            const Rect src = StripFrame(*m_look.check, m_look.checkCount, 4);
            DrawImageGrid(g, {column.x + (column.width - src.width) / 2, r.y + (r.height - src.height) / 2, src.width, src.height},
                          m_look.check.get(), src, -1, -1, alpha);
        } else if (item.image >= 0 && m_look.itemImages) {
            const Rect src = StripFrame(*m_look.itemImages, m_look.itemImageCount, item.image);
            DrawImageGrid(g, {column.x + (column.width - src.width) / 2, r.y + (r.height - src.height) / 2, src.width, src.height},
                          m_look.itemImages.get(), src, -1, -1, alpha);
        }
        // Text starts after the left column, or 4 pixels in when there is none. Its right end
        // leaves room for the arrow plus 4 pixels, and text that does not fit is cut with an
        // ellipsis.
        const int32_t textX = r.x + (m_leftColumn > 0 ? m_leftColumn : 4);
        const int32_t subIcon = m_look.subIcon ? m_look.subIcon->Width() : 0;
        // Every item is drawn with the disabled colour while the owner control is disabled.
        const bool disabled = (item.flags & menuflag::kDisabled) || !ownerEnabled;
        DrawText(g, item.text, {textX, r.y, r.Right() - textX - subIcon - 4, r.height},
                 disabled ? m_look.disabledFontColour : m_look.fontColour, m_look.font,
                 text::kLeft | text::kVCentre | text::kEllipsis, alpha);
        if (item.subMenu && m_look.subIcon) {
            const Bitmap& icon = *m_look.subIcon;
            DrawImageGrid(g, {r.Right() - 4 - icon.Width(), r.y + (r.height - icon.Height()) / 2, icon.Width(), icon.Height()},
                          &icon, {0, 0, icon.Width(), icon.Height()}, -1, -1, alpha);
        }
    }
}
