// CDirectUIPopWin ("DirectUIPopWin"): a skinned pop-up window of its owner (tips, the spectrum,
// the skin window). It reads the Win* keys: background through the grid, a built-in close button
// ("WinCloseImg", anchored right, "LinerCartoon"), margins, the title font, a shadow
// ("WinShaderImg" in "ShaderMargin" around the content, drawn when translucent) and the window
// shape from the corners of "WinCoverImg" (shape mode 1, renewed on every size change). A close
// request hides it (DUI_CLOSE); presses on empty areas move it.
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "directui/Button.h"
#include "directui/WinCtrlImpl.h"

class CDirectUIPopWin : public CWinCtrlImpl {
public:
    static constexpr int32_t kCloseButtonId = 0x7F01;

    CDirectUIPopWin();
    ~CDirectUIPopWin() override;
    std::u16string_view GetTypeName() const override { return u"DirectUIPopWin"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(Graphics& g) override;

    // A hidden pop-up of `owner` at `screenRect` (its size may come from the skin's "Position").
    bool CreatePopup(HWND owner, const Rect& screenRect, CSkinLoader* loader,
                     uint32_t nativeFlags = NativeWindow::kTool);
    // Shows without taking the focus when `activate` is false; plays the root's show effect.
    void Show(bool activate = true);
    void Hide();
    CDirectUIButton& CloseButton() { return m_close; }
    // The window region of a size from the cover image's transparent corners (empty: the whole
    // rectangle).
    std::vector<Rect> CoverRegion(Size size) const;

protected:
    void DrawWindowFrame(Graphics& g, const Rect& windowRect) override;
    void ApplyShape();
    void DrawBackground(Graphics& g);

    std::shared_ptr<Bitmap> m_bkImg, m_iconImg, m_closeImg, m_shaderImg, m_coverImg, m_frameImg;
    int32_t m_bkSepX = -1, m_bkSepY = -1, m_coverSepX = -1, m_coverSepY = -1;
    Rect m_margins;        // left, top, right, bottom as x, y, width, height
    Rect m_shaderMargin;   // the same order
    CDirectUIButton m_close;
};
