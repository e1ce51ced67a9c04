// A real line edit placed over a skinned control's rectangle inside a native window (the rich
// edit and the tree's in-place label edit): input methods, clipboard, undo and selection come from
// the toolkit; font and colours come from the skin. It tells its notify window as the original
// edit control does: WM_COMMAND with wParam = id | code << 16 and lParam = Handle(), for
// EN_CHANGE (the user changed the text), EN_SETFOCUS, EN_KILLFOCUS, EN_RETURN and EN_ESCAPE.
// Its keys pass the thread loop's filters (accelerators) first, as every native key does.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Message.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/Rect.h"
#include "platform/gui/ControlCodes.h"

class HostedEdit {
public:
    // A hidden edit inside the NativeWindow of `host` (which must exist); notifications are sent
    // to `notify` (often `host`) with `id`.
    HostedEdit(HWND host, HWND notify, UINT id);
    ~HostedEdit();
    HostedEdit(const HostedEdit&) = delete;
    HostedEdit& operator=(const HostedEdit&) = delete;

    // The edit's own handle (the lParam of its notifications; works with Window.h functions).
    HWND Handle() const { return hwnd_; }
    UINT Id() const { return id_; }

    // Position and size in the host's client coordinates.
    void SetRect(const Rect& client_rect);
    void SetFont(const FontSpec& font);
    // Text, background and selection colours (0xAARRGGBB); a background with alpha 0 lets the
    // skin show through.
    void SetColours(uint32_t text, uint32_t background, uint32_t selection_text = 0xFFFFFFFF,
                    uint32_t selection_background = 0xFF3875D7);
    void SetFrame(bool frame);
    void SetReadOnly(bool read_only);
    void SetPassword(bool password);
    // At most `units` UTF-16 units may be typed (0: no limit).
    void SetLimitText(int units);

    // Replaces the text without EN_CHANGE (the program's own change) and clears the undo history.
    void SetText(std::u16string_view text);
    std::u16string GetText() const;
    // Selection in UTF-16 units; end -1 means to the end of the text.
    void SetSel(int start, int end);
    void GetSel(int* start, int* end) const;
    // Replaces the selection as if typed (EN_CHANGE follows; undo can take it back).
    void ReplaceSel(std::u16string_view text);
    void Undo();
    bool CanUndo() const;
    void Cut();
    void Copy();
    void Paste();

    void Show(bool show);
    bool IsVisible() const;
    void SetFocus();
    bool HasFocus() const;

private:
    class Widget;
    void Notify(UINT code);

    HWND hwnd_ = nullptr;
    HWND notify_;
    UINT id_;
    Widget* edit_ = nullptr;  // owned by the host's widget; deleted with this object
};
