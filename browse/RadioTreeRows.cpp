// Rows of the station and file trees: binding, the two columns, speed icons, filling (at once or
// group by group on expansion), group totals and the owner-drawn row backgrounds.
// Runs on the user-interface thread.
#include "browse/RadioTreeRows.h"

#include <algorithm>

#include "platform/Text.h"
#include "storage/DataManagement.h"
#include "storage/Group.h"
#include "storage/Radio.h"

// The tests run in order, so the markers -2 and -1 are caught before the ranges, and any other
// negative value lands below 3000 and gets 5. For example, 4200 ms fails the 3000 test and passes
// the 5000 test, giving 4. 15000 ms gives 0 while filling and 1 when `measured`.
int SpeedIconIndex(int speed_ms, bool measured) {
    if (speed_ms == -2) return 0;
    if (speed_ms == -1) return 1;
    if (speed_ms < 3000) return 5;
    if (speed_ms < 5000) return 4;
    if (speed_ms < 7000) return 3;
    if (speed_ms < 13000) return 2;
    return measured ? 1 : 0;
}

// Only -2 gets a case of its own here; every other value goes through the range tests. For
// example, 8000 ms gives 1, and 10000 or more gives 0.
int OwnStationSpeedIcon(int speed_ms) {
    if (speed_ms == -2) return 0;
    if (speed_ms < 3000) return 4;
    if (speed_ms < 5000) return 3;
    if (speed_ms < 7000) return 2;
    if (speed_ms < 10000) return 1;
    return 0;
}

std::u16string CountText(uint32_t count) { return FormatN(20, u"%u", {count}); }

std::u16string StationCountText(uint32_t count) { return FormatN(49, u"共有%u个电台", {count}); }

std::u16string NotFoundText(std::u16string_view text) {
    return u"找不到\"" + std::u16string(text) + u"\"";
}

void BindRow(RowTree& tree, RowHandle row, TreeNode* node) {
    tree.SetRowNode(row, node);
    if (node) node->viewItem = row;
}

namespace {

// Walks depth-first and clears a descendant's viewItem only while it still names that row, so a
// node already bound to another row keeps that binding. The row passed in stays bound, which is
// why DeleteNodeRow unbinds it separately; with null the walk starts at the tree's top-level rows.
void UnbindBelow(RowTree& tree, RowHandle row) {
    for (RowHandle child : tree.ChildRows(row)) {
        UnbindBelow(tree, child);
        if (TreeNode* n = tree.GetRowNode(child); n && n->viewItem == child) n->viewItem = nullptr;
    }
}

// Null and non-station nodes count 0, so callers can sum over all children without filtering.
uint32_t StationCount(const TreeNode* node) {
    return node && node->GetType() == TYPE_RADIO ? static_cast<const CRadio*>(node)->listenerCount : 0;
}

uint32_t GroupTotal(const TreeNode* node) {
    return node && node->GetType() == TYPE_GROUP ? static_cast<const Group*>(node)->listenerTotal : 0;
}

}  // namespace

// The nodes are unbound before any row is deleted, so no node is left naming a deleted row.
void ClearChildRows(RowTree& tree, RowHandle row) {
    UnbindBelow(tree, row);
    for (RowHandle child : tree.ChildRows(row)) tree.DeleteRow(child);
}

void ClearAllRows(RowTree& tree) {
    UnbindBelow(tree, nullptr);
    tree.DeleteAllRows();
}

void DeleteNodeRow(RowTree& tree, RowHandle row) {
    if (!row) return;
    UnbindBelow(tree, row);
    if (TreeNode* n = tree.GetRowNode(row); n && n->viewItem == row) n->viewItem = nullptr;
    tree.DeleteRow(row);
}

// While `remove` runs, the row holds no node and the node holds no row. On refusal, BindRow
// restores both directions.
bool RemoveNodeAndRow(RowTree& tree, RowHandle row, const std::function<bool(TreeNode*)>& remove) {
    TreeNode* node = tree.GetRowNode(row);
    if (!node) return false;
    tree.SetRowNode(row, nullptr);
    node->viewItem = nullptr;
    if (!remove(node)) {
        BindRow(tree, row, node);
        return false;
    }
    tree.DeleteRow(row);
    return true;
}

// When AppendRow fails, nothing is bound and the node keeps its old viewItem. In the eager branch,
// FillChildRows calls back into this function, so a whole subtree is built and expanded in one
// call.
RowHandle AppendNodeRow(RowTree& tree, RowHandle parent, TreeNode* node, bool lazy) {
    RowHandle row = tree.AppendRow(parent, node->GetName());
    if (!row) return nullptr;
    BindRow(tree, row, node);
    switch (node->GetType()) {
    case TYPE_GROUP:
        tree.SetRowText(row, 1, CountText(GroupTotal(node)));
        // A lazy group without children also takes the else branch, which appends nothing and
        // marks the row expanded.
        if (lazy && node->GetFirstChild()) {
            tree.SetRowExpandable(row);
        } else {
            FillChildRows(tree, row, node, lazy);
            tree.ExpandRow(row, true);
        }
        break;
    case TYPE_RADIO:
        tree.SetRowText(row, 1, CountText(StationCount(node)));
        tree.SetRowImage(row, SpeedIconIndex(static_cast<CRadio*>(node)->Speed, false));
        break;
    default:
        break;
    }
    return row;
}

void FillChildRows(RowTree& tree, RowHandle parentRow, const TreeNode* parent, bool lazy) {
    for (TreeNode* child = parent->GetFirstChild(); child; child = child->GetNext()) {
        AppendNodeRow(tree, parentRow, child, lazy);
    }
}

// Refuses once the row has child rows, so expanding again never appends duplicates. A null row, an
// unbound row or a childless node also give false.
bool FillOnExpand(RowTree& tree, RowHandle row) {
    TreeNode* node = row ? tree.GetRowNode(row) : nullptr;
    if (!node || !node->GetFirstChild() || !tree.ChildRows(row).empty()) return false;
    FillChildRows(tree, row, node, true);
    return true;
}

// The chain runs from the root down to the node. Each missing row is created by filling its
// parent's row on demand; if the parent already had child rows and the node still has none, the
// result is false. Only the ancestors are expanded, not the node itself.
bool RevealAndSelect(RowTree& tree, TreeNode* node) {
    if (!node) return false;
    std::vector<TreeNode*> chain;
    for (TreeNode* n = node; n; n = n->GetParent()) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    if (!RowOf(chain.front())) return false;
    for (size_t i = 1; i < chain.size(); ++i) {
        if (!RowOf(chain[i])) FillOnExpand(tree, RowOf(chain[i - 1]));
        if (!RowOf(chain[i])) return false;
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!tree.IsRowExpanded(RowOf(chain[i]))) tree.ExpandRow(RowOf(chain[i]), true);
    }
    tree.SelectOnly(RowOf(node));
    tree.EnsureVisible(RowOf(node));
    return true;
}

// All group totals are zeroed first, then each station's count is added to every group above it.
// For example, a station with 7 listeners three groups deep adds 7 to each of those three groups.
// Zero counts are skipped because they change nothing.
void RecomputeAllTotals(const DataManagement& store) {
    for (TreeNode* n = store.First(); n; n = NextInTree(n)) {
        if (n->GetType() == TYPE_GROUP) static_cast<Group*>(n)->listenerTotal = 0;
    }
    for (TreeNode* n = store.First(); n; n = NextInTree(n)) {
        const uint32_t count = StationCount(n);
        if (count == 0) continue;
        for (TreeNode* p = n->GetParent(); p; p = p->GetParent()) {
            if (p->GetType() == TYPE_GROUP) static_cast<Group*>(p)->listenerTotal += count;
        }
    }
}

// Stations inside subgroups and the subgroups' own totals are not included.
uint32_t DirectStationTotal(const TreeNode* group) {
    uint32_t total = 0;
    for (const TreeNode* c = group ? group->GetFirstChild() : nullptr; c; c = c->GetNext()) {
        total += StationCount(c);
    }
    return total;
}

void ShowCount(RowTree& tree, const TreeNode* node) {
    if (RowHandle row = RowOf(node)) {
        tree.SetRowText(row, 1, CountText(node->GetType() == TYPE_GROUP ? GroupTotal(node) : StationCount(node)));
    }
}

// The sum is taken in int64_t and clamped at 0, so a total of 5 with a delta of -8 becomes 0
// rather than wrapping. The stopAt test comes after the update, so stopAt itself is included. A
// stopAt that is not an ancestor lets the walk reach the root.
void AddToAncestorTotals(RowTree& tree, TreeNode* node, int64_t delta, const TreeNode* stopAt) {
    for (TreeNode* p = node ? node->GetParent() : nullptr; p; p = p->GetParent()) {
        if (p->GetType() == TYPE_GROUP) {
            auto* g = static_cast<Group*>(p);
            g->listenerTotal = static_cast<uint32_t>(std::max<int64_t>(0, g->listenerTotal + delta));
            ShowCount(tree, g);
        }
        if (p == stopAt) break;
    }
}

uint32_t CountStations(const DataManagement& store) {
    uint32_t n = 0;
    // The comparison adds 1 for each station and 0 for everything else.
    for (TreeNode* t = store.First(); t; t = NextInTree(t)) n += t->GetType() == TYPE_RADIO;
    return n;
}

// The cases are tried in priority order and each one returns: the playing row, then selected, then
// hot, then even rows while the vertical scroll bar shows, then the whole-control pass. A playing
// row without its image falls through to the later tests. In the other cases `drawn` follows the
// image's presence, so without the image the tree paints its default.
RowDrawPlan PlanRowBackground(const RowDrawQuery& q) {
    RowDrawPlan plan;
    const Rect& r = q.rect;
    const bool rowPass = q.column == -1 && q.row != -1;
    if (rowPass && q.playing && q.node == q.playing && q.hasCurPlayImage) {
        // The playing image is widened one pixel to the left, while the other images stop one
        // pixel short on the right.
        plan.paints.push_back({RowImage::CurPlay, {r.x - 1, r.y, r.width + 1, r.height}});
        plan.drawn = true;
        return plan;
    }
    if (rowPass && (q.state & 0x2)) {
        if (q.hasSelectedImage) plan.paints.push_back({RowImage::Selected, {r.x, r.y, r.width - 1, r.height}});
        plan.drawn = q.hasSelectedImage;
        return plan;
    }
    if (rowPass && (q.state & 0x1000)) {
        if (q.hasHotImage) plan.paints.push_back({RowImage::Hot, {r.x, r.y, r.width - 1, r.height}});
        plan.drawn = q.hasHotImage;
        return plan;
    }
    if (rowPass && q.row % 2 == 0 && q.verticalScrollShown) {
        if (q.hasStripeImage) plan.paints.push_back({RowImage::Stripe, {r.x + 1, r.y, r.width - 2, r.height}});
        plan.drawn = q.hasStripeImage;
        return plan;
    }
    // This covers the space without a scroll bar by striping every odd block of rowHeight pixels.
    // For example, with a height of 70 and rows of 20, blocks start at 0, 20, 40 and 60, and
    // stripes go at 20 and at 60, the last clipped to 10 pixels. The rowHeight > 0 test keeps the
    // loop advancing.
    if (q.row == -1 && q.column == -1 && !q.verticalScrollShown && q.rowHeight > 0) {
        int block = 0;
        for (int top = 0; top < r.height; top += q.rowHeight, ++block) {
            if (block % 2 == 1 && q.hasStripeImage) {
                plan.paints.push_back({RowImage::Stripe, {r.x + 1, r.y + top, r.width - 2, std::min(q.rowHeight, r.height - top)}});
            }
        }
        plan.drawn = q.hasStripeImage;
        return plan;
    }
    // Column passes and unmatched rows get no paints and `drawn` false.
    return plan;
}
