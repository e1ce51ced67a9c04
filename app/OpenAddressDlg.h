// The "打开网址" input (606): one stream address typed by the user.
// Threading: user-interface thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/gui/Dialog.h"

class COpenAddressDlg : public Dialog {
public:
    static constexpr int kAddress = 1001;

    COpenAddressDlg();
    // The address entered (trimmed) on OK; nothing on cancel or for an empty entry.
    std::optional<std::u16string> Ask(HWND owner);

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::u16string text_;
};
