// Geometric page operations: the rotated and scaled copy (16.16 fixed point,
// nearest pixel), the bilinear scale (14 fraction bits, rows split among
// worker threads for tall sources) and the stretch with error counters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "graphics/ops.h"

namespace gfx {
namespace {

#if defined(__x86_64__) && !defined(__clang__)
#define VELNOR_KERNEL __attribute__((target_clones("avx2", "sse4.1", "default"), noinline))
#else
#define VELNOR_KERNEL __attribute__((noinline))
#endif

// --- bilinear scale

// The vertical step: ((wy + 1) × lower + (256 - wy) × upper) >> 8, which
// stays within 16 bits (257 × 255).
VELNOR_KERNEL void MixRows(uint8_t* __restrict d, const uint8_t* __restrict upper, const uint8_t* __restrict lower,
                           size_t n, uint32_t wy) {
  const uint16_t w1 = static_cast<uint16_t>(wy + 1), w0 = static_cast<uint16_t>(256 - wy);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((w1 * lower[i] + w0 * upper[i]) >> 8);
}

struct Bilinear {
  const Page* src;
  Page* dst;
  int bpp;
  int32_t sx0, sw;   // clipped source columns
  int32_t X0, n;     // first destination column and count
  int32_t Y0, rows;  // first destination row and count
  int64_t G, F;      // source x of the first column and step, 14 fraction bits
  int64_t M, L;      // the same for rows
};

// Resamples source row y horizontally into out (n pixels).
void ResampleRow(const Bilinear& b, int32_t y, uint8_t* out) {
  const uint8_t* p = Row(b.src, y);
  const int bpp = b.bpp;
  if (b.F == 16384) {
    std::memcpy(out, p + (b.G >> 14) * bpp, static_cast<size_t>(b.n) * bpp);
    return;
  }
  for (int32_t j = 0; j < b.n; ++j) {
    int64_t g = b.G + j * b.F;
    int64_t x0 = g >> 14;
    uint32_t f = static_cast<uint32_t>(g & 16383);
    const uint8_t* a = p + x0 * bpp;
    for (int c = 0; c < bpp; ++c)
      out[j * bpp + c] = static_cast<uint8_t>((a[c] * (16384 - f) + a[c + bpp] * f) >> 14);
  }
}

void ScaleRows(const Bilinear& b, int32_t k0, int32_t k1) {
  const size_t bytes = static_cast<size_t>(b.n) * b.bpp;
  std::vector<uint8_t> upper(bytes), lower(bytes);
  int64_t have = -1;  // source row held in `upper`; `lower` holds have + 1
  for (int32_t k = k0; k < k1; ++k) {
    int64_t m = b.M + k * b.L;
    int64_t y0 = m >> 14;
    uint32_t wy = static_cast<uint32_t>((m >> 6) & 255);
    if (y0 != have) {
      if (have >= 0 && y0 == have + 1) {
        std::swap(upper, lower);
      } else {
        ResampleRow(b, static_cast<int32_t>(y0), upper.data());
      }
      ResampleRow(b, static_cast<int32_t>(y0 + 1), lower.data());
      have = y0;
    }
    MixRows(Row(b.dst, b.Y0 + k) + static_cast<size_t>(b.X0) * b.bpp, upper.data(), lower.data(), bytes, wy);
  }
}

int WorkerCount() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) n = 1;
  return n > 7 ? 8 : n > 3 ? 4 : n > 1 ? 2 : 1;
}

// Narrows [first, first + count) so that every sample and its right (lower)
// neighbour lie inside [lo, lo + len) of the source.
void Narrow(int64_t* start, int64_t step, int32_t* first, int32_t* count, int32_t lo, int32_t len) {
  while (*count > 0 && *start < int64_t{lo} * 16384) {
    *start += step;
    ++*first;
    --*count;
  }
  const int64_t limit = (int64_t{lo} + len) * 16384 - 16384;
  while (*count > 0 && *start + step * (*count - 1) >= limit) --*count;
}

}  // namespace

bool BilinearScale(const Page* src, const Rect& s, Page* dst, const Rect& d, double scale_x, double scale_y) {
  if (src->eight_bit != dst->eight_bit) {
    std::fputs("HQGrpModifyCopy NotSupportFormat\n", stderr);
    return false;
  }
  const int64_t csx = s.x + s.w / 2, csy = s.y + s.h / 2;
  const int64_t cdx = d.x + d.w / 2, cdy = d.y + d.h / 2;
  Rect sc = s, dc = d;
  if (!ClipRect(src, &sc) || !ClipRect(dst, &dc)) return true;
  Bilinear b{};
  b.src = src;
  b.dst = dst;
  b.bpp = src->eight_bit ? 1 : 3;
  b.F = static_cast<int64_t>(16384 / scale_x);
  b.L = static_cast<int64_t>(16384 / scale_y);
  if (b.F <= 0 || b.L <= 0) return true;
  b.X0 = dc.x;
  b.n = dc.w;
  b.Y0 = dc.y;
  b.rows = dc.h;
  b.G = csx * 16384 + b.F / 2 - b.F * (cdx - b.X0) - 8192;
  b.M = csy * 16384 + b.L / 2 - b.L * (cdy - b.Y0) - 8192;
  Narrow(&b.G, b.F, &b.X0, &b.n, sc.x, sc.w);
  Narrow(&b.M, b.L, &b.Y0, &b.rows, sc.y, sc.h);
  if (b.n <= 0 || b.rows <= 0) return true;
  const int k = sc.h >= 100 ? WorkerCount() : 1;
  if (k == 1 || b.rows < k) {
    ScaleRows(b, 0, b.rows);
    return true;
  }
  std::vector<std::thread> workers;
  const int32_t part = b.rows / k;
  for (int i = 0; i < k; ++i) {
    int32_t k0 = i * part, k1 = i == k - 1 ? b.rows : k0 + part;
    workers.emplace_back([&b, k0, k1] { ScaleRows(b, k0, k1); });
  }
  for (std::thread& t : workers) t.join();
  return true;
}

// --- rotate and scale

namespace {

// A copy of s centred in d, with the copy clipping.
CopyArea CentredArea(const Rect& s, const Rect& d) {
  return CopyArea{s.x, s.y, d.x + (d.w - s.w + 1) / 2, d.y + (d.h - s.h + 1) / 2, s.w, s.h};
}

struct Sampler {
  int64_t I, E, H, D;      // 16.16 steps
  int64_t csx, csy;        // source centre
  int64_t cdx, cdy;        // destination centre
};

void RotateRows(const Page* src, const Page* sa, const Rect& sc, Page* dst, Page* da, const Rect& dc,
                const Sampler& m) {
  const bool expand = src->eight_bit && !dst->eight_bit;
  const int sb = src->eight_bit ? 1 : 3, db = dst->eight_bit ? 1 : 3;
  const int64_t x_lo = int64_t{sc.x}, x_hi = int64_t{sc.x} + sc.w;
  const int64_t y_lo = int64_t{sc.y}, y_hi = int64_t{sc.y} + sc.h;
  for (int32_t Y = dc.y; Y < dc.y + dc.h; ++Y) {
    uint8_t* drow = Row(dst, Y);
    uint8_t* arow = da ? Row(da, Y) : nullptr;
    bool entered = false;
    for (int32_t X = dc.x; X < dc.x + dc.w; ++X) {
      int64_t u = m.csx * 65536 + m.I * (X - m.cdx) + m.H * (Y - m.cdy);
      int64_t v = m.csy * 65536 + m.E * (X - m.cdx) + m.D * (Y - m.cdy);
      int64_t px = u >> 16, py = v >> 16;
      bool inside = px >= x_lo && px < x_hi && py >= y_lo && py < y_hi;
      if (!inside) {
        if (entered) break;
        continue;
      }
      entered = true;
      const uint8_t* sp = Row(src, static_cast<int32_t>(py)) + px * sb;
      uint8_t* dp = drow + static_cast<ptrdiff_t>(X) * db;
      if (expand) std::memcpy(dp, src->palette + *sp * 4, 3);
      else std::memcpy(dp, sp, static_cast<size_t>(sb));
      if (arow) arow[X] = sa ? Row(sa, static_cast<int32_t>(py))[px] : 0;
    }
  }
}

}  // namespace

void RotateScaleCopy(const Page* src, const Rect& s, Page* dst, const Rect& d, double angle, double scale_x,
                     double scale_y) {
  if (!(std::fabs(scale_x) > 0.002) || !(std::fabs(scale_y) > 0.002)) return;
  if (!src->eight_bit && dst->eight_bit) return;
  if (!std::isfinite(angle)) return;
  const Page* sa = AlphaPage(src);
  Page* da = AlphaPage(dst);
  const double milli = std::trunc(angle * 1000.0);
  const bool square = std::fmod(milli, 360000.0) == 0.0;
  if (square && scale_x == 1.0 && scale_y == 1.0) {
    CopyArea a = CentredArea(s, d);
    CopyArea colour = a;
    if (ClipCopy(src, dst, &colour)) PlainCopy(src, dst, colour);
    if (!da) return;
    if (sa) {
      if (ClipCopy(sa, da, &a)) PlainCopy(sa, da, a);
    } else {
      FillAlphaRect(da, d, 0);
    }
    return;
  }
  if (square && scale_x > 0 && scale_y > 0) {
    BilinearScale(src, s, dst, d, scale_x, scale_y);
    if (!da) return;
    if (sa) BilinearScale(sa, s, da, d, scale_x, scale_y);
    else FillAlphaRect(da, d, 0);
    return;
  }
  const double theta = -angle * 0.017453292519444445;
  const double c = std::cos(theta) * 65536, sn = std::sin(theta) * 65536;
  Sampler m{};
  m.I = static_cast<int64_t>(c / scale_x);
  m.E = static_cast<int64_t>(sn / scale_y);
  m.H = static_cast<int64_t>(-sn / scale_x);
  m.D = static_cast<int64_t>(c / scale_y);
  m.csx = s.x + s.w / 2;
  m.csy = s.y + s.h / 2;
  m.cdx = d.x + d.w / 2;
  m.cdy = d.y + d.h / 2;
  Rect sc = s, dc = d;
  if (!ClipRect(src, &sc) || !ClipRect(dst, &dc)) return;
  RotateRows(src, sa, sc, dst, da, dc, m);
}

// --- stretch

namespace {

// Source index for each of the D outputs selected from S inputs.
std::vector<int32_t> Selection(int32_t S, int32_t D) {
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(D));
  if (S == D) {
    for (int32_t i = 0; i < D; ++i) out.push_back(i);
  } else if (S > D) {
    int64_t err = S / 2;
    for (int32_t i = 0; i < S && static_cast<int32_t>(out.size()) < D; ++i) {
      err -= D;
      if (err < 0) {
        out.push_back(i);
        err += S;
      }
    }
  } else {
    int32_t col = 0;
    out.push_back(0);
    int64_t err = D - 1;
    while (static_cast<int32_t>(out.size()) < D) {
      err -= S;
      if (err < 0) {
        col = std::min(col + 1, S - 1);
        err += D;
      }
      out.push_back(col);
    }
  }
  while (static_cast<int32_t>(out.size()) < D) out.push_back(S - 1);
  return out;
}

// Clips one axis of the stretch: the source span to [0, page), moving and
// resizing the destination span in proportion, then the destination span to
// [0, dpage), moving and resizing the source span in proportion.
bool ClipAxis(int32_t* s0, int32_t* sl, int32_t spage, int32_t* d0, int32_t* dl, int32_t dpage) {
  if (*sl <= 0 || *dl <= 0) return false;
  int64_t S = *sl, D = *dl;
  if (*s0 < 0) {
    *d0 = static_cast<int32_t>(*d0 - int64_t{*s0} * D / S);
    int64_t left = S + *s0;
    *s0 = 0;
    if (left <= 0) return false;
    int64_t nd = left * D / S;
    S = left;
    D = nd;
  }
  if (*s0 + S > spage) {
    int64_t left = spage - int64_t{*s0};
    if (left <= 0) return false;
    D = left * D / S;
    S = left;
  }
  if (S <= 0 || D <= 0) return false;
  // Destination clipping: sx -= dx × sw / dw for a negative dx, then
  // sw = clipped dw × sw / dw, with the sizes before this step.
  int64_t nd0 = *d0, nD = D;
  if (nd0 < 0) {
    nD += nd0;
    nd0 = 0;
  }
  if (nd0 + nD > dpage) nD = dpage - nd0;
  if (nD <= 0) return false;
  int64_t ns0 = *s0, nS = S;
  if (nD != D) {
    if (*d0 < 0) ns0 = *s0 - int64_t{*d0} * S / D;
    nS = nD * S / D;
  }
  if (nS <= 0) return false;
  *s0 = static_cast<int32_t>(ns0);
  *sl = static_cast<int32_t>(nS);
  *d0 = static_cast<int32_t>(nd0);
  *dl = static_cast<int32_t>(nD);
  return true;
}

}  // namespace

void StretchCopy(const Page* src, Rect s, Page* dst, Rect d) {
  if (!src->eight_bit && dst->eight_bit) return;
  if (!ClipAxis(&s.x, &s.w, src->width, &d.x, &d.w, dst->width)) return;
  if (!ClipAxis(&s.y, &s.h, src->height, &d.y, &d.h, dst->height)) return;
  const std::vector<int32_t> cols = Selection(s.w, d.w);
  const std::vector<int32_t> rows = Selection(s.h, d.h);
  const bool expand = src->eight_bit && !dst->eight_bit;
  const int db = dst->eight_bit ? 1 : 3;
  const size_t row_bytes = static_cast<size_t>(d.w) * db;
  // Stretched rows are built in a buffer first, so a page stretched onto
  // itself reads its source before writing.
  std::vector<uint8_t> out(row_bytes * d.h);
  for (int32_t k = 0; k < d.h; ++k) {
    uint8_t* o = &out[row_bytes * k];
    if (k > 0 && rows[k] == rows[k - 1]) {
      std::memcpy(o, o - row_bytes, row_bytes);
      continue;
    }
    const uint8_t* sp = Row(src, s.y + rows[k]);
    for (int32_t j = 0; j < d.w; ++j) {
      int32_t x = s.x + cols[j];
      if (expand) std::memcpy(o + j * 3, src->palette + sp[x] * 4, 3);
      else if (db == 1) o[j] = sp[x];
      else std::memcpy(o + j * 3, sp + x * 3, 3);
    }
  }
  for (int32_t k = 0; k < d.h; ++k) std::memcpy(Row(dst, d.y + k) + d.x * db, &out[row_bytes * k], row_bytes);
}

}  // namespace gfx
