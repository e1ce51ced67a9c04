// The text-input dialog's window. Runs on the user-interface thread, inside its own modal loop.
#include "browse/InPutDlg.h"

#include "browse/RadioDlgForm.h"
#include "platform/gui/Window.h"

// m_title is kept because InputDlgForm::Check chooses its rules by the dialog's title.
CInPutDlg::CInPutDlg(std::u16string title, std::u16string label, std::u16string text)
    : Dialog(DialogTemplate{title,
                            {{dlg::Label(std::move(label), IDC_INPUT_LABEL), dlg::Edit(IDC_INPUT_EDIT, 28)}},
                            {dlg::DefaultButton(IDOK, u"确定"), dlg::Button(IDCANCEL, u"取消")},
                            300,
                            0}),
      m_title(std::move(title)), m_text(std::move(text)) {}

INT_PTR CInPutDlg::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The edit box starts with the preset text and is limited to kMaxLength (255) characters.
        SetDlgItemText(Handle(), IDC_INPUT_EDIT, m_text);
        SendDlgItemMessage(Handle(), IDC_INPUT_EDIT, EM_LIMITTEXT, InputDlgForm::kMaxLength, 0);
        return 1;
    }
    // If Check finds a problem, the dialog stays open with focus back in the edit box. m_text
    // changes only on an accepted OK, so Cancel leaves the preset text in Result().
    if (msg == WM_COMMAND && LoWord(wParam) == IDOK && HiWord(wParam) == BN_CLICKED) {
        const std::u16string typed = RadioDlgForm::Clip(Text(IDC_INPUT_EDIT));
        if (const auto problem = InputDlgForm::Check(m_title, typed)) {
            MessageBox(Handle(), *problem, u"提示", MB_OK);
            SetFocus(Item(IDC_INPUT_EDIT));
            return 1;
        }
        m_text = typed;
        EndDialog(IDOK);
        return 1;
    }
    return Dialog::DialogProc(msg, wParam, lParam);
}
