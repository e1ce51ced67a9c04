// CDirectUIPopWin: Win* keys, background, shadow, cover region, the built-in close button and
// showing/hiding. User-interface thread only.
#include "directui/PopWin.h"

#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"

// Shape mode 1 makes ApplyShape cut the window to the cover region; the close button is anchored
// to the right edge and uses the named animation.
CDirectUIPopWin::CDirectUIPopWin() {
    SetShapeMode(1);
    m_close.SetAnimationName(u"LinerCartoon");
    m_close.SetAnchors(ANCHOR_RIGHT);
}

CDirectUIPopWin::~CDirectUIPopWin() { DestroyHostWindow(); }

bool CDirectUIPopWin::CreatePopup(HWND owner, const Rect& screenRect, CSkinLoader* loader, uint32_t nativeFlags) {
    return CreateHostWindow(owner, screenRect, {}, loader, nativeFlags);
}

void CDirectUIPopWin::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    // Every skin value is reset first, so a key the new skin lacks falls back to none or -1
    // instead of keeping the previous skin's value; a separator of -1 later means splitting the
    // image at its middle.
    m_bkImg = m_iconImg = m_closeImg = m_shaderImg = m_coverImg = m_frameImg = nullptr;
    m_bkSepX = m_bkSepY = m_coverSepX = m_coverSepY = -1;
    m_margins = m_shaderMargin = {};
    if (loader) {
        ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
            ReadImageKey(node, u"WinBkImg", m_bkImg);
            node.GetInt(u"WinBkSepX", m_bkSepX);
            node.GetInt(u"WinBkSepY", m_bkSepY);
            ReadImageKey(node, u"WinIconImg", m_iconImg);
            ReadImageKey(node, u"WinCloseImg", m_closeImg);
            node.GetRect(u"Margins", m_margins);
            ReadImageKey(node, u"WinShaderImg", m_shaderImg);
            node.GetRect(u"ShaderMargin", m_shaderMargin);
            ReadImageKey(node, u"WinCoverImg", m_coverImg);
            node.GetInt(u"WinCoverSepX", m_coverSepX);
            node.GetInt(u"WinCoverSepY", m_coverSepY);
            ReadImageKey(node, u"WinFrameImg", m_frameImg);
        });
    }
    // The root content sits inside the shadow.
    SetFrameMargins(m_shaderMargin.x, m_shaderMargin.y, m_shaderMargin.width, m_shaderMargin.height);
    CWinCtrlImpl::LoadSkinProperties(loader, applyPosition, lookupMode);
    // The title font after the skin-wide one the base has just set.
    ReadSkinNodes(loader, lookupMode, [&](const CPropertyView& node) {
        ReadTextKeys(node, u"Win");
        node.GetInt(u"WinFontType", m_fontStyle);
    });
    if (m_closeImg) {
        // The close image is a strip of four equal frames, so one button is a quarter of its
        // width. A 64×16 strip in a 300-wide pop-up with right margin 0 gives w 16 at x 300 − 16 −
        // 4 = 280 and y 4; margins under 4 are raised to 4.
        const int32_t w = m_closeImg->Width() / 4, h = m_closeImg->Height();
        m_close.SetImage(m_closeImg);
        m_close.SetRect(m_rect.width - w - std::max(4, m_margins.width), std::max(4, m_margins.y), w, h);
    } else {
        // Without an image the button gets an empty rectangle.
        m_close.SetRect(0, 0, 0, 0);
    }
    // The region depends on the cover image just read, so it is rebuilt after every skin load.
    ApplyShape();
    Invalidate();
}

bool CDirectUIPopWin::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_CREATE:
        // The close button is made as a child once the pop-up itself exists, under the fixed id
        // that DUI_COMMAND checks below.
        m_close.Create(u"", {}, this, kCloseButtonId);
        break;
    case DUI_COMMAND:
        // Both the id and the sender must match, so another child using the same id cannot close
        // the pop-up; the close is posted, so it runs after this handler returns, and returning
        // true keeps the base from seeing the command.
        if (LoWord(wParam) == static_cast<DWORD>(kCloseButtonId) && reinterpret_cast<CControl*>(lParam) == &m_close) {
            PostMessage(GetHwnd(), WM_CLOSE, 0, 0);
            result = 0;
            return true;
        }
        break;
    // The region is cut to the window size, so every resize rebuilds it; the message still goes on
    // to the base.
    case DUI_RESIZED: ApplyShape(); break;
    default: break;
    }
    return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
}

LRESULT CDirectUIPopWin::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == DUI_CLOSE) {
        // A close request only hides the window; it stays created and Show brings it back.
        Hide();
        return 0;
    }
    return CWinCtrlImpl::WindowProc(hwnd, msg, wParam, lParam);
}

void CDirectUIPopWin::Show(bool activate) {
    NativeWindow* w = GetNativeWindow();
    if (!w) return;
    // Invalidated before showing and painted at once by UpdateWindow, so the first visible frame
    // already holds the current contents; without a native window nothing happens.
    Invalidate();
    w->Show(activate);
    UpdateWindow();
}

void CDirectUIPopWin::Hide() {
    if (NativeWindow* w = GetNativeWindow()) w->Hide();
}

std::vector<Rect> CDirectUIPopWin::CoverRegion(Size size) const {
    std::vector<Rect> rects;
    if (!m_coverImg || m_coverImg->Width() == 0 || size.width <= 0 || size.height <= 0) return rects;
    const Bitmap& c = *m_coverImg;
    // Separators at -1 split the cover image at its middle: a 20×20 image gives cw = ch = 10.
    const int32_t cw = m_coverSepX >= 0 ? m_coverSepX : c.Width() / 2;
    const int32_t ch = m_coverSepY >= 0 ? m_coverSepY : c.Height() / 2;
    auto opaque = [&](int32_t x, int32_t y) { return (c.Pixel(x, y) >> 24) != 0; };
    // Rows of the top and bottom corners lose their transparent ends; the rows between are whole.
    auto row = [&](int32_t destY, int32_t srcY) {
        // left counts transparent pixels from the left edge, at most cw; right counts them from
        // the right edge, at most Width − cw − 1, so the separator column is never trimmed. A row
        // whose first 3 and last 2 pixels are clear gives {3, y, 95, 1} in a 100-wide window.
        int32_t left = 0, right = 0;
        while (left < cw && !opaque(left, srcY)) ++left;
        while (right < c.Width() - cw - 1 && !opaque(c.Width() - 1 - right, srcY)) ++right;
        if (size.width - left - right > 0) rects.push_back({left, destY, size.width - left - right, 1});
    };
    // With a 20×20 cover and a 100×50 window: rows 0–9 come from source rows 0–9, bottomRows =
    // min(9, 40) = 9, the middle is {0, 10, 100, 31}, and rows 41–49 come from source rows 11–19;
    // source row 10 shapes no row.
    const int32_t top = std::min(ch, size.height);
    for (int32_t y = 0; y < top; ++y) row(y, y);
    const int32_t bottomRows = std::min(c.Height() - ch - 1, size.height - top);
    if (size.height - top - bottomRows > 0) rects.push_back({0, top, size.width, size.height - top - bottomRows});
    for (int32_t i = bottomRows; i > 0; --i) row(size.height - i, c.Height() - i);
    return rects;
}

void CDirectUIPopWin::ApplyShape() {
    NativeWindow* w = GetNativeWindow();
    // Only shape mode 1 sets a region; without a native window there is nothing to shape.
    if (!w || GetShapeMode() != 1) return;
    const Rect g = w->Geometry();
    w->SetRegion(CoverRegion({g.width, g.height}));
}

void CDirectUIPopWin::DrawWindowFrame(Graphics& g, const Rect& windowRect) {
    // The shadow is drawn only in shape mode 2, stretched around its middle.
    if (GetShapeMode() != 2 || !m_shaderImg) return;
    DrawImageGrid(g, windowRect, m_shaderImg.get(), {0, 0, m_shaderImg->Width(), m_shaderImg->Height()},
                  m_shaderImg->Width() / 2, m_shaderImg->Height() / 2, 255, false);
}

void CDirectUIPopWin::DrawBackground(Graphics& g) {
    const Rect all = GetClientRect();
    // The background image is split at its separators, or at its middle when they are -1; without
    // one the back colour fills. The frame image and the frame colour go on top, in that order.
    if (m_bkImg) {
        DrawImage(g, all, m_bkImg.get(), m_bkSepX >= 0 ? m_bkSepX : m_bkImg->Width() / 2,
                  m_bkSepY >= 0 ? m_bkSepY : m_bkImg->Height() / 2, 255);
    } else {
        FillRect(g, all, m_backColour);
    }
    if (m_frameImg) {
        DrawImageGrid(g, all, m_frameImg.get(), {0, 0, m_frameImg->Width(), m_frameImg->Height()},
                      m_frameImg->Width() / 2, m_frameImg->Height() / 2, 255, false);
    }
    DrawFrameRect(g, all, m_frameColour);
}

void CDirectUIPopWin::Draw(Graphics& g) { DrawBackground(g); }
