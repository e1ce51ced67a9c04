// A context menu as the frames' logic decides it: the items in order with their command ids,
// texts and enabled state, and the skin menu that dresses it. The skinned frames turn it into a
// popup menu; tests read it directly.
// Threading: plain values.
#pragma once

#include <string>
#include <vector>

struct MenuPlanItem {
    int id = 0;
    std::u16string text;
    bool enabled = true;
    std::vector<MenuPlanItem> submenu;  // a sub-menu's items (id 510)
};

struct MenuPlan {
    std::u16string skinName;  // "RadioTreeMenu", "MyFavoriteMenu", "FileListMenu"
    std::vector<MenuPlanItem> items;

    // The item with `id` (also inside the sub-menu), or null.
    const MenuPlanItem* Find(int id) const {
        for (const MenuPlanItem& i : items) {
            if (i.id == id) return &i;
            for (const MenuPlanItem& s : i.submenu) {
                if (s.id == id) return &s;
            }
        }
        return nullptr;
    }
};
