// CDataDropTargetImpl: turns the files dragged onto a host window into control messages. The
// control under the pointer takes part when it accepts drops (CControl::SetAcceptDrop) and one of
// its drop formats is offered: it gets DUI_DRAGENTER (code 400) when the pointer reaches it,
// DUI_DRAGOVER (401) on every move, DUI_DRAGLEAVE (402) when the pointer moves on to another
// accepting control or leaves, DUI_DROP (403) on the drop. Controls forward these to their parent
// as DUI_NOTIFY. Drops elsewhere are refused.
// Threading: user-interface thread only.
#pragma once

#include "directui/Control.h"
#include "platform/gui/DragDrop.h"

// The record of the drop messages (lParam); the point is in the host's root coordinates.
struct DropRecord : NotifyRecord {
    IDataObject* data = nullptr;
    DWORD keyState = 0;
    Point point;
    DWORD* effect = nullptr;
};

constexpr int32_t kDropEnterCode = 400;
constexpr int32_t kDropOverCode = 401;
constexpr int32_t kDropLeaveCode = 402;
constexpr int32_t kDropCode = 403;

class CDataDropTargetImpl {
public:
    explicit CDataDropTargetImpl(CControl* root) : m_root(root) {}

    // A drag message of the window (WM_LX_DRAGENTER ... WM_LX_DROP) with its point already in
    // root coordinates; sets *notice.effect.
    void OnDragMessage(UINT msg, const DropNotice& notice, Point rootPoint);
    // The accepting control the pointer is over (nullptr when none).
    CControl* Current() const { return m_current; }
    // A control going away is forgotten.
    void Forget(const CControl* control);

private:
    CControl* AcceptingControlAt(Point p) const;
    static bool Offers(CControl* control, const IDataObject* data);
    LRESULT Send(CControl* control, UINT msg, int32_t code, const DropNotice& notice, Point p);

    CControl* m_root;
    CControl* m_current = nullptr;
    IDataObject* m_data = nullptr;
    Point m_last;
};
