// Tray icons on QSystemTrayIcon, keyed by owner window and id; activation reasons become the
// original platform's mouse messages posted to the owner. User-interface thread only.
#include "platform/gui/TrayIcon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <utility>

#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"

namespace {
// Keeps one QSystemTrayIcon per owner handle and id in a thread-local map, so every call must come
// from the thread that added the icon. ShellNotifyIcon adds, changes or removes entries, and Apply
// copies only the fields whose NIF_* flag is set. Each added icon's activated signal looks its
// entry up again by key and posts the stored callback message to the owner, with the id as wParam
// and a mouse message as lParam. FindTrayIconRect and GetTrayTip read the same map; the tip they
// return is the cut copy Apply stored.
struct Entry {
    std::unique_ptr<QSystemTrayIcon> icon;
    UINT callback = 0;
    std::u16string tip;
};
// Erasing an entry destroys its QSystemTrayIcon through the unique_ptr, and with it the activated
// connection that uses the icon as its context object.
thread_local std::map<std::pair<HWND, UINT>, Entry> t_icons;

// A null bitmap or one of zero width falls back to the application's window icon, then to a solid
// 16 x 16 square. Rows are read as 32-bit ARGB, Width()*4 bytes each; image.copy() detaches the
// pixels from the bitmap's buffer, which the QImage only wraps, so the icon outlives the caller's
// Bitmap.
QIcon ToIcon(const Bitmap* b) {
    if (!b || b->Width() == 0) {
        const QIcon app = QApplication::windowIcon();
        if (!app.isNull()) return app;
        // Never an empty icon: the tray would show nothing to click.
        QPixmap p(16, 16);
        p.fill(QColor(0x2b, 0x7c, 0xd3));
        return QIcon(p);
    }
    const QImage image(reinterpret_cast<const uchar*>(b->Pixels()), b->Width(), b->Height(), b->Width() * 4,
                       QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image.copy()));
}

void Apply(Entry& e, const NotifyIconData& d) {
    if (d.flags & NIF_MESSAGE) e.callback = d.callback_message;
    if (d.flags & NIF_ICON) e.icon->setIcon(ToIcon(d.icon));
    if (d.flags & NIF_TIP) {
        e.tip = d.tip.substr(0, kTrayTipMax);
        e.icon->setToolTip(QString::fromStdU16String(e.tip));
    }
}
}  // namespace

bool IsTrayAvailable() {
    EnsureGuiApplication();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool ShellNotifyIcon(UINT action, const NotifyIconData& d) {
    EnsureGuiApplication();
    const auto key = std::make_pair(d.hwnd, d.id);
    auto it = t_icons.find(key);
    switch (action) {
    case NIM_ADD: {
        if (it != t_icons.end() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
        // The fallback icon is set first, so an add without NIF_ICON still shows something to
        // click.
        Entry& e = t_icons[key];
        e.icon = std::make_unique<QSystemTrayIcon>();
        e.icon->setIcon(ToIcon(nullptr));
        Apply(e, d);
        const HWND owner = d.hwnd;
        const UINT id = d.id;
        // The lambda captures owner and id, not the Entry, and finds the entry again on each
        // activation; a missing entry, a callback of 0 or an unlisted reason posts nothing.
        QObject::connect(e.icon.get(), &QSystemTrayIcon::activated, e.icon.get(),
                         [owner, id](QSystemTrayIcon::ActivationReason reason) {
                             auto found = t_icons.find(std::make_pair(owner, id));
                             if (found == t_icons.end() || found->second.callback == 0) return;
                             UINT mouse = 0;
                             switch (reason) {
                             case QSystemTrayIcon::Trigger: mouse = WM_LBUTTONDOWN; break;
                             case QSystemTrayIcon::DoubleClick: mouse = WM_LBUTTONDBLCLK; break;
                             case QSystemTrayIcon::Context: mouse = WM_RBUTTONUP; break;
                             case QSystemTrayIcon::MiddleClick: mouse = WM_MBUTTONDOWN; break;
                             default: return;
                             }
                             PostMessage(owner, found->second.callback, id, mouse);
                         });
        e.icon->show();
        return true;
    }
    case NIM_MODIFY:
        if (it == t_icons.end()) return false;
        Apply(it->second, d);
        return true;
    case NIM_DELETE:
        if (it == t_icons.end()) return false;
        it->second.icon->hide();
        t_icons.erase(it);
        return true;
    default: return false;
    }
}

bool FindTrayIconRect(HWND hwnd, UINT id, Rect* rect) {
    auto it = t_icons.find(std::make_pair(hwnd, id));
    if (it != t_icons.end() && it->second.icon->isVisible()) {
        const QRect g = it->second.icon->geometry();
        // Until the tray host has taken the icon in, it reports the screen's origin.
        if (g.isValid() && !g.isEmpty() && g.topLeft() != QPoint(0, 0)) {
            if (rect) *rect = {g.x(), g.y(), g.width(), g.height()};
            return true;
        }
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect a = screen ? screen->availableGeometry() : QRect();
    const Rect work{a.x(), a.y(), a.width(), a.height()};
    // Example: a 1920 x 1040 work area at the origin gives x 1864, y 1020, 56 x 20; with no
    // primary screen the empty work area puts it at -56, -20.
    if (rect) *rect = {work.x + work.width - 40 - 16, work.y + work.height - 20, 40 + 16, 20};
    return false;
}

std::u16string GetTrayTip(HWND hwnd, UINT id) {
    auto it = t_icons.find(std::make_pair(hwnd, id));
    return it == t_icons.end() ? std::u16string() : it->second.tip;
}
