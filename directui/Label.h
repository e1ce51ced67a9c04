// CDirectUILabel ("DirectUILabel"): one line of text over a background image or colour, aligned
// left, centred or right and trimmed with an ellipsis; it can scroll a text too wide for it
// (marquee: leftwards and round again; bounce: to and fro), every 200 ms on framework timer 0.
// A link label underlines its text, shows the hand over it and reports a click on it with
// DUI_COMMAND (id | 1 << 16); other labels drag the window.
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Control.h"

class CDirectUILabel : public CControl {
public:
    static constexpr int kAlignCentre = 1;
    static constexpr int kAlignRight = 2;
    static constexpr int kAlignLeft = 4;
    static constexpr int kScrollNone = 0;
    static constexpr int kScrollMarquee = 1;
    static constexpr int kScrollBounce = 5;
    static constexpr UINT_PTR kScrollTimer = 0;
    static constexpr uint32_t kScrollMs = 200;

    ~CDirectUILabel() override;
    std::u16string_view GetTypeName() const override { return u"DirectUILabel"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    // Also puts a scrolled text back at its start.
    void SetText(std::u16string_view text) override;

    // Measures the text and keeps its rectangle (where a link is clicked); returns it.
    virtual Rect MeasureTextRect();
    void StartMarquee() { SetScrollMode(kScrollMarquee); }
    void SetScrollMode(int mode);
    int GetScrollMode() const { return m_scrollMode; }
    int32_t GetScrollOffset() const { return m_scrollOffset; }
    // One scroll step (what the timer does).
    void ScrollStep();
    void SetLink(bool link) { m_link = link; Invalidate(); }
    bool IsLink() const { return m_link; }
    void SetAlign(int align) { m_align = align; Invalidate(); }

private:
    std::shared_ptr<Bitmap> m_bkImg;
    int32_t m_sepX = -1, m_sepY = -1;
    bool m_cover = true;
    bool m_link = false;
    int m_align = kAlignLeft;
    int m_scrollMode = kScrollNone;
    int32_t m_scrollOffset = 0;
    int m_scrollDirection = -1;
    Rect m_textRect;
};
