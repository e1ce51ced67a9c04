// Tree walking over nodes: depth-first order forwards and backwards, by type.
// User-interface thread only, like the trees.
#include "storage/TreeNode.h"

// Follows the sibling chain from firstChild to its end; null when the node has no children.
TreeNode* TreeNode::GetLastChild() const {
    TreeNode* child = firstChild;
    while (child && child->next) child = child->next;
    return child;
}

// Depth-first pre-order: the first child, else the next sibling of this node or of its nearest
// ancestor that has one. For a root R with children A(a1) and B, the order is R, A, a1, B; after B
// it returns null.
TreeNode* NextInTree(const TreeNode* node) {
    if (!node) return nullptr;
    if (node->firstChild) return node->firstChild;
    for (const TreeNode* n = node; n; n = n->parent) {
        if (n->next) return n->next;
    }
    return nullptr;
}

// Reverses NextInTree: the previous sibling's deepest last descendant, otherwise the parent. From
// B above this gives a1, and from A it gives R.
TreeNode* PrevInTree(const TreeNode* node) {
    if (!node) return nullptr;
    if (TreeNode* n = node->prev) {
        while (n->firstChild) n = n->GetLastChild();
        return n;
    }
    return node->parent;
}

// `types` is a bit mask, so a node matches when its type shares any bit with it; the starting node
// itself is never tested.
TreeNode* NextOfType(const TreeNode* node, int types) {
    for (TreeNode* n = NextInTree(node); n; n = NextInTree(n)) {
        if (n->GetType() & types) return n;
    }
    return nullptr;
}

TreeNode* PrevOfType(const TreeNode* node, int types) {
    for (TreeNode* n = PrevInTree(node); n; n = PrevInTree(n)) {
        if (n->GetType() & types) return n;
    }
    return nullptr;
}

void DeleteSubtree(TreeNode* node) {
    if (!node) return;
    TreeNode* child = node->firstChild;
    while (child) {
        // Read before the recursion, because the child is freed by it.
        TreeNode* following = child->next;
        DeleteSubtree(child);
        child = following;
    }
    delete node;
}
