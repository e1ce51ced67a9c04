// CContainer: child lists, anchors layout, hit testing from the top child down, the push of dirty
// areas to the children and the composition of dirty children into the container's buffer.
#include "directui/Container.h"

#include <algorithm>

#include "directui/SkinLoader.h"
#include "directui/WinCtrlImpl.h"
#include "platform/gui/NativeWindow.h"

CContainer::~CContainer() {
    // The whole subtree leaves the host's focus, capture, hover and timers while it still hangs
    // together (the children are detached below).
    if (CWinCtrlImpl* host = CWinCtrlImpl::FromHandle(GetHost(this))) host->ForgetControl(this);
    // Only children that still point here are detached; one already moved to another parent keeps
    // that link.
    for (CControl* child : m_children) {
        if (child->m_parent == this) child->m_parent = nullptr;
    }
    m_children.clear();
}

void CContainer::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    if (!loader) return;
    // Copy: a property hook may add or remove children.
    const std::vector<CControl*> children = m_children;
    for (CControl* child : children) {
        // Children look up their nodes with mode 1 when m_childLookupByParent is set and 0
        // otherwise; children with skinning off keep their current properties.
        if (child->IsSkinEnabled()) child->LoadSkinProperties(loader, applyPosition, m_childLookupByParent ? 1 : 0);
    }
}

bool CContainer::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The base answers first (for example the move cursor). Commands and notifications then go up
    // unchanged, and a container without a parent leaves them to DefProcessMessage.
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    switch (msg) {
    case DUI_COMMAND:
    case DUI_NOTIFY:
        if (!m_parent) return false;
        result = SendControlMessage(m_parent, msg, wParam, lParam);
        return true;
    case DUI_INVALIDATERECT:
        // The rectangle arrives through wParam in the container's coordinates; a null pointer just
        // answers 1.
        if (wParam) PushInvalidate(*reinterpret_cast<const Rect*>(wParam));
        result = 1;
        return true;
    default: return false;
    }
}

bool CContainer::DefProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_COMMAND:
        // Reached only when ProcessMessage declined: the command is re-stamped with this
        // container's id and pointer, and the code in the high word is kept.
        result = SendControlMessage(m_parent, msg, MakeWParam(static_cast<DWORD>(m_id), HiWord(wParam)),
                                    reinterpret_cast<LPARAM>(this));
        return true;
    case DUI_NOTIFY:
        // Notify records are rewritten to name this container as the sender before they go up.
        if (lParam) {
            auto* record = reinterpret_cast<NotifyRecord*>(lParam);
            record->sender = this;
            record->id = m_id;
        }
        result = SendControlMessage(m_parent, msg, static_cast<WPARAM>(m_id), lParam);
        return true;
    case DUI_RESIZED: result = 0; return true;
    case DUI_NCHITTEST: result = 2; return true;
    case DUI_LBUTTONDOWN:
        // A press on an empty area of the window drags the window.
        if (NativeWindow* w = NativeWindow::FromHandle(GetHost(this))) w->StartMove();
        result = 0;
        return true;
    default: return CControl::DefProcessMessage(msg, wParam, lParam, result);
    }
}

// Draws each visible child at its own rect under a saved clip and translation, so each child draws
// in local coordinates.
void CContainer::DrawAt(Graphics& g, const Rect& rect, bool withChildren) {
    CControl::DrawAt(g, rect, false);
    if (!withChildren) return;
    for (CControl* child : m_children) {
        if (!child->IsVisible()) continue;
        const Rect r = child->GetRect();
        g.Save();
        g.IntersectClip(r);
        g.Translate(r.x, r.y);
        child->DrawAt(g, r, true);
        g.Restore();
    }
}

void CContainer::DrawInState(DrawRecord* record) {
    // Forwards only when the record asks for children. Each child gets a copy with all state bits
    // set, origin 0,0 and its own size.
    if (!record || !record->toChildren || !record->graphics) return;
    Graphics& g = *record->graphics;
    for (CControl* child : m_children) {
        const Rect r = child->GetRect();
        if (!child->IsVisible() || r.width < 0 || r.height <= 0) continue;
        DrawRecord forward = *record;
        forward.state = 0xFFFFFFFFu;
        forward.x = 0;
        forward.y = 0;
        forward.width = static_cast<float>(r.width);
        forward.height = static_cast<float>(r.height);
        g.Save();
        g.IntersectClip(r);
        g.Translate(r.x, r.y);
        child->DrawInState(&forward);
        g.Restore();
    }
}

// Paints only visible children that have a dirty area and no STYLE_NOPAINT, each clipped to its
// rect and translated to its origin.
void CContainer::PaintChildren(Graphics& g) {
    for (CControl* child : m_children) {
        const Rect r = child->GetRect();
        if (!child->IsVisible() || (child->GetStyle() & STYLE_NOPAINT) || child->GetDirtyRect().IsEmpty() ||
            r.width < 0 || r.height <= 0) {
            continue;
        }
        g.Save();
        g.IntersectClip(r);
        g.Translate(r.x, r.y);
        child->Paint(g);
        g.Restore();
    }
}

uint32_t CContainer::Paint(Graphics& g) {
    // Only what can reach the target is composed: a container larger than its window (or
    // scrolled partly out) gets a buffer of its visible dirty part.
    const Rect dirty = m_dirtyRect.Intersect(g.ClipBounds());
    // If the dirty area lies only outside the clip, it is dropped and nothing is drawn. If there
    // is no dirty area at all, the plain base paint runs, where effects may still draw.
    if (dirty.IsEmpty()) {
        if (m_dirtyRect.IsEmpty()) return CControl::Paint(g);
        m_dirtyRect = {};
        return PAINT_SELF;
    }
    // Group alpha defaults to 254, so a container goes through the buffer unless its alpha is set
    // to 255 or it paints in place.
    if (m_paintInPlace || m_groupAlpha == 255) {
        // Drawing an opaque group through a buffer changes no pixel: paint in place.
        g.Save();
        g.IntersectClip(dirty);
        const uint32_t flags = CControl::Paint(g);
        if (!(flags & PAINT_SKIP_CHILDREN)) PaintChildren(g);
        g.Restore();
        return flags;
    }
    // The buffer only grows here: a 300 x 100 buffer and a 200 x 250 dirty area give a 300 x 250
    // buffer.
    if (m_buffer.Width() < dirty.width || m_buffer.Height() < dirty.height) {
        m_buffer.Resize(std::max(m_buffer.Width(), dirty.width), std::max(m_buffer.Height(), dirty.height));
    }
    // Narrowing m_dirtyRect to the visible part first means the base paint and the children work
    // on the same area.
    m_dirtyRect = dirty;
    const Rect area{0, 0, dirty.width, dirty.height};
    m_buffer.Fill(area, 0);
    uint32_t flags;
    {
        Graphics buffer(m_buffer);
        buffer.IntersectClip(area);
        // Translating by the dirty origin maps that container point onto buffer pixel 0,0.
        buffer.Translate(-dirty.x, -dirty.y);
        flags = CControl::Paint(buffer);
        if (!(flags & PAINT_SKIP_CHILDREN)) PaintChildren(buffer);
    }
    g.DrawSurface(m_buffer, dirty, area, m_groupAlpha);
    // A buffer kept for one large paint would hold its memory for good: keep only small ones.
    const int64_t kept = int64_t{m_buffer.Width()} * m_buffer.Height();
    // After a 1000 x 1000 paint, a later 100 x 100 paint finds 1,000,000 pixels kept, which is
    // above 65,536 and above 4 x 10,000, so the buffer is freed. A 600 x 600 paint would keep it.
    if (kept > kKeptBufferPixels && kept > 4 * int64_t{area.width} * area.height) m_buffer = Surface();
    return flags;
}

// A point the container itself rejects hits nothing, not even its children. Otherwise the last
// child that answers wins, tested in its own coordinates, and the container catches the rest.
CControl* CContainer::HitTest(Point point, int mode) {
    if (!CControl::HitTest(point, mode)) return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const Rect r = (*it)->GetRect();
        if (CControl* hit = (*it)->HitTest({point.x - r.x, point.y - r.y}, mode)) return hit;
    }
    return this;
}

void CContainer::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The size changes are taken before the base SetRect replaces m_rect.
    const int32_t dW = width - m_rect.width;
    const int32_t dH = height - m_rect.height;
    CControl::SetRect(x, y, width, height);
    // A copy is taken because a child's resize handling may change the child list.
    const std::vector<CControl*> children = m_children;
    for (CControl* child : children) {
        Rect r = child->GetRect();
        const int32_t a = child->GetAnchors();
        // Centred children are recentred in the new size, ANCHOR_RIGHT moves a child by the width
        // change and ANCHOR_LEFT widens it by the same amount. For example, when the parent grows
        // from 400 to 500, a child at x 10 with ANCHOR_RIGHT goes to 110.
        if (a & ANCHOR_HCENTRE) {
            r.x = (m_rect.width - r.width) / 2;
        } else if (a & ANCHOR_RIGHT) {
            r.x += dW;
        } else if (a & ANCHOR_LEFT) {
            r.width += dW;
        }
        // Vertical anchors work the same way with the height change: ANCHOR_BOTTOM moves the child
        // down and ANCHOR_TOP makes it taller.
        if (a & ANCHOR_VCENTRE) {
            r.y = (m_rect.height - r.height) / 2;
        } else if (a & ANCHOR_BOTTOM) {
            r.y += dH;
        } else if (a & ANCHOR_TOP) {
            r.height += dH;
        }
        child->SetRect(r);
    }
}

void CContainer::SetGroupAlpha(uint8_t alpha) {
    if (alpha == m_groupAlpha) return;
    m_groupAlpha = alpha;
    Invalidate();
}

// Changes only the list; SetParent sets the child's m_parent after this returns true.
bool CContainer::AddChild(CControl* child) {
    if (!child || child == this) return false;
    for (const CControl* a = m_parent; a; a = a->GetParent()) {
        if (a == child) return false;
    }
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return false;
    m_children.push_back(child);
    return true;
}

bool CContainer::RemoveChild(CControl* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return false;
    // The host clears its references to the child first, while the host can still be reached
    // through this container. Then the child leaves the list, its back link is cleared and its old
    // area is repainted.
    if (CWinCtrlImpl* host = CWinCtrlImpl::FromHandle(GetHost(this))) host->ForgetControl(child);
    m_children.erase(std::find(m_children.begin(), m_children.end(), child));
    if (child->m_parent == this) child->m_parent = nullptr;
    Invalidate(&child->m_rect);
    return true;
}

CControl* CContainer::FindChild(std::u16string_view name) const {
    for (CControl* child : m_children) {
        if (child->m_name == name) return child;
    }
    return nullptr;
}

void CContainer::PushInvalidate(const Rect& r) {
    for (CControl* child : m_children) {
        const Rect cr = child->GetRect();
        if (!child->IsVisible() || !cr.Intersects(r)) continue;
        // Each child receives the area in its own coordinates: r at 50,20 with a child at 40,10
        // arrives as 10,10.
        const Rect local = r.Offset(-cr.x, -cr.y);
        SendControlMessage(child, DUI_INVALIDATERECT, reinterpret_cast<WPARAM>(&local), 0);
    }
    MarkDirty(r);
}
