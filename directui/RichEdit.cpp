// CDirectUIRichEdit: the hosted edit's life, place, look and notifications.
// User-interface thread only.
#include "directui/RichEdit.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/ControlCodes.h"
#include "platform/gui/HostedEdit.h"

// The message window receives the hosted edit's notifications and hands them to WindowProc below;
// it exists before any edit, since each edit is created with it as its target.
CDirectUIRichEdit::CDirectUIRichEdit() { m_notify = CreateMessageWindow(this); }

CDirectUIRichEdit::~CDirectUIRichEdit() {
    // The edit goes first, while the window it reports to still exists.
    m_edit.reset();
    if (m_notify) DestroyWindow(m_notify);
}

void CDirectUIRichEdit::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CControl::LoadSkinProperties(loader, applyPosition, lookupMode);
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) { ReadTextKeys(node, u"Edit"); });
    // Attach makes the edit if the control already has a host; ApplyLook then gives an existing
    // edit the font and colours just read.
    Attach();
    ApplyLook();
}

bool CDirectUIRichEdit::ShownInHost() const {
    // Shown only when this control and every ancestor are visible.
    for (const CControl* c = this; c; c = c->GetParent()) {
        if (!c->IsVisible()) return false;
    }
    return true;
}

bool CDirectUIRichEdit::Attach() {
    HWND host = GetHost(this);
    if (!host) return false;
    // A new edit is made on the first attach and whenever the control has moved to another host
    // window; it receives the stored text, read-only state and limit, so settings made before
    // attaching are not lost.
    if (host != m_host || !m_edit) {
        const std::u16string text = m_text;
        m_edit = std::make_unique<HostedEdit>(host, m_notify, static_cast<UINT>(m_id));
        m_host = host;
        m_edit->SetText(text);
        m_edit->SetReadOnly(m_readOnly);
        m_edit->SetLimitText(m_limit);
        m_edit->SetFrame(false);
        ApplyLook();
    }
    // Host (root) coordinates plus the window's frame offset give the client rectangle.
    Point offset;
    if (CControl* root = GetHostControl(this)) SendControlMessage(root, DUI_QUERYHOST, 0, reinterpret_cast<LPARAM>(&offset));
    const Rect inHost = GetRectInHost();
    m_edit->SetRect(inHost.Offset(offset.x, offset.y));
    m_edit->Show(ShownInHost());
    return true;
}

void CDirectUIRichEdit::ApplyLook() {
    if (!m_edit) return;
    m_edit->SetFont(CreateFont(m_fontName, m_fontSize, m_fontStyle));
    m_edit->SetColours(TextColour(), m_backColour);
}

// Before an edit exists the stored copy answers; afterwards the edit's own text, which the user
// may have changed.
std::u16string CDirectUIRichEdit::GetText() const { return m_edit ? m_edit->GetText() : m_text; }

void CDirectUIRichEdit::SetText(std::u16string_view text) {
    // The stored copy lets the text survive when Attach makes a new edit.
    m_text = text;
    if (m_edit) m_edit->SetText(text);
    Invalidate();
}

void CDirectUIRichEdit::SetVisible(bool visible) {
    CControl::SetVisible(visible);
    if (m_edit) m_edit->Show(ShownInHost());
}

void CDirectUIRichEdit::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    CControl::SetRect(x, y, width, height);
    // Only an existing edit is moved; before the first attach there is nothing to place.
    if (m_edit) Attach();
}

void CDirectUIRichEdit::SetReadOnly(bool on) {
    m_readOnly = on;
    if (m_edit) m_edit->SetReadOnly(on);
}

void CDirectUIRichEdit::SetLimitText(int units) {
    m_limit = units;
    if (m_edit) m_edit->SetLimitText(units);
}

bool CDirectUIRichEdit::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (CControl::ProcessMessage(msg, wParam, lParam, result)) return true;
    switch (msg) {
    case DUI_CREATE:
        Attach();
        result = 1;
        return true;
    case DUI_QUERYFOCUSTARGET: result = reinterpret_cast<LRESULT>(this); return true;
    case DUI_GOTFOCUS:
        // When the focus came from the edit itself through EN_SETFOCUS, the edit already has it
        // and is not focused again.
        if (m_edit && !m_edit->HasFocus()) m_edit->SetFocus();
        result = 0;
        return true;
    case DUI_NCHITTEST: result = 1; return true;
    default: return false;
    }
}

LRESULT CDirectUIRichEdit::WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    // Only WM_COMMAND is handled; its high word carries the edit's notification code.
    if (msg != WM_COMMAND) return 0;
    switch (HiWord(wParam)) {
    case EN_CHANGE:
        // The copy is refreshed before the parent is told, so a parent that reads the text gets
        // the new value either way.
        m_text = m_edit ? m_edit->GetText() : m_text;
        CommandParent(kChanged);
        break;
    case EN_RETURN:
        CommandParent(kReturn);
        break;
    case EN_SETFOCUS: SetFocus(); break;
    case EN_KILLFOCUS: {
        NotifyRecord record;
        Notify(record, kLostFocus);
        break;
    }
    default: break;
    }
    return 0;
}

void CDirectUIRichEdit::Draw(Graphics& g) {
    // Only the background and frame are painted here; the hosted edit draws the text over this
    // rectangle.
    FillRect(g, GetClientRect(), m_backColour);
    DrawFrameRect(g, GetClientRect(), m_frameColour);
}
