// CDirectUISpectrum ("Spectrum"): draws bar levels (0..1) as gradient-filled columns cut into
// 2-pixel slices. The gradient and the slicing are rendered once into a cached bar image; each
// paint copies the visible part of every bar from it.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "directui/Control.h"
#include "platform/gfx/Bitmap.h"

class CDirectUISpectrum : public CControl {
public:
    static constexpr int kLayoutSegmented = 2;

    std::u16string_view GetTypeName() const override { return u"DirectUISpectrum"; }
    void Draw(Graphics& g) override;
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using CControl::SetRect;

    // Points the control at `count` levels (not owned, must outlive the control or be reset);
    // null draws no bars.
    void SetLevels(const float* levels, int count);

    int SegmentCount() const { return segment_count_; }
    int BarWidth() const { return bar_width_; }
    int Gap() const { return gap_; }
    uint32_t TopColour() const { return top_colour_; }
    uint32_t BottomColour() const { return bottom_colour_; }
    // The top of bar b's visible part in control coordinates (control height when empty).
    int BarTop(int b) const;

private:
    void BuildBarImage();

    int layout_ = kLayoutSegmented;
    uint32_t bottom_colour_ = 0xFF5ADAF9u;
    uint32_t top_colour_ = 0xFFFFF99Bu;
    int bar_width_ = 8;
    int segment_height_ = 2;
    int segment_count_ = 0;
    int bar_count_ = 0;
    int gap_ = 1;
    const float* levels_ = nullptr;
    std::unique_ptr<Bitmap> bar_image_;
};
