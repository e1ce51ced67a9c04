// The spectrum bars control: the cached gradient bar image and the per-paint copy of each bar's
// visible part. User-interface thread only.
#include "display/DirectUISpectrum.h"

#include <algorithm>


void CDirectUISpectrum::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool resized = width != m_rect.width || height != m_rect.height;
    CControl::SetRect(x, y, width, height);
    if (layout_ == kLayoutSegmented) segment_count_ = (gap_ + height) / (segment_height_ + 1);
    if (resized) bar_image_.reset();  // made again at the next paint, at the new height
}

void CDirectUISpectrum::SetLevels(const float* levels, int count) {
    levels_ = levels;
    bar_count_ = levels ? std::max(0, count) : 0;
    Invalidate();
}

int CDirectUISpectrum::BarTop(int b) const {
    const int h = m_rect.height;
    if (!levels_ || b < 0 || b >= bar_count_) return h;
    const float level = std::clamp(levels_[b], 0.0f, 1.0f);  // a bar is at most the control height
    return std::clamp(static_cast<int>(static_cast<float>(h) - level * static_cast<float>(h)), 0, h);
}

void CDirectUISpectrum::BuildBarImage() {
    const int h = m_rect.height;
    bar_image_ = std::make_unique<Bitmap>(bar_width_, std::max(1, h), 0u);
    Graphics g(*bar_image_);
    for (int k = 0; k < segment_count_; ++k) {
        const int y = k * (segment_height_ + gap_);
        if (y >= h) break;
        g.Save();
        g.IntersectClip({0, y, bar_width_, segment_height_});
        g.FillGradient({0, 0, bar_width_, h}, top_colour_, bottom_colour_, true);
        g.Restore();
    }
}

void CDirectUISpectrum::Draw(Graphics& g) {
    const int h = m_rect.height;
    if (!levels_ || h <= 0) return;
    if (!bar_image_) BuildBarImage();
    for (int b = 0; b < bar_count_; ++b) {
        const int top = BarTop(b);
        if (top >= h) continue;
        const Rect part{0, top, bar_width_, h - top};
        g.DrawImage(*bar_image_, part.Offset(b * (bar_width_ + gap_), 0), part);
    }
}
