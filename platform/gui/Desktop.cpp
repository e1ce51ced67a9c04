// Screens, work area and double-click interval from Qt's screen list and style hints.
// User-interface thread only.
#include "platform/gui/Desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include "platform/gui/GuiApplication.h"

namespace {
// Finds the screen under `near` and falls back to the primary screen when the point lies on none.
// The result is null only when Qt reports no primary screen either.
QScreen* ScreenAt(Point near) {
    EnsureGuiApplication();
    QScreen* s = QGuiApplication::screenAt(QPoint(near.x, near.y));
    return s ? s : QGuiApplication::primaryScreen();
}

Rect FromQ(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
}  // namespace

Rect GetScreenRect(Point near) {
    QScreen* s = ScreenAt(near);
    // An all-zero rectangle is returned only when no screen exists at all.
    return s ? FromQ(s->geometry()) : Rect{0, 0, 0, 0};
}

Rect GetWorkArea(Point near) {
    QScreen* s = ScreenAt(near);
    return s ? FromQ(s->availableGeometry()) : Rect{0, 0, 0, 0};
}

uint32_t GetDoubleClickTime() {
    EnsureGuiApplication();
    return static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

bool IsX11Desktop() {
    EnsureGuiApplication();
    // Compares Qt's platform plugin name, so every other plugin, Wayland included, gives false.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
