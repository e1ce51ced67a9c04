// Files dragged in from other programs (a file manager's text/uri-list): a NativeWindow that
// accepts drops sends its procedure the drag messages below, each with a DropNotice whose data
// object yields the dropped file list. The procedure answers through *effect; DROPEFFECT_NONE
// refuses, and the pointer shows the refusing cursor.
// Threading: user-interface thread only; the notice and its data object live for one message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/gfx/Rect.h"

constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;  // a list of files

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

// Sent to the procedure (lParam: DropNotice*), in the order enter, over..., then leave or drop.
constexpr UINT WM_LX_DROP = 13045;
constexpr UINT WM_LX_DRAGOVER = 13046;
constexpr UINT WM_LX_DRAGLEAVE = 13047;  // lParam: DropNotice* without data (data is nullptr)
constexpr UINT WM_LX_DRAGENTER = 13048;

class IDataObject {
public:
    // CF_HDROP when the drag carries local files, CF_UNICODETEXT when it carries text.
    virtual bool HasFormat(UINT format) const = 0;
    // The local files, as absolute paths (file: URLs of other hosts are left out).
    virtual std::vector<std::u16string> GetFiles() const = 0;
    virtual std::u16string GetText() const = 0;

protected:
    ~IDataObject() = default;
};

struct DropNotice {
    IDataObject* data = nullptr;
    DWORD key_state = 0;                 // MK_* flags of the buttons and Ctrl/Shift
    Point point;                         // client coordinates of the window
    DWORD* effect = nullptr;             // set by the procedure; starts as DROPEFFECT_NONE
};
