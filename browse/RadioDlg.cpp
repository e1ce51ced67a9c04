// The radio dialog's window: its template, the name check on leaving the name box and the checks
// of OK through RadioDlgForm. Runs on the user-interface thread, inside its own modal loop.
#include "browse/RadioDlg.h"

#include "platform/gui/Window.h"

namespace {

// Read-only mode turns every box into a read-only edit, hides the favourites check and drops the
// cancel button; HideFavourite also hides the check. The two message labels share the top row, the
// red one shown and the green one hidden at first.
DialogTemplate MakeTemplate(const RadioDlgForm& form) {
    const bool ro = form.ReadOnly();
    auto field = [ro](int id) { return ro ? dlg::ReadOnlyEdit(id, {}, 36) : dlg::Edit(id, 36); };
    const uint32_t hideCheck = ro || form.HideFavourite() ? DlgControl::kHidden : 0;
    DialogTemplate t;
    t.title = form.Title();
    t.rows = {
        {dlg::Label(u"", IDC_RADIO_MESSAGE, kRadioDlgErrorColour, DlgControl::kWrap),
         dlg::Label(u"", IDC_RADIO_MESSAGE_OK, kRadioDlgOkColour, DlgControl::kHidden)},
        {dlg::Label(u"电台名称"), field(IDC_RADIO_NAME)},
        {dlg::Label(u"流网址(播放地址),*必填,例如: http://example.com/live.mp3")},
        {field(IDC_RADIO_URL)},
        {dlg::Label(u"国家/地区"), field(IDC_RADIO_COUNTRY)},
        {dlg::Label(u"省/州"), field(IDC_RADIO_PROVINCE)},
        {dlg::Label(u"城市"), field(IDC_RADIO_CITY)},
        {dlg::Label(u"主页"), field(IDC_RADIO_HOMEPAGE)},
        {dlg::Label(u"节目表网址"), field(IDC_RADIO_PROGRAMME)},
        {dlg::Check(IDC_RADIO_FAVOURITE, u"同时设为我的最爱", hideCheck)},
    };
    t.buttons = {dlg::DefaultButton(IDC_RADIO_OK, u"确定")};
    if (!ro) t.buttons.push_back(dlg::Button(IDC_RADIO_CANCEL, u"取消"));
    t.min_width = 380;
    return t;
}

}  // namespace

CRadioDlg::CRadioDlg(RadioDlgForm& form) : Dialog(MakeTemplate(form)), m_form(form) {}

// ShowMessage keeps one of the two labels empty, so the red text is returned only when it is set.
std::u16string CRadioDlg::MessageText() const {
    const std::u16string red = Text(IDC_RADIO_MESSAGE);
    return red.empty() ? Text(IDC_RADIO_MESSAGE_OK) : red;
}

// Any colour other than the ok colour goes to the red label. The other label is cleared so
// MessageText reads the right one, and a focusId of 0 leaves the focus where it is.
void CRadioDlg::ShowMessage(const RadioDlgMessage& m) {
    const bool ok = m.colour == kRadioDlgOkColour;
    SetDlgItemText(Handle(), IDC_RADIO_MESSAGE, ok ? u"" : m.text);
    SetDlgItemText(Handle(), IDC_RADIO_MESSAGE_OK, ok ? m.text : u"");
    ShowWindow(Item(IDC_RADIO_MESSAGE), ok ? SW_HIDE : SW_SHOW);
    ShowWindow(Item(IDC_RADIO_MESSAGE_OK), ok ? SW_SHOW : SW_HIDE);
    if (m.focusId) SetFocus(Item(m.focusId));
}

RadioFields CRadioDlg::Typed() const {
    RadioFields f;
    f.name = Text(IDC_RADIO_NAME);
    f.url = Text(IDC_RADIO_URL);
    f.country = Text(IDC_RADIO_COUNTRY);
    f.province = Text(IDC_RADIO_PROVINCE);
    f.city = Text(IDC_RADIO_CITY);
    f.homePage = Text(IDC_RADIO_HOMEPAGE);
    f.programme = Text(IDC_RADIO_PROGRAMME);
    f.addToFavourites = IsDlgButtonChecked(Handle(), IDC_RADIO_FAVOURITE) == BST_CHECKED;
    return f;
}

INT_PTR CRadioDlg::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Fills the seven boxes from the form's starting fields; the favourites check is not set here.
    if (msg == WM_INITDIALOG) {
        const RadioFields& f = m_form.Initial();
        const std::pair<int, const std::u16string*> texts[] = {
            {IDC_RADIO_NAME, &f.name},         {IDC_RADIO_URL, &f.url},           {IDC_RADIO_COUNTRY, &f.country},
            {IDC_RADIO_PROVINCE, &f.province}, {IDC_RADIO_CITY, &f.city},         {IDC_RADIO_HOMEPAGE, &f.homePage},
            {IDC_RADIO_PROGRAMME, &f.programme}};
        for (auto [id, text] : texts) SetDlgItemText(Handle(), id, *text);
        return 1;
    }
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(LoWord(wParam));
        const UINT code = HiWord(wParam);
        // The name is checked each time its box loses the focus, except in read-only mode. The
        // focus id is forced to 0 so leaving the box never pulls the focus back into it, even when
        // CheckName names the name box.
        if (id == IDC_RADIO_NAME && code == EN_KILLFOCUS && !m_form.ReadOnly()) {
            const RadioDlgMessage m = m_form.CheckName(Text(IDC_RADIO_NAME));
            ShowMessage({m.text, m.colour, 0});
            return 1;
        }
        // A failed check keeps the dialog open with its message shown; success ends it with
        // IDC_RADIO_OK (1), the value callers test for. In read-only mode Accept never fails, so
        // OK always closes.
        if (id == IDC_RADIO_OK && code == BN_CLICKED) {
            if (const auto failure = m_form.Accept(Typed())) {
                ShowMessage(*failure);
            } else {
                EndDialog(IDC_RADIO_OK);
            }
            return 1;
        }
        if (id == IDC_RADIO_CANCEL && code == BN_CLICKED) {
            EndDialog(IDC_RADIO_CANCEL);
            return 1;
        }
        // IDCANCEL here and WM_CLOSE below end with IDCANCEL, never 1, so the caller treats them
        // as a cancel.
        if (id == IDCANCEL) {
            EndDialog(IDCANCEL);
            return 1;
        }
    }
    if (msg == WM_CLOSE) {
        EndDialog(IDCANCEL);
        return 1;
    }
    return Dialog::DialogProc(msg, wParam, lParam);
}
