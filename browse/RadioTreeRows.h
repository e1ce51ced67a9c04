// How a node becomes a row in the station and file trees: the row binding, the two columns
// (name; listener count or group total), the speed icons, filling rows from a store (at once or
// group by group as the user expands them), group totals, and the choice of a row's background.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/RowTree.h"
#include "platform/gfx/Rect.h"
#include "storage/TreeNode.h"

class DataManagement;

// Speed icon of a station row from its connect time (ms; -1 failed, -2 never measured):
// -2 -> 0, -1 -> 1, below 3000 -> 5, below 5000 -> 4, below 7000 -> 3, below 13000 -> 2, and
// from 13000 on 0 when the tree is filled, 1 when a new measurement is applied (`measured`).
int SpeedIconIndex(int speed_ms, bool measured);
// The five-step scale of a self-defined station added to "我的电台": -2 -> 0, below 3000 -> 4,
// below 5000 -> 3, below 7000 -> 2, below 10000 -> 1, else 0.
int OwnStationSpeedIcon(int speed_ms);

// Column 1: "%u".
std::u16string CountText(uint32_t count);
// The header of a station tree: "共有%u个电台".
std::u16string StationCountText(uint32_t count);
// A search without result: 找不到"text".
std::u16string NotFoundText(std::u16string_view text);

// The row showing `node`, or null.
inline RowHandle RowOf(const TreeNode* node) { return node ? node->viewItem : nullptr; }
// Binds row and node both ways.
void BindRow(RowTree& tree, RowHandle row, TreeNode* node);
// Unbinds the nodes of `row`'s child rows (all depths) and deletes those rows.
void ClearChildRows(RowTree& tree, RowHandle row);
// Unbinds every node shown in the tree and deletes every row.
void ClearAllRows(RowTree& tree);
// Unbinds the nodes below and at `row`, then deletes it.
void DeleteNodeRow(RowTree& tree, RowHandle row);
// Removes the node shown by `row` from its store with `remove` (which deletes the node) and then
// the row; the row is unbound first, so it never points at a freed node. When `remove` refuses,
// the binding is restored and the answer is false.
bool RemoveNodeAndRow(RowTree& tree, RowHandle row, const std::function<bool(TreeNode*)>& remove);

// Appends the row of `node` under `parent`: column 0 its name, column 1 the station's listener
// count (speed icon at fill time) or the group's total; bound both ways. With `lazy` a group
// with children gets an expand button and no child rows (FillChildRows fills them on demand);
// otherwise its children follow at once and the group row is expanded. Null when refused.
RowHandle AppendNodeRow(RowTree& tree, RowHandle parent, TreeNode* node, bool lazy);
// Appends the rows of `parent`'s children (see AppendNodeRow) below `parentRow`.
void FillChildRows(RowTree& tree, RowHandle parentRow, const TreeNode* parent, bool lazy);
// Fills the children of a lazily filled group row that has none yet; false when nothing to do.
bool FillOnExpand(RowTree& tree, RowHandle row);
// Makes every ancestor row of `node` exist and expand (filling lazily shown groups on the way),
// then selects the node's row alone and scrolls it into view. False when the node cannot be shown.
bool RevealAndSelect(RowTree& tree, TreeNode* node);

// Sets every group's total in `store` to the sum of the listener counts of the stations below it.
void RecomputeAllTotals(const DataManagement& store);
// The sum of the counts of `group`'s direct child stations.
uint32_t DirectStationTotal(const TreeNode* group);
// Rewrites column 1 of the node's row, when it has one.
void ShowCount(RowTree& tree, const TreeNode* node);
// Adds `delta` to the totals of `node`'s ancestors up to and including `stopAt` (null: all).
void AddToAncestorTotals(RowTree& tree, TreeNode* node, int64_t delta, const TreeNode* stopAt);
// Counts the stations in a store.
uint32_t CountStations(const DataManagement& store);

// The background a radio tree paints under one row pass (custom draw 13057).
struct RowDrawQuery {
    Rect rect;                       // the pass's rectangle
    int row = -1;                    // -1: the background pass of the whole control
    int column = -1;                 // -1: the row (or background) pass
    int state = 0;                   // item flags: 0x2 selected, 0x1000 hot
    const TreeNode* node = nullptr;  // the row's item data
    const TreeNode* playing = nullptr;
    bool hasCurPlayImage = false;
    bool hasSelectedImage = false;   // the tree's "TeLstBkItemSelImg"
    bool hasHotImage = false;        // the tree's "TeLstBkItemHotImg"
    bool hasStripeImage = false;
    bool verticalScrollShown = false;
    int rowHeight = 20;
};
enum class RowImage { CurPlay, Selected, Hot, Stripe };
struct RowPaint {
    RowImage image;
    Rect rect;
};
// Which images go where; `drawn` is the answer to the tree (nonzero: the owner drew the part).
struct RowDrawPlan {
    std::vector<RowPaint> paints;
    bool drawn = false;
};
RowDrawPlan PlanRowBackground(const RowDrawQuery& q);
