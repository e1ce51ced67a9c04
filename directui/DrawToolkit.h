// The drawing toolkit of the skinned controls: the nine-grid image painter, fills and outlines
// that skip colours of alpha 0, text drawing and measuring with a control's font, and fonts that
// fall back to an installed family. Also the image-strip helpers (frame i of n side by side).
// Threading: user-interface thread only (text needs the GUI application object).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/Rect.h"

// Nine-grid painter: column sepX and row sepY of src stretch, the rest keeps its pixel size; a
// destination smaller than the source (or sepX == width) scales that direction as a whole. Pixels
// of the colour key are transparent in images without alpha. The centre piece is drawn only
// with fillCentre. A null image draws nothing.
void DrawImageGrid(Graphics& g, const Rect& dest, const Bitmap* image, const Rect& src, int32_t sepX,
                   int32_t sepY, uint8_t alpha = 255, bool fillCentre = true);
// The whole image through the grid, centre filled.
void DrawImage(Graphics& g, const Rect& dest, const Bitmap* image, int32_t sepX, int32_t sepY,
               uint8_t alpha = 255);
// Solid fill; nothing when the colour's alpha is 0.
void FillRect(Graphics& g, const Rect& r, uint32_t argb);
// 1-pixel outline over x..x+w-1, y..y+h-1; nothing when the colour's alpha is 0.
void DrawFrameRect(Graphics& g, const Rect& r, uint32_t argb);
// Text in colour with its alpha replaced by `alpha`; nothing for empty text or alpha 0.
void DrawText(Graphics& g, std::u16string_view text, const Rect& r, uint32_t argb, const FontSpec& font,
              uint32_t format, uint8_t alpha = 255);
// One line's layout size: width rounded to nearest, height rounded up.
Size MeasureText(std::u16string_view text, const FontSpec& font);
// The font of a family (or the sans-serif/CJK fallback when it is not installed), size in points.
FontSpec CreateFont(std::u16string_view family, float size, int style);

// Frame `index` of an image strip of `frames` frames laid side by side.
Rect StripFrame(const Bitmap& image, int frames, int index);
// The strip with each frame turned a quarter turn (its rows become columns): the arrows of a
// vertical scroll bar serve a horizontal one.
Bitmap TransposeStrip(const Bitmap& image, int frames);
