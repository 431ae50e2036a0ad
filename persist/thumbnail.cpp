// Thumbnail sampling and drawing (see thumbnail.h).
#include "persist/thumbnail.h"

#include <algorithm>
#include <cstring>

namespace persist {

namespace {

// The range is inclusive at both ends.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

const uint8_t* PixelAt(const gfx::Page* p, int64_t x, int64_t y) {
  // Sample points are clamped to the nearest edge pixel. This needs width and height above 0,
  // which SampleThumbnail checks first.
  x = Clamp(x, 0, p->width - 1);
  y = Clamp(y, 0, p->height - 1);
  return gfx::Row(p, static_cast<int32_t>(y)) + x * 3;
}

}  // namespace

void SampleThumbnail(const gfx::Page* src, const PageRect& r, int32_t tw, int32_t th, int32_t i0, int32_t j0,
                     int32_t i1, int32_t j1, uint8_t* dst, int64_t dst_stride) {
  if (tw <= 0 || th <= 0 || src->width <= 0 || src->height <= 0) return;
  // For example, a 640×480 rectangle sampled into 80×60 gives cw = ch = 8. The offsets are then ox
  // {1, 6, 3, 4} and oy {1, 3, 4, 6}.
  const int64_t cw = r.w / tw, ch = r.h / th;
  const int64_t ox[4] = {cw / 5, 4 * cw / 5, 2 * cw / 5, 3 * cw / 5};
  const int64_t oy[4] = {ch / 5, 2 * ch / 5, 3 * ch / 5, 4 * ch / 5};
  for (int32_t j = j0; j < j1; ++j) {
    // Output rows count from j0, because dst points at grid pixel (i0, j0) and not at (0, 0).
    uint8_t* out = dst + (j - j0) * dst_stride;
    const int64_t cy = r.y + j * ch;
    for (int32_t i = i0; i < i1; ++i, out += 3) {
      const int64_t cx = r.x + i * cw;
      // Four samples sum to at most 1,020 per channel, which fits an int easily.
      int sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const uint8_t* px = PixelAt(src, cx + ox[k], cy + oy[k]);
        sum[0] += px[0];
        sum[1] += px[1];
        sum[2] += px[2];
      }
      out[0] = static_cast<uint8_t>(sum[0] / 4);
      out[1] = static_cast<uint8_t>(sum[1] / 4);
      out[2] = static_cast<uint8_t>(sum[2] / 4);
    }
  }
}

std::vector<uint8_t> MakeThumbnail(const gfx::Page* src, const PageRect& r, int32_t tw, int32_t th) {
  std::vector<uint8_t> out(static_cast<size_t>(tw) * static_cast<size_t>(th) * 3);
  SampleThumbnail(src, r, tw, th, 0, 0, tw, th, out.data(), int64_t{tw} * 3);
  return out;
}

void DrawThumbnail(gfx::Page* page, int32_t x, int32_t y, const uint8_t* pixels, int32_t w, int32_t h) {
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // The 64-bit arithmetic keeps x + w from overflowing before it is clipped to the page.
  int64_t x1 = std::min<int64_t>(int64_t{x} + w, page->width), y1 = std::min<int64_t>(int64_t{y} + h, page->height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int64_t py = y0; py < y1; ++py) {
    // The offset skips the source pixels clipped off at the top and left. For example, x = -5
    // starts each row at source column 5.
    const uint8_t* from = pixels + ((py - y) * w + (x0 - x)) * 3;
    std::memcpy(gfx::Row(page, static_cast<int32_t>(py)) + x0 * 3, from, static_cast<size_t>(x1 - x0) * 3);
  }
  gfx::MarkChanged(page, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                   static_cast<int32_t>(y1 - y0));
}

void ReduceInto(const gfx::Page* src, const PageRect& from, gfx::Page* dst, const PageRect& to) {
  if (to.w <= 0 || to.h <= 0) return;
  int64_t x0 = std::max<int64_t>(to.x, 0), y0 = std::max<int64_t>(to.y, 0);
  int64_t x1 = std::min<int64_t>(int64_t{to.x} + to.w, dst->width);
  int64_t y1 = std::min<int64_t>(int64_t{to.y} + to.h, dst->height);
  if (x0 >= x1 || y0 >= y1) return;
  uint8_t* out = gfx::Row(dst, static_cast<int32_t>(y0)) + x0 * 3;
  // Only the grid indices of the visible part are passed, so clipped target pixels are never
  // sampled. out points at the first visible pixel, and the page stride steps between rows.
  SampleThumbnail(src, from, to.w, to.h, static_cast<int32_t>(x0 - to.x), static_cast<int32_t>(y0 - to.y),
                  static_cast<int32_t>(x1 - to.x), static_cast<int32_t>(y1 - to.y), out, dst->stride);
  gfx::MarkChanged(dst, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                   static_cast<int32_t>(y1 - y0));
}

}  // namespace persist
