// The spectrum analyser: band grouping, the log scale, falling bars, clearing, and the bars as
// drawn (slices, gaps, gradient ends) in a real offscreen popup.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/DirectUISpectrum.h"
#include "display/SpectrumDlg.h"
#include "display/SpectrumLevels.h"
#include "platform/gfx/Surface.h"

namespace {

bool Near(uint32_t a, uint32_t b, int tolerance = 6) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > tolerance) return false;
    }
    return true;
}

TEST(SpectrumLevels, BandsWidenTowardsTheTop) {
    std::vector<int> widths;
    int total = 0;
    for (int b = 0; b < SpectrumLevels::kBands; ++b) {
        widths.push_back(SpectrumLevels::BandWidth(b, 136));
        total += widths.back();
    }
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(total, 136);
    // 256 values (what the engine sends): the last band takes the rest, none is lost.
    total = 0;
    for (int b = 0; b < SpectrumLevels::kBands; ++b) total += SpectrumLevels::BandWidth(b, 256);
    EXPECT_EQ(total, 256);
    EXPECT_EQ(SpectrumLevels::BandWidth(0, 256), 1);
    EXPECT_EQ(SpectrumLevels::BandWidth(14, 256), 15 * 256 / 136);
    EXPECT_EQ(SpectrumLevels::BandWidth(15, 256), 38);
}

TEST(SpectrumLevels, LogScale) {
    struct Case {
        float mean;
        float level;
    } cases[] = {
        {0.0f, 0.0f},                                        // sqrt(log10(1)) - 0.2 < 0
        {9.0f, 0.8f},                                        // sqrt(1) - 0.2
        {99.0f, std::sqrt(2.0f) - 0.2f},                     // above 1 stays as computed
        {-5.0f, 0.0f},                                       // nonsense input gives an empty bar
        {INFINITY, 1.0f},                                    // 10 and more becomes 1
    };
    for (const Case& c : cases) EXPECT_NEAR(SpectrumLevels::LevelOf(c.mean), c.level, 1e-5f) << c.mean;
}

TEST(SpectrumLevels, FallingBars) {
    struct Case {
        float previous, level, shown;
    } cases[] = {
        {0.8f, 0.3f, 0.68f},   // falls by at most 0.12
        {0.95f, 0.97f, 0.9f},  // held at the top: sinks by 0.05
        {0.5f, 0.35f, 0.4f},   // between 0.1 and 0.2 below: falls by 0.1
        {0.5f, 0.45f, 0.45f},  // small drops follow at once
        {0.1f, 0.9f, 0.9f},    // rises at once
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SpectrumLevels::Smooth(c.previous, c.level), c.shown, 1e-5f) << c.previous << " " << c.level;
    }
}

TEST(SpectrumLevels, UpdateSmoothsPerBandAndClears) {
    SpectrumLevels s;
    std::vector<float> loud(136, 9.0f);  // every band 0.8
    s.Update(loud.data(), 136);
    for (float l : s.Levels()) EXPECT_NEAR(l, 0.8f, 1e-5f);
    std::vector<float> quiet(136, 0.0f);
    s.Update(quiet.data(), 136);
    for (float l : s.Levels()) EXPECT_NEAR(l, 0.68f, 1e-5f);
    // Fewer values than bands: the empty first bands count as silent, the rest still work.
    std::vector<float> few(5, 9.0f);
    SpectrumLevels t;
    t.Update(few.data(), 5);
    EXPECT_FLOAT_EQ(t.Levels()[0], 0.0f);
    EXPECT_NEAR(t.Levels()[15], 0.8f, 1e-5f);
    s.Update(nullptr, 0);
    for (float l : s.Levels()) EXPECT_FLOAT_EQ(l, 0.0f);
}

// A 3-bar control 30 high: slices of 2 pixels with 1-pixel gaps, the top colour at the top and
// the bottom colour at the bottom; bar tops at height - level x height.
TEST(Spectrum, DrawsSlicedGradientBars) {
    CDirectUISpectrum bars;
    bars.SetRect(0, 0, 26, 30);
    EXPECT_EQ(bars.SegmentCount(), (1 + 30) / 3);
    const float levels[3] = {1.0f, 0.5f, 0.0f};
    bars.SetLevels(levels, 3);
    EXPECT_EQ(bars.BarTop(0), 0);
    EXPECT_EQ(bars.BarTop(1), 15);
    EXPECT_EQ(bars.BarTop(2), 30);

    Surface surface(26, 30);
    {
        Graphics g(surface);
        bars.Draw(g);
    }
    // Bar 0: full height; row 0 is a slice near the top colour, row 2 a gap, row 28 near the bottom colour.
    EXPECT_TRUE(Near(surface.Pixel(3, 0), bars.TopColour(), 12)) << std::hex << surface.Pixel(3, 0);
    EXPECT_EQ(surface.Pixel(3, 2) >> 24, 0u);
    EXPECT_TRUE(Near(surface.Pixel(3, 28), bars.BottomColour(), 12)) << std::hex << surface.Pixel(3, 28);
    // The 1-pixel gap between bars stays empty.
    EXPECT_EQ(surface.Pixel(8, 28) >> 24, 0u);
    // Bar 1 starts at row 15: rows above it are empty, a slice below it is filled.
    EXPECT_EQ(surface.Pixel(12, 12) >> 24, 0u);
    EXPECT_NE(surface.Pixel(12, 18) >> 24, 0u);
    // Bar 2 is empty.
    for (int y = 0; y < 30; ++y) EXPECT_EQ(surface.Pixel(21, y) >> 24, 0u) << y;
}

TEST(Spectrum, PopupClearsAllBars) {
    CSpectrumDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, {0, 0, 144, 40}, nullptr));
    std::vector<float> loud(256, 1000.0f);
    dlg.UpdateSpectrum(loud.data(), 256);
    for (int b = 0; b < SpectrumLevels::kBands; ++b) EXPECT_LT(dlg.Spectrum().BarTop(b), 40);
    dlg.UpdateWindow();
    const Surface* surface = dlg.GetSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(surface->Pixel(140, 37) >> 24, 0u);  // the sixteenth bar is drawn
    dlg.ClearSpectrum();
    dlg.UpdateWindow();
    for (int b = 0; b < SpectrumLevels::kBands; ++b) EXPECT_EQ(dlg.Spectrum().BarTop(b), 40);
    for (int x = 0; x < 144; x += 3) EXPECT_EQ(surface->Pixel(x, 37) >> 24, 0u) << x;
}

}  // namespace
