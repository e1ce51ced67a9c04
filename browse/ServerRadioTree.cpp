// The catalogue tab's tree: Delete key and header clicks. UI thread only.
#include "browse/ServerRadioTree.h"

#include "directui/Head.h"

CServerRadioTree::CServerRadioTree() { SetCustomDraw(true); }

CServerRadioTree::~CServerRadioTree() = default;

bool CServerRadioTree::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A key-down with code 46, and with bit 23 (0x800000) of lParam clear, runs the delete handler
    // if one is set. The key is consumed either way, so the base control never sees it.
    if (msg == DUI_KEYDOWN && wParam == 46 && (static_cast<uint64_t>(lParam) & 0x800000u) == 0) {
        if (m_onDelete) m_onDelete();
        result = 0;
        return true;
    }
    // Header item clicks are swallowed here so the base tree never acts on them; every other
    // notice passes through.
    if (msg == DUI_NOTIFY && lParam) {
        const auto* record = reinterpret_cast<const NotifyRecord*>(lParam);
        if (record->code == kHeadItemClick) {
            result = 0;
            return true;
        }
    }
    return CDirectUITreeCtrl::ProcessMessage(msg, wParam, lParam, result);
}
