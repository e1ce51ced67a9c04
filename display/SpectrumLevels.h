// The sixteen bar levels of the spectrum analyser: the engine's magnitudes grouped into bands
// that widen towards the high frequencies, put on a logarithmic scale and smoothed so that bars
// jump up at once and fall slowly.
// Threading: plain value, used on the main window's thread.
#pragma once

#include <array>

class SpectrumLevels {
public:
    static constexpr int kBands = 16;

    // Takes `count` magnitudes (null or count <= 0: every level becomes 0).
    void Update(const float* values, int count);
    void Clear() { levels_.fill(0.0f); }
    const std::array<float, kBands>& Levels() const { return levels_; }

    // The level of one band mean before smoothing: sqrt(log10(mean + 1)) - 0.2, 0 when negative,
    // 1 from 10 up.
    static float LevelOf(float mean);
    // The shown level after `previous` when the band now measures `level`.
    static float Smooth(float previous, float level);
    // Number of values band `band` covers for `count` values (the last band takes the rest).
    static int BandWidth(int band, int count);

private:
    std::array<float, kBands> levels_{};
};
