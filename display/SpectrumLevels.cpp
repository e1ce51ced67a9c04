// Band grouping, log scale and falling-bar smoothing of the spectrum analyser.
// Runs on the main window's thread (each 9238 notification).
#include "display/SpectrumLevels.h"

#include <cmath>

namespace {
constexpr int kTriangle = SpectrumLevels::kBands * (SpectrumLevels::kBands + 1) / 2;  // 136
}

int SpectrumLevels::BandWidth(int band, int count) {
    if (count <= 0 || band < 0 || band >= kBands) return 0;
    int used = 0;
    for (int i = 0; i < band; ++i) used += (i + 1) * count / kTriangle;
    if (band < kBands - 1) return (band + 1) * count / kTriangle;
    return count - used;
}

float SpectrumLevels::LevelOf(float mean) {
    float level = std::sqrt(std::log10(mean + 1.0f)) - 0.2f;
    // Levels from 1 to 10 stay as computed (the bar is simply drawn full).
    if (level >= 10.0f) level = 1.0f;
    if (!(level >= 0.0f)) level = 0.0f;  // negative, or NaN from a negative mean
    return level;
}

float SpectrumLevels::Smooth(float previous, float level) {
    if (previous > 0.9f && level > 0.9f) return previous - 0.05f;
    if (previous - level > 0.2f) return previous - 0.12f;
    if (previous - level > 0.1f) return previous - 0.1f;
    return level;
}

void SpectrumLevels::Update(const float* values, int count) {
    if (!values || count <= 0) {
        Clear();
        return;
    }
    int start = 0;
    for (int band = 0; band < kBands; ++band) {
        const int width = BandWidth(band, count);
        float mean = 0.0f;  // a band without values (fewer than 136 of them) counts as silent
        if (width > 0) {
            float sum = 0.0f;
            for (int i = start; i < start + width; ++i) sum += values[i];
            mean = sum / static_cast<float>(width);
        }
        start += width;
        levels_[band] = Smooth(levels_[band], LevelOf(mean));
    }
}
