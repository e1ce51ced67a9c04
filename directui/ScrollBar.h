// CDirectUIScrollBar ("DirectUIScrollBar"): a skinned scroll bar with two arrow buttons, page areas
// and a thumb. It moves itself (line, page, thumb) and tells its owner with DUI_VSCROLL or
// DUI_HSCROLL: wParam = scroll code | (position & 0xFFFF) << 16, lParam = the bar; owners read the
// full position with GetPos() and may set another. Holding an arrow or a page area repeats every
// 100 ms (framework timers 1000 and 2000). The focus and the wheel go to the owner.
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Control.h"

// Scroll codes (low 16 bits of wParam of DUI_VSCROLL/DUI_HSCROLL).
namespace scroll {
constexpr int kLineUp = 0;
constexpr int kLineDown = 1;
constexpr int kPageUp = 2;
constexpr int kPageDown = 3;
constexpr int kThumbPosition = 4;  // the thumb was released at GetPos()
constexpr int kThumbTrack = 5;     // the thumb is being dragged, at GetPos()
constexpr int kTop = 6;
constexpr int kBottom = 7;
constexpr int kEndScroll = 8;      // the button was released
}  // namespace scroll

class CDirectUIScrollBar : public CControl {
public:
    // Parts under a point (HitPart).
    enum Part { kNone = 0, kArrowUp = 1, kPageUpArea = 2, kThumb = 3, kPageDownArea = 4, kArrowDown = 5 };
    static constexpr UINT_PTR kArrowTimer = 1000;
    static constexpr UINT_PTR kPageTimer = 2000;
    static constexpr uint32_t kRepeatMs = 100;

    CDirectUIScrollBar();
    std::u16string_view GetTypeName() const override { return u"DirectUIScrollBar"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }
    // The receiver of the scroll messages, the focus and the wheel (the parent when none is set).
    void SetOwner(CControl* owner) { m_owner = owner; }
    CControl* GetOwner() const { return m_owner ? m_owner : GetParent(); }
    // Range [minimum, maximum] of which `page` units are visible; the position is clamped to
    // [minimum, maximum - page + 1]. Invalidates on change.
    void SetScrollInfo(int32_t minimum, int32_t maximum, int32_t page);
    int32_t GetMin() const { return m_min; }
    int32_t GetMax() const { return m_max; }
    int32_t GetPage() const { return m_page; }
    // Clamped; invalidates on change. No message is sent.
    void SetPos(int32_t pos);
    int32_t GetPos() const { return m_pos; }
    int32_t GetMaxPos() const;
    // The distance an arrow moves (default 20).
    void SetLineStep(int32_t step) { m_lineStep = step > 0 ? step : 1; }

    // Geometry of the parts in local coordinates.
    Rect PartRect(Part part) const;
    Part HitPart(Point p) const;

private:
    void Step(Part part);
    void Notify(int code);
    int32_t Length() const { return m_vertical ? m_rect.height : m_rect.width; }
    int32_t Thickness() const { return m_vertical ? m_rect.width : m_rect.height; }
    int32_t ArrowLength() const;
    // Thumb start and length along the bar.
    void ThumbSpan(int32_t& start, int32_t& length) const;
    Rect Along(int32_t start, int32_t length) const;

    bool m_vertical = true;
    CControl* m_owner = nullptr;
    int32_t m_min = 0, m_max = 100, m_page = 10, m_pos = 0;
    int32_t m_lineStep = 20;
    std::shared_ptr<Bitmap> m_btnImg, m_thumbImg, m_bkImg;  // as the skin gives them (vertical)
    std::shared_ptr<Bitmap> m_btnTurned, m_thumbTurned;     // turned copies for a horizontal bar
    int32_t m_thumbSepX = 0, m_thumbSepY = 0;
    Part m_hot = kNone, m_pressed = kNone;
    int32_t m_dragOffset = 0;  // pointer minus thumb start while dragging
};
