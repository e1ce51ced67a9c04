// The tip windows: creation at the work area's corner, text and title, the even fade, dismissal
// of notices without limit. User-interface thread only.
#include "app/TipWnd.h"

#include "app/WindowRules.h"
#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

CTipWnd::CTipWnd(std::u16string name) { SetName(name); }

CTipWnd::~CTipWnd() { Close(); }

void CTipWnd::Show(const std::u16string& text, int seconds, const std::u16string& title, const Point* screen,
                   const Rect& work_area) {
    // The window is created only on the first Show or after Close; later calls reuse it where it
    // stands.
    if (!GetHwnd()) {
        // Anchors the window to the corner: with a work area ending at 1920 by 1040 and the
        // default 260×84, the top left is (1660, 956).
        const Rect corner{work_area.Right() - size_.width, work_area.Bottom() - size_.height, size_.width, size_.height};
        if (!CreateHostWindow(nullptr, corner, {}, &CSkinLoader::Instance(),
                              NativeWindow::kTopmost | NativeWindow::kTool | NativeWindow::kNoActivate)) {
            // If creation fails, nothing is stored and no timer starts.
            return;
        }
        // The skin may give another size: keep the corner.
        const Rect g = GetNativeWindow()->Geometry();
        // If the created window is not size_ big, it is set to size_ again at the same corner.
        if (g.width != size_.width || g.height != size_.height) {
            GetNativeWindow()->SetGeometry({work_area.Right() - size_.width, work_area.Bottom() - size_.height,
                                            size_.width, size_.height});
        }
    }
    // A repeated Show stops any running fade and restarts from step 0 at full opacity.
    StopFade();
    fade_step_ = 0;
    seconds_ = seconds;
    text_ = text;
    // An empty title keeps the previous one.
    if (!title.empty()) title_ = title;
    NativeWindow* w = GetNativeWindow();
    w->SetOpacity(255);
    if (screen) {
        const Rect g = w->Geometry();
        w->SetGeometry({screen->x, screen->y, g.width, g.height});
    }
    Invalidate();
    w->Show(false);
    // Only -1 means "until dismissed"; 0 and other negatives still fade, with IntervalMs giving 1
    // ms ticks.
    if (seconds != -1) StartFade(seconds);
}

void CTipWnd::StartFade(int seconds) {
    // For 5 seconds this is trunc(1000 / 51) = 19 ms, so the 256 ticks take about 4.9 s.
    fade_interval_ms_ = TipFade::IntervalMs(seconds);
    fading_ = true;
    ::SetTimer(GetHwnd(), kFadeTimer, fade_interval_ms_);
}

void CTipWnd::StopFade() {
    if (fading_ && GetHwnd()) ::KillTimer(GetHwnd(), kFadeTimer);
    fading_ = false;
}

void CTipWnd::Dismiss() {
    // Notices with a time limit ignore dismissal, and so does one that is already fading.
    if (IsOpen() && seconds_ == -1 && !fading_) StartFade(kDismissSeconds);
}

void CTipWnd::Close() {
    StopFade();
    DestroyHostWindow();
}

void CTipWnd::OnFadeTick() {
    if (!IsOpen()) return;
    // Ticks 1..255 give opacity 254..0; tick 256 gives -1.
    const int opacity = TipFade::OpacityAfterTick(++fade_step_);
    if (opacity < 0) {
        // Close destroys the window, so nothing of it is touched after this.
        Close();
        return;
    }
    if (NativeWindow* w = GetNativeWindow()) w->SetOpacity(static_cast<uint8_t>(opacity));
}

// 0 when no window exists.
uint8_t CTipWnd::Opacity() const { return GetNativeWindow() ? GetNativeWindow()->Opacity() : 0; }

LRESULT CTipWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kFadeTimer) {
        OnFadeTick();  // may close the window: nothing of it is used after this
        return 0;
    }
    // Left or right presses and double clicks on the tip itself dismiss it, and the message still
    // reaches the base handler.
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK) {
        Dismiss();
    }
    return CWinCtrlImpl::WindowProc(hwnd, msg, wParam, lParam);
}

void CTipWnd::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CWinCtrlImpl::LoadSkinProperties(loader, applyPosition, lookupMode);
    if (!loader) return;
    const CPropertyView node = loader->FindNode(this, GetName(), 0);
    // Cleared before reading, so a previous skin's image and separators never carry over.
    background_.reset();
    node.GetImage(u"WinBkImg", background_);
    sep_x_ = sep_y_ = 0;
    node.GetInt(u"WinBkSepX", sep_x_);
    node.GetInt(u"WinBkSepY", sep_y_);
    node.GetRect(u"Position", size_);
    node.GetColour(u"WinFontClr", title_colour_);
    std::u16string family;
    if (node.GetString(u"WinFontName", family)) title_font_.family = family;
    int style = 0;
    if (node.GetInt(u"WinFontType", style)) title_font_.style = style;
    // The text's placement and colour come from the child node "Tip", not from the window's node.
    const CPropertyView tip(loader, node.Node().GetChildNode(u"Tip"));
    tip.GetRect(u"Position", text_rect_);
    tip.GetColour(u"LblFontClr", text_colour_);
    Invalidate();
}

void CTipWnd::Draw(Graphics& g) {
    const Rect all = GetClientRect();
    // With no usable background image, a white fill with a grey frame is drawn instead.
    if (background_ && background_->Width() > 0) {
        DrawImage(g, all, background_.get(), sep_x_, sep_y_);
    } else {
        FillRect(g, all, 0xFFFFFFFFu);
        DrawFrameRect(g, all, 0xFF9AA5B1u);
    }
    FontSpec font = GetFont();
    // The title band runs from y 4 to 6 px above the text, inset 12 px on each side; with
    // text_rect_.y 30 it is {12, 4, width-24, 24}.
    if (!title_.empty() && text_rect_.y >= 20) {
        DrawText(g, title_, {12, 4, all.width - 24, text_rect_.y - 6}, title_colour_, title_font_,
                   text::kLeft | text::kVCentre | text::kEllipsis);
    }
    DrawText(g, text_, text_rect_, text_colour_, font, text::kLeft | text::kVCentre | text::kWordWrap);
}
