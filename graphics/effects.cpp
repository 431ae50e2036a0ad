// Effect kernels: the mosaic and the edging copy that outlined text and
// button art are drawn with.
#include <algorithm>
#include <cstring>

#include "graphics/ops.h"
#include "runtime/vm.h"

namespace gfx {

// The block grid is offset by half the leftover and starts one block early, so partial blocks sit
// evenly at both edges. For example, h=10 and d=4 give rows of 1, 4, 4 and 1. Each block takes the
// average of three random source pixels.
void Mosaic(const Page* src, Page* dst, const CopyArea& a, int block) {
  if (src->eight_bit || dst->eight_bit) return;
  const int d = std::max(block, 1);
  const Rect area{a.dx, a.dy, a.w, a.h};
  const int32_t ox = a.sx - a.dx, oy = a.sy - a.dy;
  for (int64_t by = int64_t{a.dy} + (a.h % d) / 2 - d; by < int64_t{a.dy} + a.h; by += d) {
    for (int64_t bx = int64_t{a.dx} + (a.w % d) / 2 - d; bx < int64_t{a.dx} + a.w; bx += d) {
      Rect cell;
      if (!Intersect(Rect{static_cast<int32_t>(bx), static_cast<int32_t>(by), d, d}, area, &cell)) continue;
      int sum[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        int32_t x = cell.x + ox + rt::NextRandom() % cell.w;
        int32_t y = cell.y + oy + rt::NextRandom() % cell.h;
        const uint8_t* p = Row(src, y) + x * 3;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
      const uint8_t avg[3] = {static_cast<uint8_t>(sum[0] / 3), static_cast<uint8_t>(sum[1] / 3),
                              static_cast<uint8_t>(sum[2] / 3)};
      for (int32_t y = 0; y < cell.h; ++y) {
        uint8_t* q = Row(dst, cell.y + y) + cell.x * 3;
        for (int32_t x = 0; x < cell.w; ++x) std::memcpy(q + x * 3, avg, 3);
      }
    }
  }
}

namespace {

// One pixel of the edging copy; returns the mode byte for the alpha step.
void EdgePixel(const uint8_t* s, uint8_t* d, uint32_t cmd) {
  // The top byte selects the operation. Below 64 the low nibble v blends, as d=(v·d+(15−v)·s)/15
  // (v=5 gives 5d+10s over 15), or bits 0x30 add or subtract the colour to the source with
  // saturation. From 64 to 127 the colour is added to or subtracted from the destination. From 128
  // to 191 the colour is written as is.
  const int mm = static_cast<int>(cmd >> 24);
  const int v = mm & 15, e = mm & 0x30;
  const int c[3] = {static_cast<int>((cmd >> 16) & 255), static_cast<int>((cmd >> 8) & 255),
                    static_cast<int>(cmd & 255)};
  if (mm == 0) {
    std::memcpy(d, s, 3);
  } else if (mm < 64) {
    for (int k = 0; k < 3; ++k) {
      if (e == 0) d[k] = static_cast<uint8_t>((v * d[k] + (15 - v) * s[k]) / 15);
      else if (e == 0x10) d[k] = static_cast<uint8_t>(std::min(255, s[k] + c[k]));
      else if (e == 0x20) d[k] = static_cast<uint8_t>(std::max(0, s[k] - c[k]));
    }
  } else if (mm < 128) {
    for (int k = 0; k < 3; ++k) {
      if (e == 0x10) d[k] = static_cast<uint8_t>(std::min(255, d[k] + c[k]));
      else if (e == 0x20) d[k] = static_cast<uint8_t>(std::max(0, d[k] - c[k]));
    }
  } else if (mm < 192) {
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(c[k]);
  }
}

// Below 64 the source alpha is taken. At 128 the two alphas multiply, so 255·255>>8 gives 254.
// From 129 to 191 the smallest of both alphas and (mm&15)·17 is taken, spanning 0 to 255.
uint8_t EdgeAlpha(uint8_t sa, uint8_t da, uint32_t cmd) {
  const int mm = static_cast<int>(cmd >> 24);
  if (mm < 64) return sa;
  if (mm < 128 || mm >= 192) return da;
  if (mm == 128) return static_cast<uint8_t>(da * sa >> 8);
  return static_cast<uint8_t>(std::min({int{da}, int{sa}, (mm & 15) * 17}));
}

}  // namespace

// Each table byte, read at the source position, indexes commands, so commands needs an entry for
// every byte value in the area. Rows are read without clipping. The alpha step runs only when both
// pages have alpha pages.
void EdgeCopy(const Page* src, Page* dst, const Page* table, const CopyArea& a, const int32_t* commands) {
  if (src->eight_bit || dst->eight_bit || !table->eight_bit) return;
  const Page* sa = AlphaPage(src);
  Page* da = AlphaPage(dst);
  for (int32_t y = 0; y < a.h; ++y) {
    const uint8_t* s = Row(src, a.sy + y) + a.sx * 3;
    const uint8_t* t = Row(table, a.sy + y) + a.sx;
    uint8_t* d = Row(dst, a.dy + y) + a.dx * 3;
    for (int32_t x = 0; x < a.w; ++x) EdgePixel(s + x * 3, d + x * 3, static_cast<uint32_t>(commands[t[x]]));
    if (!sa || !da) continue;
    const uint8_t* sar = Row(sa, a.sy + y) + a.sx;
    uint8_t* dar = Row(da, a.dy + y) + a.dx;
    for (int32_t x = 0; x < a.w; ++x) dar[x] = EdgeAlpha(sar[x], dar[x], static_cast<uint32_t>(commands[t[x]]));
  }
}

}  // namespace gfx
