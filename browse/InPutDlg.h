// CInPutDlg: a small modal dialog asking for one line of text (a new group's name, a new name for
// a group or file, a stream address), refusing what InputDlgForm refuses with a message box.
// Threading: user-interface thread only.
#pragma once

#include <string>

#include "browse/InputDlgForm.h"
#include "platform/gui/Dialog.h"

class CInPutDlg : public Dialog {
public:
    // `text` presets the edit box.
    CInPutDlg(std::u16string title, std::u16string label, std::u16string text = {});

    // After DoModal returned 1 (OK): the entered text.
    const std::u16string& Result() const { return m_text; }

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::u16string m_title;
    std::u16string m_text;
};
