// CDataDropTargetImpl: the drag messages of a host window to the accepting controls under the
// pointer. User-interface thread only.
#include "directui/DataDropTargetImpl.h"

// Only the control actually hit counts. If a non-accepting child covers an accepting ancestor, the
// result is nullptr rather than the ancestor.
CControl* CDataDropTargetImpl::AcceptingControlAt(Point p) const {
    CControl* c = m_root->HitTest(p, HIT_VISIBLE);
    return c && c->GetAcceptDrop() ? c : nullptr;
}

// Only the format number is compared, not aspect, index or medium. A null control or data yields
// false, so AcceptingControlAt's nullptr can be passed straight in.
bool CDataDropTargetImpl::Offers(CControl* control, const IDataObject* data) {
    if (!control || !data) return false;
    for (const DropFormat& f : control->DropFormats()) {
        if (data->HasFormat(f.format)) return true;
    }
    return false;
}

// The sender and id are the root's, not the target's. Data comes from the notice, falling back to
// what was stored at drag enter. The record is a stack local, so its address is valid only during
// the call.
LRESULT CDataDropTargetImpl::Send(CControl* control, UINT msg, int32_t code, const DropNotice& notice, Point p) {
    DropRecord record;
    record.sender = m_root;
    record.id = m_root->GetId();
    record.code = code;
    record.data = notice.data ? notice.data : m_data;
    record.keyState = notice.key_state;
    record.point = p;
    record.effect = notice.effect;
    return SendControlMessage(control, msg, 0, reinterpret_cast<LPARAM>(&record));
}

void CDataDropTargetImpl::OnDragMessage(UINT msg, const DropNotice& notice, Point p) {
    DWORD none = DROPEFFECT_NONE;
    // Binds to the caller's DWORD, or to a local when none is given, so later writes need no null
    // check. Resetting it to none means any path that finds no target refuses the drop.
    DWORD& effect = notice.effect ? *notice.effect : none;
    effect = DROPEFFECT_NONE;
    switch (msg) {
    case WM_LX_DRAGENTER:
        m_current = nullptr;
        // A disabled root leaves m_data null, so this and every later DRAGOVER return at once.
        // Otherwise enter falls through and runs the over logic immediately.
        m_data = m_root->IsEnabled() ? notice.data : nullptr;
        if (!m_data) return;
        [[fallthrough]];
    case WM_LX_DRAGOVER: {
        if (!m_data) return;
        m_last = p;
        CControl* under = AcceptingControlAt(p);
        if (!Offers(under, m_data)) under = nullptr;
        // When the target changes, the old target hears DRAGLEAVE before the new one hears
        // DRAGENTER, and the new one then also gets a DRAGOVER in the same pass. For example,
        // moving from A to B sends A leave, B enter, B over.
        if (under != m_current) {
            if (m_current) Send(m_current, DUI_DRAGLEAVE, kDropLeaveCode, notice, p);
            m_current = under;
            if (m_current) {
                effect = DROPEFFECT_COPY;
                Send(m_current, DUI_DRAGENTER, kDropEnterCode, notice, p);
            }
        }
        if (m_current) {
            effect = DROPEFFECT_COPY;
            Send(m_current, DUI_DRAGOVER, kDropOverCode, notice, p);
        }
        return;
    }
    case WM_LX_DRAGLEAVE:
        // The leave carries m_last, the last point seen on enter or over, rather than this
        // message's point.
        if (m_current) Send(m_current, DUI_DRAGLEAVE, kDropLeaveCode, notice, m_last);
        m_current = nullptr;
        m_data = nullptr;
        return;
    case WM_LX_DROP: {
        // The drop hit-tests afresh at the drop point instead of trusting m_current, and needs no
        // earlier enter. Both fields are cleared either way.
        CControl* target = AcceptingControlAt(p);
        if (target && Offers(target, notice.data ? notice.data : m_data)) {
            effect = DROPEFFECT_COPY;
            Send(target, DUI_DROP, kDropCode, notice, p);
        }
        m_current = nullptr;
        m_data = nullptr;
        return;
    }
    default: return;
    }
}

void CDataDropTargetImpl::Forget(const CControl* control) {
    // Clears m_current when the departing control is the target or any of its ancestors, since
    // removing a parent removes the target with it.
    for (const CControl* c = m_current; c; c = c->GetParent()) {
        if (c == control) {
            m_current = nullptr;
            return;
        }
    }
}
