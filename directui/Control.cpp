// CControl: geometry, invalidation, the default message answers, hit testing, skin properties,
// and the helpers that reach the host (SendControlMessage, GetHost, timers).
#include "directui/Control.h"

#include "directui/AnimationRegistry.h"
#include "directui/SkinLoader.h"
#include "directui/UISettings.h"
#include "directui/WinCtrlImpl.h"
#include "platform/Sync.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

namespace {
// Text is rendered at 96 dots per inch on every screen (Qt scales whole windows on dense
// screens), so the skin's point sizes are kept as they are.
constexpr int kScreenDpiY = 96;

// Signed 16-bit halves, so negative positions packed by MakePointLParam come back negative.
int16_t LowSigned(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
int16_t HighSigned(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

// An unknown mode accepts nothing, so HitTest with it always misses.
bool Accepts(const CControl* c, int mode) {
    switch (mode) {
    case HIT_ANY: return true;
    case HIT_VISIBLE: return c->IsVisible();
    case HIT_ENABLED: return c->IsEnabled();
    case HIT_VISIBLE_ENABLED: return c->IsVisible() && c->IsEnabled();
    default: return false;
    }
}
}  // namespace

// 864 / 96 is 9, the same default size LoadSkinProperties uses when the skin gives none.
CControl::CControl() : m_fontSize(static_cast<float>(864 / kScreenDpiY)) {}

// Effects and host references to this control are cleared before it leaves its parent; the
// parent's RemoveChild also clears this control's back link.
CControl::~CControl() {
    if (CAnimationRegistry::Instance().HasEffects()) CAnimationRegistry::Instance().ForgetControl(this);
    if (CWinCtrlImpl* host = CWinCtrlImpl::FromHandle(GetHost(this))) host->ForgetControl(this);
    if (m_parent) m_parent->RemoveChild(this);
}

void CControl::SetPropertyHook(PropertyHook hook, void* userData) {
    m_propertyHook = hook;
    m_propertyHookData = userData;
}

// Matching is by substring. "left" with "right" gives ANCHOR_HCENTRE and "top" with "bottom" gives
// ANCHOR_VCENTRE; "right,bottom" gives ANCHOR_RIGHT | ANCHOR_BOTTOM and an empty text gives 0.
int32_t CControl::ParseAnchors(std::u16string_view text) {
    auto has = [&](std::u16string_view word) { return text.find(word) != std::u16string_view::npos; };
    int32_t a = 0;
    if (has(u"left") && has(u"right")) {
        a |= ANCHOR_HCENTRE;
    } else if (has(u"left")) {
        a |= ANCHOR_LEFT;
    } else if (has(u"right")) {
        a |= ANCHOR_RIGHT;
    }
    if (has(u"top") && has(u"bottom")) {
        a |= ANCHOR_VCENTRE;
    } else if (has(u"top")) {
        a |= ANCHOR_TOP;
    } else if (has(u"bottom")) {
        a |= ANCHOR_BOTTOM;
    }
    return a;
}

// The root font keys are reset to their defaults and read again on every call, so a skin without
// them restores the defaults. Position and anchors come only from the control's own node, only
// when applyPosition is set and the control has a name. The hook runs last, even with an empty
// node.
void CControl::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    if (!loader) return;
    const CPropertyView root = loader->GetRoot();
    m_fontName = u"宋体";
    root.GetString(u"FontName", m_fontName);
    int size = 9;
    root.GetInt(u"FontSize", size);
    // Multiplying and dividing by 96 leaves the point size as it is: 9 stays 9.
    m_fontSize = static_cast<float>(size * 96 / kScreenDpiY);
    m_fontStyle = 0;
    root.GetInt(u"FontType", m_fontStyle);
    uint32_t colour = 0xFE000000u;
    // The default colour goes through the skin's colour transform only when the root has no
    // FontColor; an explicit colour is taken as written.
    if (!root.GetColour(u"FontColor", colour)) colour = loader->TransformColour(colour);
    m_fontColour = colour;

    const CPropertyView node = loader->FindNode(this, m_name, lookupMode);
    if (applyPosition && !node.IsEmpty() && !m_name.empty()) {
        std::u16string anchors;
        if (node.GetString(u"Anchors", anchors)) m_anchors = ParseAnchors(anchors);
        Rect position = m_rect;
        node.GetRect(u"Position", position);
        SetRect(position);
    }
    if (m_propertyHook) m_propertyHook(this, node, m_propertyHookData);
}

bool CControl::ProcessMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    // Marks the message as seen on every call, whether or not it is handled here.
    m_messageHandled = 1;
    if (msg == DUI_SETCURSOR && m_moveCursor) {
        SetCursorShape(CursorShape::SizeAll);
        result = 1;
        return true;
    }
    return false;
}

bool CControl::DefProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The fallback when ProcessMessage returns false. It claims every message, so result always
    // carries the answer, 0 unless a case sets it.
    result = 0;
    switch (msg) {
    case DUI_CREATE: result = 1; break;
    case DUI_MOVED:
        // Only 16 bits per coordinate survive the packed lParam; SetRect puts the full values back
        // after the send.
        m_rect.x = LowSigned(lParam);
        m_rect.y = HighSigned(lParam);
        result = 1;
        break;
    case DUI_RESIZED: result = 1; break;
    case DUI_NCHITTEST: result = 1; break;
    // -1 means "not a host". GetHost, GetHostControl and GetRectInHost walk upward until some
    // control answers otherwise.
    case DUI_QUERYHOST: result = -1; break;
    case DUI_CAPTURE: result = 1; break;
    case DUI_INVALIDATERECT:
        if (wParam) MarkDirty(*reinterpret_cast<const Rect*>(wParam));
        result = 1;
        break;
    case DUI_13043: result = LoWord(wParam) == 2; break;
    case DUI_DROP:
    case DUI_DRAGOVER:
    case DUI_DRAGLEAVE:
    case DUI_DRAGENTER:
        // Drag messages go to the parent as notifications carrying this control's id and the
        // original lParam.
        result = SendControlMessage(m_parent, DUI_NOTIFY, static_cast<WPARAM>(m_id), lParam);
        break;
    case DUI_POINTINSIDE:
        // wParam carries a packed point. When it lies inside, the int that lParam points to is set
        // to 0; otherwise it keeps the caller's value.
        if (lParam && GetClientRect().Contains(PointFromLParam(static_cast<LPARAM>(wParam)))) {
            *reinterpret_cast<int*>(lParam) = 0;
        }
        break;
    case DUI_ANIMATIONSTOPPED:
    case DUI_ANIMATIONSTARTED:
        if (lParam) SendControlMessage(m_parent, DUI_NOTIFY, static_cast<WPARAM>(m_id), lParam);
        result = LoWord(wParam) == 2;
        break;
    default: break;
    }
    return true;
}

// Draw reads m_rect, so the control is drawn at `rect` by swapping it in for the call and
// restoring it afterwards.
void CControl::DrawAt(Graphics& g, const Rect& rect, bool) {
    const Rect saved = m_rect;
    m_rect = rect;
    Draw(g);
    m_rect = saved;
}

void CControl::DrawInState(DrawRecord*) {}

uint32_t CControl::Paint(Graphics& g) {
    CAnimationRegistry& animations = CAnimationRegistry::Instance();
    // Without effects only PAINT_SELF applies. With effects the registry decides whether the
    // control draws itself and what is drawn before and after it.
    const uint32_t flags = animations.HasEffects() ? animations.EffectFlags(this) : PAINT_SELF;
    if (flags & PAINT_BEFORE) animations.DrawEffects(this, g, PAINT_BEFORE);
    if (flags & (PAINT_SELF | PAINT_SELF_TOO)) Draw(g);
    // The dirty area is cleared even when Draw was skipped.
    m_dirtyRect = {};
    if (flags & PAINT_AFTER) animations.DrawEffects(this, g, PAINT_AFTER);
    return flags;
}

void CControl::Draw(Graphics&) {}

CControl* CControl::HitTest(Point point, int mode) {
    return Accepts(this, mode) && GetClientRect().Contains(point) ? this : nullptr;
}

void CControl::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Invalidates the old area here and the new one at the end, so both get repainted.
    Invalidate();
    // Centre anchors override x or y to centre the control in its parent, or in an empty rect when
    // it has no parent: a parent 300 wide and a width of 100 give x 100.
    if (m_anchors & (ANCHOR_HCENTRE | ANCHOR_VCENTRE)) {
        const Rect parent = m_parent ? m_parent->GetClientRect() : Rect{};
        if (m_anchors & ANCHOR_HCENTRE) x = static_cast<int32_t>((parent.width - width) * 0.5);
        if (m_anchors & ANCHOR_VCENTRE) y = static_cast<int32_t>((parent.height - height) * 0.5);
    }
    if (x != m_rect.x || y != m_rect.y) {
        m_rect.x = x;
        m_rect.y = y;
        SendControlMessage(this, DUI_MOVED, 0, MakePointLParam(x, y));
        m_rect.x = x;  // the answer stored 16-bit values; keep the full ones
        m_rect.y = y;
    }
    if (width != m_rect.width || height != m_rect.height) {
        m_rect.width = width;
        m_rect.height = height;
        // Sent only on a real size change. For a container it arrives before the container lays
        // out its children.
        SendControlMessage(this, DUI_RESIZED, 0, MakePointLParam(width, height));
    }
    Invalidate();
}

void CControl::SetFocus() {
    if (CControl* host = GetHostControl(this)) SendControlMessage(host, DUI_FOCUSREQUEST, reinterpret_cast<WPARAM>(this), 0);
}

void CControl::Validate(const Rect*) { m_dirtyRect = {}; }

// Grows the dirty area to the union with r, then trims it to the client rectangle, so nothing
// outside the control stays dirty.
void CControl::MarkDirty(const Rect& r) {
    m_dirtyRect = m_dirtyRect.IsEmpty() ? r : m_dirtyRect.Union(r);
    m_dirtyRect = m_dirtyRect.Intersect(GetClientRect());
}

void CControl::Invalidate(const Rect* rect) {
    MarkDirty(rect ? *rect : GetClientRect());
    // When nothing inside the control is dirty, there is nothing to pass to the host.
    if (m_dirtyRect.IsEmpty()) {
        m_dirtyRect = {};
        return;
    }
    HWND hwnd = nullptr;
    const Rect inHost = GetRectInHost(&hwnd);
    CWinCtrlImpl* host = CWinCtrlImpl::FromHandle(hwnd);
    // Without a host the dirty area is kept, so a later Paint still draws it. With a host, the
    // area is passed on in window coordinates.
    if (!host) return;
    host->InvalidateWindowRect(m_dirtyRect.Offset(inHost.x, inHost.y));
}

void CControl::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    Invalidate();
    if (!m_animationName.empty()) CAnimationRegistry::Instance().StartAnimation(this, visible ? anim::kShown : anim::kHidden);
}

void CControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Invalidate();
}

void CControl::SetText(std::u16string_view text) {
    if (text == m_text) return;
    m_text = text;
    Invalidate();
}

bool CControl::Create(std::u16string_view text, const Rect& rect, CControl* parent, int32_t id) {
    m_id = id;
    SetRect(rect);
    SetParent(parent);
    SetText(text);
    const std::u16string typeName(GetTypeName());
    const CreateRecord record{m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_text.c_str(), typeName.c_str()};
    return SendControlMessage(this, DUI_CREATE, 0, reinterpret_cast<LPARAM>(&record)) != 0;
}

void CControl::LocalToHost(Point& p) const {
    const Rect r = GetRectInHost();
    p.x += r.x;
    p.y += r.y;
}

void CControl::HostToLocal(Point& p) const {
    const Rect r = GetRectInHost();
    p.x -= r.x;
    p.y -= r.y;
}

void CControl::SetParent(CControl* parent) {
    if (parent == m_parent) return;
    // Leaving the former parent's list too: a control in two lists would paint twice and be
    // left dangling when one of them goes away.
    if (m_parent) m_parent->RemoveChild(this);
    m_parent = nullptr;
    // m_parent is set only if the new parent accepts the control. A refusal (a plain control, a
    // cycle) leaves this control without a parent.
    if (parent && parent->AddChild(this)) m_parent = parent;
}

// Sums the offsets of this control and each ancestor below the first one that answers
// DUI_QUERYHOST. A control at 5,5 in a panel at 10,20 inside a host gives 15,25; the host's own
// offset is not added.
Rect CControl::GetRectInHost(HWND* host) const {
    Rect r{0, 0, m_rect.width, m_rect.height};
    for (const CControl* c = this; c; c = c->m_parent) {
        const LRESULT answer = SendControlMessage(const_cast<CControl*>(c), DUI_QUERYHOST, 0, 0);
        if (answer != -1) {
            if (host) *host = reinterpret_cast<HWND>(answer);
            return r;
        }
        r.x += c->m_rect.x;
        r.y += c->m_rect.y;
    }
    // Without a host the sum covers the whole chain and the returned handle is null.
    if (host) *host = nullptr;
    return r;
}

void CControl::SetCapture() {
    if (CControl* host = GetHostControl(this)) SendControlMessage(host, DUI_CAPTURE, reinterpret_cast<WPARAM>(this), 0);
}

void CControl::ReleaseCapture() {
    if (CControl* host = GetHostControl(this)) SendControlMessage(host, DUI_CAPTURE, 0, 0);
}

void CControl::SetAlpha(uint8_t alpha) {
    // 255 is stored as 254, so a control's own alpha never reaches 255.
    if (alpha == 255) alpha = 254;
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    Invalidate();
}

void CControl::ReadSkinNodes(CSkinLoader* loader, int lookupMode,
                             const std::function<void(const CPropertyView&)>& read) {
    if (!loader) return;
    // The type's common node is read first and the control's own node after it, so its own keys
    // override the common ones.
    read(loader->GetCommon(GetTypeName()));
    const CPropertyView own = loader->FindNode(this, m_name, lookupMode);
    if (!own.IsEmpty()) read(own);
}

void CControl::ReadTextKeys(const CPropertyView& node, std::u16string_view prefix) {
    const std::u16string p(prefix);
    // A key missing from the node leaves the current value untouched.
    node.GetString(p + u"FontName", m_fontName);
    node.GetFloat(p + u"FontSize", m_fontSize);
    node.GetColour(p + u"FontClr", m_fontColour);
    node.GetColour(p + u"FrameClr", m_frameColour);
    node.GetColour(p + u"BkClr", m_backColour);
}

bool CControl::ReadImageKey(const CPropertyView& node, std::u16string_view key, std::shared_ptr<Bitmap>& out) const {
    return node.GetImage(key, out, !m_tintImages);
}

// Disabled controls use the shared disabled text colour instead of their own.
uint32_t CControl::TextColour() const { return m_enabled ? m_fontColour : UISettings::Get().disabledTextColour; }

LRESULT CControl::CommandParent(DWORD code) {
    return SendControlMessage(m_parent, DUI_COMMAND, MakeWParam(static_cast<DWORD>(m_id), code),
                              reinterpret_cast<LPARAM>(this));
}

// A null receiver means the parent; when there is no parent either, the send returns 0.
LRESULT CControl::Notify(NotifyRecord& record, int32_t code, CControl* receiver) {
    record.sender = this;
    record.id = m_id;
    record.code = code;
    return SendControlMessage(receiver ? receiver : m_parent, DUI_NOTIFY, static_cast<WPARAM>(m_id),
                              reinterpret_cast<LPARAM>(&record));
}

bool CControl::OfferCustomDraw(Graphics& g, CControl* receiver) {
    // Gives up at once when there is nobody to ask. Otherwise it returns true only when the
    // receiver answers DUI_CUSTOMDRAW with a non-zero result.
    if (!receiver && !m_parent) return false;
    CustomDrawRecord record;
    record.graphics = &g;
    record.width = m_rect.width;
    record.height = m_rect.height;
    return Notify(record, DUI_CUSTOMDRAW, receiver) != 0;
}

void CControl::SetFont(const FontSpec& font) {
    m_fontName = font.family;
    m_fontSize = font.size;
    m_fontStyle = font.style;
    Invalidate();
}

// Plain controls refuse children, so SetParent onto a plain control leaves the control without a
// parent.
bool CControl::AddChild(CControl*) { return false; }
bool CControl::RemoveChild(CControl*) { return false; }

FontSpec CControl::GetFont() const { return FontSpec{m_fontName, m_fontSize, m_fontStyle}; }

void CControl::SetCursorShape(CursorShape shape) {
    if (NativeWindow* w = NativeWindow::FromHandle(GetHost(this))) w->SetCursor(shape);
}

// ---------------------------------------------------------------------------------------------

LRESULT SendControlMessage(CControl* control, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null control answers 0. Otherwise DefProcessMessage supplies the answer whenever
    // ProcessMessage declines.
    if (!control) return 0;
    LRESULT result = 0;
    if (!control->ProcessMessage(msg, wParam, lParam, result)) control->DefProcessMessage(msg, wParam, lParam, result);
    return result;
}

CControl* GetHostControl(const CControl* control) {
    for (const CControl* c = control; c; c = c->GetParent()) {
        if (SendControlMessage(const_cast<CControl*>(c), DUI_QUERYHOST, 0, 0) != -1) return const_cast<CControl*>(c);
    }
    return nullptr;
}

HWND GetHost(const CControl* control) {
    for (const CControl* c = control; c; c = c->GetParent()) {
        const LRESULT answer = SendControlMessage(const_cast<CControl*>(c), DUI_QUERYHOST, 0, 0);
        if (answer != -1) return reinterpret_cast<HWND>(answer);
    }
    return nullptr;
}

bool SetTimer(CControl* control, UINT_PTR id, uint32_t elapse_ms) {
    // Fails when no ancestor answers as host.
    CControl* host = GetHostControl(control);
    if (!host) return false;
    // The record lives only for the duration of the send, so the host has to copy whatever it
    // keeps.
    TimerRecord record;
    record.elapse = elapse_ms;
    record.target = control;
    record.id = id;
    record.lastTick = GetTickCount();
    record.remaining = elapse_ms;
    return SendControlMessage(host, DUI_SETTIMER, reinterpret_cast<WPARAM>(&record), 0) != 0;
}

bool KillTimer(CControl* control, UINT_PTR id) {
    CControl* host = GetHostControl(control);
    if (!host) return false;
    // The host identifies the timer by the control pointer and the id together.
    return SendControlMessage(host, DUI_KILLTIMER, reinterpret_cast<WPARAM>(control), static_cast<LPARAM>(id)) != 0;
}
