// Dialog templates on Qt widgets: each control gets a handle whose procedure answers the control
// messages; user actions become WM_COMMAND / WM_NOTIFY sent to the dialog's procedure. Modal
// dialogs run MessageLoop::RunModal (never QDialog::exec). Message boxes, the file and folder
// choosers and the property sheet are built on the same pieces.
// Sections: helpers - control records - dialog widget - layout - Dialog - dialog functions -
// list views and pickers - message box - file dialogs - property sheet.
// User-interface thread only.
#include "platform/gui/Dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "platform/Text.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"
#include "platform/gui/SafeDelete.h"
#include "platform/gui/WidgetRegistry.h"
#include "platform/gui/Window.h"

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {
// Copies exactly the view's UTF-16 units and needs no terminator, so views into larger strings
// convert correctly.
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Handles of the dialogs and file dialogs whose modal loop is running now, innermost last;
// GetActiveModalDialog reads the back.
thread_local std::vector<HWND> t_modal_stack;
// IsDialogMessage sets this while KeyGate runs the thread loop's key filters. KeyGate uses it to
// tell a key the dialog claimed from one an accelerator took.
thread_local bool t_dialog_took_key = false;

// IsDialogMessage can claim only these key messages; mouse and all other messages fall through.
bool IsKeyMessage(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

// The hot-key field's text: "Ctrl + Alt + K".
QString HotKeyText(uint32_t value) {
    // The low byte is the virtual key and the next byte holds the HOTKEYF_ bits. For example, 'K'
    // | (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 renders as Ctrl + Alt + K.
    const uint32_t vk = value & 0xFF, mods = (value >> 8) & 0xFF;
    // A zero key means no hot key, whatever modifier bits are set, and shows the placeholder text.
    if (vk == 0) return QString::fromUtf8("无");
    QStringList parts;
    // Modifiers are always listed in Ctrl, Shift, Alt order, however they were pressed.
    if (mods & HOTKEYF_CONTROL) parts << "Ctrl";
    if (mods & HOTKEYF_SHIFT) parts << "Shift";
    if (mods & HOTKEYF_ALT) parts << "Alt";
    QString key;
    // Virtual-key codes of digits and capital letters equal their ASCII characters, so the code
    // itself is the label.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        key = QChar(static_cast<char16_t>(vk));
    } else if (vk >= VK_F1 && vk < VK_F1 + 24) {
        key = QString("F%1").arg(vk - VK_F1 + 1);
    } else {
        static const std::unordered_map<uint32_t, const char*> names = {
            {VK_SPACE, "Space"}, {VK_LEFT, "Left"},  {VK_RIGHT, "Right"}, {VK_UP, "Up"},         {VK_DOWN, "Down"},
            {VK_HOME, "Home"},   {VK_END, "End"},    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDown"},   {VK_INSERT, "Ins"},
            {VK_DELETE, "Del"},  {VK_ADD, "Num +"},  {VK_SUBTRACT, "Num -"}, {VK_MULTIPLY, "Num *"},
            {VK_DIVIDE, "Num /"}, {VK_OEM_PLUS, "="}, {VK_OEM_MINUS, "-"}, {VK_OEM_COMMA, ","}, {VK_OEM_PERIOD, "."}};
        auto it = names.find(vk);
        // Keys not in the table show as two hexadecimal digits; for example, vk 0xBA shows as
        // 0xba.
        key = it != names.end() ? QString::fromLatin1(it->second) : QString("0x%1").arg(vk, 2, 16, QChar('0'));
    }
    parts << key;
    return parts.join(" + ");
}

// Tells `lost` when the watched field loses the focus (not to its own context menu).
struct FocusWatch final : QObject {
    std::function<void()> lost;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) lost();
        // The event is never consumed, so the field still handles its own focus-out.
        return false;
    }
};

// The hot-key field: takes the next key with its modifiers instead of typing it.
class HotKeyEdit final : public QLineEdit {
public:
    // Called after each key press that sets the value, even when the value stays the same.
    // MakeControl wires it to EN_CHANGE and Teardown clears it.
    std::function<void()> changed;
    // The packed hot key: virtual key in the low byte, HOTKEYF_ modifiers in the next. Set keeps
    // it within 16 bits.
    uint32_t value = 0;

    HotKeyEdit() {
        // Typed characters never enter the text. keyPressEvent still gets the keys and rewrites
        // the text from the value.
        setReadOnly(true);
        setText(HotKeyText(0));
    }
    void Set(uint32_t v) {
        // Only the key byte and the modifier byte survive; any higher bits a caller passes are
        // dropped.
        value = v & 0xFFFF;
        setText(HotKeyText(value));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const uint32_t vk = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
        // Unmapped keys and modifier keys pressed alone leave the value as it is, so holding Ctrl
        // waits for the real key.
        if (vk == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return;
        // With Ctrl or Alt held, Tab is recorded as the hot key itself instead of being passed on.
        if ((vk == VK_TAB) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QLineEdit::keyPressEvent(e);  // Tab still moves on
            return;
        }
        uint32_t mods = 0;
        if (e->modifiers() & Qt::ShiftModifier) mods |= HOTKEYF_SHIFT;
        if (e->modifiers() & Qt::ControlModifier) mods |= HOTKEYF_CONTROL;
        if (e->modifiers() & Qt::AltModifier) mods |= HOTKEYF_ALT;
        // Backspace or Delete alone clears the field, as in the original control.
        Set((vk == VK_BACK || vk == VK_DELETE) && mods == 0 ? 0 : (vk | (mods << 8)));
        if (changed) changed();
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Control records: a handle per control whose procedure answers the control messages.

struct ControlRec final : IWindowProc {
    // IDC_STATIC controls are never returned by Find, so they cannot be addressed by id.
    int id = IDC_STATIC;
    DlgKind kind = DlgKind::Label;
    // The message handle MakeControl creates with this record as its procedure; it is the key in
    // t_controls.
    HWND hwnd = nullptr;
    // The handle of the owning dialog at the time the control was made.
    HWND dialog = nullptr;
    QPointer<QWidget> widget;  // gone with its window (a property-sheet page's controls go with the sheet)
    int range_min = 0, range_max = 100;

    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

namespace {
// Maps each live control handle to its record, so GetDlgCtrlID can answer from the handle alone.
// Teardown erases each entry before destroying the handle.
thread_local std::unordered_map<HWND, ControlRec*> t_controls;
}  // namespace

// A message is answered only when the widget has the matching Qt type. Otherwise the neutral value
// of that case is returned, such as -1 for a combo-box query sent to a non-combo.
LRESULT ControlRec::WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case BM_CLICK:
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
            // A disabled button ignores BM_CLICK, so no BN_CLICKED reaches the dialog through it.
            if (b->isEnabled()) b->click();
        }
        return 0;
    case BM_GETCHECK:
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        return 0;
    case BM_SETCHECK:
        // Any wParam other than BST_CHECKED unchecks the button.
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setChecked(wParam == BST_CHECKED);
        return 0;
    case EM_SETSEL:
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            const int len = static_cast<int>(e->text().size());
            // Start and end are clamped into the text. On "hello", (2, -1) selects 2..5, and (4,
            // 1) gives an empty selection at 4, because end cannot fall below start.
            const int start = std::clamp(static_cast<int>(wParam), 0, len);
            const int end = static_cast<int>(lParam) < 0 ? len : std::clamp(static_cast<int>(lParam), start, len);
            e->setSelection(start, end - start);
        }
        return 0;
    case EM_LIMITTEXT:
        // A zero wParam restores the 32767-character limit.
        if (auto* e = qobject_cast<QLineEdit*>(widget)) e->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
        return 0;
    case CB_ADDSTRING:
        if (auto* c = qobject_cast<QComboBox*>(widget)) {
            // lParam must point to a null-terminated UTF-16 string. The item is always appended,
            // so its index is count - 1.
            c->addItem(QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)));
            return c->count() - 1;
        }
        return -1;
    case CB_DELETESTRING:
        if (auto* c = qobject_cast<QComboBox*>(widget)) c->removeItem(static_cast<int>(wParam));
        return 0;
    case CB_GETCOUNT:
        if (auto* c = qobject_cast<QComboBox*>(widget)) return c->count();
        return 0;
    case CB_GETCURSEL:
        if (auto* c = qobject_cast<QComboBox*>(widget)) return c->currentIndex();
        return -1;
    case CB_RESETCONTENT:
        if (auto* c = qobject_cast<QComboBox*>(widget)) c->clear();
        return 0;
    case CB_SETCURSEL:
        if (auto* c = qobject_cast<QComboBox*>(widget)) {
            const int i = static_cast<int>(wParam);
            // -1 is accepted and clears the selection. Any other out-of-range index leaves the
            // selection unchanged and returns -1.
            if (i < -1 || i >= c->count()) return -1;
            c->setCurrentIndex(i);
            return i;
        }
        return -1;
    case PBM_SETRANGE:  // same number as HKM_SETHOTKEY: the control's kind decides
        // The range comes packed in lParam: the minimum in the low 16 bits, the maximum in the
        // high 16 bits.
        if (auto* p = qobject_cast<QProgressBar*>(widget)) p->setRange(LoWord(lParam), HiWord(lParam));
        // For the hot-key field, wParam carries the packed key and modifiers.
        if (auto* h = dynamic_cast<HotKeyEdit*>(widget.data())) h->Set(static_cast<uint32_t>(wParam));
        return 0;
    case PBM_SETPOS:  // same number as HKM_GETHOTKEY
        if (auto* p = qobject_cast<QProgressBar*>(widget)) {
            const int old = p->value();
            // The new position is clamped into the range and the previous one is returned. With
            // range 0..100 at 40, setting 250 gives 100 and returns 40.
            p->setValue(std::clamp(static_cast<int>(wParam), p->minimum(), p->maximum()));
            return old;
        }
        if (auto* h = dynamic_cast<HotKeyEdit*>(widget.data())) return h->value;
        return 0;
    case PBM_GETPOS:
        if (auto* p = qobject_cast<QProgressBar*>(widget)) return p->value();
        return 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The dialog widget

struct Dialog::Impl final : IWindowProc {
    // Back pointer to the owning Dialog, used to reach its virtual DialogProc and EndDialog; the
    // Dialog constructor sets it.
    Dialog* self = nullptr;
    DialogTemplate tmpl;
    // The handle whose procedure is this Impl. It is null before MakeWindow or AddPages and after
    // Teardown.
    HWND hwnd = nullptr;
    QPointer<QDialog> window;   // the top-level dialog (none when it is a property-sheet page)
    QPointer<QWidget> content;  // where the controls live
    // Owns the record of every control made for this dialog, those inside group boxes included.
    // Teardown releases them.
    std::vector<std::unique_ptr<ControlRec>> controls;
    // Decides whether EndDialog hides the window itself or leaves the closing to the modal loop.
    bool modal = false;
    // The flag RunModal waits on. EndDialog sets it; MakeWindow and AddPages reset it.
    bool ended = false;
    // Stays IDCANCEL unless EndDialog records another value.
    INT_PTR result = IDCANCEL;

    // Every message goes to the virtual DialogProc, so subclasses see the control notifications.
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        return self->DialogProc(msg, wParam, lParam);
    }

    // Messages are sent synchronously through the handle; without a handle they are dropped and 0
    // is returned.
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) { return hwnd ? SendMessage(hwnd, msg, wParam, lParam) : 0; }
    void Command(const ControlRec* c, UINT code) {
        // Packs the id in the low word and the notification code in the high word, which
        // DialogProc unpacks with LoWord and HiWord.
        Send(WM_COMMAND, MakeWParam(static_cast<DWORD>(c->id), code), reinterpret_cast<LPARAM>(c->hwnd));
    }
    // The header's sender fields are filled here, so callers set only code and their own fields.
    void Notify(const ControlRec* c, NMHDR* hdr) {
        hdr->hwndFrom = c->hwnd;
        hdr->idFrom = static_cast<UINT_PTR>(c->id);
        Send(WM_NOTIFY, static_cast<WPARAM>(c->id), reinterpret_cast<LPARAM>(hdr));
    }

    // Searches linearly in creation order, so with duplicate ids the first control wins.
    ControlRec* Find(int id) const {
        for (auto& c : controls) {
            // IDC_STATIC never matches, so any number of labels may share it.
            if (c->id == id && id != IDC_STATIC) return c.get();
        }
        return nullptr;
    }

    void Build(QWidget* parent);
    void AddRows(QGridLayout* grid, const std::vector<DlgRow>& rows, QWidget* parent, int& row);
    QWidget* MakeControl(const DlgControl& c, QWidget* parent, QButtonGroup*& radios);
    void Teardown();
};

namespace {
// Maps each dialog and property-sheet page handle to its Impl for the handle-based dialog
// functions. Teardown erases each entry.
thread_local std::unordered_map<HWND, Dialog::Impl*> t_dialogs;

// Esc, the close button and Enter come here as commands; the dialog never closes itself.
class DialogWindow final : public SafeDelete<QDialog> {
public:
    explicit DialogWindow(Dialog::Impl* impl) : impl_(impl) {}
    // Teardown calls this first, so late close or Esc events of the dying window reach no freed
    // Impl.
    void Detach() { impl_ = nullptr; }

    // Esc arrives here and becomes an IDCANCEL click; the window closes only if DialogProc calls
    // EndDialog.
    void reject() override {
        if (impl_) impl_->Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    }
    // accept and done do nothing, so no Qt path can close the window without going through
    // DialogProc.
    void accept() override {}
    void done(int) override {}

protected:
    void closeEvent(QCloseEvent* e) override {
        // The window stays open until DialogProc ends the dialog and Teardown deletes it.
        e->ignore();
        if (impl_) impl_->Send(WM_CLOSE, 0, 0);
    }

private:
    Dialog::Impl* impl_;
};

// Keys of a dialog's controls pass the thread loop's filters first (accelerators of a modeless
// dialog's owner); a filter that called IsDialogMessage leaves them to the dialog.
class KeyGate final : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Keys with no virtual-key mapping go straight to the widget.
        const uint32_t vk = VirtualKeyFromQtKey(k->key(), k->modifiers() & Qt::KeypadModifier);
        if (vk == 0) return false;
        HWND h = nullptr;
        // Walks up from the receiving widget to the nearest one that has a handle, normally the
        // control itself, so the filters see the control's handle.
        for (auto* w = qobject_cast<QWidget*>(o); w && !h; w = w->parentWidget()) h = HandleOf(w);
        const bool alt = k->modifiers() & Qt::AltModifier;
        const bool down = e->type() == QEvent::KeyPress;
        // Alt selects the SYS variants of the key messages.
        const UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        // Cleared before and after the call, so a flag left by another key cannot leak into this
        // decision.
        t_dialog_took_key = false;
        const bool taken = FilterKeyMessage(h, msg, vk, KeyMessageLParam(k->nativeScanCode(), alt, k->isAutoRepeat(), !down));
        const bool to_dialog = t_dialog_took_key;
        t_dialog_took_key = false;
        // The key is eaten only when a filter took it and that filter was not IsDialogMessage.
        // Keys the dialog claims still reach the Qt widget.
        return taken && !to_dialog;
    }
};

KeyGate* TheKeyGate() {
    // One gate per thread, never deleted, so widgets can keep it installed until Teardown removes
    // it.
    static thread_local KeyGate* gate = new KeyGate;
    return gate;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* Dialog::Impl::MakeControl(const DlgControl& c, QWidget* parent, QButtonGroup*& radios) {
    QWidget* w = nullptr;
    // The record exists before the widget so signal lambdas can capture r. For Stretch, the record
    // is destroyed on return and nothing is registered.
    auto rec = std::make_unique<ControlRec>();
    ControlRec* r = rec.get();
    r->id = c.id;
    r->kind = c.kind;
    // The dialog's handle must already exist; MakeWindow and AddPages create it before Build runs.
    r->dialog = hwnd;
    const QString text = ToQ(c.text);
    switch (c.kind) {
    case DlgKind::Label: {
        auto* l = new QLabel(text, parent);
        l->setWordWrap(c.flags & DlgControl::kWrap);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The top byte of colour acts as an on switch and the low 24 bits are 0xRRGGBB. For
        // example, 0xFF0000FF shows blue, while 0x000000FF keeps the default colour.
        if (c.colour >> 24) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, QColor::fromRgb((c.colour >> 16) & 0xFF, (c.colour >> 8) & 0xFF,
                                                             c.colour & 0xFF));
            l->setPalette(p);
        }
        w = l;
        break;
    }
    case DlgKind::Edit:
    case DlgKind::Password:
    case DlgKind::ReadOnlyEdit: {
        auto* e = new QLineEdit(text, parent);
        if (c.kind == DlgKind::Password) e->setEchoMode(QLineEdit::Password);
        if (c.kind == DlgKind::ReadOnlyEdit) e->setReadOnly(true);
        // textEdited fires only on user edits, so text set by the program raises no EN_CHANGE.
        QObject::connect(e, &QLineEdit::textEdited, e, [this, r] { Command(r, EN_CHANGE); });
        w = e;
        break;
    }
    case DlgKind::Check:
    case DlgKind::Radio: {
        QAbstractButton* b = c.kind == DlgKind::Check ? static_cast<QAbstractButton*>(new QCheckBox(text, parent))
                                                      : static_cast<QAbstractButton*>(new QRadioButton(text, parent));
        if (c.kind == DlgKind::Radio) {
            // All radios made in one AddRows call share one exclusive group, so each grid or group
            // box gets its own set.
            if (!radios) radios = new QButtonGroup(parent);
            radios->addButton(b);
        }
        b->setChecked(c.flags & DlgControl::kChecked);
        // clicked fires on user clicks and on BM_CLICK but not on setChecked, so CheckDlgButton
        // sends no BN_CLICKED.
        QObject::connect(b, &QAbstractButton::clicked, b, [this, r] { Command(r, BN_CLICKED); });
        w = b;
        break;
    }
    case DlgKind::Button:
    case DlgKind::DefaultButton: {
        auto* b = new QPushButton(text, parent);
        // Only a DefaultButton is the default, and focus moving over the others does not make them
        // the default.
        b->setAutoDefault(false);
        b->setDefault(c.kind == DlgKind::DefaultButton);
        QObject::connect(b, &QPushButton::clicked, b, [this, r] { Command(r, BN_CLICKED); });
        w = b;
        break;
    }
    case DlgKind::DropList: {
        auto* cb = new QComboBox(parent);
        for (const auto& item : c.items) cb->addItem(ToQ(item));
        // activated fires only on a user's choice, so CB_SETCURSEL raises no CBN_SELCHANGE.
        QObject::connect(cb, &QComboBox::activated, cb, [this, r] { Command(r, CBN_SELCHANGE); });
        w = cb;
        break;
    }
    case DlgKind::ListView: {
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setAllColumnsShowFocus(true);
        // Kept on the widget so ListViewInsertItem knows whether to make new rows checkable.
        t->setProperty("lxCheckBoxes", bool(c.flags & DlgControl::kCheckBoxes));
        QStringList headers;
        for (const auto& h : c.items) headers << ToQ(h);
        // There is at least one column even without headers, and an empty header list hides the
        // header.
        t->setColumnCount(std::max<int>(1, static_cast<int>(headers.size())));
        t->setHeaderLabels(headers);
        t->setHeaderHidden(headers.isEmpty());
        for (size_t i = 0; i < c.column_widths.size(); ++i) t->setColumnWidth(static_cast<int>(i), c.column_widths[i]);
        const int rows = c.rows > 0 ? c.rows : 8;
        // Room for the rows plus two more lines; rows 0 means 8, giving ten font heights.
        t->setMinimumHeight(t->fontMetrics().height() * (rows + 2));
        // The item index is the top-level row, or -1 when the event hit empty space.
        auto record = [t](QTreeWidgetItem* item, int column) {
            NMLISTVIEW nm;
            nm.iItem = item ? t->indexOfTopLevelItem(item) : -1;
            nm.iSubItem = column;
            return nm;
        };
        QObject::connect(t, &QTreeWidget::itemClicked, t, [this, r, record](QTreeWidgetItem* item, int column) {
            NMLISTVIEW nm = record(item, column);
            nm.hdr.code = NM_CLICK;
            Notify(r, &nm.hdr);
        });
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this, r, record](QTreeWidgetItem* item, int column) {
            NMLISTVIEW nm = record(item, column);
            nm.hdr.code = NM_DBLCLK;
            Notify(r, &nm.hdr);
        });
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(t, &QWidget::customContextMenuRequested, t, [this, r, t, record](const QPoint& p) {
            // Right clicks always report column 0, whatever column was hit.
            NMLISTVIEW nm = record(t->itemAt(p), 0);
            nm.hdr.code = NM_RCLICK;
            Notify(r, &nm.hdr);
        });
        QObject::connect(t, &QTreeWidget::itemChanged, t, [this, r, record](QTreeWidgetItem* item, int column) {
            // Only check-state changes in column 0 of checkable rows notify; other item changes
            // are ignored.
            if (column != 0 || !(item->flags() & Qt::ItemIsUserCheckable)) return;
            NMLISTVIEW nm = record(item, 0);
            nm.hdr.code = LVN_ITEMCHANGED;
            nm.uNewState = item->checkState(0) == Qt::Checked ? LVIS_CHECKED : 0;
            // The old state is taken as the opposite of the new one, so new LVIS_CHECKED gives old
            // 0.
            nm.uOldState = nm.uNewState ^ LVIS_CHECKED;
            Notify(r, &nm.hdr);
        });
        QObject::connect(t, &QTreeWidget::currentItemChanged, t,
                         [this, r, record](QTreeWidgetItem* now, QTreeWidgetItem*) {
                             // A null current item, as after clearing the list, sends nothing.
                             if (!now) return;
                             NMLISTVIEW nm = record(now, 0);
                             nm.hdr.code = LVN_ITEMCHANGED;
                             nm.uNewState = LVIS_SELECTED;
                             Notify(r, &nm.hdr);
                         });
        w = t;
        break;
    }
    case DlgKind::Date:
    case DlgKind::Time: {
        // Starts at the current date and time until DateTimeSet replaces it.
        auto* d = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
        d->setDisplayFormat(c.kind == DlgKind::Date ? "yyyy-MM-dd" : "HH:mm:ss");
        d->setCalendarPopup(c.kind == DlgKind::Date);
        // dateTimeChanged fires for programmatic changes too, which is why DateTimeSet blocks
        // signals.
        QObject::connect(d, &QDateTimeEdit::dateTimeChanged, d, [this, r] {
            NMHDR hdr;
            hdr.code = DTN_DATETIMECHANGE;
            Notify(r, &hdr);
        });
        w = d;
        break;
    }
    case DlgKind::Progress: {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 100);
        p->setValue(0);
        w = p;
        break;
    }
    case DlgKind::HotKey: {
        // Made without a parent and parented afterwards, because HotKeyEdit's constructor takes no
        // parent.
        auto* h = new HotKeyEdit;
        h->setParent(parent);
        h->changed = [this, r] { Command(r, EN_CHANGE); };
        w = h;
        break;
    }
    // A group box fills its own grid recursively, so its columns align only among its rows and its
    // radios form their own set.
    case DlgKind::Group: {
        auto* g = new QGroupBox(text, parent);
        auto* inner = new QGridLayout(g);
        int row = 0;
        AddRows(inner, c.children, g, row);
        w = g;
        break;
    }
    // Stretch makes neither a widget nor a record; AddRows turns the nullptr into column stretch.
    case DlgKind::Stretch: return nullptr;
    }
    // The minimum width is average character widths plus 12 pixels; 10 characters at 7 px give 82
    // px.
    if (c.width_chars > 0) w->setMinimumWidth(w->fontMetrics().averageCharWidth() * c.width_chars + 12);
    if (c.flags & DlgControl::kDisabled) w->setEnabled(false);
    if (c.flags & DlgControl::kHidden) w->setVisible(false);
    // Read-only fields get no EN_KILLFOCUS watcher.
    if (c.kind == DlgKind::Edit || c.kind == DlgKind::Password || c.kind == DlgKind::HotKey) {
        // Focus loss of a field is EN_KILLFOCUS.
        auto* watch = new FocusWatch;
        // Parented to the widget so it goes with it; Teardown finds it among the widget's
        // children.
        watch->setParent(w);
        watch->lost = [this, r] { Command(r, EN_KILLFOCUS); };
        w->installEventFilter(watch);
    }
    // Every control, labels and group boxes included, routes its keys through the shared gate.
    w->installEventFilter(TheKeyGate());
    r->widget = w;
    // The handle is made only once the widget exists. Binding it lets handle-based calls such as
    // text and messages reach this widget.
    r->hwnd = CreateMessageWindow(r);
    BindWidget(r->hwnd, w);
    t_controls[r->hwnd] = r;
    controls.push_back(std::move(rec));
    return w;
}

// Each row's controls go into columns 0, 1, ...; the last one of a row spans the columns left,
// so labels and fields line up across rows.
void Dialog::Impl::AddRows(QGridLayout* grid, const std::vector<DlgRow>& rows, QWidget* parent, int& row) {
    int columns = 1;
    // The column count is the widest row, so each row's last control spans to the same right edge.
    for (const auto& r : rows) columns = std::max(columns, static_cast<int>(r.size()));
    QButtonGroup* radios = nullptr;
    for (const auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i) {
            const int col = static_cast<int>(i);
            // With 3 columns, a two-control row puts its first control in column 0, and the second
            // spans columns 1 and 2.
            const int span = i + 1 == r.size() ? columns - col : 1;
            QWidget* w = MakeControl(r[i], parent, radios);
            if (!w) {
                // The stretch makes this column take up the spare width.
                grid->setColumnStretch(col, 1);
                continue;
            }
            // A label with more controls after it in its row is left-aligned and vertically
            // centred; any other control keeps the default alignment.
            const Qt::Alignment align = r[i].kind == DlgKind::Label && r.size() > 1 && i + 1 < r.size()
                                            ? Qt::AlignLeft | Qt::AlignVCenter
                                            : Qt::Alignment();
            grid->addWidget(w, row, col, 1, span, align);
        }
        // row is shared by reference, so further rows added with the same counter continue below
        // these.
        ++row;
    }
    // The last column takes the extra width, so fields grow and labels do not.
    if (columns > 1) grid->setColumnStretch(columns - 1, 1);
}

void Dialog::Impl::Build(QWidget* parent) {
    // content is set first; AddPages later finds the outer layout through it.
    content = parent;
    auto* outer = new QVBoxLayout(parent);
    auto* body = new QHBoxLayout;
    if (tmpl.icon) {
        QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
        // Only the MB_ICON bits choose the pixmap, and an unrecognised value shows the information
        // icon.
        if ((tmpl.icon & 0xF0) == MB_ICONERROR) sp = QStyle::SP_MessageBoxCritical;
        if ((tmpl.icon & 0xF0) == MB_ICONQUESTION) sp = QStyle::SP_MessageBoxQuestion;
        if ((tmpl.icon & 0xF0) == MB_ICONWARNING) sp = QStyle::SP_MessageBoxWarning;
        auto* icon = new QLabel(parent);
        const int size = parent->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        icon->setPixmap(parent->style()->standardIcon(sp).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        body->addWidget(icon);
        body->addSpacing(8);
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    AddRows(grid, tmpl.rows, parent, row);
    // Stretch 1 lets the grid take the width beside the icon.
    body->addLayout(grid, 1);
    outer->addLayout(body);
    if (!tmpl.buttons.empty()) {
        outer->addSpacing(6);
        auto* buttons = new QHBoxLayout;
        // The leading stretch pushes the buttons to the right.
        buttons->addStretch(1);
        // Buttons get their own radio-set pointer, apart from the body's.
        QButtonGroup* radios = nullptr;
        for (const auto& b : tmpl.buttons) {
            if (QWidget* w = MakeControl(b, parent, radios)) {
                // Each button is at least 80 pixels wide, or its size hint if that is wider.
                w->setMinimumWidth(std::max(w->sizeHint().width(), 80));
                buttons->addWidget(w);
            }
        }
        outer->addLayout(buttons);
    }
    outer->addStretch(0);
    if (tmpl.min_width > 0) parent->setMinimumWidth(tmpl.min_width);
}

// Can run repeatedly, since each step checks what is left. It runs at the start of MakeWindow and
// AddPages, after a modal run, in DestroyDialog and in the destructor.
void Dialog::Impl::Teardown() {
    for (auto& c : controls) {
        // The widgets may outlive their records for a moment (or fire focus events while they
        // go): nothing of them may call back into a record any more.
        if (c->widget) {
            c->widget->removeEventFilter(TheKeyGate());
            for (QObject* child : c->widget->children()) {
                if (auto* watch = dynamic_cast<FocusWatch*>(child)) c->widget->removeEventFilter(watch);
            }
            if (auto* h = dynamic_cast<HotKeyEdit*>(c->widget.data())) h->changed = nullptr;
            // Dropping every connection stops the signal lambdas that capture this Impl and the
            // record.
            QObject::disconnect(c->widget, nullptr, nullptr, nullptr);
        }
        // Unbinding before DestroyWindow means the handle never points at a widget deleted later.
        BindWidget(c->hwnd, nullptr);
        t_controls.erase(c->hwnd);
        DestroyWindow(c->hwnd);
    }
    // Records are freed only after every widget callback into them has been cut.
    controls.clear();
    if (window) {
        // Detach comes before the deletion, so the window's reject and closeEvent no longer reach
        // this Impl.
        static_cast<DialogWindow*>(window.data())->Detach();
        BindWidget(hwnd, nullptr);
        static_cast<DialogWindow*>(window.data())->DeleteSafely();  // we may be inside one of its events
    }
    // For a property-sheet page, window was already null and content belongs to the sheet's tab
    // widget, so only the pointers are dropped.
    window = nullptr;
    content = nullptr;
    if (hwnd) {
        t_dialogs.erase(hwnd);
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Dialog

Dialog::Dialog(DialogTemplate tmpl) : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    impl_->tmpl = std::move(tmpl);
}

Dialog::~Dialog() { impl_->Teardown(); }

namespace {
// Makes the top-level window of a dialog over `owner` and its handle.
void MakeWindow(Dialog::Impl& impl, HWND owner) {
    EnsureGuiApplication();
    // Drops any earlier window and controls, so DoModal or Create can be called again on the same
    // object.
    impl.Teardown();
    impl.ended = false;
    // A run that ends without EndDialog reports IDCANCEL.
    impl.result = IDCANCEL;
    impl.hwnd = CreateMessageWindow(&impl);
    t_dialogs[impl.hwnd] = &impl;
    QWidget* parent = nullptr;
    // The dialog sits over the owner's top-level window, not the owner widget itself; an unknown
    // owner gives a parentless window.
    if (QWidget* o = WidgetOf(owner)) parent = o->window();
    auto* w = new DialogWindow(&impl);
    if (parent) {
        w->setParent(parent, Qt::Dialog);
    }
    w->setWindowTitle(ToQ(impl.tmpl.title));
    w->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    impl.window = w;
    BindWidget(impl.hwnd, w);
    impl.Build(w);
}
}  // namespace

INT_PTR Dialog::DoModal(HWND owner) {
    MakeWindow(*impl_, owner);
    InstallQtPump();
    impl_->modal = true;
    // WM_INITDIALOG is sent before the window is shown. If the handler already called EndDialog,
    // the window never appears and the result comes back at once.
    impl_->Send(WM_INITDIALOG, 0, 0);
    if (!impl_->ended && impl_->window) {
        impl_->window->setWindowModality(Qt::ApplicationModal);
        impl_->window->show();
        impl_->window->activateWindow();
        // Pushed only while the loop runs, so GetActiveModalDialog names this dialog during the
        // run.
        t_modal_stack.push_back(impl_->hwnd);
        MessageLoop loop;
        // A false return from RunModal turns the result into IDCANCEL, even if EndDialog recorded
        // another value.
        if (!loop.RunModal(&impl_->ended)) impl_->result = IDCANCEL;
        // Erased by value instead of popping the back, so only this dialog's entry goes.
        t_modal_stack.erase(std::find(t_modal_stack.begin(), t_modal_stack.end(), impl_->hwnd));
    }
    // Copied before Teardown. Clearing modal afterwards lets the object be shown again.
    const INT_PTR result = impl_->result;
    impl_->Teardown();
    impl_->modal = false;
    return result;
}

// Modeless: returns right after showing. The window lives until DestroyDialog or the destructor,
// and EndDialog only hides it.
HWND Dialog::Create(HWND owner) {
    MakeWindow(*impl_, owner);
    impl_->modal = false;
    impl_->Send(WM_INITDIALOG, 0, 0);
    if (impl_->window) impl_->window->show();
    return impl_->hwnd;
}

void Dialog::DestroyDialog() { impl_->Teardown(); }

void Dialog::EndDialog(INT_PTR result) {
    impl_->result = result;
    impl_->ended = true;
    // For a modal dialog only the flags change; the window goes in Teardown once the loop returns.
    if (!impl_->modal && impl_->window) impl_->window->hide();
}

HWND Dialog::Handle() const { return impl_->hwnd; }

HWND Dialog::Item(int id) const {
    ControlRec* c = impl_->Find(id);
    return c ? c->hwnd : nullptr;
}

std::u16string Dialog::Text(int id) const { return GetWindowText(Item(id)); }

// Only IDOK and IDCANCEL clicks and WM_CLOSE end the dialog. Everything else returns 0, so
// subclasses can handle messages first and fall back here.
INT_PTR Dialog::DialogProc(UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && HiWord(wParam) == BN_CLICKED && (LoWord(wParam) == IDOK || LoWord(wParam) == IDCANCEL)) {
        EndDialog(LoWord(wParam));
        return 1;
    }
    if (msg == WM_CLOSE) {
        EndDialog(IDCANCEL);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Dialog functions

namespace {
// Looks the dialog up in the registry, so the handle-based functions work for any dialog or page
// and give null for unknown handles.
ControlRec* ControlOf(HWND dlg, int id) {
    auto it = t_dialogs.find(dlg);
    return it == t_dialogs.end() ? nullptr : it->second->Find(id);
}
}  // namespace

HWND GetDlgItem(HWND dlg, int id) {
    ControlRec* c = ControlOf(dlg, id);
    return c ? c->hwnd : nullptr;
}

// Unknown handles give 0.
int GetDlgCtrlID(HWND control) {
    auto it = t_controls.find(control);
    return it == t_controls.end() ? 0 : it->second->id;
}

std::u16string GetDlgItemText(HWND dlg, int id) { return GetWindowText(GetDlgItem(dlg, id)); }

bool SetDlgItemText(HWND dlg, int id, std::u16string_view text) { return SetWindowText(GetDlgItem(dlg, id), text); }

int GetDlgItemInt(HWND dlg, int id, bool* ok) {
    bool good = false;
    // Surrounding spaces are trimmed. Text that is not a whole decimal int, such as "12a" or an
    // overflowing number, gives 0 and sets *ok to false.
    const int v = ToQ(GetDlgItemText(dlg, id)).trimmed().toInt(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}

bool SetDlgItemInt(HWND dlg, int id, int value) { return SetDlgItemText(dlg, id, Utf8ToUtf16(std::to_string(value))); }

bool CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND h = GetDlgItem(dlg, id);
    // Returns false only when the id is not found; the control's kind is not checked.
    if (!h) return false;
    SendMessage(h, BM_SETCHECK, check, 0);
    return true;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND h = GetDlgItem(dlg, id);
    return h ? static_cast<UINT>(SendMessage(h, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

// Every button with an id in first..last is set, checked only if its id equals id, so an id
// outside the range unchecks them all.
bool CheckRadioButton(HWND dlg, int first, int last, int id) {
    auto it = t_dialogs.find(dlg);
    if (it == t_dialogs.end()) return false;
    for (auto& c : it->second->controls) {
        if (c->id < first || c->id > last) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(c->widget.data())) {
            // Unchecking one radio of an exclusive set needs the set's exclusivity off for a moment.
            QButtonGroup* group = b->group();
            if (group) group->setExclusive(false);
            b->setChecked(c->id == id);
            if (group) group->setExclusive(true);
        }
    }
    return true;
}

// Returns false for handles that are not dialogs. Otherwise it goes through the object's
// EndDialog, so a modeless dialog is hidden.
bool EndDialog(HWND dlg, INT_PTR result) {
    auto it = t_dialogs.find(dlg);
    if (it == t_dialogs.end()) return false;
    it->second->self->EndDialog(result);
    return true;
}

HWND GetActiveModalDialog() { return t_modal_stack.empty() ? nullptr : t_modal_stack.back(); }

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(dlg, id);
    return h ? SendMessage(h, msg, wParam, lParam) : 0;
}

// Claims key messages addressed to the dialog or one of its controls and records the claim in
// t_dialog_took_key. It does not act on the key, so KeyGate lets the widget handle it.
bool IsDialogMessage(HWND dlg, MSG* msg) {
    if (!msg || !IsKeyMessage(msg->message)) return false;
    auto it = t_dialogs.find(dlg);
    if (it == t_dialogs.end()) return false;
    bool ours = msg->hwnd == dlg;
    // Controls inside group boxes count too, because all records share one controls list.
    for (auto& c : it->second->controls) ours = ours || c->hwnd == msg->hwnd;
    if (ours) t_dialog_took_key = true;
    return ours;
}

// ---------------------------------------------------------------------------------------------
// List views and pickers

namespace {
QTreeWidget* ListOf(HWND list) { return qobject_cast<QTreeWidget*>(WidgetOf(list)); }
// Only top-level rows are items; an index outside 0..count-1 or a handle that is not a list gives
// null.
QTreeWidgetItem* ItemOf(HWND list, int item) {
    QTreeWidget* t = ListOf(list);
    return t && item >= 0 && item < t->topLevelItemCount() ? t->topLevelItem(item) : nullptr;
}
// Programmatic changes notify nobody (a user's click does).
struct Quiet {
    // Keeps the earlier blocking state, so nested Quiet scopes restore correctly; a null object is
    // left alone.
    explicit Quiet(QObject* o) : o_(o), was_(o && o->blockSignals(true)) {}
    ~Quiet() {
        if (o_) o_->blockSignals(was_);
    }
    QObject* o_;
    bool was_;
};
}  // namespace

int ListViewInsertItem(HWND list, int index, std::u16string_view text, LPARAM data) {
    QTreeWidget* t = ListOf(list);
    if (!t) return -1;
    Quiet quiet(t);
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQ(text));
    // The row's data is stored as a 64-bit value in column 0's user role, where
    // ListViewGetItemData reads it.
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    if (t->property("lxCheckBoxes").toBool()) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // A negative or too-large index appends; with 3 rows, index 7 inserts at 3 and returns 3.
    const int at = index < 0 || index > t->topLevelItemCount() ? t->topLevelItemCount() : index;
    t->insertTopLevelItem(at, item);
    return at;
}

bool ListViewSetItemText(HWND list, int item, int column, std::u16string_view text) {
    QTreeWidgetItem* i = ItemOf(list, item);
    if (!i || column < 0 || column >= i->treeWidget()->columnCount()) return false;
    Quiet quiet(i->treeWidget());
    i->setText(column, ToQ(text));
    return true;
}

std::u16string ListViewGetItemText(HWND list, int item, int column) {
    QTreeWidgetItem* i = ItemOf(list, item);
    return i ? i->text(column).toStdU16String() : std::u16string();
}

LPARAM ListViewGetItemData(HWND list, int item) {
    QTreeWidgetItem* i = ItemOf(list, item);
    return i ? static_cast<LPARAM>(i->data(0, Qt::UserRole).toLongLong()) : 0;
}

int ListViewGetItemCount(HWND list) {
    QTreeWidget* t = ListOf(list);
    return t ? t->topLevelItemCount() : 0;
}

bool ListViewDeleteItem(HWND list, int item) {
    QTreeWidgetItem* i = ItemOf(list, item);
    if (!i) return false;
    Quiet quiet(i->treeWidget());
    // Deleting the item removes it from its list, and later rows move up one index.
    delete i;
    return true;
}

bool ListViewDeleteAllItems(HWND list) {
    QTreeWidget* t = ListOf(list);
    if (!t) return false;
    Quiet quiet(t);
    t->clear();
    return true;
}

bool ListViewSetCheckState(HWND list, int item, bool checked) {
    QTreeWidgetItem* i = ItemOf(list, item);
    // Rows of a list made without kCheckBoxes cannot be checked.
    if (!i || !(i->flags() & Qt::ItemIsUserCheckable)) return false;
    Quiet quiet(i->treeWidget());
    i->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool ListViewGetCheckState(HWND list, int item) {
    QTreeWidgetItem* i = ItemOf(list, item);
    return i && i->checkState(0) == Qt::Checked;
}

bool ListViewSelectItem(HWND list, int item) {
    QTreeWidgetItem* i = ItemOf(list, item);
    if (!i) return false;
    Quiet quiet(i->treeWidget());
    // With signals blocked, making the row current sends no LVN_ITEMCHANGED.
    i->treeWidget()->setCurrentItem(i);
    return true;
}

int ListViewGetNextSelected(HWND list, int start) {
    QTreeWidget* t = ListOf(list);
    if (!t) return -1;
    // The search starts after start, so start -1 scans from the first row.
    for (int i = std::max(start + 1, 0); i < t->topLevelItemCount(); ++i) {
        if (t->topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

bool DateTimeGet(HWND picker, SYSTEMTIME* st) {
    auto* d = qobject_cast<QDateTimeEdit*>(WidgetOf(picker));
    if (!d || !st) return false;
    const QDateTime t = d->dateTime();
    st->wYear = static_cast<uint16_t>(t.date().year());
    st->wMonth = static_cast<uint16_t>(t.date().month());
    st->wDay = static_cast<uint16_t>(t.date().day());
    // Qt numbers Monday 1 through Sunday 7; modulo 7 maps Sunday to 0 and leaves the others
    // unchanged.
    st->wDayOfWeek = static_cast<uint16_t>(t.date().dayOfWeek() % 7);  // Sunday 0
    st->wHour = static_cast<uint16_t>(t.time().hour());
    st->wMinute = static_cast<uint16_t>(t.time().minute());
    st->wSecond = static_cast<uint16_t>(t.time().second());
    // The picker keeps no milliseconds.
    st->wMilliseconds = 0;
    return true;
}

bool DateTimeSet(HWND picker, const SYSTEMTIME& st) {
    auto* d = qobject_cast<QDateTimeEdit*>(WidgetOf(picker));
    const QDate date(st.wYear, st.wMonth, st.wDay);
    const QTime time(st.wHour, st.wMinute, st.wSecond);
    // Invalid dates such as February 30, or hour 25, are refused and leave the picker unchanged.
    if (!d || !date.isValid() || !time.isValid()) return false;
    Quiet quiet(d);
    d->setDateTime(QDateTime(date, time));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Message box

namespace {
class MessageBoxDialog final : public Dialog {
public:
    MessageBoxDialog(DialogTemplate t, bool cancellable, int escape_id)
        : Dialog(std::move(t)), cancellable_(cancellable), escape_id_(escape_id) {}

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_COMMAND && HiWord(wParam) == BN_CLICKED) {
            const int id = static_cast<int>(LoWord(wParam));
            // Esc and the close button: the cancelling button when there is one, else OK alone.
            if (id == IDCANCEL && !cancellable_) {
                // With several buttons and no cancel, as in Yes/No, Esc does nothing; a
                // single-button box ends with that button.
                if (escape_id_) EndDialog(escape_id_);
                return 1;
            }
            // Any other click ends the box with the clicked button's id.
            EndDialog(id);
            return 1;
        }
        if (msg == WM_CLOSE) {
            // The close button follows the same rule as Esc.
            if (cancellable_ || escape_id_) EndDialog(cancellable_ ? IDCANCEL : escape_id_);
            return 1;
        }
        return 0;
    }

private:
    bool cancellable_;
    int escape_id_;
};
}  // namespace

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
    struct B {
        int id;
        const char16_t* text;
    };
    std::vector<B> buttons;
    // Only the low four bits pick the buttons; any other value falls back to a single OK button.
    switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, u"确定"}, {IDCANCEL, u"取消"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, u"是"}, {IDNO, u"否"}, {IDCANCEL, u"取消"}}; break;
    case MB_YESNO: buttons = {{IDYES, u"是"}, {IDNO, u"否"}}; break;
    default: buttons = {{IDOK, u"确定"}}; break;
    }
    // MB_DEFBUTTON2 makes the second button the default when there is one; otherwise the first
    // button is the default.
    const size_t default_index = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    DialogTemplate t;
    t.title = std::u16string(caption);
    // The icon bits go to Build, which picks the standard pixmap from them.
    t.icon = type & 0xF0;
    t.rows = {{dlg::Label(std::u16string(text), IDC_STATIC, 0, DlgControl::kWrap)}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        t.buttons.push_back(i == default_index ? dlg::DefaultButton(buttons[i].id, buttons[i].text)
                                               : dlg::Button(buttons[i].id, buttons[i].text));
    }
    t.min_width = 260;
    bool cancellable = false;
    for (const B& b : buttons) cancellable = cancellable || b.id == IDCANCEL;
    // escape_id is IDOK only for single-button boxes, which lets Esc close an OK-only box.
    MessageBoxDialog box(std::move(t), cancellable, buttons.size() == 1 ? IDOK : 0);
    return static_cast<int>(box.DoModal(owner));
}

// ---------------------------------------------------------------------------------------------
// File dialogs: the toolkit's own (not the desktop's) file dialog, shown with open() and waited
// for in our loop; a handle in the modal stack lets tests and the program find it.

namespace {
bool RunFileDialog(QFileDialog& d) {
    InstallQtPump();
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setWindowModality(Qt::ApplicationModal);
    bool finished = false;
    // finished fires on accept and reject alike; the accepted state is checked afterwards.
    QObject::connect(&d, &QDialog::finished, &d, [&finished] { finished = true; });
    // Gives the file dialog a handle for the modal stack; its procedure answers 0 to every
    // message.
    struct Null final : IWindowProc {
        LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    } null;
    HWND h = CreateMessageWindow(&null);
    BindWidget(h, &d);
    t_modal_stack.push_back(h);
    d.open();
    MessageLoop loop;
    // An abnormal end of the loop counts as a cancel, even if the dialog was accepted.
    const bool normal = loop.RunModal(&finished);
    t_modal_stack.erase(std::find(t_modal_stack.begin(), t_modal_stack.end(), h));
    BindWidget(h, nullptr);
    DestroyWindow(h);
    // The QFileDialog itself belongs to the caller's stack frame and is only hidden here.
    d.hide();
    return normal && d.result() == QDialog::Accepted;
}

QWidget* OwnerWidget(HWND owner) {
    QWidget* o = WidgetOf(owner);
    return o ? o->window() : nullptr;
}
}  // namespace

bool GetOpenFileNames(HWND owner, std::u16string_view title, const std::vector<FileFilter>& filters,
                      std::u16string_view start_folder, bool multiple, std::vector<std::u16string>* files) {
    EnsureGuiApplication();
    QFileDialog d(OwnerWidget(owner), ToQ(title), ToQ(start_folder));
    d.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList names;
    // Semicolon-separated patterns become Qt's space-separated form; name Images with *.png;*.jpg
    // gives "Images (*.png *.jpg)".
    for (const FileFilter& f : filters) names << ToQ(f.name) + " (" + ToQ(f.patterns).replace(';', ' ') + ")";
    if (!names.isEmpty()) d.setNameFilters(names);
    if (!RunFileDialog(d)) return false;
    if (files) {
        files->clear();
        // files is replaced, not appended to.
        for (const QString& f : d.selectedFiles()) files->push_back(f.toStdU16String());
    }
    return true;
}

bool BrowseForFolder(HWND owner, std::u16string_view title, std::u16string_view start_folder,
                     std::u16string* folder) {
    EnsureGuiApplication();
    QFileDialog d(OwnerWidget(owner), ToQ(title), ToQ(start_folder));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    // An accepted dialog with no selection still returns false.
    if (!RunFileDialog(d) || d.selectedFiles().isEmpty()) return false;
    if (folder) *folder = d.selectedFiles().front().toStdU16String();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Property sheet: a dialog whose only row is a tab widget holding each page's controls.

class PropertySheetHost final : public Dialog {
public:
    // The sheet's template has no rows and holds OK and Cancel buttons; the tab widget is inserted
    // when WM_INITDIALOG arrives.
    PropertySheetHost(std::u16string_view title, const std::vector<Dialog*>& pages)
        : Dialog(DialogTemplate{std::u16string(title), {}, {dlg::DefaultButton(IDOK, u"确定"), dlg::Button(IDCANCEL, u"取消")}, 360}),
          pages_(pages) {}

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_INITDIALOG) {
            AddPages();
            return 1;
        }
        if (msg == WM_COMMAND && LoWord(wParam) == IDOK && HiWord(wParam) == BN_CLICKED) {
            for (size_t i = 0; i < pages_.size(); ++i) {
                NMHDR hdr;
                hdr.hwndFrom = Handle();
                hdr.code = PSN_APPLY;
                // Pages are asked in order. The first page that answers PSNRET_INVALID becomes the
                // visible tab and the sheet stays open; later pages are not asked.
                if (SendMessage(pages_[i]->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)) == PSNRET_INVALID) {
                    if (tabs_) tabs_->setCurrentIndex(static_cast<int>(i));
                    return 1;
                }
            }
            // Cancel, the close button and all other messages fall through to the base procedure
            // below.
            EndDialog(IDOK);
            return 1;
        }
        return Dialog::DialogProc(msg, wParam, lParam);
    }

private:
    void AddPages() {
        // Relies on Build having given content a QVBoxLayout. The tabs go at index 0, above the
        // button row, with stretch 1.
        auto* layout = qobject_cast<QVBoxLayout*>(impl_->content->layout());
        tabs_ = new QTabWidget(impl_->content);
        layout->insertWidget(0, tabs_, 1);
        for (Dialog* page : pages_) {
            Dialog::Impl& p = *page->impl_;
            // Each page drops earlier controls and gets a new handle but no window of its own; its
            // controls live in a holder widget the tab widget owns.
            p.Teardown();
            p.ended = false;
            p.hwnd = CreateMessageWindow(&p);
            t_dialogs[p.hwnd] = &p;
            auto* holder = new QWidget;
            p.Build(holder);
            tabs_->addTab(holder, ToQ(p.tmpl.title));
            BindWidget(p.hwnd, holder);
        }
        // Pages get WM_INITDIALOG only after all of them are built, so a page's handler can reach
        // controls on other pages.
        for (Dialog* page : pages_) page->impl_->Send(WM_INITDIALOG, 0, 0);
    }

    // The caller keeps ownership of the pages; the sheet only points to them.
    std::vector<Dialog*> pages_;
    QTabWidget* tabs_ = nullptr;
};

INT_PTR PropertySheet(HWND owner, std::u16string_view title, const std::vector<Dialog*>& pages) {
    PropertySheetHost sheet(title, pages);
    const INT_PTR result = sheet.DoModal(owner);
    // The pages' controls went with the sheet's window; their handles go now.
    for (Dialog* page : pages) page->DestroyDialog();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Template helpers

namespace dlg {
namespace {
DlgControl Make(DlgKind kind, int id, std::u16string text = {}, uint32_t flags = 0) {
    DlgControl c;
    c.kind = kind;
    c.id = id;
    c.text = std::move(text);
    c.flags = flags;
    return c;
}
}  // namespace

DlgControl Label(std::u16string text, int id, uint32_t colour, uint32_t flags) {
    DlgControl c = Make(DlgKind::Label, id, std::move(text), flags);
    c.colour = colour;
    return c;
}
DlgControl Edit(int id, int width_chars, std::u16string text) {
    DlgControl c = Make(DlgKind::Edit, id, std::move(text));
    c.width_chars = width_chars;
    return c;
}
DlgControl Password(int id, int width_chars) {
    DlgControl c = Make(DlgKind::Password, id);
    c.width_chars = width_chars;
    return c;
}
DlgControl ReadOnlyEdit(int id, std::u16string text, int width_chars) {
    DlgControl c = Make(DlgKind::ReadOnlyEdit, id, std::move(text));
    c.width_chars = width_chars;
    return c;
}
DlgControl Check(int id, std::u16string text, uint32_t flags) { return Make(DlgKind::Check, id, std::move(text), flags); }
DlgControl Radio(int id, std::u16string text, uint32_t flags) { return Make(DlgKind::Radio, id, std::move(text), flags); }
DlgControl Button(int id, std::u16string text) { return Make(DlgKind::Button, id, std::move(text)); }
DlgControl DefaultButton(int id, std::u16string text) { return Make(DlgKind::DefaultButton, id, std::move(text)); }
DlgControl DropList(int id, std::vector<std::u16string> items, int width_chars) {
    DlgControl c = Make(DlgKind::DropList, id);
    c.items = std::move(items);
    c.width_chars = width_chars;
    return c;
}
// The column titles travel in items, the same field DropList uses for its entries.
DlgControl ListView(int id, std::vector<std::u16string> columns, std::vector<int> widths, uint32_t flags, int rows) {
    DlgControl c = Make(DlgKind::ListView, id, {}, flags);
    c.items = std::move(columns);
    c.column_widths = std::move(widths);
    c.rows = rows;
    return c;
}
DlgControl Date(int id) { return Make(DlgKind::Date, id); }
DlgControl Time(int id) { return Make(DlgKind::Time, id); }
DlgControl Progress(int id) { return Make(DlgKind::Progress, id); }
DlgControl HotKey(int id) { return Make(DlgKind::HotKey, id); }
DlgControl Group(std::u16string title, std::vector<DlgRow> rows, int id) {
    DlgControl c = Make(DlgKind::Group, id, std::move(title));
    c.children = std::move(rows);
    return c;
}
// A Stretch never becomes a control, so it has no id of its own.
DlgControl Stretch() { return Make(DlgKind::Stretch, IDC_STATIC); }
}  // namespace dlg
