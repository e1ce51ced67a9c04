// Dialog templates: a dialog lists its controls by id, kind, text and row, and handles the
// original platform's dialog messages (WM_INITDIALOG, WM_COMMAND with id and notification code,
// WM_NOTIFY, WM_TIMER, WM_CLOSE) in DialogProc. The toolkit lays the rows out (labels, fields and
// check boxes in aligned columns; the buttons right-aligned at the bottom) and draws native-looking
// controls. Modal dialogs run our nested MessageLoop::RunModal, so timers, posted messages and
// sends from other threads keep being served while they are open.
//
//   const DialogTemplate kOpenUrl{u"打开网址",
//       {{dlg::Label(u"网址：")}, {dlg::Edit(kUrlEdit, 40)}},
//       {dlg::DefaultButton(IDOK, u"确定"), dlg::Button(IDCANCEL, u"取消")}};
//   class OpenUrlDialog : public Dialog { ... DialogProc: on IDOK, url_ = Text(kUrlEdit) ... };
//   OpenUrlDialog d; if (d.DoModal(owner) == IDOK) use(d.url_);  // the controls are gone by then
//
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Message.h"
#include "platform/gui/ControlCodes.h"

using INT_PTR = intptr_t;

enum class DlgKind : uint8_t {
    Label,          // static text; `colour` tints it
    Edit,           // one line of text (EN_CHANGE, EN_KILLFOCUS)
    Password,       // an edit showing dots
    ReadOnlyEdit,   // selectable, not editable
    Check,          // check box (BN_CLICKED)
    Radio,          // radio button; consecutive radios of one row or group form a set (BN_CLICKED)
    Button,         // push button (BN_CLICKED)
    DefaultButton,  // the push button Enter presses
    DropList,       // drop-down list to choose from (CBN_SELCHANGE)
    ListView,       // report list with columns (WM_NOTIFY: NM_CLICK, NM_DBLCLK, NM_RCLICK, LVN_ITEMCHANGED)
    Date,           // date picker (WM_NOTIFY DTN_DATETIMECHANGE)
    Time,           // time picker (WM_NOTIFY DTN_DATETIMECHANGE)
    Progress,       // progress bar
    HotKey,         // captures one key with Ctrl/Alt/Shift (EN_CHANGE)
    Group,          // a framed group with rows of its own
    Stretch,        // empty space that takes what is left in its row
};

struct DlgControl;
using DlgRow = std::vector<DlgControl>;

struct DlgControl {
    static constexpr uint32_t kCheckBoxes = 0x1;  // ListView: a check box per item
    static constexpr uint32_t kChecked = 0x2;     // Check/Radio: checked at the start
    static constexpr uint32_t kDisabled = 0x4;    // starts disabled
    static constexpr uint32_t kHidden = 0x8;      // starts hidden
    static constexpr uint32_t kWrap = 0x10;       // Label: wraps long text over several lines

    DlgKind kind = DlgKind::Label;
    int id = IDC_STATIC;
    std::u16string text;
    uint32_t flags = 0;
    uint32_t colour = 0;                      // Label text colour 0xAARRGGBB (alpha 0: the default)
    int width_chars = 0;                      // preferred width in average characters (0: natural)
    int rows = 0;                             // ListView: visible rows
    std::vector<std::u16string> items;        // DropList entries; ListView column titles
    std::vector<int> column_widths;           // ListView column widths in pixels
    std::vector<DlgRow> children;             // Group: its rows
};

// Short ways to write the controls of a template.
namespace dlg {
DlgControl Label(std::u16string text, int id = IDC_STATIC, uint32_t colour = 0, uint32_t flags = 0);
DlgControl Edit(int id, int width_chars = 0, std::u16string text = {});
DlgControl Password(int id, int width_chars = 0);
DlgControl ReadOnlyEdit(int id, std::u16string text = {}, int width_chars = 0);
DlgControl Check(int id, std::u16string text, uint32_t flags = 0);
DlgControl Radio(int id, std::u16string text, uint32_t flags = 0);
DlgControl Button(int id, std::u16string text);
DlgControl DefaultButton(int id, std::u16string text);
DlgControl DropList(int id, std::vector<std::u16string> items = {}, int width_chars = 0);
DlgControl ListView(int id, std::vector<std::u16string> columns, std::vector<int> widths = {}, uint32_t flags = 0,
                    int rows = 8);
DlgControl Date(int id);
DlgControl Time(int id);
DlgControl Progress(int id);
DlgControl HotKey(int id);
DlgControl Group(std::u16string title, std::vector<DlgRow> rows, int id = IDC_STATIC);
DlgControl Stretch();
}  // namespace dlg

struct DialogTemplate {
    std::u16string title;
    std::vector<DlgRow> rows;
    DlgRow buttons;        // the bottom row, right-aligned
    int min_width = 0;     // pixels (0: what the controls need)
    UINT icon = 0;         // MB_ICON* shown left of the rows (message boxes)
};

// Date and time of the pickers.
struct SYSTEMTIME {
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0,
             wMilliseconds = 0;
};

class Dialog {
public:
    explicit Dialog(DialogTemplate tmpl);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the dialog modally over `owner` (other windows take no input), sends WM_INITDIALOG,
    // runs the nested loop until EndDialog and returns its result (IDCANCEL when the loop ended
    // on WM_QUIT). The controls are gone afterwards.
    INT_PTR DoModal(HWND owner = nullptr);
    // Shows the dialog without blocking (WM_INITDIALOG first); it lives until DestroyDialog.
    // Tab, Enter, Esc and the default button work in it; see IsDialogMessage.
    HWND Create(HWND owner = nullptr);
    void DestroyDialog();
    // Ends a modal dialog with `result` (a modeless one just hides).
    void EndDialog(INT_PTR result);

    HWND Handle() const;
    HWND Item(int id) const;
    std::u16string Text(int id) const;

    struct Impl;  // the toolkit side, inside the GUI layer

protected:
    // The dialog's procedure. The default answers IDOK and IDCANCEL by ending the dialog with
    // that id and WM_CLOSE like IDCANCEL; return non-zero when the message was handled.
    virtual INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    friend class PropertySheetHost;
    std::unique_ptr<Impl> impl_;
};

// The original platform's dialog functions, on the handle of a Dialog (or of a message box).
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND control);
std::u16string GetDlgItemText(HWND dlg, int id);
bool SetDlgItemText(HWND dlg, int id, std::u16string_view text);
// The text as a number; *ok (when given) says whether it was one.
int GetDlgItemInt(HWND dlg, int id, bool* ok = nullptr);
bool SetDlgItemInt(HWND dlg, int id, int value);
bool CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
// Checks `id` and unchecks the other radios first..last.
bool CheckRadioButton(HWND dlg, int first, int last, int id);
bool EndDialog(HWND dlg, INT_PTR result);
// The innermost modal dialog or message box of this thread, or nullptr.
HWND GetActiveModalDialog();

// Control messages for SendDlgItemMessage / SendMessage to a control handle.
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_CLICK = 0x00F5;
constexpr UINT EM_SETSEL = 0x00B1, EM_LIMITTEXT = 0x00C5;
constexpr UINT CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
               CB_RESETCONTENT = 0x014B, CB_SETCURSEL = 0x014E;  // CB_ADDSTRING: lParam const char16_t*
constexpr UINT PBM_SETRANGE = 0x0401, PBM_SETPOS = 0x0402, PBM_GETPOS = 0x0408;  // range: lParam lo min, hi max
constexpr UINT HKM_SETHOTKEY = 0x0401, HKM_GETHOTKEY = 0x0402;  // low byte vk, high byte HOTKEYF_*
// Answers the message as the control would; 0 for an unknown control or message.
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);

// List views (`list` is GetDlgItem of a ListView control). Indices count from 0; -1 when none.
int ListViewInsertItem(HWND list, int index, std::u16string_view text, LPARAM data = 0);
bool ListViewSetItemText(HWND list, int item, int column, std::u16string_view text);
std::u16string ListViewGetItemText(HWND list, int item, int column);
LPARAM ListViewGetItemData(HWND list, int item);
int ListViewGetItemCount(HWND list);
bool ListViewDeleteItem(HWND list, int item);
bool ListViewDeleteAllItems(HWND list);
bool ListViewSetCheckState(HWND list, int item, bool checked);
bool ListViewGetCheckState(HWND list, int item);
bool ListViewSelectItem(HWND list, int item);
// The next selected item after `start` (-1: from the beginning).
int ListViewGetNextSelected(HWND list, int start);

bool DateTimeGet(HWND picker, SYSTEMTIME* st);
bool DateTimeSet(HWND picker, const SYSTEMTIME& st);

// A modeless dialog's keys: call from a loop filter before accelerators. True when `msg` is a
// key for dialog `dlg` or one of its controls: the dialog then handles it itself (Tab moves the
// focus, Enter presses the default button, Esc is IDCANCEL) and the filter must stop there.
bool IsDialogMessage(HWND dlg, MSG* msg);

// Message boxes: title such as "提示"; returns the id of the button pressed.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);

// A file-type filter of the file-open dialog: a name ("音频文件") and patterns ("*.mp3 *.wma").
struct FileFilter {
    std::u16string name;
    std::u16string patterns;
};
// Lets the user pick existing files (several when `multiple`); false when cancelled.
bool GetOpenFileNames(HWND owner, std::u16string_view title, const std::vector<FileFilter>& filters,
                      std::u16string_view start_folder, bool multiple, std::vector<std::u16string>* files);
// Lets the user pick a folder; false when cancelled.
bool BrowseForFolder(HWND owner, std::u16string_view title, std::u16string_view start_folder,
                     std::u16string* folder);

// Pages as tabs with OK and Cancel (no Apply, no Help). Each page is a Dialog: it gets
// WM_INITDIALOG when the sheet opens and, on OK, WM_NOTIFY with PSN_APPLY; a page that answers
// PSNRET_INVALID keeps the sheet open. Returns IDOK or IDCANCEL.
constexpr INT_PTR PSNRET_NOERROR = 0, PSNRET_INVALID = 1;
INT_PTR PropertySheet(HWND owner, std::u16string_view title, const std::vector<Dialog*>& pages);
