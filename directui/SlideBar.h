// CDirectUISlideBar ("DirectUISlideBar"): a track ("SldeFrameImg") and a thumb ("SldeThumbImg",
// 4 frames) for a value in [0, maximum]. Presses on the track jump there, the thumb follows a
// drag; each change goes to the parent as DUI_NOTIFY SlideNotifyRecord {code 1, position, kind}:
// kind 5 while dragging, 2 or 3 for a press on the track (3 when the value grew), 4 on release.
// Vertical bars turn the images and count from the top. Fill mode 1 ("SldeFillMode") paints the
// track before the thumb in the font colour, "SldeFillSpace" pixels in from the track's sides
// across, "SlideFillRect" thick (0: all that is left).
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/Control.h"

struct SlideNotifyRecord : NotifyRecord {
    int32_t position = 0;
    int32_t kind = 0;
};

class CDirectUISlideBar : public CControl {
public:
    static constexpr int32_t kNotifyCode = 1;
    static constexpr int kTrackDown = 2;
    static constexpr int kTrackUp = 3;
    static constexpr int kReleased = 4;
    static constexpr int kDragging = 5;
    enum Part { kNone = 0, kThumb = 1, kAfter = 2, kBefore = 3 };

    std::u16string_view GetTypeName() const override { return u"DirectUISlideBar"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    void SetMax(int32_t maximum);
    int32_t GetMax() const { return m_max; }
    int32_t GetMin() const { return 0; }
    // Clamped to [0, maximum]; invalidates on change; no notice.
    void SetPos(int32_t pos);
    int32_t GetPos() const { return m_pos; }
    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }
    void SetFill(int mode, int32_t space, int32_t thickness);
    // A 4-frame thumb strip and a track image (either may be null).
    void SetImages(std::shared_ptr<Bitmap> thumb, std::shared_ptr<Bitmap> track);
    Rect ThumbRect() const;
    Part HitPart(Point p) const;

private:
    int32_t Length() const { return m_vertical ? m_rect.height : m_rect.width; }
    int32_t ThumbLength() const;
    int32_t ValueAt(int32_t along) const;
    void NotifyChange(int kind);

    std::shared_ptr<Bitmap> m_thumbImg, m_frameImg, m_thumbTurned, m_frameTurned;
    int m_fillMode = 0;
    int32_t m_fillSpace = 0, m_fillThickness = 0;
    int32_t m_max = 100, m_pos = 0;
    bool m_vertical = false;
    bool m_hot = false, m_dragging = false;
    int32_t m_dragOffset = 0;
};
