// CRadioDlg: the radio dialog (add, edit or show a station) over a RadioDlgForm, which holds its
// checks and results. Problems show in the message line at the top (red; a usable name in green)
// instead of message boxes. Tests drive it by control ids (RadioDlgForm.h).
// Threading: user-interface thread only.
#pragma once

#include "browse/RadioDlgForm.h"
#include "platform/gui/Dialog.h"

// The green twin of the message line (IDC_RADIO_MESSAGE is the red one); one of them is shown.
constexpr int IDC_RADIO_MESSAGE_OK = 1012;

class CRadioDlg : public Dialog {
public:
    // `form` must outlive the dialog; after DoModal returned 1 its Result() holds the fields.
    explicit CRadioDlg(RadioDlgForm& form);

    // The text now shown in the message line (either colour).
    std::u16string MessageText() const;

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowMessage(const RadioDlgMessage& m);
    RadioFields Typed() const;

    RadioDlgForm& m_form;
};
