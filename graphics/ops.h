// Page operations: clipping and the pixel kernels that the grp_* builtins,
// sprite composition, the image loaders and the text renderer share.
//
// The arithmetic is integer and exact: scripts build effects on the precise
// results. A transparency t runs from 0 (opaque) to 255 (invisible), as do
// the values of alpha pages. Kernels take rectangles already clipped (see
// ClipRect and ClipCopy) and are plain loops over rows; they do not mark
// anything changed, their callers do.
#pragma once
#include <cstdint>

#include "graphics/page.h"

namespace gfx {

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// A copy between two pages: source origin, destination origin, common size.
struct CopyArea {
  int32_t sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};

// Saturates a 64-bit coordinate into 32 bits (positions come from scripts).
inline int32_t Sat32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Clips a rectangle against a page. False when nothing remains.
bool ClipRect(const Page* page, Rect* r);
// Clips a copy against both pages (the destination size follows the source
// rectangle). False when nothing remains.
bool ClipCopy(const Page* src, const Page* dst, CopyArea* a);
// The intersection of two rectangles; false when empty.
bool Intersect(const Rect& a, const Rect& b, Rect* out);

// --- fills (rectangles clipped)
void FillRect(Page* p, const Rect& r, uint32_t colour);  // 8-bit: the low byte as index
void BlendFillRect(Page* p, const Rect& r, uint32_t colour, int t);
void MultiplyFillRect(Page* p, const Rect& r, uint32_t colour);  // 24-bit
void OverlayFillRect(Page* p, const Rect& r, uint32_t colour);   // 24-bit
void InvertRect(Page* p, const Rect& r);                          // 24-bit
void SepiaRect(Page* p, const Rect& r, uint32_t dark, uint32_t light, int t);  // t < 0: no blend
// 8-bit pages: the same mapping over the palette.
void SepiaPalette(Page* p, uint32_t dark, uint32_t light, int t);
void FillAlphaRect(Page* alpha, const Rect& r, uint8_t value);  // 8-bit page

// --- copies and blends (areas clipped; t limited to 0..255 by the callers)
// 8 -> 8 indices, 8 -> 24 palette colours, 24 -> 24 bytes. Same-page copies
// behave as if the source were read completely before writing.
void PlainCopy(const Page* src, Page* dst, const CopyArea& a);
// Exchanges the areas of two pages of the same depth.
void SwapAreas(Page* a, Page* b, const CopyArea& area);
void ConstantBlend(const Page* src, Page* dst, const CopyArea& a, int t);
// Through src_alpha (the source's alpha page, or any 8-bit page of its size);
// 8-bit sources use palette colours; 8 -> 8 blends index values. Updates
// dst_alpha (may be null) with dα × (sα + 1) >> 8.
void AlphaBlend(const Page* src, const Page* src_alpha, Page* dst, Page* dst_alpha, const CopyArea& a,
                int t);
void AdditiveBlend(const Page* src, Page* dst, const CopyArea& a, int t);  // 24 -> 24
void MultiplyBlend(const Page* src, Page* dst, const CopyArea& a, int t);  // 24 -> 24
// 8-bit mask m over a 24-bit page in one colour: m >= 254 keeps the pixel,
// m <= 1 writes the colour, else ((257 - (m + 1)) × colour + (m + 1) × old) >> 8.
// When dst_alpha is given each covered alpha value becomes α × (m + 1) >> 8.
void MaskFill(const Page* mask, Page* dst, Page* dst_alpha, const CopyArea& a, uint32_t colour);
void MulCopy8(const Page* src, Page* dst, const CopyArea& a);     // 8 -> 8 multiply
void ScreenCopy8(const Page* src, Page* dst, const CopyArea& a);  // 8 -> 8 screen

// The draw-mode dispatch of the composition: additive or multiply by the
// source's draw mode, else the alpha blend through its alpha page, else the
// constant blend (t > 0) or plain copy; dst's alpha page follows.
void DrawWithMode(const Page* src, Page* dst, const CopyArea& a, int t);

// --- geometry
// Rotated and scaled copy about the rectangles' centres (angle in degrees).
// Alpha pages follow when the destination has one.
void RotateScaleCopy(const Page* src, const Rect& s, Page* dst, const Rect& d, double angle, double scale_x,
                     double scale_y);
// Bilinear scaling of s onto d (24 -> 24 or 8 -> 8), split among worker
// threads for sources of 100 rows or more. False for other depth pairs.
bool BilinearScale(const Page* src, const Rect& s, Page* dst, const Rect& d, double scale_x, double scale_y);
// Nearest-pixel stretch of s onto d with integer error counters.
void StretchCopy(const Page* src, Rect s, Page* dst, Rect d);

// --- effects
void Mosaic(const Page* src, Page* dst, const CopyArea& a, int block);  // 24 -> 24
// Per-pixel colour commands selected by an 8-bit table page (edging).
void EdgeCopy(const Page* src, Page* dst, const Page* table, const CopyArea& a, const int32_t* commands);

}  // namespace gfx
