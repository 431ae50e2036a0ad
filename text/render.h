// The text renderer: MeasureText and RenderText, the only way text is
// measured or drawn. A run is assembled in an 8-bit coverage line strip
// (glyphs from the open glyph cache or freshly rasterised, at scale 1 or at
// scale 4 with a 4 × 4 reduction), then blended into a page in a colour,
// with the decoration the style's edge word asks for.
#pragma once
#include <cstdint>
#include <vector>

#include "text/style.h"

namespace txt {

struct TextRect {
  int32_t x, y, w, h;
};

// Sum of the character advances and the style's size. With record set, each
// character's advance is kept in Advances() (one entry per character).
void MeasureText(TextStyle* style, const char* text, bool record, int32_t* w, int32_t* h);
const std::vector<int32_t>& Advances();

// Draws the run at the style's pen on the page; returns its advance width
// (or the fill width + 1 when one was set) and the changed area in rect.
// Null style: the default style. The pen is not moved.
int32_t RenderText(TextStyle* style, int32_t page, const char* text, TextRect* rect, bool record);

// One-shot width override of the next RenderText (message layout).
void SetFillWidth(int32_t w);
int32_t FillWidth();

// Selects the rasteriser font for the style at the current render scale.
void SelectRasterFor(const TextStyle& style);
// The advance the message layout uses: the cached width when the style
// matches the cache and the cache holds the code, else the extent (scale 1)
// or (extent + 3) / 4 (scale 4) for every character. The font must have been
// selected with SelectRasterFor.
int32_t LayoutAdvance(const TextStyle& style, uint16_t code);

// Frees the rasteriser state and the strip (shutdown and tests).
void ResetRenderer();

}  // namespace txt
