// Group nodes: named containers of stations or files in the stores' trees.
// User-interface thread only, like the trees.
#include "storage/Group.h"

bool Group::SetName(std::u16string_view name) {
    text = std::u16string(name);
    return true;
}

int Group::GetChildType() const {
    return firstChild ? firstChild->GetType() : -1;
}
