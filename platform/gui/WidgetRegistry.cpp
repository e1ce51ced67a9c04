// The handle-to-widget table of the GUI layer and the handle functions built on it.
// User-interface thread only.
#include "platform/gui/WidgetRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <unordered_map>

#include "platform/gui/Window.h"

namespace {
// Two thread-local maps mirror each other, handle to widget and widget to handle, and only
// BindWidget writes them. The handle functions find the widget by handle and return false or an
// empty value when it is unbound; GetFocus walks back from the focused widget to the nearest bound
// one. The text functions pick the Qt property by widget class.
thread_local std::unordered_map<HWND, QWidget*> t_widgets;
thread_local std::unordered_map<const QWidget*, HWND> t_handles;

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// The old binding of hwnd leaves both maps first, so rebinding leaves no reverse entry for the
// previous widget; a null widget stops after this step, which is how a handle is unbound.
void BindWidget(HWND hwnd, QWidget* widget) {
    auto it = t_widgets.find(hwnd);
    if (it != t_widgets.end()) {
        t_handles.erase(it->second);
        t_widgets.erase(it);
    }
    if (!widget) return;
    t_widgets[hwnd] = widget;
    t_handles[widget] = hwnd;
}

QWidget* WidgetOf(HWND hwnd) {
    auto it = t_widgets.find(hwnd);
    return it == t_widgets.end() ? nullptr : it->second;
}

HWND HandleOf(const QWidget* widget) {
    auto it = t_handles.find(widget);
    return it == t_handles.end() ? nullptr : it->second;
}

bool EnableWindow(HWND hwnd, bool enable) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    w->setEnabled(enable);
    return true;
}

bool IsWindowEnabled(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    return w && w->isEnabled();
}

bool ShowWindow(HWND hwnd, int command) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    // SW_SHOWNORMAL, SW_SHOW and any unknown command simply show the widget.
    switch (command) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_RESTORE: w->showNormal(); break;
    case SW_SHOWNA:
        // The attribute stays set afterwards, so later plain shows of this widget skip activation
        // too.
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        break;
    default: w->show(); break;
    }
    return true;
}

bool IsWindowVisible(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    return w && w->isVisible();
}

bool SetWindowText(HWND hwnd, std::u16string_view text) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    // The casts are tried in this order, and a widget matching none, such as a top-level window,
    // gets its window title; GetWindowText uses the same order, so it reads back what this wrote.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(ToQ(text));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(ToQ(text));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(ToQ(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(ToQ(text));
    } else {
        w->setWindowTitle(ToQ(text));
    }
    return true;
}

std::u16string GetWindowText(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return {};
    QString s;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        s = e->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        s = b->text();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        s = l->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        s = g->title();
    } else {
        s = w->windowTitle();
    }
    return s.toStdU16String();
}

bool SetFocus(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

HWND GetFocus() {
    // Climbs parents from the focused widget, so focus inside an unbound child is reported as its
    // nearest bound ancestor; nullptr when nothing has focus or no widget in the chain is bound.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (HWND h = HandleOf(w)) return h;
    }
    return nullptr;
}
