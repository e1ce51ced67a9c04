// HostedEdit: a QLineEdit child of a native window's widget. Key presses go through the loop's
// filters first; Enter and Esc become notifications; the toolkit does input methods, clipboard
// and undo. An edit deleted from inside one of its own notifications is freed once its event ends.
#include "platform/gui/HostedEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include "platform/gui/Input.h"
#include "platform/gui/SafeDelete.h"
#include "platform/gui/WidgetRegistry.h"

namespace {
// Unpacks 0xAARRGGBB and keeps the alpha byte, so 0x80FF0000 gives red at alpha 128 and an alpha
// of 0 gives a fully transparent colour.
QColor ToColour(uint32_t argb) {
    return QColor::fromRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}
// Uses the view's explicit size, so the text needs no terminating null.
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// The Qt side of a HostedEdit; owner_ is its only link back, and every handler checks it so that
// events reaching a detached widget do nothing.
class HostedEdit::Widget final : public SafeDelete<QLineEdit> {
public:
    Widget(HostedEdit* owner, QWidget* parent) : SafeDelete<QLineEdit>(parent), owner_(owner) {
        setAttribute(Qt::WA_InputMethodEnabled);
        // textEdited fires only for edits by the user, not for setText, so SetText sends no
        // EN_CHANGE.
        connect(this, &QLineEdit::textEdited, this, [this] {
            if (owner_) owner_->Notify(EN_CHANGE);
        });
    }

    // Cut from its HostedEdit (being destroyed); freed once no event of it runs.
    void Detach() {
        // owner_ is cleared first so that any event of this widget still running sees no owner;
        // disconnect drops the textEdited lambda before the deferred delete.
        owner_ = nullptr;
        disconnect();
        DeleteSafely();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!owner_) return;
        // Keys with no virtual-key code (vk 0) skip the loop's filters and go straight to the line
        // edit.
        const uint32_t vk = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
        const bool alt = e->modifiers() & Qt::AltModifier;
        if (vk != 0 && FilterKeyMessage(owner_->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk,
                                        KeyMessageLParam(e->nativeScanCode(), alt, e->isAutoRepeat(), false))) {
            return;
        }
        // A filter may have destroyed the HostedEdit, which detaches this widget and clears
        // owner_, so the check is repeated here.
        if (!owner_) return;
        // Enter and Esc become notifications and never reach QLineEdit.
        if (vk == VK_RETURN) {
            owner_->Notify(EN_RETURN);
            return;
        }
        if (vk == VK_ESCAPE) {
            owner_->Notify(EN_ESCAPE);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (owner_) owner_->Notify(EN_SETFOCUS);
    }

    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        // The edit's own context menu takes the focus for a moment; that is no loss of focus.
        if (owner_ && e->reason() != Qt::PopupFocusReason) owner_->Notify(EN_KILLFOCUS);
    }

private:
    HostedEdit* owner_;
};

// The message window is the edit's handle for the native side. The widget is parented to the
// host's widget and stays hidden until Show.
HostedEdit::HostedEdit(HWND host, HWND notify, UINT id) : notify_(notify), id_(id) {
    hwnd_ = CreateMessageWindow(nullptr);
    edit_ = new Widget(this, WidgetOf(host));
    edit_->hide();
    BindWidget(hwnd_, edit_);
}

// Unbinding first stops the handle from resolving to the widget before the widget is detached and
// the window destroyed.
HostedEdit::~HostedEdit() {
    BindWidget(hwnd_, nullptr);
    edit_->Detach();
    DestroyWindow(hwnd_);
}

void HostedEdit::Notify(UINT code) {
    // SendMessage runs the handler before returning, so a handler may delete this edit; the Widget
    // then sees a null owner_.
    SendMessage(notify_, WM_COMMAND, MakeWParam(id_, code), reinterpret_cast<LPARAM>(hwnd_));
}

// Negative sizes are clamped to 0.
void HostedEdit::SetRect(const Rect& r) { edit_->setGeometry(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0)); }

void HostedEdit::SetFont(const FontSpec& font) {
    QFont f(QString::fromStdU16String(Graphics::ResolveFamily(font.family)));
    // Converts points to pixels at 96 per inch, rounding to nearest: 9 pt becomes 9*96/72 = 12 px.
    // The result is never below 1.
    f.setPixelSize(std::max(1, static_cast<int>(font.size * 96.0f / 72.0f + 0.5f)));
    f.setBold(font.style & FontSpec::kBold);
    f.setItalic(font.style & FontSpec::kItalic);
    f.setUnderline(font.style & FontSpec::kUnderline);
    f.setStrikeOut(font.style & FontSpec::kStrikeout);
    edit_->setFont(f);
}

void HostedEdit::SetColours(uint32_t text, uint32_t background, uint32_t selection_text,
                            uint32_t selection_background) {
    QPalette p = edit_->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Text, ToColour(text));
        p.setColor(g, QPalette::Base, ToColour(background));
        p.setColor(g, QPalette::HighlightedText, ToColour(selection_text));
        p.setColor(g, QPalette::Highlight, ToColour(selection_background));
    }
    edit_->setPalette(p);
    // The widget fills its background only when that colour is fully opaque (alpha 0xFF).
    edit_->setAutoFillBackground((background >> 24) == 0xFF);
}

void HostedEdit::SetFrame(bool frame) { edit_->setFrame(frame); }
void HostedEdit::SetReadOnly(bool read_only) { edit_->setReadOnly(read_only); }
void HostedEdit::SetPassword(bool password) { edit_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal); }
// Zero or a negative value means 32767 units.
void HostedEdit::SetLimitText(int units) { edit_->setMaxLength(units > 0 ? units : 32767); }

void HostedEdit::SetText(std::u16string_view text) { edit_->setText(ToQ(text)); }
std::u16string HostedEdit::GetText() const { return edit_->text().toStdU16String(); }

// start is clamped to the text. A negative end means the end of the text, and an end before start
// is raised to start. For a 5-unit text, SetSel(2, -1) selects 2..5.
void HostedEdit::SetSel(int start, int end) {
    const int length = static_cast<int>(edit_->text().size());
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, start, length);
    edit_->setSelection(start, end - start);
}

void HostedEdit::GetSel(int* start, int* end) const {
    // With no selection, both start and end report the cursor position.
    const int s = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    if (start) *start = s;
    if (end) *end = edit_->hasSelectedText() ? edit_->selectionEnd() : s;
}

// insert replaces the selection, or inserts at the cursor when nothing is selected.
void HostedEdit::ReplaceSel(std::u16string_view text) { edit_->insert(ToQ(text)); }

void HostedEdit::Undo() { edit_->undo(); }
bool HostedEdit::CanUndo() const { return edit_->isUndoAvailable(); }
void HostedEdit::Cut() { edit_->cut(); }
void HostedEdit::Copy() { edit_->copy(); }
void HostedEdit::Paste() { edit_->paste(); }

void HostedEdit::Show(bool show) { edit_->setVisible(show); }
bool HostedEdit::IsVisible() const { return edit_->isVisible(); }
void HostedEdit::SetFocus() {
    // The window is activated first so that the focus also takes effect when the window is not yet
    // active.
    edit_->activateWindow();
    edit_->setFocus(Qt::OtherFocusReason);
}
bool HostedEdit::HasFocus() const { return edit_->hasFocus(); }
