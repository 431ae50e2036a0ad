// Thumbnails: small pictures of the screen kept with a save. A thumbnail is
// made by sampling four pixels of each source cell and averaging them, and is
// stored as rows of blue-green-red pixels, top row first, without padding.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/page.h"

namespace persist {

struct PageRect {
  int32_t x, y, w, h;
};

// Samples the rectangle of a 24-bit page into a tw × th grid and writes the
// grid's pixels (i, j) with i0 <= i < i1, j0 <= j < j1 to dst, where dst
// points at pixel (i0, j0) and rows are dst_stride bytes apart.
//
// Each grid pixel covers a cell of cw = w / tw by ch = h / th source pixels
// (integer divisions) and takes, per channel, the truncated mean of the cell's
// pixels at (cw/5, ch/5), (4cw/5, 2ch/5), (2cw/5, 3ch/5) and (3cw/5, 4ch/5).
// A sample that falls outside the page (a rectangle reaching past the page's
// edge) takes the nearest pixel of the page instead.
void SampleThumbnail(const gfx::Page* src, const PageRect& r, int32_t tw, int32_t th, int32_t i0, int32_t j0,
                     int32_t i1, int32_t j1, uint8_t* dst, int64_t dst_stride);

// A whole tw × th thumbnail of the rectangle, tightly packed.
std::vector<uint8_t> MakeThumbnail(const gfx::Page* src, const PageRect& r, int32_t tw, int32_t th);

// Copies w × h packed pixels to (x, y) of a 24-bit page, clipped to the page,
// and marks the copied area changed.
void DrawThumbnail(gfx::Page* page, int32_t x, int32_t y, const uint8_t* pixels, int32_t w, int32_t h);

// Samples the rectangle into the target rectangle of a 24-bit page (the
// make_thumbnail builtin), clipped to the target page; marks the area changed.
void ReduceInto(const gfx::Page* src, const PageRect& from, gfx::Page* dst, const PageRect& to);

}  // namespace persist
