// The nine-grid painter, fills, outlines, text and fonts every skinned control draws with.
// User-interface thread only.
#include "directui/DrawToolkit.h"

#include <algorithm>

#include "directui/UISettings.h"

namespace {
// The bands of one direction: [start, size) of the source and of the destination for left (top),
// middle and right (bottom).
struct Band {
    // src/srcLen address the bitmap and dst/dstLen the target. Lengths can come out as 0 and are
    // skipped by the painter.
    int32_t src, srcLen, dst, dstLen;
};

// Splits only when the destination is longer than the source and 0 ≤ sep < sLen. Example: sLen 10,
// sep 3, dLen 30 gives src [0,3)→dst [d,d+3), pixel 3 stretched over 21 pixels from d+3, and src
// [4,10)→dst [d+24,d+30).
int Bands(int32_t s, int32_t sLen, int32_t d, int32_t dLen, int32_t sep, Band out[3]) {
    if (sLen < dLen && sep != sLen && sep >= 0 && sep < sLen) {
        out[0] = {s, sep, d, sep};
        out[1] = {s + sep, 1, d + sep, dLen - sLen + 1};
        out[2] = {s + sep + 1, sLen - sep - 1, d + dLen - (sLen - sep - 1), sLen - sep - 1};
        return 3;
    }
    out[0] = {s, sLen, d, dLen};
    return 1;
}
}  // namespace

void DrawImageGrid(Graphics& g, const Rect& dest, const Bitmap* image, const Rect& src, int32_t sepX,
                   int32_t sepY, uint8_t alpha, bool fillCentre) {
    if (!image || dest.IsEmpty() || src.IsEmpty() || alpha == 0) return;
    Band cols[3], rows[3];
    const int nc = Bands(src.x, src.width, dest.x, dest.width, sepX, cols);
    const int nr = Bands(src.y, src.height, dest.y, dest.height, sepY, rows);
    // The key is read once per call and passed to every piece.
    const uint32_t key = UISettings::Get().colourKey;
    for (int r = 0; r < nr; ++r) {
        for (int c = 0; c < nc; ++c) {
            // The single band of an unsplit direction is its middle band.
            const bool centre = (nc == 1 || c == 1) && (nr == 1 || r == 1);
            // Without fillCentre only the border pieces are drawn. When neither direction splits,
            // the single piece counts as centre, so nothing is drawn at all.
            if (centre && !fillCentre) continue;
            const Band& x = cols[c];
            const Band& y = rows[r];
            // A sep of 0 or width-1 leaves an empty left or right band; it is skipped rather than
            // passed to Graphics.
            if (x.srcLen <= 0 || y.srcLen <= 0 || x.dstLen <= 0 || y.dstLen <= 0) continue;
            g.DrawImage(*image, {x.dst, y.dst, x.dstLen, y.dstLen}, {x.src, y.src, x.srcLen, y.srcLen}, alpha, true,
                        key);
        }
    }
}

void DrawImage(Graphics& g, const Rect& dest, const Bitmap* image, int32_t sepX, int32_t sepY, uint8_t alpha) {
    if (!image) return;
    DrawImageGrid(g, dest, image, {0, 0, image->Width(), image->Height()}, sepX, sepY, alpha, true);
}

void FillRect(Graphics& g, const Rect& r, uint32_t argb) {
    // argb >> 24 is the alpha byte; a fully transparent colour makes no call.
    if (argb >> 24) g.FillRect(r, argb);
}

void DrawFrameRect(Graphics& g, const Rect& r, uint32_t argb) {
    if (argb >> 24) g.DrawFrameRect(r, argb);
}

void DrawText(Graphics& g, std::u16string_view text, const Rect& r, uint32_t argb, const FontSpec& font,
              uint32_t format, uint8_t alpha) {
    if (alpha == 0 || text.empty()) return;
    // The colour's own alpha is discarded: argb 0x80FF0000 with alpha 255 draws 0xFFFF0000.
    g.DrawText(text, r, (argb & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24, font, format);
}

Size MeasureText(std::u16string_view text, const FontSpec& font) { return Graphics::MeasureText(text, font); }

FontSpec CreateFont(std::u16string_view family, float size, int style) {
    // A size of zero or below falls back to 9 points.
    return FontSpec{Graphics::ResolveFamily(family), size > 0 ? size : 9.0f, style};
}

Rect StripFrame(const Bitmap& image, int frames, int index) {
    frames = std::max(1, frames);
    index = std::clamp(index, 0, frames - 1);
    // Integer division: width 50 with 4 frames gives 12-pixel frames, and the last 2 columns are
    // never addressed. Frames below 1 count as 1, and the index is clamped to the first or last
    // frame.
    const int32_t w = image.Width() / frames;
    return {index * w, 0, w, image.Height()};
}

Bitmap TransposeStrip(const Bitmap& image, int frames) {
    frames = std::max(1, frames);
    const int32_t fw = image.Width() / frames, h = image.Height();
    // Source pixel (f*fw+x, y) goes to (f*h+y, x). Example: 3 frames of 10×16 (a 30×16 strip)
    // become a 48×10 strip.
    Bitmap out(h * frames, fw);
    out.SetHasAlpha(image.HasAlpha());
    for (int f = 0; f < frames; ++f) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < fw; ++x) out.SetPixel(f * h + y, x, image.Pixel(f * fw + x, y));
        }
    }
    return out;
}
