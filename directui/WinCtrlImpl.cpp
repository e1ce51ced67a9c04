// CWinCtrlImpl: creation and destruction of the host window, input routing (pointer, keys,
// focus, cursor, native hit testing), the framework timers and dirty-rectangle painting.
// Sections: lifetime - window procedure - control messages - painting - input - timers.
#include "directui/WinCtrlImpl.h"

#include <algorithm>
#include <unordered_map>

#include "directui/AnimationRegistry.h"
#include "directui/SkinLoader.h"
#include "platform/Sync.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Input.h"

namespace {
// Maps each host window handle to its owner, per thread: CreateHostWindow inserts,
// DestroyHostWindow erases, FromHandle reads. A lookup from a thread other than the one that
// created the window finds nothing.
thread_local std::unordered_map<HWND, CWinCtrlImpl*> t_hosts;

// Posted to the host itself when something became dirty: painting happens once the queue is
// served, however many invalidations came before.
constexpr UINT kDeferredPaint = 0x7FE0;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifetime

CWinCtrlImpl::CWinCtrlImpl() {
    // Fully opaque (255 of 255) until SetGroupAlpha changes it.
    m_groupAlpha = 255;
    m_paintInPlace = true;
}

// Safe to reach with no window: DestroyHostWindow returns at once when m_hwnd is null.
CWinCtrlImpl::~CWinCtrlImpl() { DestroyHostWindow(); }

// A null handle, or a handle not registered on this thread, gives nullptr.
CWinCtrlImpl* CWinCtrlImpl::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = t_hosts.find(hwnd);
    return it == t_hosts.end() ? nullptr : it->second;
}

// Fails if a window already exists or the message window cannot be made. The order matters:
// m_native must exist before SetShapeMode and the drop flag can reach it, and the control gets
// DUI_CREATE (or DUI_INITDIALOG) before skin properties load, then DUI_PROPERTIESLOADED last.
bool CWinCtrlImpl::CreateHostWindow(HWND owner, const Rect& screenRect, std::u16string_view title,
                                    CSkinLoader* loader, uint32_t nativeFlags) {
    if (m_hwnd) return false;
    Rect place = screenRect;
    // Sizes are held to 0..kSkinMaxExtent, so a width of -10 becomes 0.
    place.width = std::clamp(place.width, 0, kSkinMaxExtent);
    place.height = std::clamp(place.height, 0, kSkinMaxExtent);
    m_hwnd = CreateMessageWindow(this, title);
    if (!m_hwnd) return false;
    t_hosts[m_hwnd] = this;
    m_native = std::make_unique<NativeWindow>(m_hwnd, owner);
    m_native->SetFlags(nativeFlags);
    if (m_dropTarget) m_native->SetAcceptDrop(true);
    m_native->SetTitle(title);
    // Calls made before the window existed only stored the mode; this applies it to the new native
    // window.
    SetShapeMode(m_shapeMode);
    m_loader = loader;
    if (m_loader) m_loader->AddRoot(this);
    m_native->SetGeometry(place);
    CCartoonMessageLoop::AddAnimationHandler(this);
    CAnimationRegistry::Instance().RegisterWindow(m_hwnd, this);
    // The record holds raw pointers into typeName and m_text, which stay valid only for the
    // synchronous send below.
    const std::u16string typeName(GetTypeName());
    const CreateRecord record{m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_text.c_str(), typeName.c_str()};
    // Dialog-based hosts get DUI_INITDIALOG without the record and never get DUI_PROPERTIESLOADED.
    if (m_dialogBased) {
        SendControlMessage(this, DUI_INITDIALOG, 0, 0);
    } else {
        SendControlMessage(this, DUI_CREATE, 0, reinterpret_cast<LPARAM>(&record));
    }
    if (m_loader) LoadSkinProperties(m_loader, true, 0);
    if (!m_dialogBased) SendControlMessage(this, DUI_PROPERTIESLOADED, 0, 0);
    return true;
}

// A second call does nothing. DUI_DESTROY goes out first, while loader, timers and native window
// are still attached.
void CWinCtrlImpl::DestroyHostWindow() {
    if (!m_hwnd) return;
    SendControlMessage(this, DUI_DESTROY, 0, 0);
    if (m_loader) m_loader->RemoveRoot(this);
    m_loader = nullptr;
    CCartoonMessageLoop::RemoveAnimationHandler(this);
    CAnimationRegistry::Instance().UnregisterWindow(m_hwnd);
    m_timers.clear();
    m_focus = m_capture = m_hover = nullptr;
    m_native.reset();
    // The handle is copied because m_hwnd is cleared first, so tick and timer code see the host as
    // gone while DestroyWindow runs.
    const HWND hwnd = m_hwnd;
    t_hosts.erase(hwnd);
    m_hwnd = nullptr;
    DestroyWindow(hwnd);
}

// Only when positions are applied does the node's Position size become the minimum track size (its
// x and y are unused), with MaxWidth and MaxHeight as maximum. Missing keys keep the current track
// sizes.
void CWinCtrlImpl::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CContainer::LoadSkinProperties(loader, applyPosition, lookupMode);
    if (!loader || !applyPosition) return;
    const CPropertyView node = loader->FindNode(this, m_name, lookupMode);
    Rect position{0, 0, m_minTrack.width, m_minTrack.height};
    int maxWidth = m_maxTrack.width, maxHeight = m_maxTrack.height;
    // Bitwise | rather than || so that all three lookups run even after one succeeds.
    const bool any = node.GetRect(u"Position", position) | node.GetInt(u"MaxWidth", maxWidth) |
                     node.GetInt(u"MaxHeight", maxHeight);
    if (any) SetTrackSizes({position.width, position.height}, {maxWidth, maxHeight});
}

// The margins are kept in a Rect as x=left, y=top, width=right, height=bottom. With a native
// window, the current size is laid out again so that the root shrinks to fit inside them.
void CWinCtrlImpl::SetFrameMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_frame = {left, top, right, bottom};
    if (!m_native) return;
    const Rect g = m_native->Geometry();
    OnSize(g.width, g.height);
}

void CWinCtrlImpl::SetShapeMode(int mode) {
    m_shapeMode = mode;
    if (!m_native) return;
    // Mode 2 is translucent, mode 1 a region, and any other value plain.
    m_native->SetShape(mode == 2   ? NativeWindow::Shape::Translucent
                       : mode == 1 ? NativeWindow::Shape::Region
                                   : NativeWindow::Shape::Plain);
}

// OnNcHitTest reads this bit to decide whether edge resize zones exist.
void CWinCtrlImpl::SetResizable(bool on) { m_style = on ? (m_style | STYLE_SIZEBOX) : (m_style & ~STYLE_SIZEBOX); }

// Both sizes are capped at kSkinMaxExtent and the minimum is floored at 0. A maximum of 0 or below
// is passed on as 0. Native limits include the frame: a minimum of 200x100 with margins {4,30,4,4}
// becomes 208x134.
void CWinCtrlImpl::SetTrackSizes(Size minimum, Size maximum) {
    auto limit = [](int32_t v) { return std::min(v, kSkinMaxExtent); };
    minimum = {std::max(0, limit(minimum.width)), std::max(0, limit(minimum.height))};
    maximum = {limit(maximum.width), limit(maximum.height)};
    m_minTrack = minimum;
    m_maxTrack = maximum;
    if (!m_native) return;
    const int32_t mw = m_frame.x + m_frame.width, mh = m_frame.y + m_frame.height;
    m_native->SetSizeLimits({minimum.width + mw, minimum.height + mh},
                            {maximum.width > 0 ? maximum.width + mw : 0, maximum.height > 0 ? maximum.height + mh : 0});
}

void CWinCtrlImpl::SetAcceptDrop(bool accept) {
    CContainer::SetAcceptDrop(accept);
    // The target is made once and kept while acceptance stays on. CreateHostWindow checks it to
    // re-enable dropping on a new window.
    if (accept && !m_dropTarget) m_dropTarget = std::make_unique<CDataDropTargetImpl>(this);
    if (!accept) m_dropTarget.reset();
    if (m_native) m_native->SetAcceptDrop(accept);
}

void CWinCtrlImpl::SetGroupAlpha(uint8_t alpha) {
    m_groupAlpha = alpha;
    if (m_native) m_native->SetOpacity(alpha);
}

// x and y are ignored, because the root always sits at 0,0 inside the frame. Outside OnSize and
// with a native window, only the native geometry changes (at the same screen position, plus
// margins); the root rectangle is not touched here.
void CWinCtrlImpl::SetRect(int32_t, int32_t, int32_t width, int32_t height) {
    if (m_sizing || !m_native) {
        CContainer::SetRect(0, 0, width, height);
        return;
    }
    // A window never asks for a surface beyond the skin's limit, whatever a skin or caller says.
    width = std::clamp(width, 0, kSkinMaxExtent);
    height = std::clamp(height, 0, kSkinMaxExtent);
    const Rect g = m_native->Geometry();
    m_native->SetGeometry({g.x, g.y, width + m_frame.x + m_frame.width, height + m_frame.y + m_frame.height});
}

// The window size includes the frame. A 300x200 window with margins {4,30,4,4} gives a 292x166
// root, floored at 0. m_sizing sends any SetRect reached during this layout down the direct path
// instead of resizing the native window again.
void CWinCtrlImpl::OnSize(int32_t width, int32_t height) {
    m_sizing = true;
    CContainer::SetRect(0, 0, std::max(0, width - m_frame.x - m_frame.width),
                        std::max(0, height - m_frame.y - m_frame.height));
    m_sizing = false;
    m_windowDirty = {0, 0, width, height};
    RequestPaint();
}

// Clears every pointer the host keeps to the given control or to any of its descendants, so none
// is used after the control goes away.
void CWinCtrlImpl::ForgetControl(CControl* control) {
    auto inside = [control](const CControl* c) {
        // Walks up the parent chain, so a descendant of control matches too.
        for (; c; c = c->GetParent()) {
            if (c == control) return true;
        }
        return false;
    };
    if (m_dropTarget) m_dropTarget->Forget(control);
    if (inside(m_focus)) m_focus = nullptr;
    if (inside(m_hover)) m_hover = nullptr;
    if (inside(m_capture)) {
        m_capture = nullptr;
        if (m_native) m_native->ReleaseCapture();
    }
    // Marked, not erased: a timer pass may be walking the list right now.
    for (TimerRecord& t : m_timers) {
        if (inside(t.target)) {
            t.killed = true;
            t.target = nullptr;
            t.callback = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Window procedure

LRESULT CWinCtrlImpl::WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Wheel messages go to the focused control. Keyboard-range messages up to 0x0109 go to the
    // focus, shifted by DUI_NATIVE_BASE.
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) return OnMouse(msg, wParam, lParam);
    if (msg == WM_MOUSEWHEEL) return OnMouse(msg, wParam, lParam);
    if (msg >= WM_KEYDOWN && msg <= 0x0109) {
        SendControlMessage(m_focus, msg + DUI_NATIVE_BASE, wParam, lParam);
        return 0;
    }
    switch (msg) {
    case WM_SIZE:
        // Minimizing is ignored so that the root keeps its size. Each dimension is read as an
        // unsigned 16-bit value, from 0 to 65535.
        if (wParam != SIZE_MINIMIZED) {
            const Point size = PointFromLParam(lParam);
            OnSize(static_cast<uint16_t>(size.x), static_cast<uint16_t>(size.y));
        }
        return 0;
    case WM_PAINT:
        // Here the dirty rectangle comes as a Rect pointer in lParam, in window coordinates. A
        // null lParam paints nothing.
        if (lParam) PaintWindow(*reinterpret_cast<const Rect*>(lParam));
        return 0;
    case kDeferredPaint:
        // Cleared before painting so that invalidations made while painting can post the next
        // pass.
        m_paintPosted = false;
        UpdateWindow();
        return 0;
    case WM_MOUSELEAVE: MouseLeft(); return 0;
    // Re-notifies the remembered focus; with none, the root is asked to choose one.
    case WM_SETFOCUS:
        if (m_focus) {
            SendControlMessage(m_focus, DUI_GOTFOCUS, 0, 0);
        } else {
            MoveFocus(nullptr);
        }
        return 0;
    case WM_KILLFOCUS: SendControlMessage(m_focus, DUI_LOSTFOCUS, 0, 0); return 0;
    case WM_SETCURSOR: return OnSetCursor(lParam);
    case WM_NCHITTEST: return OnNcHitTest(PointFromLParam(lParam));
    // Capture taken away from outside is forgotten, so mouse routing returns to hit testing.
    case WM_CAPTURECHANGED: m_capture = nullptr; return 0;
    case WM_LX_DRAGENTER:
    case WM_LX_DRAGOVER:
    case WM_LX_DRAGLEAVE:
    case WM_LX_DROP:
        if (m_dropTarget && lParam) {
            const auto& notice = *reinterpret_cast<const DropNotice*>(lParam);
            // The drop point is converted into root coordinates before the drop target sees it.
            m_dropTarget->OnDragMessage(msg, notice, ToRoot(notice.point));
        }
        return 0;
    // Closing only hides the window, one queue pass later; nothing is destroyed.
    case WM_CLOSE: PostMessage(m_hwnd, DUI_CLOSE, 0, 0); return 0;
    case DUI_CLOSE:
        if (m_native) m_native->Hide();
        return 0;
    case WM_SYSCOMMAND:
        // The animation starts before the native minimize or restore. Other system commands are
        // swallowed.
        if (m_native && wParam == SC_MINIMIZE) {
            CAnimationRegistry::Instance().StartAnimation(this, anim::kMinimised);
            m_native->Minimize();
        }
        if (m_native && wParam == SC_RESTORE) {
            CAnimationRegistry::Instance().StartAnimation(this, anim::kRestored);
            m_native->Restore();
        }
        return 0;
    case WM_ACTIVATE:
        CAnimationRegistry::Instance().StartAnimation(this, wParam ? anim::kActivated : anim::kDeactivated);
        return 0;
    case WM_SHOWWINDOW:
        CAnimationRegistry::Instance().StartAnimation(this, wParam ? anim::kShown : anim::kHidden);
        return 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Control messages

bool CWinCtrlImpl::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    // Without a window this falls through to the container. Otherwise it returns the handle and,
    // when lParam is given, writes the frame's top-left offset into it.
    case DUI_QUERYHOST:
        if (!m_hwnd) break;
        if (lParam) *reinterpret_cast<Point*>(lParam) = {m_frame.x, m_frame.y};
        result = reinterpret_cast<LRESULT>(m_hwnd);
        return true;
    // A null control in wParam releases capture.
    case DUI_CAPTURE:
        m_capture = reinterpret_cast<CControl*>(wParam);
        if (m_native) {
            if (m_capture) {
                m_native->SetCapture();
            } else {
                m_native->ReleaseCapture();
            }
        }
        result = 1;
        return true;
    // The record is copied. A new target/id pair is appended with result 1. A killed match is
    // revived with the new values, and a live match is left untouched; both give result 0.
    case DUI_SETTIMER: {
        const auto* record = reinterpret_cast<const TimerRecord*>(wParam);
        result = 0;
        if (!record) return true;
        auto it = std::find_if(m_timers.begin(), m_timers.end(),
                               [&](const TimerRecord& t) { return t.target == record->target && t.id == record->id; });
        if (it == m_timers.end()) {
            m_timers.push_back(*record);
            m_timers.back().killed = false;
            result = 1;
        } else if (it->killed) {
            *it = *record;
            it->killed = false;
        }
        UpdateTick();
        return true;
    }
    // Timers are only marked; RunTimerPass erases them. The result is 1 if any live timer matched.
    case DUI_KILLTIMER: {
        result = 0;
        for (TimerRecord& t : m_timers) {
            if (t.target == reinterpret_cast<CControl*>(wParam) && t.id == static_cast<UINT_PTR>(lParam) && !t.killed) {
                t.killed = true;
                result = 1;
            }
        }
        return true;
    }
    case DUI_FOCUSREQUEST:
        MoveFocus(reinterpret_cast<CControl*>(wParam));
        result = 1;
        return true;
    // Swallowed with result 0, so they never reach the container's handler.
    case DUI_COMMAND:
    case DUI_NOTIFY: result = 0; return true;
    default: break;
    }
    return CContainer::ProcessMessage(msg, wParam, lParam, result);
}

void CWinCtrlImpl::Validate(const Rect* rect) {
    // The pending area is in window coordinates and is moved into root coordinates before the
    // test. With margins left 4 and top 30, {10,40,20,20} becomes {6,10,20,20}. A null rect always
    // clears it.
    if (!rect || rect->Contains(m_windowDirty.Offset(-m_frame.x, -m_frame.y))) m_windowDirty = {};
    CContainer::Validate(rect);
}

// ---------------------------------------------------------------------------------------------
// Painting

void CWinCtrlImpl::InvalidateWindowRect(const Rect& rootRect) {
    // Ignored while UpdateWindow pushes invalidation down, so the area being painted is not queued
    // again. Root coordinates are shifted by the frame and clipped to the surface.
    if (m_pushing || !m_native) return;
    const Surface& s = m_native->GetSurface();
    const Rect r = rootRect.Offset(m_frame.x, m_frame.y).Intersect({0, 0, s.Width(), s.Height()});
    if (r.IsEmpty()) return;
    m_windowDirty = m_windowDirty.Union(r);
    RequestPaint();
}

void CWinCtrlImpl::RequestPaint() {
    // Allows at most one pending post. The flag keeps PostMessage's result, so a failed post is
    // tried again on the next call.
    if (m_paintPosted || !m_hwnd || m_windowDirty.IsEmpty()) return;
    m_paintPosted = PostMessage(m_hwnd, kDeferredPaint, 0, 0);
}

void CWinCtrlImpl::PaintWindow(const Rect& windowRect) {
    m_windowDirty = m_windowDirty.Union(windowRect);
    UpdateWindow();
}

// The dirty area is taken and reset before painting, so anything invalidated during painting waits
// for the next pass.
void CWinCtrlImpl::UpdateWindow() {
    if (!m_native) return;
    Surface& surface = m_native->GetSurface();
    const Rect dirty = m_windowDirty.Intersect({0, 0, surface.Width(), surface.Height()});
    m_windowDirty = {};
    if (dirty.IsEmpty()) return;
    // Every control the area touches becomes dirty, so that containers compose whole pictures.
    m_pushing = true;
    PushInvalidate(dirty.Offset(-m_frame.x, -m_frame.y));
    m_pushing = false;
    // The area is cleared to zero even when hidden, so a hidden window presents empty pixels.
    surface.Fill(dirty, 0);
    if (m_visible) {
        Graphics g(surface);
        g.IntersectClip(dirty);
        DrawWindowFrame(g, {0, 0, surface.Width(), surface.Height()});
        // The frame is drawn in window coordinates, and the root below it is drawn shifted by the
        // margins.
        g.Translate(m_frame.x, m_frame.y);
        CContainer::Paint(g);
    }
    m_native->Present(dirty);
}

// Draws nothing; the frame area keeps the cleared pixels.
void CWinCtrlImpl::DrawWindowFrame(Graphics&, const Rect&) {}

// ---------------------------------------------------------------------------------------------
// Input

void CWinCtrlImpl::MoveFocus(CControl* control) {
    // With a null request the root is asked. The reply to DUI_QUERYFOCUSTARGET, possibly null,
    // becomes the focus. The old control hears DUI_LOSTFOCUS only if focus changed, but the new
    // one always hears DUI_GOTFOCUS.
    CControl* asked = control ? control : this;
    auto* next = reinterpret_cast<CControl*>(SendControlMessage(asked, DUI_QUERYFOCUSTARGET, 0, 0));
    CControl* old = m_focus;
    m_focus = next;
    if (old && old != next) SendControlMessage(old, DUI_LOSTFOCUS, 0, 0);
    if (next) SendControlMessage(next, DUI_GOTFOCUS, 0, 0);
}

LRESULT CWinCtrlImpl::OnMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEWHEEL) {
        SendControlMessage(m_focus, DUI_MOUSEWHEEL, wParam, lParam);
        return 0;
    }
    const Point pt = ToRoot(PointFromLParam(lParam));
    // While a control holds capture, it gets every pointer message, wherever the pointer is.
    CControl* target = m_capture ? m_capture : HitTest(pt, HIT_VISIBLE_ENABLED);
    if (msg == WM_MOUSEMOVE) {
        // The root gets an enter with the root point when nothing was hovered. A departing control
        // gets a leave with lParam 1, and a newly hovered one gets an enter with lParam 0.
        if (!m_hover) SendControlMessage(this, DUI_MOUSEENTER, 0, MakePointLParam(pt.x, pt.y));
        if (m_hover && m_hover != target && m_hover != this) SendControlMessage(m_hover, DUI_MOUSELEAVE, 0, 1);
        if (target && target != m_hover && target != this) SendControlMessage(target, DUI_MOUSEENTER, 0, 0);
    }
    m_hover = target;
    if (!target) return 0;
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) MoveFocus(target);
    // When a button is released away from the captured control, that control gets a leave and
    // hover moves to the control actually under the pointer.
    if (msg == WM_LBUTTONUP) {
        CControl* under = HitTest(pt, HIT_VISIBLE_ENABLED);
        if (under != target) {
            SendControlMessage(target, DUI_MOUSELEAVE, 0, 0);
            m_hover = under;
        }
    }
    Point local = pt;
    target->HostToLocal(local);
    SendControlMessage(target, msg + DUI_NATIVE_BASE, wParam, MakePointLParam(local.x, local.y));
    return 0;
}

// Hover is cleared before any message goes out. The root gets its own leave unless it was the
// hovered control and already had one.
void CWinCtrlImpl::MouseLeft() {
    CControl* hover = m_hover;
    m_hover = nullptr;
    if (hover) SendControlMessage(hover, DUI_MOUSELEAVE, 0, 1);
    if (hover != this) SendControlMessage(this, DUI_MOUSELEAVE, 0, 0);
}

LRESULT CWinCtrlImpl::OnNcHitTest(Point screen) {
    const Rect g = m_native ? m_native->Geometry() : Rect{};
    // Stored in window coordinates for OnSetCursor, which has no point of its own.
    m_lastPoint = {screen.x - g.x, screen.y - g.y};
    const Point pt = ToRoot(m_lastPoint);
    if (m_style & STYLE_SIZEBOX) {
        // 5-pixel zones along the root's edges, tested with the point moved by one.
        const Point p{pt.x + 1, pt.y + 1};
        const int32_t w = m_rect.width, h = m_rect.height;
        if (Rect{0, 0, 5, 5}.Contains(p)) return HTTOPLEFT;
        if (Rect{w - 4, 0, 5, 5}.Contains(p)) return HTTOPRIGHT;
        if (Rect{w - 4, h - 4, 5, 5}.Contains(p)) return HTBOTTOMRIGHT;
        if (Rect{0, h - 4, 5, 5}.Contains(p)) return HTBOTTOMLEFT;
        if (Rect{0, 0, w, 5}.Contains(p)) return HTTOP;
        if (Rect{0, h - 4, w, 5}.Contains(p)) return HTBOTTOM;
        if (Rect{0, 0, 5, h}.Contains(p)) return HTLEFT;
        if (Rect{w - 4, 0, 5, h}.Contains(p)) return HTRIGHT;
    }
    if (!GetClientRect().Contains(pt)) return HTNOWHERE;
    // Asks the control under the point, then its parents, until one answers 1. The answer only
    // stops the walk; the function still returns HTCLIENT.
    for (CControl* c = HitTest(pt, HIT_VISIBLE_ENABLED); c; c = c->GetParent()) {
        Point local = pt;
        c->HostToLocal(local);
        if (SendControlMessage(c, DUI_NCHITTEST, 0, MakePointLParam(local.x, local.y)) == 1) break;
    }
    return HTCLIENT;
}

LRESULT CWinCtrlImpl::OnSetCursor(LPARAM lParam) {
    if (!m_native) return 0;
    // The low word of lParam holds the hit-test code that OnNcHitTest returned.
    const LRESULT ht = static_cast<LRESULT>(LoWord(static_cast<uintptr_t>(lParam)));
    switch (ht) {
    case HTCLIENT: {
        const Point pt = ToRoot(m_lastPoint);
        CControl* target = m_capture ? m_capture : HitTest(pt, HIT_VISIBLE_ENABLED);
        Point local = pt;
        if (target) target->HostToLocal(local);
        // The local point goes in wParam; lParam is 1 with the high word of the original lParam in
        // its upper half. A zero reply, or no target, gives the arrow.
        const LPARAM code = 1 | static_cast<LPARAM>(HiWord(static_cast<uintptr_t>(lParam)) << 16);
        if (!target || !SendControlMessage(target, DUI_SETCURSOR, static_cast<WPARAM>(MakePointLParam(local.x, local.y)), code)) {
            if (m_native) m_native->SetCursor(CursorShape::Arrow);
        }
        return 1;
    }
    case HTLEFT: case HTRIGHT: m_native->SetCursor(CursorShape::SizeWE); return 1;
    case HTTOP: case HTBOTTOM: m_native->SetCursor(CursorShape::SizeNS); return 1;
    case HTTOPLEFT: case HTBOTTOMRIGHT: m_native->SetCursor(CursorShape::SizeNWSE); return 1;
    case HTTOPRIGHT: case HTBOTTOMLEFT: m_native->SetCursor(CursorShape::SizeNESW); return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Timers

bool CWinCtrlImpl::RunTimerPass(uint32_t now) {
    // Killed timers are dropped before the walk starts, when no iteration is running.
    std::erase_if(m_timers, [](const TimerRecord& t) { return t.killed; });
    const std::weak_ptr<char> life = m_life;
    const size_t count = m_timers.size();
    // count is fixed first, so timers added by a handler wait until the next pass. The size check
    // covers timers erased meanwhile.
    for (size_t i = 0; i < count && i < m_timers.size(); ++i) {
        TimerRecord& t = m_timers[i];
        // The unsigned subtraction survives wraparound: a lastTick of 0xFFFFFFF0 and now of 0x10
        // give 32.
        if (t.killed || now - t.lastTick < t.elapse) continue;
        t.lastTick = now;
        // Copies: the handler may add or kill timers (the vector may move).
        const TimerRecord fired = t;
        if (fired.callback) {
            fired.callback(fired.userData);
        } else {
            SendControlMessage(fired.target, DUI_TIMER, fired.id, static_cast<LPARAM>(fired.userData));
        }
        // The handler may have deleted this host or destroyed its window.
        if (life.expired() || !m_hwnd) return false;
    }
    UpdateTick();
    return true;
}

bool CWinCtrlImpl::HasLiveTimers() const {
    return std::any_of(m_timers.begin(), m_timers.end(), [](const TimerRecord& t) { return !t.killed; });
}

void CWinCtrlImpl::UpdateTick() {
    // A tick is requested only while a window exists and at least one timer is not killed.
    if (m_hwnd && HasLiveTimers()) CCartoonMessageLoop::RequestTick();
}

// Timers run first, then animations tick and their area is invalidated, then any dirty area is
// painted. The result says whether further ticks are wanted.
bool CWinCtrlImpl::OnAnimationTick(uint32_t now) {
    if (!m_hwnd) return false;
    const std::weak_ptr<char> life = m_life;
    // A handler may delete this host (a tip closing itself from its timer).
    if (!RunTimerPass(now)) return false;
    CAnimationRegistry& animations = CAnimationRegistry::Instance();
    Rect area;
    const bool animating = animations.Tick(m_hwnd, now, area);
    if (!area.IsEmpty()) InvalidateWindowRect(area);
    // A hidden window keeps its dirty area until it is visible again.
    if (!m_windowDirty.IsEmpty() && m_native && m_native->IsVisible()) UpdateWindow();
    animations.AfterTick(m_hwnd);
    // An animation callback may also have destroyed the host or its window.
    if (life.expired() || !m_hwnd) return false;
    return animating || HasLiveTimers();
}
