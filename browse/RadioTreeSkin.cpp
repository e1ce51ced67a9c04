// Skin properties and owner-drawn rows of the radio trees. UI thread only.
#include "browse/RadioTreeSkin.h"

#include "browse/RadioTreeRows.h"
#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "directui/TreeCtrl.h"
#include "platform/gfx/Bitmap.h"

// The speed strip is replaced only when the image is found and not null, and a width only when its
// integer is read. The tree's own node is read after the shared "DirectUITreeCtrl" section, so a
// row image it supplies replaces the shared one. CurPlayImg and listbk are read on every call,
// including calls without `full`.
void ApplyRadioTreeSkin(CDirectUITreeCtrl& tree, const CPropertyView& node, RadioTreeImages& images, bool full) {
    if (full) {
        std::shared_ptr<Bitmap> speed;
        if (node.GetImage(u"SpeedImg", speed) && speed) tree.SetItemImageStrip(speed, 6);
        int width = 0;
        if (node.GetInt(u"Column0Width", width)) tree.SetColumnWidth(0, width);
        if (node.GetInt(u"Column1Width", width)) tree.SetColumnWidth(1, width);
    }
    node.GetImage(u"CurPlayImg", images.curPlay);
    node.GetImage(u"listbk", images.stripe);
    if (CSkinLoader* loader = node.Loader()) {
        const CPropertyView common = loader->GetCommon(u"DirectUITreeCtrl");
        for (const CPropertyView* view : {&common, &node}) {
            view->GetImage(u"TeLstBkItemSelImg", images.selected);
            view->GetImage(u"TeLstBkItemHotImg", images.hot);
        }
    }
}

LRESULT DrawRadioTreeRow(const TreeCustomDrawRecord& record, const CDirectUITreeCtrl& tree,
                         const RadioTreeImages& images, const TreeNode* playing) {
    RowDrawQuery q;
    q.rect = {record.x, record.y, record.width, record.height};
    q.row = record.row;
    q.column = record.column;
    // A negative state is treated as no flags set.
    q.state = record.state < 0 ? 0 : record.state;
    // The item data is read as a node only when the record has an item; otherwise there is no
    // node, so the playing test cannot match.
    q.node = record.item ? reinterpret_cast<const TreeNode*>(record.itemData) : nullptr;
    q.playing = playing;
    q.hasCurPlayImage = images.curPlay != nullptr;
    q.hasSelectedImage = images.selected != nullptr;
    q.hasHotImage = images.hot != nullptr;
    q.hasStripeImage = images.stripe != nullptr;
    q.verticalScrollShown = tree.IsVScrollShown();
    q.rowHeight = tree.GetItemHeight();
    // The plan is built even without graphics, so the answer to the tree does not depend on
    // whether painting happens.
    const RowDrawPlan plan = PlanRowBackground(q);
    if (record.graphics) {
        for (const RowPaint& p : plan.paints) {
            const Bitmap* image = p.image == RowImage::CurPlay    ? images.curPlay.get()
                                  : p.image == RowImage::Selected ? images.selected.get()
                                  : p.image == RowImage::Hot      ? images.hot.get()
                                                                  : images.stripe.get();
            // A paint whose image is missing is skipped, and each image is drawn with the tree's
            // alpha.
            if (image) DrawImage(*record.graphics, p.rect, image, image->Width() / 2, image->Height() / 2, tree.GetAlpha());
        }
    }
    return plan.drawn ? 1 : 0;
}
