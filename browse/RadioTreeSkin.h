// The skin of a radio tree as its owner applies it (the property hook on the tree) and the
// owner-drawn row backgrounds (the answer to custom draw 13057): speed icon strip, column widths,
// the playing-row image, the stripes, and the tree's own selected and hot row images.
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "platform/Message.h"

class Bitmap;
class CDirectUITreeCtrl;
class CPropertyView;
class TreeNode;
struct TreeCustomDrawRecord;

// Images an owner keeps for its trees; empty until the skin supplies them.
struct RadioTreeImages {
    std::shared_ptr<Bitmap> curPlay;   // "CurPlayImg"
    std::shared_ptr<Bitmap> stripe;    // "listbk"
    std::shared_ptr<Bitmap> selected;  // "TeLstBkItemSelImg" of the tree
    std::shared_ptr<Bitmap> hot;       // "TeLstBkItemHotImg" of the tree
};

// Reads "CurPlayImg" and "listbk" (and the tree's row images); with `full` also "SpeedImg" (a
// strip of 6 icons; a missing one keeps the tree's strip), "Column0Width" and "Column1Width".
void ApplyRadioTreeSkin(CDirectUITreeCtrl& tree, const CPropertyView& node, RadioTreeImages& images, bool full);
// Paints the background of one pass of `tree` as planned by PlanRowBackground; the answer for
// the tree (nonzero: drawn).
LRESULT DrawRadioTreeRow(const TreeCustomDrawRecord& record, const CDirectUITreeCtrl& tree,
                         const RadioTreeImages& images, const TreeNode* playing);
