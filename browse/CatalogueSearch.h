// "Find next" over the whole catalogue tab: the catalogue, "我的电台" and "最近收听" searched as
// one sequence whose order depends on where the search starts and in which direction it goes.
// Threading: user-interface thread only.
#pragma once

#include <string_view>

class DataManagement;
class TreeNode;

// DataManagement::FindText, except that a search without a start examines the first (forward)
// or last (backward) node too.
TreeNode* SearchStore(const DataManagement& store, std::u16string_view text, TreeNode* start, int direction);

class CatalogueSearch {
public:
    CatalogueSearch(const DataManagement& catalogue, const DataManagement& own, const DataManagement& recent)
        : m_catalogue(catalogue), m_own(own), m_recent(recent) {}

    // The next node (forward 1, backward 0) after `start` whose name contains `text` ignoring
    // case; `start` (null: none) is never returned. Forward from the catalogue: catalogue, then
    // the recent list, then "我的电台"; from "我的电台": only "我的电台"; from the recent list: the
    // recent list, then "我的电台". Backward from "我的电台" (or no start): "我的电台", the recent list,
    // the catalogue; from the catalogue: only the catalogue; from the recent list: the recent
    // list, then the catalogue. Null when nothing matches.
    TreeNode* FindNext(std::u16string_view text, TreeNode* start, int direction) const;

    // Which store holds `node`: 0 catalogue, 1 "我的电台", 2 recent list, -1 none.
    int StoreOf(const TreeNode* node) const;

private:
    const DataManagement& m_catalogue;
    const DataManagement& m_own;
    const DataManagement& m_recent;
};
