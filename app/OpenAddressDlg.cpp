// The address input's template and its answer. User-interface thread only.
#include "app/OpenAddressDlg.h"

namespace {

// The dialog's caption, two rows (a hint label, then a label with a 40-wide edit whose id is
// kAddress) and the OK and Cancel buttons, with OK as the default.
DialogTemplate AddressTemplate() {
    return DialogTemplate{u"打开网址",
                          {{dlg::Label(u"请输入网址,如:mms://")},
                           {dlg::Label(u"网址:"), dlg::Edit(COpenAddressDlg::kAddress, 40)}},
                          {dlg::DefaultButton(IDOK, u"确定"), dlg::Button(IDCANCEL, u"取消")}};
}

// Only ASCII space, tab, CR, LF and the ideographic space U+3000 are trimmed; any other character
// counts as part of the address.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000'; }

}  // namespace

COpenAddressDlg::COpenAddressDlg() : Dialog(AddressTemplate()) {}

std::optional<std::u16string> COpenAddressDlg::Ask(HWND owner) {
    // text_ is written only when OK is pressed, so clearing it first keeps an earlier call's entry
    // out of this answer.
    text_.clear();
    if (DoModal(owner) != IDOK) return std::nullopt;
    size_t b = 0, e = text_.size();
    while (b < e && IsBlank(text_[b])) ++b;
    while (e > b && IsBlank(text_[e - 1])) --e;
    // An entry that is empty or all blanks gives nothing, the same as Cancel.
    if (b == e) return std::nullopt;
    return text_.substr(b, e - b);
}

INT_PTR COpenAddressDlg::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The edit is copied on OK before Dialog::DialogProc handles the message, so Ask can read it
    // once DoModal returns.
    if (msg == WM_COMMAND && LoWord(wParam) == IDOK) text_ = Text(kAddress);
    return Dialog::DialogProc(msg, wParam, lParam);
}
