// Clipping, fills, copies and blends: the row kernels behind the grp_*
// builtins and the sprite composition.
//
// Every blend here reduces to one form per byte, new = (b × d + (257 - b) × s)
// >> 8 with a weight b in 1..256, which stays inside 16 bits (257 × 255 =
// 65535) so the row loops vectorise on 16-bit lanes. b = 256 keeps the
// destination exactly ((256 d + s) >> 8 = d) and b = 1 writes the source
// exactly ((d + 256 s) >> 8 = s), so the "leave" and "write" cases of the
// alpha blend fold into the same loop through a 256-entry weight table.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/ops.h"

namespace gfx {
namespace {

// Row kernels are compiled for AVX2 and SSE4.1 as well as the baseline; the
// loader picks the best the processor offers. The loops are the same plain
// code for each.
#if defined(__x86_64__) && !defined(__clang__)
#define VELNOR_KERNEL __attribute__((target_clones("avx2", "sse4.1", "default"), noinline))
#else
#define VELNOR_KERNEL __attribute__((noinline))
#endif

inline int ClampT(int t) { return t < 0 ? 0 : t > 255 ? 255 : t; }

// d = (b × d + (257 - b) × s) >> 8 over n bytes with one weight.
VELNOR_KERNEL void BlendBytes(uint8_t* __restrict d, const uint8_t* __restrict s, int n, int b) {
  const uint16_t wd = static_cast<uint16_t>(b), ws = static_cast<uint16_t>(257 - b);
  for (int i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((wd * d[i] + ws * s[i]) >> 8);
}

void BlendBytesOverlap(uint8_t* d, const uint8_t* s, int n, int b) {
  const uint16_t wd = static_cast<uint16_t>(b), ws = static_cast<uint16_t>(257 - b);
  if (d <= s) {
    for (int i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((wd * d[i] + ws * s[i]) >> 8);
  } else {
    for (int i = n - 1; i >= 0; --i) d[i] = static_cast<uint8_t>((wd * d[i] + ws * s[i]) >> 8);
  }
}

// The alpha blend of n pixels: with a = α + t + 1, a >= 255 keeps the
// destination (weight 256), a <= 2 writes the source (weight 1), anything
// between blends with weight a. For t = 0 this is the rule for α alone
// (254 and up keep, 1 and below write, else α + 1).
//
// Three plain passes over blocks of pixels keep each loop simple enough for
// the vectoriser: the weight of each pixel, the weight of each byte, then
// the blend of contiguous bytes.
VELNOR_KERNEL void PixelWeights(uint16_t* __restrict w, const uint8_t* __restrict al, int n, int t1) {
  for (int x = 0; x < n; ++x) {
    const uint16_t a = static_cast<uint16_t>(al[x] + t1);
    w[x] = a >= 255 ? 256 : (a <= 2 ? 1 : a);
  }
}

VELNOR_KERNEL void ByteWeights(uint16_t* __restrict wb, const uint16_t* __restrict w, int n) {
  for (int x = 0; x < n; ++x) wb[3 * x] = wb[3 * x + 1] = wb[3 * x + 2] = w[x];
}

VELNOR_KERNEL void BlendWeighted(uint8_t* __restrict d, const uint8_t* __restrict s, const uint16_t* __restrict wb,
                                 int n) {
  for (int i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>((wb[i] * d[i] + static_cast<uint16_t>(257 - wb[i]) * s[i]) >> 8);
}

void AlphaMix(uint8_t* d, const uint8_t* s, const uint8_t* al, int n, int t1) {
  constexpr int kBlock = 256;
  alignas(64) uint16_t w[kBlock];
  alignas(64) uint16_t wb[kBlock * 3];
  for (int x = 0; x < n; x += kBlock) {
    const int m = std::min(kBlock, n - x);
    PixelWeights(w, al + x, m, t1);
    ByteWeights(wb, w, m);
    BlendWeighted(d + x * 3, s + x * 3, wb, m * 3);
  }
}

// Transparencies combine: dα = dα × (sα + 1) >> 8.
VELNOR_KERNEL void CombineAlpha(uint8_t* __restrict da, const uint8_t* __restrict sa, int n) {
  for (int x = 0; x < n; ++x) da[x] = static_cast<uint8_t>(da[x] * (sa[x] + 1) >> 8);
}

VELNOR_KERNEL void AddSaturated(uint8_t* __restrict d, const uint8_t* __restrict s, int n) {
  for (int i = 0; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>(d[i] + s[i]);
    d[i] = v < d[i] ? 255 : v;
  }
}

VELNOR_KERNEL void AddScaled(uint8_t* __restrict d, const uint8_t* __restrict s, int n, int c) {
  const uint16_t k = static_cast<uint16_t>(c);
  for (int i = 0; i < n; ++i) {
    const uint8_t add = static_cast<uint8_t>((k * s[i]) >> 8);
    const uint8_t v = static_cast<uint8_t>(d[i] + add);
    d[i] = v < d[i] ? 255 : v;
  }
}

VELNOR_KERNEL void MultiplyBytes(uint8_t* __restrict d, const uint8_t* __restrict s, int n, int b) {
  const uint16_t wb = static_cast<uint16_t>(b), wm = static_cast<uint16_t>(256 - b);
  for (int i = 0; i < n; ++i) {
    const uint16_t old = d[i];
    const uint16_t mul = static_cast<uint16_t>((old * (s[i] + 1)) >> 8);
    d[i] = static_cast<uint8_t>((wb * old + wm * mul) >> 8);
  }
}

// Row order for a same-page operation: bottom-up when the destination lies
// below the source, so every source row is read before it is overwritten.
template <typename RowFn>
void ForRows(const Page* src, const Page* dst, const CopyArea& a, RowFn fn) {
  if (src == dst && a.dy > a.sy) {
    for (int y = a.h - 1; y >= 0; --y) fn(y);
  } else {
    for (int y = 0; y < a.h; ++y) fn(y);
  }
}

// The palette of an 8-bit page as packed blue, green, red triples.
struct Palette3 {
  uint8_t bgr[256 * 3];
  explicit Palette3(const Page* p) {
    for (int i = 0; i < 256; ++i) {
      bgr[i * 3 + 0] = p->palette[i * 4 + 0];
      bgr[i * 3 + 1] = p->palette[i * 4 + 1];
      bgr[i * 3 + 2] = p->palette[i * 4 + 2];
    }
  }
};

void ExpandRow(const Palette3& pal, const uint8_t* s, uint8_t* out, int w) {
  for (int x = 0; x < w; ++x) std::memcpy(out + x * 3, pal.bgr + s[x] * 3, 3);
}

}  // namespace

// --- clipping

bool ClipRect(const Page* page, Rect* r) {
  if (r->x < 0) {
    r->w += r->x;
    r->x = 0;
  }
  if (r->y < 0) {
    r->h += r->y;
    r->y = 0;
  }
  if (int64_t{r->x} + r->w > page->width) r->w = page->width - r->x;
  if (int64_t{r->y} + r->h > page->height) r->h = page->height - r->y;
  return r->w > 0 && r->h > 0;
}

bool ClipCopy(const Page* src, const Page* dst, CopyArea* a) {
  if (a->w <= 0 || a->h <= 0) return false;
  if (a->sx < 0) {
    a->dx -= a->sx;
    a->w += a->sx;
    a->sx = 0;
  }
  if (a->sy < 0) {
    a->dy -= a->sy;
    a->h += a->sy;
    a->sy = 0;
  }
  if (int64_t{a->sx} + a->w > src->width) a->w = src->width - a->sx;
  if (int64_t{a->sy} + a->h > src->height) a->h = src->height - a->sy;
  if (a->dx < 0) {
    a->sx -= a->dx;
    a->w += a->dx;
    a->dx = 0;
  }
  if (a->dy < 0) {
    a->sy -= a->dy;
    a->h += a->dy;
    a->dy = 0;
  }
  if (int64_t{a->dx} + a->w > dst->width) a->w = dst->width - a->dx;
  if (int64_t{a->dy} + a->h > dst->height) a->h = dst->height - a->dy;
  return a->w > 0 && a->h > 0;
}

bool Intersect(const Rect& a, const Rect& b, Rect* out) {
  int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int64_t x1 = std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
  int64_t y1 = std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
  if (x1 <= x0 || y1 <= y0) return false;
  *out = Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
              static_cast<int32_t>(y1 - y0)};
  return true;
}

// --- fills

void FillRect(Page* p, const Rect& r, uint32_t colour) {
  if (p->eight_bit) {
    for (int y = 0; y < r.h; ++y) std::memset(Row(p, r.y + y) + r.x, static_cast<uint8_t>(colour), r.w);
    return;
  }
  std::vector<uint8_t> row(static_cast<size_t>(r.w) * 3);
  for (int x = 0; x < r.w; ++x) {
    row[x * 3 + 0] = ColourBlue(colour);
    row[x * 3 + 1] = ColourGreen(colour);
    row[x * 3 + 2] = ColourRed(colour);
  }
  for (int y = 0; y < r.h; ++y) std::memcpy(Row(p, r.y + y) + r.x * 3, row.data(), row.size());
}

void BlendFillRect(Page* p, const Rect& r, uint32_t colour, int t) {
  int b = std::clamp(t + 1, 1, 256);
  if (p->eight_bit) {
    std::vector<uint8_t> row(static_cast<size_t>(r.w), static_cast<uint8_t>(colour));
    for (int y = 0; y < r.h; ++y) BlendBytes(Row(p, r.y + y) + r.x, row.data(), r.w, b);
    return;
  }
  std::vector<uint8_t> row(static_cast<size_t>(r.w) * 3);
  for (int x = 0; x < r.w; ++x) {
    row[x * 3 + 0] = ColourBlue(colour);
    row[x * 3 + 1] = ColourGreen(colour);
    row[x * 3 + 2] = ColourRed(colour);
  }
  for (int y = 0; y < r.h; ++y) BlendBytes(Row(p, r.y + y) + r.x * 3, row.data(), r.w * 3, b);
}

// Per-channel lookup tables turn the 24-bit fills into one table read a byte.
template <typename F>
void MapChannels(Page* p, const Rect& r, uint32_t colour, F f) {
  uint8_t lut[3][256];
  const int k[3] = {ColourBlue(colour), ColourGreen(colour), ColourRed(colour)};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) lut[c][v] = static_cast<uint8_t>(f(v, k[c]));
  for (int y = 0; y < r.h; ++y) {
    uint8_t* d = Row(p, r.y + y) + r.x * 3;
    for (int x = 0; x < r.w; ++x) {
      d[x * 3 + 0] = lut[0][d[x * 3 + 0]];
      d[x * 3 + 1] = lut[1][d[x * 3 + 1]];
      d[x * 3 + 2] = lut[2][d[x * 3 + 2]];
    }
  }
}

void MultiplyFillRect(Page* p, const Rect& r, uint32_t colour) {
  MapChannels(p, r, colour, [](int c, int k) { return (k + 1) * c >> 8; });
}

void OverlayFillRect(Page* p, const Rect& r, uint32_t colour) {
  MapChannels(p, r, colour, [](int c, int k) {
    return c < 128 ? 2 * c * k / 255 : 2 * (c + k - c * k / 255) - 255;
  });
}

void InvertRect(Page* p, const Rect& r) {
  for (int y = 0; y < r.h; ++y) {
    uint8_t* d = Row(p, r.y + y) + r.x * 3;
    for (int i = 0; i < r.w * 3; ++i) d[i] = static_cast<uint8_t>(255 - d[i]);
  }
}

namespace {

// Maps one blue, green, red triple onto the dark..light ramp; t < 0 for no blend.
void SepiaPixel(uint8_t* px, const int dark[3], const int light[3], int t) {
  int wgt = px[0] + 4 * px[1] + 2 * px[2] + 1;
  int inv = 2049 - wgt;
  for (int c = 0; c < 3; ++c) {
    int mapped = (inv * dark[c] + wgt * light[c]) >> 11;
    if (t < 0) {
      px[c] = static_cast<uint8_t>(mapped);
    } else {
      int h = t + 1, l = 257 - h;
      px[c] = static_cast<uint8_t>((h * px[c] + l * mapped) / 256);
    }
  }
}

void Channels(uint32_t colour, int out[3]) {
  out[0] = ColourBlue(colour);
  out[1] = ColourGreen(colour);
  out[2] = ColourRed(colour);
}

}  // namespace

void SepiaRect(Page* p, const Rect& r, uint32_t dark, uint32_t light, int t) {
  int dk[3], lt[3];
  Channels(dark, dk);
  Channels(light, lt);
  if (t >= 0) t = ClampT(t);
  for (int y = 0; y < r.h; ++y) {
    uint8_t* d = Row(p, r.y + y) + r.x * 3;
    for (int x = 0; x < r.w; ++x) SepiaPixel(d + x * 3, dk, lt, t);
  }
}

void SepiaPalette(Page* p, uint32_t dark, uint32_t light, int t) {
  int dk[3], lt[3];
  Channels(dark, dk);
  Channels(light, lt);
  if (t >= 0) t = ClampT(t);
  for (int i = 0; i < 256; ++i) SepiaPixel(p->palette + i * 4, dk, lt, t);
}

void FillAlphaRect(Page* alpha, const Rect& r, uint8_t value) {
  Rect c = r;
  if (!ClipRect(alpha, &c)) return;
  for (int y = 0; y < c.h; ++y) std::memset(Row(alpha, c.y + y) + c.x, value, c.w);
}

// --- copies

void PlainCopy(const Page* src, Page* dst, const CopyArea& a) {
  if (!src->eight_bit && dst->eight_bit) return;
  if (src->eight_bit && !dst->eight_bit) {
    Palette3 pal(src);
    for (int y = 0; y < a.h; ++y) ExpandRow(pal, Row(src, a.sy + y) + a.sx, Row(dst, a.dy + y) + a.dx * 3, a.w);
    return;
  }
  const int bpp = src->eight_bit ? 1 : 3;
  const size_t n = static_cast<size_t>(a.w) * bpp;
  ForRows(src, dst, a, [&](int y) {
    std::memmove(Row(dst, a.dy + y) + a.dx * bpp, Row(src, a.sy + y) + a.sx * bpp, n);
  });
}

void SwapAreas(Page* p, Page* q, const CopyArea& a) {
  const int bpp = p->eight_bit ? 1 : 3;
  const size_t n = static_cast<size_t>(a.w) * bpp;
  // Both areas are read completely before either is written, so overlapping
  // areas of one page exchange as whole blocks (the second write wins where
  // they overlap).
  std::vector<uint8_t> from_p(n * a.h), from_q(n * a.h);
  for (int y = 0; y < a.h; ++y) {
    std::memcpy(&from_p[n * y], Row(p, a.sy + y) + a.sx * bpp, n);
    std::memcpy(&from_q[n * y], Row(q, a.dy + y) + a.dx * bpp, n);
  }
  for (int y = 0; y < a.h; ++y) std::memcpy(Row(q, a.dy + y) + a.dx * bpp, &from_p[n * y], n);
  for (int y = 0; y < a.h; ++y) std::memcpy(Row(p, a.sy + y) + a.sx * bpp, &from_q[n * y], n);
}

void ConstantBlend(const Page* src, Page* dst, const CopyArea& a, int t) {
  t = ClampT(t);
  if (!src->eight_bit && dst->eight_bit) return;
  const int b = t + 1;  // new = ((t + 1) × old + (256 - t) × src) >> 8
  if (src->eight_bit && !dst->eight_bit) {
    // T1[v] = v × (t + 1) >> 8, T2[v] = v × (256 - t) >> 8, new = T1[old] + T2[colour]:
    // two separately rounded halves, so not the same as the 24-bit formula.
    uint8_t t1[256], t2[256];
    for (int v = 0; v < 256; ++v) {
      t1[v] = static_cast<uint8_t>(v * (t + 1) >> 8);
      t2[v] = static_cast<uint8_t>(v * (256 - t) >> 8);
    }
    Palette3 pal(src);
    std::vector<uint8_t> row(static_cast<size_t>(a.w) * 3);
    for (int y = 0; y < a.h; ++y) {
      ExpandRow(pal, Row(src, a.sy + y) + a.sx, row.data(), a.w);
      uint8_t* d = Row(dst, a.dy + y) + a.dx * 3;
      for (int i = 0; i < a.w * 3; ++i) d[i] = static_cast<uint8_t>(t1[d[i]] + t2[row[i]]);
    }
    return;
  }
  const int bpp = src->eight_bit ? 1 : 3;
  ForRows(src, dst, a, [&](int y) {
    uint8_t* d = Row(dst, a.dy + y) + a.dx * bpp;
    const uint8_t* s = Row(src, a.sy + y) + a.sx * bpp;
    if (src == dst) BlendBytesOverlap(d, s, a.w * bpp, b);
    else BlendBytes(d, s, a.w * bpp, b);
  });
}

namespace {

// Eight alpha values at once: all at 254 or more (kept at t = 0), or all at
// 1 or less (written at t = 0).
inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr uint64_t kHigh7 = 0xFEFEFEFEFEFEFEFEull;
inline bool AllKept(const uint8_t* al) { return (Load8(al) & kHigh7) == kHigh7; }
inline bool AllWritten(const uint8_t* al) { return (Load8(al) & kHigh7) == 0; }

// One 24-bit row of the alpha blend. At t = 0 (sprites drawn as they are)
// whole runs of invisible pixels are skipped and opaque runs copied; the
// rest goes through AlphaMix.
void AlphaRow24(uint8_t* d, const uint8_t* s, const uint8_t* al, int w, int t) {
  if (t != 0) return AlphaMix(d, s, al, w, t + 1);
  int x = 0;
  while (x < w) {
    int e = x;
    while (e + 8 <= w && AllKept(al + e)) e += 8;
    if (e > x) {
      x = e;
      continue;
    }
    while (e + 8 <= w && AllWritten(al + e)) e += 8;
    if (e > x) {
      std::memcpy(d + x * 3, s + x * 3, static_cast<size_t>(e - x) * 3);
      x = e;
      continue;
    }
    e = std::min(x + 8, w);
    while (e + 8 <= w && !AllKept(al + e) && !AllWritten(al + e)) e += 8;
    AlphaMix(d + x * 3, s + x * 3, al + x, e - x, 1);
    x = e;
  }
}

void AlphaRow8(uint8_t* d, const uint8_t* s, const uint8_t* al, int w, int t) {
  for (int x = 0; x < w; ++x) {
    const int a = al[x] + t + 1;
    const int b = a >= 255 ? 256 : a <= 2 ? 1 : a;
    d[x] = static_cast<uint8_t>((b * d[x] + (257 - b) * s[x]) >> 8);
  }
}

}  // namespace

void AlphaBlend(const Page* src, const Page* src_alpha, Page* dst, Page* dst_alpha, const CopyArea& a,
                int t) {
  if (t >= 255) return;
  t = ClampT(t);
  if (!src->eight_bit && dst->eight_bit) return;
  const bool expand = src->eight_bit && !dst->eight_bit;
  std::vector<uint8_t> row;
  std::unique_ptr<Palette3> pal;
  if (expand) {
    pal = std::make_unique<Palette3>(src);
    row.resize(static_cast<size_t>(a.w) * 3);
  }
  ForRows(src, dst, a, [&](int y) {
    const uint8_t* s = Row(src, a.sy + y);
    const uint8_t* al = Row(src_alpha, a.sy + y) + a.sx;
    if (dst->eight_bit) {
      AlphaRow8(Row(dst, a.dy + y) + a.dx, s + a.sx, al, a.w, t);
      return;
    }
    const uint8_t* sp = s + a.sx * 3;
    if (expand) {
      ExpandRow(*pal, s + a.sx, row.data(), a.w);
      sp = row.data();
    } else if (src == dst) {
      row.assign(sp, sp + static_cast<size_t>(a.w) * 3);
      sp = row.data();
    }
    AlphaRow24(Row(dst, a.dy + y) + a.dx * 3, sp, al, a.w, t);
  });
  if (!dst_alpha) return;
  for (int y = 0; y < a.h; ++y) CombineAlpha(Row(dst_alpha, a.dy + y) + a.dx, Row(src_alpha, a.sy + y) + a.sx, a.w);
}

void AdditiveBlend(const Page* src, Page* dst, const CopyArea& a, int t) {
  if (t >= 255 || src->eight_bit || dst->eight_bit) return;
  t = ClampT(t);
  ForRows(src, dst, a, [&](int y) {
    uint8_t* d = Row(dst, a.dy + y) + a.dx * 3;
    const uint8_t* s = Row(src, a.sy + y) + a.sx * 3;
    if (t == 0) AddSaturated(d, s, a.w * 3);
    else AddScaled(d, s, a.w * 3, 255 - t);
  });
}

void MultiplyBlend(const Page* src, Page* dst, const CopyArea& a, int t) {
  if (src->eight_bit || dst->eight_bit) return;
  const int b = std::clamp(t + 1, 1, 256);
  ForRows(src, dst, a, [&](int y) {
    MultiplyBytes(Row(dst, a.dy + y) + a.dx * 3, Row(src, a.sy + y) + a.sx * 3, a.w * 3, b);
  });
}

void MaskFill(const Page* mask, Page* dst, Page* dst_alpha, const CopyArea& a, uint32_t colour) {
  if (dst->eight_bit) return;
  std::vector<uint8_t> row(static_cast<size_t>(a.w) * 3);
  for (int x = 0; x < a.w; ++x) {
    row[x * 3 + 0] = ColourBlue(colour);
    row[x * 3 + 1] = ColourGreen(colour);
    row[x * 3 + 2] = ColourRed(colour);
  }
  for (int y = 0; y < a.h; ++y) {
    const uint8_t* m = Row(mask, a.sy + y) + a.sx;
    AlphaRow24(Row(dst, a.dy + y) + a.dx * 3, row.data(), m, a.w, 0);
    if (dst_alpha) CombineAlpha(Row(dst_alpha, a.dy + y) + a.dx, m, a.w);
  }
}

void MulCopy8(const Page* src, Page* dst, const CopyArea& a) {
  ForRows(src, dst, a, [&](int y) {
    uint8_t* d = Row(dst, a.dy + y) + a.dx;
    const uint8_t* s = Row(src, a.sy + y) + a.sx;
    for (int x = 0; x < a.w; ++x) d[x] = static_cast<uint8_t>(d[x] * (s[x] + 1) >> 8);
  });
}

void ScreenCopy8(const Page* src, Page* dst, const CopyArea& a) {
  ForRows(src, dst, a, [&](int y) {
    uint8_t* d = Row(dst, a.dy + y) + a.dx;
    const uint8_t* s = Row(src, a.sy + y) + a.sx;
    for (int x = 0; x < a.w; ++x) d[x] = static_cast<uint8_t>(255 - ((255 - d[x]) * (256 - s[x]) >> 8));
  });
}

void DrawWithMode(const Page* src, Page* dst, const CopyArea& a, int t) {
  if (!src->eight_bit && dst->eight_bit) return;
  if (src->draw_mode == 1 && !src->eight_bit) return AdditiveBlend(src, dst, a, t);
  if (src->draw_mode == 3 && !src->eight_bit) return MultiplyBlend(src, dst, a, t);
  Page* dst_alpha = AlphaPage(dst);
  if (const Page* sa = AlphaPage(src)) return AlphaBlend(src, sa, dst, dst_alpha, a, t);
  t = ClampT(t);
  if (t > 0) ConstantBlend(src, dst, a, t);
  else PlainCopy(src, dst, a);
  if (!dst_alpha) return;
  for (int y = 0; y < a.h; ++y) {
    uint8_t* da = Row(dst_alpha, a.dy + y) + a.dx;
    if (t == 0) std::memset(da, 0, a.w);
    else for (int x = 0; x < a.w; ++x) da[x] = static_cast<uint8_t>(t * da[x] >> 8);
  }
}

}  // namespace gfx
