// NativeWindow: a frameless QWidget per handle. Each Qt event becomes the message the original
// platform sends (hit test, cursor request, then the client mouse message; key down, then one
// WM_CHAR per UTF-16 unit), sent synchronously to the handle's procedure.
// Sections: widget - compositor probe - NativeWindow.
#include "platform/gui/NativeWindow.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <unordered_map>

#include "platform/gui/DragDrop.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"
#include "platform/gui/SafeDelete.h"
#include "platform/gui/WidgetRegistry.h"

namespace {
// Handles map to their NativeWindow per thread, so FromHandle only finds windows created on the
// calling thread.
thread_local std::unordered_map<HWND, NativeWindow*> t_windows;

QRect ToQ(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Arrow, and any shape not listed, falls back to the standard arrow.
Qt::CursorShape ToQtCursor(CursorShape c) {
    switch (c) {
    case CursorShape::Hand: return Qt::PointingHandCursor;
    case CursorShape::SizeAll: return Qt::SizeAllCursor;
    case CursorShape::SizeWE: return Qt::SizeHorCursor;
    case CursorShape::SizeNS: return Qt::SizeVerCursor;
    case CursorShape::SizeNWSE: return Qt::SizeFDiagCursor;
    case CursorShape::SizeNESW: return Qt::SizeBDiagCursor;
    case CursorShape::IBeam: return Qt::IBeamCursor;
    case CursorShape::Wait: return Qt::WaitCursor;
    case CursorShape::Arrow: break;
    }
    return Qt::ArrowCursor;
}

// The cursor the original platform shows over a frame part.
CursorShape CursorForHitTest(LRESULT ht) {
    // The caption, the client area and unknown codes all get the arrow.
    switch (ht) {
    case HTLEFT: case HTRIGHT: return CursorShape::SizeWE;
    case HTTOP: case HTBOTTOM: return CursorShape::SizeNS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return CursorShape::SizeNWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return CursorShape::SizeNESW;
    default: return CursorShape::Arrow;
    }
}

// Only the eight frame codes give edges. HTCAPTION and HTCLIENT give none, which StartResize and
// Mouse rely on to tell a resize from a move or a click.
Qt::Edges EdgesForHitTest(LRESULT ht) {
    switch (ht) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

// For example, the left button with Control held gives MK_LBUTTON | MK_CONTROL = 0x09. Alt has no
// MK_ flag and is dropped.
WPARAM KeyStateFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM w = 0;
    if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
    if (buttons & Qt::RightButton) w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) w |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) w |= MK_SHIFT;
    if (mods & Qt::ControlModifier) w |= MK_CONTROL;
    return w;
}

// Message of a button event: offset 0 down, 1 up, 2 double click.
UINT ButtonMessage(Qt::MouseButton button, int offset) {
    // The three button blocks are laid out as down, up, double click. So the right button with
    // offset 2 gives 0x0204 + 2 = WM_RBUTTONDBLCLK. Other buttons give 0, which Mouse ignores.
    switch (button) {
    case Qt::LeftButton: return WM_LBUTTONDOWN + offset;
    case Qt::RightButton: return WM_RBUTTONDOWN + offset;
    case Qt::MiddleButton: return WM_MBUTTONDOWN + offset;
    default: return 0;
    }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Dropped data

namespace {
// Wraps the drop's QMimeData without owning it. Dropping builds one on the stack for a single
// Send, so the procedure must not keep it.
class MimeDataObject final : public IDataObject {
public:
    explicit MimeDataObject(const QMimeData* mime) : mime_(mime) {}
    bool HasFormat(UINT format) const override {
        // Only local-file URLs count as files, so a drop of web links alone has no CF_HDROP.
        if (format == CF_HDROP) return !GetFiles().empty();
        if (format == CF_UNICODETEXT) return mime_->hasText();
        return false;
    }
    std::vector<std::u16string> GetFiles() const override {
        std::vector<std::u16string> files;
        for (const QUrl& url : mime_->urls()) {
            if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdU16String());
        }
        return files;
    }
    std::u16string GetText() const override { return mime_->text().toStdU16String(); }

private:
    const QMimeData* mime_;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Widget

class NativeWindowWidget final : public SafeDelete<QWidget> {
public:
    // Mouse tracking lets WM_MOUSEMOVE arrive without a button held. A translucent background is
    // asked for only when a compositor can blend it.
    explicit NativeWindowWidget(NativeWindow* window) : window_(window) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        if (NativeWindow::IsCompositing()) setAttribute(Qt::WA_TranslucentBackground);
    }

    // Cut from its NativeWindow (which is being destroyed); deleted once no event of it runs.
    void Detach() {
        // Clearing window_ first turns every handler below into a no-op, even for events already
        // queued.
        window_ = nullptr;
        DeleteSafely();
    }

    // Marks r as painted by the owner and asks the window system to put it on the screen.
    void Presented(const QRect& r) {
        // The region collects until paintEvent subtracts what it has put on the screen.
        presented_ += r;
        update(r);
    }

    // These are set only for the duration of the WM_PAINT sent from paintEvent, so that Present
    // can tell a draw inside that paint.
    bool in_paint = false;
    QRect paint_rect;
    QRegion alpha_mask;  // the opaque pixels' shape last given to setMask (no compositor)

protected:
    // An event fully inside presented_ is a plain blit of the surface. Anything else first asks
    // the procedure to repaint its rectangle. The event's region is taken off presented_ in both
    // cases, so a later exposure asks again.
    void paintEvent(QPaintEvent* e) override {
        if (!window_) return;
        const QRect r = e->rect();
        // Areas the owner presented are painted in the surface already; only what the window
        // system lost (exposure, first show) is asked of the procedure.
        const bool presented = QRegion(presented_).intersected(e->region()) == e->region();
        presented_ -= e->region();
        if (!presented) {
            const Rect update{r.x(), r.y(), r.width(), r.height()};
            in_paint = true;
            paint_rect = r;
            window_->Send(WM_PAINT, 0, reinterpret_cast<LPARAM>(&update));
            in_paint = false;
            // The procedure may have destroyed the window during WM_PAINT, which detaches this
            // widget.
            if (!window_) return;
        }
        Surface& s = window_->GetSurface();
        // A zero-sized surface draws nothing and leaves the area as it was.
        if (s.Width() == 0 || s.Height() == 0) return;
        // The surface is read in place as premultiplied ARGB, four bytes per pixel with no row
        // padding.
        const QImage image(reinterpret_cast<const uchar*>(s.Data()), s.Width(), s.Height(), s.Width() * 4,
                           QImage::Format_ARGB32_Premultiplied);
        QPainter p(this);
        // Source mode copies the surface's alpha to the screen, so transparent pixels stay
        // see-through. An opaque window is filled black first, so pixels the surface leaves
        // transparent show black.
        if (window_->GetShape() == NativeWindow::Shape::Translucent) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
        } else {
            p.fillRect(r, Qt::black);
        }
        p.drawImage(r, image, r);
    }

    void resizeEvent(QResizeEvent*) override {
        // SetGeometry with the widget's own geometry skips setGeometry. It only resizes the
        // surface and sends WM_SIZE when the size really changed.
        if (window_) window_->SetGeometry(window_->Geometry());
    }

    void moveEvent(QMoveEvent*) override {
        // The window is top-level, so x() and y() are its position on the screen.
        if (window_) window_->Send(WM_MOVE, 0, MakePointLParam(x(), y()));
    }

    void mousePressEvent(QMouseEvent* e) override {
        // A press outside its rectangle still reaches an open popup, so it is checked against the
        // other visible popups here.
        if (window_ && (window_->Flags() & NativeWindow::kPopup) && !rect().contains(e->position().toPoint())) {
            // A press on an open parent popup closes only the popups above it; a press anywhere
            // else ends the whole chain, as it does for a menu and its sub-menus.
            const QPoint g = e->globalPosition().toPoint();
            bool on_parent = false;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                on_parent = on_parent || (w != this && w->isVisible() && w->windowType() == Qt::Popup &&
                                          w->geometry().contains(g));
            }
            if (on_parent) {
                QWidget::mousePressEvent(e);
                return;
            }
            // Each close is followed by a hide if the popup is still the active one, so the loop
            // cannot spin on a popup that refused to close.
            while (QWidget* p = QApplication::activePopupWidget()) {
                p->close();
                if (QApplication::activePopupWidget() == p) p->hide();
            }
            return;
        }
        Mouse(e, ButtonMessage(e->button(), 0));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, ButtonMessage(e->button(), 2)); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The left-button release that ends a move or resize driven from here is not passed to the
        // procedure.
        if (drag_ != Drag::None && e->button() == Qt::LeftButton) {
            drag_ = Drag::None;
            return;
        }
        Mouse(e, ButtonMessage(e->button(), 1));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (drag_ != Drag::None) {
            FollowDrag(e->globalPosition().toPoint());
            return;
        }
        Mouse(e, WM_MOUSEMOVE);
    }

    void wheelEvent(QWheelEvent* e) override {
        if (!window_) return;
        // The vertical delta is 120 per notch. A negative delta keeps its two's complement in the
        // high word, so -120 becomes 0xFF88.
        const int delta = e->angleDelta().y();
        const QPoint g = e->globalPosition().toPoint();
        const WPARAM w = KeyStateFlags(e->buttons(), e->modifiers()) |
                         (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
        window_->Send(WM_MOUSEWHEEL, w, MakePointLParam(g.x(), g.y()));
    }

    void leaveEvent(QEvent*) override {
        // The pointer leaving during a move or resize driven from here is not reported.
        if (window_ && drag_ == Drag::None) window_->Send(WM_MOUSELEAVE, 0, 0);
    }

    void dragEnterEvent(QDragEnterEvent* e) override { Dropping(e, WM_LX_DRAGENTER); }
    void dragMoveEvent(QDragMoveEvent* e) override { Dropping(e, WM_LX_DRAGOVER); }
    void dropEvent(QDropEvent* e) override { Dropping(e, WM_LX_DROP); }
    // A leave carries no data or point; only the effect slot is filled, and its answer is not
    // used.
    void dragLeaveEvent(QDragLeaveEvent*) override {
        if (!window_) return;
        DWORD effect = DROPEFFECT_NONE;
        DropNotice notice;
        notice.effect = &effect;
        window_->Send(WM_LX_DRAGLEAVE, 0, reinterpret_cast<LPARAM>(&notice));
    }

    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

    void focusInEvent(QFocusEvent*) override {
        if (window_) window_->Send(WM_SETFOCUS, 0, 0);
    }
    void focusOutEvent(QFocusEvent*) override {
        if (window_) window_->Send(WM_KILLFOCUS, 0, 0);
    }

    void showEvent(QShowEvent*) override {
        if (window_) window_->Send(WM_SHOWWINDOW, 1, 0);
    }
    void hideEvent(QHideEvent*) override {
        if (window_) window_->Send(WM_SHOWWINDOW, 0, 0);
    }

    void changeEvent(QEvent* e) override {
        if (!window_) return;
        if (e->type() == QEvent::WindowStateChange) {
            // Maximized is checked after minimized, so a window that is both reports
            // SIZE_MINIMIZED.
            const WPARAM kind = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
            window_->Send(WM_SIZE, kind, MakePointLParam(width(), height()));
        } else if (e->type() == QEvent::ActivationChange) {
            window_->Send(WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
        }
    }

    void closeEvent(QCloseEvent* e) override {
        if (window_ && (window_->Flags() & NativeWindow::kPopup)) {
            // Qt closes a popup on a click outside it: let it go and tell the owner of the menu.
            e->accept();
            PostMessage(window_->Handle(), WM_CANCELMODE, 0, 0);
            return;
        }
        // The procedure decides (it may destroy the window); never from inside Qt's handler.
        e->ignore();
        if (window_) PostMessage(window_->Handle(), WM_CLOSE, 0, 0);
    }

private:
    enum class Drag { None, Move, Resize };

    // Each client message costs a hit test and a cursor request first. Any Send may destroy the
    // window, hence the checks of window_ after each one.
    void Mouse(QMouseEvent* e, UINT msg) {
        if (!window_ || msg == 0) return;
        const QPoint local = e->position().toPoint();
        const WPARAM flags = KeyStateFlags(e->buttons(), e->modifiers());
        // While a button is held or the capture is set, input belongs to the client area (no hit
        // test, no cursor request), as under the original platform's capture.
        const bool grabbed = window_->HasCapture() || (e->buttons() & ~e->button()) ||
                             (msg == WM_MOUSEMOVE && e->buttons());
        LRESULT ht = HTCLIENT;
        if (!grabbed && msg != WM_LBUTTONUP && msg != WM_RBUTTONUP && msg != WM_MBUTTONUP) {
            const QPoint g = e->globalPosition().toPoint();
            ht = window_->Send(WM_NCHITTEST, 0, MakePointLParam(g.x(), g.y()));
            if (!window_) return;
            // HTNOWHERE is treated as client, so the message is still delivered.
            if (ht == HTNOWHERE) ht = HTCLIENT;
            // A zero answer means the procedure set no cursor, so the frame part's default cursor
            // is used.
            if (!window_->Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window_->Handle()),
                               static_cast<LPARAM>(ht | (static_cast<LPARAM>(msg) << 16)))) {
                if (!window_) return;
                window_->SetCursor(CursorForHitTest(ht));
            }
            if (!window_) return;
        }
        // Over the frame or the caption only a left press acts, by starting a move or resize.
        // Every other non-client message is dropped.
        if (ht != HTCLIENT) {
            if (msg == WM_LBUTTONDOWN && ht == HTCAPTION) window_->StartMove();
            if (msg == WM_LBUTTONDOWN && EdgesForHitTest(ht)) window_->StartResize(ht);
            return;
        }
        window_->Send(msg, flags, MakePointLParam(local.x(), local.y()));
    }

    // The procedure's effect decides: none refuses (the refusing cursor), else the matching action.
    void Dropping(QDropEvent* e, UINT msg) {
        // The effect flags are tried as move, then link, then copy. For example, MOVE | COPY gives
        // a move. The drop is refused when the effect is none or the source does not offer the
        // chosen action.
        if (!window_) return;
        MimeDataObject data(e->mimeData());
        DWORD effect = DROPEFFECT_NONE;
        DropNotice notice;
        notice.data = &data;
        notice.key_state = KeyStateFlags(e->buttons(), e->modifiers());
        const QPoint p = e->position().toPoint();
        notice.point = {p.x(), p.y()};
        notice.effect = &effect;
        window_->Send(msg, 0, reinterpret_cast<LPARAM>(&notice));
        const Qt::DropAction action = (effect & DROPEFFECT_MOVE)   ? Qt::MoveAction
                                      : (effect & DROPEFFECT_LINK) ? Qt::LinkAction
                                                                   : Qt::CopyAction;
        if (effect == DROPEFFECT_NONE || !(e->possibleActions() & action)) {
            e->ignore();
            return;
        }
        e->setDropAction(action);
        e->accept();
    }

    // F10 (VK_F1 + 9 = 0x79) and any key with Alt held become WM_SYS* messages. Keys without a
    // virtual-key code send no key message but can still produce characters.
    void Key(QKeyEvent* e, bool down) {
        if (!window_) return;
        const bool keypad = e->modifiers() & Qt::KeypadModifier;
        const uint32_t vk = VirtualKeyFromQtKey(e->key(), keypad);
        const bool alt = e->modifiers() & Qt::AltModifier;
        const LPARAM l = KeyMessageLParam(e->nativeScanCode(), alt, e->isAutoRepeat(), !down);
        const bool sys = alt || vk == VK_F1 + 9;  // F10 and Alt combinations are system keys
        const HWND hwnd = window_->Handle();
        // The loop's filters (accelerators, dialog keys) see the key before the procedure does.
        if (vk != 0) {
            const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            if (FilterKeyMessage(hwnd, msg, vk, l)) return;
            if (!window_) return;
            window_->Send(msg, vk, l);
        }
        // Characters follow only a press, and never a system key, so Alt combinations send no
        // WM_CHAR.
        if (!down || !window_ || sys) return;
        const QString text = e->text();
        // One WM_CHAR per UTF-16 unit, so a character outside the basic plane arrives as two
        // messages, its surrogates. Each one passes the filters on its own and carries the key's
        // lParam.
        for (QChar c : text) {
            if (!window_ || FilterKeyMessage(hwnd, WM_CHAR, c.unicode(), l)) return;
            if (!window_) return;
            window_->Send(WM_CHAR, c.unicode(), l);
        }
    }

    // Geometry follows the pointer's offset from where the drag began, not the last move. For
    // example, a left edge at 0 and a right edge at 199 with minimum width 100, dragged by +150,
    // stops at min(150, 99) = 99.
    void FollowDrag(QPoint global) {
        const QPoint d = global - drag_start_;
        if (drag_ == Drag::Move) {
            move(start_geometry_.topLeft() + d);
            return;
        }
        QRect g = start_geometry_;
        if (edges_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minimumWidth()));
        if (edges_ & Qt::RightEdge) g.setRight(g.right() + d.x());
        if (edges_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minimumHeight()));
        if (edges_ & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
        setGeometry(g);
    }

public:
    // The window system's move or resize when it has one; else we follow the pointer ourselves.
    void BeginDrag(bool move_window, Qt::Edges edges) {
        // The window system's move or resize is preferred. Only when it refuses are the start
        // pointer and start geometry recorded, so that moves feed FollowDrag until the left
        // release.
        QWindow* w = windowHandle();
        if (w && (move_window ? w->startSystemMove() : w->startSystemResize(edges))) return;
        drag_ = move_window ? Drag::Move : Drag::Resize;
        edges_ = edges;
        drag_start_ = QCursor::pos();
        start_geometry_ = geometry();
    }

private:
    // Null after Detach; every handler checks it before touching the window.
    NativeWindow* window_;
    QRegion presented_;
    Drag drag_ = Drag::None;
    Qt::Edges edges_;
    QPoint drag_start_;
    QRect start_geometry_;
};

// ---------------------------------------------------------------------------------------------
// Compositor probe

namespace {
// An X11 desktop composites when the compositing-manager selection of screen 0 has an owner.
// libxcb is loaded at run time: it is there whenever Qt's X11 plugin runs.
bool X11HasCompositor() {
    // Not being on X11 means no compositor is found here.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    // RTLD_NOLOAD first reuses the copy Qt already loaded. Each successful dlopen is balanced by
    // the dlclose below.
    void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libxcb.so.1", RTLD_LAZY);
    if (!lib) return false;
    auto intern = reinterpret_cast<decltype(&xcb_intern_atom)>(dlsym(lib, "xcb_intern_atom"));
    auto intern_reply = reinterpret_cast<decltype(&xcb_intern_atom_reply)>(dlsym(lib, "xcb_intern_atom_reply"));
    auto owner = reinterpret_cast<decltype(&xcb_get_selection_owner)>(dlsym(lib, "xcb_get_selection_owner"));
    auto owner_reply =
        reinterpret_cast<decltype(&xcb_get_selection_owner_reply)>(dlsym(lib, "xcb_get_selection_owner_reply"));
    bool result = false;
    if (intern && intern_reply && owner && owner_reply) {
        xcb_connection_t* c = x11->connection();
        static const char kName[] = "_NET_WM_CM_S0";
        // only_if_exists = 0 creates the atom if it is missing, so a reply arrives even on a
        // desktop that never had a compositor.
        xcb_intern_atom_reply_t* atom = intern_reply(c, intern(c, 0, sizeof(kName) - 1, kName), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* o = owner_reply(c, owner(c, atom->atom), nullptr);
            result = o && o->owner != XCB_NONE;
            // xcb replies are allocated by xcb and belong to the caller; free on a null reply does
            // nothing.
            free(o);
            free(atom);
        }
    }
    dlclose(lib);
    return result;
}
}  // namespace

bool NativeWindow::IsCompositing() {
    EnsureGuiApplication();
    // The answer is worked out once per process. A compositor that starts or stops later is not
    // seen. Wayland and offscreen always count as compositing, and every other platform except xcb
    // never does.
    static const bool compositing = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen")) return true;
        if (platform == QLatin1String("xcb")) return X11HasCompositor();
        return false;
    }();
    return compositing;
}

// ---------------------------------------------------------------------------------------------
// NativeWindow

NativeWindow::NativeWindow(HWND hwnd, HWND owner) : hwnd_(hwnd), owner_(owner) {
    EnsureGuiApplication();
    // Flags are applied before the handle is registered, so FromHandle inside ApplyFlags cannot
    // find this window yet.
    widget_ = new NativeWindowWidget(this);
    ApplyFlags();
    t_windows[hwnd] = this;
    BindWidget(hwnd, widget_);
}

NativeWindow::~NativeWindow() {
    // The handle is unregistered first so FromHandle returns null during teardown. The widget is
    // detached rather than deleted, because one of its own events may be running this destructor.
    t_windows.erase(hwnd_);
    BindWidget(hwnd_, nullptr);
    if (captured_) widget_->releaseMouse();
    widget_->Detach();
}

NativeWindow* NativeWindow::FromHandle(HWND hwnd) {
    auto it = t_windows.find(hwnd);
    return it == t_windows.end() ? nullptr : it->second;
}

LRESULT NativeWindow::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The procedure may destroy this window; callers re-check through FromHandle when needed.
    return SendMessage(hwnd_, msg, wParam, lParam);
}

void NativeWindow::SetTitle(std::u16string_view title) {
    widget_->setWindowTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

// Negative sizes become 0. The widget is only moved when its geometry differs, which keeps
// resizeEvent's call back into here from looping.
void NativeWindow::SetGeometry(const Rect& r) {
    const int w = std::max(r.width, 0), h = std::max(r.height, 0);
    if (widget_->geometry() != QRect(r.x, r.y, w, h)) widget_->setGeometry(r.x, r.y, w, h);
    // The surface is rebuilt, and WM_SIZE sent, only on a real size change or before the first
    // surface exists. The alpha mask is reset because it described the old pixels. This path never
    // reports SIZE_MAXIMIZED.
    if (surface_.Width() != w || surface_.Height() != h || surface_.Data() == nullptr) {
        surface_.Resize(w, h);
        widget_->alpha_mask = QRegion();
        Send(WM_SIZE, widget_->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED, MakePointLParam(w, h));
    }
}

Rect NativeWindow::Geometry() const {
    const QRect g = widget_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void NativeWindow::SetSizeLimits(Size minimum, Size maximum) {
    widget_->setMinimumSize(std::max(minimum.width, 0), std::max(minimum.height, 0));
    // A maximum of 0 or less means no limit in that direction.
    widget_->setMaximumSize(maximum.width > 0 ? maximum.width : QWIDGETSIZE_MAX,
                            maximum.height > 0 ? maximum.height : QWIDGETSIZE_MAX);
}

void NativeWindow::Show(bool activate) {
    // The attribute is set on every show, so an earlier inactive show does not carry over.
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, !activate || (flags_ & kNoActivate));
    widget_->show();
    if (activate && !(flags_ & kNoActivate)) {
        widget_->raise();
        widget_->activateWindow();
    }
}

void NativeWindow::Hide() { widget_->hide(); }
bool NativeWindow::IsVisible() const { return widget_->isVisible(); }
void NativeWindow::Minimize() { widget_->showMinimized(); }
void NativeWindow::Restore() { widget_->showNormal(); }
bool NativeWindow::IsMinimized() const { return widget_->isMinimized(); }

void NativeWindow::SetFlags(uint32_t flags) {
    // Unchanged flags return early, because ApplyFlags rebuilds the native window.
    if (flags == flags_) return;
    flags_ = flags;
    ApplyFlags();
}

void NativeWindow::ApplyFlags() {
    // setWindowFlags hides the widget, so its visibility is remembered and it is shown again
    // without activation.
    const bool visible = widget_->isVisible();
    // kPopup overrides the tool and normal window types entirely; kTopmost and kNoActivate are
    // added to whichever type is chosen.
    Qt::WindowFlags f = Qt::FramelessWindowHint | ((flags_ & kTool) ? Qt::Tool : Qt::Window);
    if (flags_ & kPopup) f = Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (flags_ & kTopmost) f |= Qt::WindowStaysOnTopHint;
    if (flags_ & kNoActivate) f |= Qt::WindowDoesNotAcceptFocus;
    widget_->setWindowFlags(f);
    // setWindowFlags makes a new native window: keep it transient for its owner.
    if (NativeWindow* o = FromHandle(owner_)) {
        // winId forces native windows on both sides, so windowHandle is not null when the
        // transient parent is set.
        widget_->winId();
        o->widget_->winId();
        if (widget_->windowHandle()) widget_->windowHandle()->setTransientParent(o->widget_->windowHandle());
    }
    widget_->setFocusPolicy((flags_ & kNoActivate) ? Qt::NoFocus : Qt::StrongFocus);
    if (visible) Show(false);
}

void NativeWindow::SetOpacity(uint8_t opacity) {
    opacity_ = opacity;
    // 0-255 becomes 0.0-1.0; for example, 128 gives about 0.502.
    widget_->setWindowOpacity(opacity / 255.0);
}

void NativeWindow::SetShape(Shape shape) {
    if (shape == shape_) return;
    shape_ = shape;
    UpdateMask();
    widget_->update();
}

void NativeWindow::SetRegion(const std::vector<Rect>& rects) {
    region_ = rects;
    UpdateMask();
}

void NativeWindow::UpdateMask() {
    // An empty region list clears the mask instead of hiding the whole window.
    if (shape_ == Shape::Region && !region_.empty()) {
        QRegion region;
        for (const Rect& r : region_) region += ToQ(r);
        widget_->setMask(region);
    } else if (shape_ == Shape::Translucent && !IsCompositing() && surface_.Width() > 0 && surface_.Height() > 0) {
        widget_->alpha_mask = QRegion();
        UpdateAlphaMask({0, 0, surface_.Width(), surface_.Height()});
    } else {
        widget_->alpha_mask = QRegion();
        widget_->clearMask();
    }
}

// Only the part of the stored mask inside the changed rectangle is replaced by the opaque pixels
// found there. The rest of the mask is kept.
void NativeWindow::UpdateAlphaMask(const Rect& r) {
    const Rect area = r.Intersect({0, 0, surface_.Width(), surface_.Height()});
    if (area.IsEmpty()) return;
    const QImage image(reinterpret_cast<const uchar*>(surface_.Data()), surface_.Width(), surface_.Height(),
                       surface_.Width() * 4, QImage::Format_ARGB32_Premultiplied);
    const QRect q = ToQ(area);
    const QRegion opaque = QRegion(QBitmap::fromImage(image.copy(q).createAlphaMask())).translated(q.topLeft());
    const QRegion mask = widget_->alpha_mask.subtracted(QRegion(q)).united(opaque);
    // An unchanged, non-empty mask skips setMask, so repeated presents of the same pixels cost no
    // window-system call.
    if (mask == widget_->alpha_mask && !mask.isEmpty()) return;
    widget_->alpha_mask = mask;
    // An empty QRegion given to setMask removes the mask, which would show the whole window, so a
    // fully transparent surface keeps a 1x1 mask instead.
    widget_->setMask(mask.isEmpty() ? QRegion(0, 0, 1, 1) : mask);
}

void NativeWindow::Present(const Rect& r) {
    if (r.IsEmpty()) return;
    // The mask is kept up to date even while hidden, so the window shows the right shape when it
    // appears.
    if (shape_ == Shape::Translucent && !IsCompositing()) UpdateAlphaMask(r);
    if (!widget_->isVisible()) return;
    const QRect q = ToQ(r);
    // The paint in progress puts its own rectangle on the screen; only what lies outside it needs
    // another round.
    if (widget_->in_paint && widget_->paint_rect.contains(q)) return;
    widget_->Presented(q);
}

void NativeWindow::SetCursor(CursorShape cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    widget_->setCursor(ToQtCursor(cursor));
}

// captured_ is set even while hidden, but the mouse is only grabbed when the widget is visible.
void NativeWindow::SetCapture() {
    if (captured_) return;
    captured_ = true;
    if (widget_->isVisible()) widget_->grabMouse();
}

void NativeWindow::ReleaseCapture() {
    if (!captured_) return;
    captured_ = false;
    if (widget_->isVisible()) widget_->releaseMouse();
    // WM_CAPTURECHANGED is sent only when a capture was really held.
    Send(WM_CAPTURECHANGED, 0, 0);
}

void NativeWindow::StartMove() { widget_->BeginDrag(true, {}); }

// A code that is not a frame edge, such as HTCAPTION, starts nothing.
void NativeWindow::StartResize(LRESULT edge) {
    const Qt::Edges edges = EdgesForHitTest(edge);
    if (edges) widget_->BeginDrag(false, edges);
}

void NativeWindow::SetFocus() {
    // Windows that never take activation also never take keyboard focus.
    if (flags_ & kNoActivate) return;
    widget_->activateWindow();
    widget_->setFocus(Qt::OtherFocusReason);
}

bool NativeWindow::HasFocus() const { return widget_->hasFocus(); }

void NativeWindow::SetAcceptDrop(bool accept) { widget_->setAcceptDrops(accept); }
