// Find next across the catalogue tab's three stores. Runs on the user-interface thread.
#include "browse/CatalogueSearch.h"

#include "platform/Text.h"
#include "storage/DataManagement.h"

namespace {

bool Holds(const DataManagement& store, const TreeNode* node) {
    const TreeNode* top = node;
    while (top->GetParent()) top = top->GetParent();
    // Only top-level nodes are compared, so membership is decided by the node's top-level
    // ancestor. The cost is the node's depth plus a linear scan of the store's top-level list.
    for (const TreeNode* n = store.First(); n; n = n->GetNext()) {
        if (n == top) return true;
    }
    return false;
}

}  // namespace

TreeNode* SearchStore(const DataManagement& store, std::u16string_view text, TreeNode* start, int direction) {
    if (!start) {
        TreeNode* edge = direction == 1 ? store.First() : store.Last();
        if (!edge) return nullptr;
        // A match on the first or last node is returned here. Otherwise FindText runs with a null
        // start.
        if (FindNoCase(edge->GetName(), text) != std::u16string::npos) return edge;
    }
    return store.FindText(text, start, direction);
}

int CatalogueSearch::StoreOf(const TreeNode* node) const {
    if (!node) return -1;
    if (Holds(m_catalogue, node)) return 0;
    if (Holds(m_own, node)) return 1;
    if (Holds(m_recent, node)) return 2;
    return -1;
}

TreeNode* CatalogueSearch::FindNext(std::u16string_view text, TreeNode* start, int direction) const {
    if (text.empty() || (direction != 0 && direction != 1)) return nullptr;
    const int where = StoreOf(start);
    // A start outside all three stores is dropped, so the search begins at the edge of the first
    // store in the order (the catalogue forward, "我的电台" backward).
    if (where < 0) start = nullptr;
    // Slots left null end the loop below. For example, forward from the recent list fills only
    // slots 0 and 1.
    const DataManagement* order[3] = {};
    if (direction == 1) {
        if (where == 1) {
            order[0] = &m_own;
        } else if (where == 2) {
            order[0] = &m_recent;
            order[1] = &m_own;
        } else {
            order[0] = &m_catalogue;
            order[1] = &m_recent;
            order[2] = &m_own;
        }
    } else {
        if (where == 0) {
            order[0] = &m_catalogue;
        } else if (where == 2) {
            order[0] = &m_recent;
            order[1] = &m_catalogue;
        } else {
            order[0] = &m_own;
            order[1] = &m_recent;
            order[2] = &m_catalogue;
        }
    }
    for (const DataManagement* store : order) {
        if (!store) break;
        if (TreeNode* found = SearchStore(*store, text, start, direction)) return found;
        // Only the first store contains `start`, so each later store is searched from its own
        // edge.
        start = nullptr;
    }
    return nullptr;
}
