/*
 * Checks the colour helpers used for skin tinting. They convert between colour-reference values
 * (red in the low byte) and hue, saturation and lightness on 0–360 and 0–100 scales, compute the
 * lightness shift, and tint single colours and whole bitmaps. Each test calls the free functions
 * with fixed inputs and compares exact results, so any change in rounding or precision fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "directui/SkinColour.h"
#include "platform/gfx/Bitmap.h"

TEST(SkinColour, RgbToHslOfKnownColours) {
    struct Case {
        uint32_t colourRef;
        double h, s, l;
    };
    // The grey case expects 0x80 of 255 scaled to 100 (about 50.2), and EXPECT_DOUBLE_EQ allows
    // only a few ulps, so the lightness must come out as exactly 12800.0 / 255.
    const Case cases[] = {
        {0x000000FF, 0, 100, 50},    // red (colour-reference order: red in the low byte)
        {0x0000FF00, 120, 100, 50},  // green
        {0x00FF0000, 240, 100, 50},  // blue
        {0x00FF00FF, 300, 100, 50},  // magenta: red max, green < blue adds 360
        {0x00000000, 0, 0, 0},      {0x00FFFFFF, 0, 0, 100}, {0x00808080, 0, 0, 12800.0 / 255},
    };
    for (const Case& c : cases) {
        // Labels any failure with the colour reference of the case that produced it.
        SCOPED_TRACE(c.colourRef);
        const Hsl hsl = RgbToHsl(c.colourRef);
        EXPECT_DOUBLE_EQ(hsl.h, c.h);
        EXPECT_DOUBLE_EQ(hsl.s, c.s);
        EXPECT_DOUBLE_EQ(hsl.l, c.l);
    }
}

TEST(SkinColour, HslToRgbGivesColourReferenceOrderWithAlpha) {
    // Alpha comes first, then hue, saturation and lightness; the alpha lands in the top byte above
    // the colour-reference channels.
    EXPECT_EQ(HslToRgb(255, 0, 100, 50), 0xFF0000FFu);
    EXPECT_EQ(HslToRgb(0x80, 120, 100, 50), 0x8000FF00u);
    EXPECT_EQ(HslToRgb(0, 240, 100, 50), 0x00FF0000u);
    // At saturation 0 the hue is ignored: hue 77 still gives pure white at lightness 100 and black
    // at 0.
    EXPECT_EQ(HslToRgb(255, 77, 0, 100), 0xFFFFFFFFu);
    EXPECT_EQ(HslToRgb(255, 77, 0, 0), 0xFF000000u);
    // Lightness beyond the range clamps the channels.
    EXPECT_EQ(HslToRgb(255, 0, 0, 130), 0xFFFFFFFFu);
    // Negative lightness clamps to black, and the given alpha is still kept.
    EXPECT_EQ(HslToRgb(255, 0, 100, -5), 0xFF000000u);
}

TEST(SkinColour, LightnessShiftUsesSinglePrecisionExponent) {
    EXPECT_EQ(LightnessShift(50), 0.0);
    EXPECT_EQ(LightnessShift(51), 1.0);
    EXPECT_EQ(LightnessShift(49), -1.0);
    // At 60 the shift is 10 raised to 0.88, with the exponent rounded to float first; the next
    // line shows that this differs from using the double exponent.
    EXPECT_EQ(LightnessShift(60), std::pow(10.0, static_cast<double>(0.88f)));
    EXPECT_NE(LightnessShift(60), std::pow(10.0, 0.88));
    // Below 50 the shift is negated, and the base is the distance from 50: 20 for lightness 30,
    // just as 10 is for 60 and 1 for 51.
    EXPECT_EQ(LightnessShift(30), -std::pow(20.0, static_cast<double>(0.88f)));
}

TEST(SkinColour, TintColourKeepsBlackAndWhite) {
    for (uint32_t tone : {0xFF2C8CC0u, 0xFFC2413Bu, 0x80FFFFFFu, 0xFF000000u, 0u}) {
        // Black and white pass through whatever the tone, including a zero tone and a
        // half-transparent one.
        EXPECT_EQ(TintColour(0xFF000000u, tone), 0xFF000000u);
        EXPECT_EQ(TintColour(0xFFFFFFFFu, tone), 0xFFFFFFFFu);
        // The colour's own alpha of 0x40 survives as well.
        EXPECT_EQ(TintColour(0x40FFFFFFu, tone), 0x40FFFFFFu);
    }
}

TEST(SkinColour, TintColourTakesHueAndSaturationOfTheTone) {
    // A tone of lightness 50 keeps the colour's lightness.
    EXPECT_EQ(TintColour(0x8000FF00u, 0xFFFF0000u), 0x80FF0000u);
    EXPECT_EQ(TintColour(0xFF0000FFu, 0xFF00FF00u), 0xFF00FF00u);
    // Grey tones (saturation 0) give grey of the colour's lightness 50 moved by the tone's shift:
    // lightness 50.2 moves by 0.24 (128.1 -> 0x80, not 0x7F), 60 by +7.59 (146.8), 40 by -7.59 (108.2).
    EXPECT_EQ(TintColour(0xFF00FF00u, 0xFF808080u), 0xFF808080u);
    // The channel is truncated, not rounded: 146.8 becomes 0x92 (146) and 108.2 becomes 0x6C
    // (108).
    EXPECT_EQ(TintColour(0xFF00FF00u, 0xFF999999u), 0xFF929292u);
    EXPECT_EQ(TintColour(0xFF00FF00u, 0xFF666666u), 0xFF6C6C6Cu);
}

TEST(SkinColour, TintImageKeepsColourKeyWhiteBlackAndEveryAlpha) {
    Bitmap image(256, 2);
    // Row 0 holds the same green at every alpha from 0 to 255.
    for (int a = 0; a < 256; ++a) image.SetPixel(a, 0, static_cast<uint32_t>(a) << 24 | 0x00FF00u);
    // These are expected to pass through untouched: magenta at three alphas, white at two, black,
    // and transparent black.
    const uint32_t kept[] = {0xFFFF00FFu, 0x40FF00FFu, 0x00FF00FFu, 0xFFFFFFFFu,
                             0x80FFFFFFu, 0xFF000000u, 0x00000000u};
    for (int i = 0; i < 7; ++i) image.SetPixel(i, 1, kept[i]);
    // Pixel 7 is a plain opaque green, which is expected to take the tone.
    image.SetPixel(7, 1, 0xFF00FF00u);

    const auto tinted = TintImage(image, 0xFFFF0000u);
    ASSERT_EQ(tinted->Width(), 256);
    ASSERT_EQ(tinted->Height(), 2);
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(tinted->Pixel(a, 0), static_cast<uint32_t>(a) << 24 | 0xFF0000u) << a;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(tinted->Pixel(i, 1), kept[i]) << i;
    EXPECT_EQ(tinted->Pixel(7, 1), 0xFFFF0000u);
    // The source is untouched.
    EXPECT_EQ(image.Pixel(7, 1), 0xFF00FF00u);

    // Another colour key protects its own colour instead of magenta.
    const auto other = TintImage(image, 0xFFFF0000u, 0xFF00FF00u);
    // With green as the key, the green pixel that was tinted before is now left alone.
    EXPECT_EQ(other->Pixel(7, 1), 0xFF00FF00u);

    Bitmap empty(0, 0);
    // A 0 x 0 bitmap still yields a bitmap object, since Width() is called on the result.
    EXPECT_EQ(TintImage(empty, 0xFFFF0000u)->Width(), 0);
}
