// Page kernels against their integer formulas: clipping, copies with
// overlap, the blends over every transparency and alpha value, fills, the
// geometric operations and the effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/ops.h"
#include "test_util.h"

namespace {

using gfx::CopyArea;
using gfx::Page;
using gfx::Rect;
using gfxtest::At;

// Channel values at both ends, next to both ends and around the 127/128 midpoint, where the shifts
// in the formulas round differently.
const int kSamples[] = {0, 1, 2, 63, 127, 128, 200, 254, 255};

// Records every page passed through it and releases them all when the test ends, including when an
// ASSERT returns early.
struct PageGuard {
  std::vector<Page*> pages;
  Page* operator()(Page* p) {
    pages.push_back(p);
    return p;
  }
  ~PageGuard() {
    for (Page* p : pages) gfx::ReleasePage(p, true);
  }
};

TEST(Clip, CopyClippingFollowsTheSourceRectangle) {
  PageGuard g;
  Page* src = g(gfx::CreatePage24(100, 50));
  Page* dst = g(gfx::CreatePage24(60, 40));
  struct Case {
    const char* what;
    CopyArea in;
    bool draws;
    CopyArea out;
  };
  // Fields run sx, sy, dx, dy, w, h; in the second case sx -10 becomes 0, dx moves to 10 and w
  // shrinks from 30 to 20, and the last case would overflow int32 if sx + w were added.
  const Case cases[] = {
      {"inside", {0, 0, 5, 5, 10, 10}, true, {0, 0, 5, 5, 10, 10}},
      {"negative sx moves the destination right", {-10, 0, 0, 0, 30, 5}, true, {0, 0, 10, 0, 20, 5}},
      {"negative dy moves the source down", {0, 0, 0, -3, 5, 10}, true, {0, 3, 0, 0, 5, 7}},
      {"source right edge", {95, 0, 0, 0, 10, 5}, true, {95, 0, 0, 0, 5, 5}},
      {"destination right edge", {0, 0, 55, 35, 10, 10}, true, {0, 0, 55, 35, 5, 5}},
      {"all outside", {0, 0, 60, 0, 10, 10}, false, {}},
      {"zero width", {0, 0, 0, 0, 0, 10}, false, {}},
      {"huge values do not wrap", {0x7FFFFFF0, 0, 0, 0, 0x7FFFFFF0, 5}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyArea a = c.in;
    // ClipCopy reports whether any area remains; the clipped rectangle is only compared when it
    // does.
    ASSERT_EQ(gfx::ClipCopy(src, dst, &a), c.draws);
    if (!c.draws) continue;
    EXPECT_EQ(a.sx, c.out.sx);
    EXPECT_EQ(a.sy, c.out.sy);
    EXPECT_EQ(a.dx, c.out.dx);
    EXPECT_EQ(a.dy, c.out.dy);
    EXPECT_EQ(a.w, c.out.w);
    EXPECT_EQ(a.h, c.out.h);
  }
}

TEST(Copy, SamePageCopiesReadTheSourceFirst) {
  PageGuard g;
  struct Case {
    const char* what;
    CopyArea a;
  };
  const Case cases[] = {
      {"right by one", {0, 0, 1, 0, 6, 4}},   {"left by two", {2, 0, 0, 0, 6, 4}},
      {"down by one", {0, 0, 0, 1, 8, 4}},    {"up by two", {0, 2, 0, 0, 8, 3}},
      {"diagonal", {0, 0, 1, 1, 7, 4}},       {"diagonal back", {1, 1, 0, 0, 7, 4}},
  };
  // Every overlap is run on both 8-bit and 24-bit pages.
  for (bool eight : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Page* p = g(eight ? gfxtest::TestImage8(8, 5, 1) : gfxtest::TestImage24(8, 5, 1));
      Page* before = g(gfx::ClonePage(p));
      gfx::PlainCopy(p, p, c.a);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
          // Inside the destination rectangle the expected pixel comes from the snapshot, offset
          // back to the source; outside it the pixel is unchanged, so overlapping copies must
          // behave as if the source were read in full first.
          bool inside = x >= c.a.dx && x < c.a.dx + c.a.w && y >= c.a.dy && y < c.a.dy + c.a.h;
          uint32_t want = inside ? At(before, x - c.a.dx + c.a.sx, y - c.a.dy + c.a.sy) : At(before, x, y);
          ASSERT_EQ(At(p, x, y), want) << x << "," << y;
        }
    }
  }
}

TEST(Copy, EightToTwentyFourUsesThePalette) {
  PageGuard g;
  Page* src = g(gfxtest::Page8(2, 1, {3, 200}));
  // The expected values imply Page8 gives each index the grey of its own value, so only the red
  // byte changed here differs: entry 3 reads 0x030311 and entry 200 reads 0xC8C8C8.
  src->palette[3 * 4 + 2] = 0x11;  // red of entry 3
  Page* dst = g(gfx::CreatePage24(2, 1));
  gfx::PlainCopy(src, dst, CopyArea{0, 0, 0, 0, 2, 1});
  EXPECT_EQ(At(dst, 0, 0), 0x030311u);
  EXPECT_EQ(At(dst, 1, 0), 0xC8C8C8u);
}

TEST(Blend, ConstantBlendMatchesItsFormula) {
  PageGuard g;
  for (int t : {0, 1, 100, 254, 255}) {
    for (int old : kSamples)
      for (int s : kSamples) {
        // Grey values put the same byte in every channel, so one scalar formula checks all three.
        Page* src = g(gfxtest::Page24(1, 1, {static_cast<uint32_t>(s * 0x010101)}));
        Page* dst = g(gfxtest::Page24(1, 1, {static_cast<uint32_t>(old * 0x010101)}));
        gfx::ConstantBlend(src, dst, CopyArea{0, 0, 0, 0, 1, 1}, t);
        // t weighs the old pixel: t 100, old 200 and s 0 give 101 × 200 >> 8 = 78; t 0 gives (old
        // + 256 s) >> 8 = s and t 255 gives old.
        const uint32_t want = ((t + 1) * old + (256 - t) * s) >> 8;
        ASSERT_EQ(At(dst, 0, 0), want * 0x010101) << t << " " << old << " " << s;
      }
  }
  // t = 0 is an exact copy, t = 255 leaves the destination.
  Page* src = g(gfxtest::TestImage24(9, 3, 4));
  Page* a = g(gfxtest::TestImage24(9, 3, 5));
  Page* b = g(gfx::ClonePage(a));
  gfx::ConstantBlend(src, a, CopyArea{0, 0, 0, 0, 9, 3}, 0);
  EXPECT_TRUE(gfxtest::SamePixels(a, src));
  Page* keep = g(gfx::ClonePage(b));
  gfx::ConstantBlend(src, b, CopyArea{0, 0, 0, 0, 9, 3}, 255);
  EXPECT_TRUE(gfxtest::SamePixels(b, keep));
}

TEST(Blend, EightBitSourceOntoColourUsesTheTwoTables) {
  PageGuard g;
  Page* src = g(gfxtest::Page8(1, 1, {77}));
  for (int t : {0, 37, 200}) {
    Page* dst = g(gfxtest::Page24(1, 1, {0x102030}));
    gfx::ConstantBlend(src, dst, CopyArea{0, 0, 0, 0, 1, 1}, t);
    // Each term is shifted on its own before adding, unlike the 24-bit formula: t 37, old 0x30 and
    // s 77 give 7 + 65 = 72.
    auto mix = [t](int old, int s) { return (old * (t + 1) >> 8) + (s * (256 - t) >> 8); };
    EXPECT_EQ(At(dst, 0, 0), static_cast<uint32_t>(mix(0x30, 77) | mix(0x20, 77) << 8 | mix(0x10, 77) << 16));
  }
}

// The alpha blend formula written out as described, for comparison.
int AlphaFormula(int s, int d, int alpha, int t) {
  // The source alpha weighs the destination: t 255 and up keeps d, and with t 0 an alpha of 254
  // and up keeps d while 1 and below copies s; otherwise alpha and t add, so alpha 100 and t 100
  // give (56 s + 201 d) >> 8.
  if (t >= 255) return d;
  if (t == 0) {
    if (alpha >= 254) return d;
    if (alpha <= 1) return s;
    int b = alpha + 1;
    return (b * d + (257 - b) * s) >> 8;
  }
  int a = alpha + t + 1;
  if (a >= 255) return d;
  if (a <= 2) return s;
  return (s * (257 - a) + a * d) >> 8;
}

TEST(Blend, AlphaBlendMatchesItsFormulaForEveryAlpha) {
  PageGuard g;
  for (int t : {0, 1, 2, 100, 200, 254, 255}) {
    std::vector<uint32_t> colours;
    std::vector<uint8_t> alphas;
    // One 256-pixel row covers every alpha value, and the source colour (al * 7) & 255 varies with
    // it.
    for (int al = 0; al < 256; ++al) {
      colours.push_back(static_cast<uint32_t>((al * 7) & 255) * 0x010101u);
      alphas.push_back(static_cast<uint8_t>(al));
    }
    Page* src = g(gfxtest::Page24(256, 1, colours));
    Page* sa = g(gfxtest::Page8(256, 1, alphas));
    std::vector<uint32_t> olds(256, 0x5A5A5Au);
    Page* dst = g(gfxtest::Page24(256, 1, olds));
    Page* da = g(gfxtest::Page8(256, 1, std::vector<uint8_t>(256, 200)));
    gfx::AlphaBlend(src, sa, dst, da, CopyArea{0, 0, 0, 0, 256, 1}, t);
    for (int al = 0; al < 256; ++al) {
      const int want = AlphaFormula((al * 7) & 255, 0x5A, al, t);
      ASSERT_EQ(At(dst, al, 0), static_cast<uint32_t>(want) * 0x010101u) << "t " << t << " alpha " << al;
      // The destination alpha is scaled by (al + 1) / 256: al 127 turns 200 into 100, and t 255
      // leaves it at 200.
      ASSERT_EQ(At(da, al, 0), t >= 255 ? 200u : static_cast<uint32_t>(200 * (al + 1) >> 8));
    }
  }
}

TEST(Blend, AdditiveAndMultiply) {
  PageGuard g;
  for (int t : {0, 1, 128, 255})
    for (int old : kSamples)
      for (int s : kSamples) {
        // Single-channel values sit in the low byte, and only that byte is checked.
        Page* src = g(gfxtest::Page24(1, 1, {static_cast<uint32_t>(s)}));
        Page* add = g(gfxtest::Page24(1, 1, {static_cast<uint32_t>(old)}));
        Page* mul = g(gfxtest::Page24(1, 1, {static_cast<uint32_t>(old)}));
        gfx::AdditiveBlend(src, add, CopyArea{0, 0, 0, 0, 1, 1}, t);
        gfx::MultiplyBlend(src, mul, CopyArea{0, 0, 0, 0, 1, 1}, t);
        // t 0 adds the whole source and other t add it scaled by (255 - t) / 256, capped at 255: t
        // 128, old 200 and s 200 give 200 + 99, capped to 255.
        int want_add = t == 255 ? old : t == 0 ? std::min(255, old + s) : std::min(255, old + ((255 - t) * s >> 8));
        int b = std::clamp(t + 1, 1, 256);
        // The product old × (s + 1) >> 8 is mixed back with old by b = t + 1, so t 255 gives old
        // again.
        int want_mul = (b * old + (256 - b) * (old * (s + 1) >> 8)) >> 8;
        ASSERT_EQ(At(add, 0, 0) & 255, static_cast<uint32_t>(want_add));
        ASSERT_EQ(At(mul, 0, 0) & 255, static_cast<uint32_t>(want_mul));
      }
}

TEST(Blend, DrawModeDispatchUpdatesTheDestinationAlpha) {
  PageGuard g;
  Page* src = g(gfxtest::Page24(1, 1, {0x808080}));
  Page* dst = g(gfxtest::Page24(1, 1, {0}));
  Page* da = g(gfxtest::Page8(1, 1, {200}));
  // Linking the alpha page's handle to dst is what makes DrawWithMode update da as well.
  dst->alpha = da->handle;
  gfx::DrawWithMode(src, dst, CopyArea{0, 0, 0, 0, 1, 1}, 100);
  // The destination alpha follows t × alpha >> 8: 100 × 200 >> 8 = 78, and t 0 then clears it.
  EXPECT_EQ(At(da, 0, 0), static_cast<uint32_t>(100 * 200 >> 8));
  gfx::DrawWithMode(src, dst, CopyArea{0, 0, 0, 0, 1, 1}, 0);
  EXPECT_EQ(At(da, 0, 0), 0u);
  EXPECT_EQ(At(dst, 0, 0), 0x808080u);
  src->draw_mode = 1;
  gfx::DrawWithMode(src, dst, CopyArea{0, 0, 0, 0, 1, 1}, 0);
  // Draw mode 1 adds the source to the destination, and 0x80 + 0x80 saturates at 0xFF.
  EXPECT_EQ(At(dst, 0, 0), 0xFFFFFFu);
}

TEST(Fill, FillsMatchTheirFormulas) {
  PageGuard g;
  const uint32_t colour = 0x40C010;
  for (int old : kSamples) {
    Page* p = g(gfxtest::Page24(3, 1, std::vector<uint32_t>(3, static_cast<uint32_t>(old) * 0x010101u)));
    gfx::MultiplyFillRect(p, Rect{0, 0, 1, 1}, colour);
    gfx::OverlayFillRect(p, Rect{1, 0, 1, 1}, colour);
    gfx::InvertRect(p, Rect{2, 0, 1, 1});
    const int k[3] = {0x10, 0xC0, 0x40};  // red, green, blue
    for (int c = 0; c < 3; ++c) {
      int mul = (k[c] + 1) * old >> 8;
      // Below 128 the overlay darkens; from 128 up it screens: old 200 and k 0x40 give 2 × (200 +
      // 64 − 50) − 255 = 173.
      int ov = old < 128 ? 2 * old * k[c] / 255 : 2 * (old + k[c] - old * k[c] / 255) - 255;
      EXPECT_EQ((At(p, 0, 0) >> (8 * c)) & 255, static_cast<uint32_t>(mul));
      EXPECT_EQ((At(p, 1, 0) >> (8 * c)) & 255, static_cast<uint32_t>(ov));
      EXPECT_EQ((At(p, 2, 0) >> (8 * c)) & 255, static_cast<uint32_t>(255 - old));
    }
  }
  // The blended fill: t = 255 keeps, t = 0 writes, t = 300 acts as 255.
  for (int t : {0, 255, 300, 100}) {
    Page* p = g(gfxtest::Page24(1, 1, {0x102030}));
    gfx::BlendFillRect(p, Rect{0, 0, 1, 1}, 0xF0E0D0, t);
    // b clamps t + 1 into 1..256, so t 300 acts as 255 and keeps the old pixel; t 100 gives (156 k
    // + 101 o) >> 8.
    const int b = std::clamp(t + 1, 1, 256);
    auto ch = [b](int k, int o) { return (k * (257 - b) + b * o) >> 8; };
    EXPECT_EQ(At(p, 0, 0), static_cast<uint32_t>(ch(0xD0, 0x30) | ch(0xE0, 0x20) << 8 | ch(0xF0, 0x10) << 16)) << t;
  }
}

TEST(Fill, SepiaRamp) {
  PageGuard g;
  Page* p = g(gfxtest::Page24(2, 1, {0x204080, 0x204080}));
  const uint32_t dark = 0x000010, light = 0xE0F0FF;
  gfx::SepiaRect(p, Rect{0, 0, 1, 1}, dark, light, -1);
  gfx::SepiaRect(p, Rect{1, 0, 1, 1}, dark, light, 64);
  const int b = 0x20, gr = 0x40, r = 0x80;
  // The weight b + 4 g + 2 r + 1 runs from 1 to 1786; here it is 545 and inv is 1504, so red maps
  // to (1504 × 0x10 + 545 × 0xFF) >> 11 = 79.
  const int wgt = b + 4 * gr + 2 * r + 1, inv = 2049 - wgt;
  const int d[3] = {0x00, 0x00, 0x10}, l[3] = {0xE0, 0xF0, 0xFF}, old[3] = {b, gr, r};
  for (int c = 0; c < 3; ++c) {
    int mapped = (inv * d[c] + wgt * l[c]) >> 11;
    int blended = (65 * old[c] + (257 - 65) * mapped) / 256;
    // The arrays are in blue, green, red order, so channel c sits at shift 8 × (2 − c).
    EXPECT_EQ((At(p, 0, 0) >> (8 * (2 - c))) & 255, static_cast<uint32_t>(mapped));
    EXPECT_EQ((At(p, 1, 0) >> (8 * (2 - c))) & 255, static_cast<uint32_t>(blended));
  }
}

TEST(Fill, MaskFillWithAlpha) {
  PageGuard g;
  Page* mask = g(gfxtest::Page8(4, 1, {0, 1, 128, 254}));
  Page* dst = g(gfxtest::Page24(4, 1, std::vector<uint32_t>(4, 0x000000)));
  Page* da = g(gfxtest::Page8(4, 1, std::vector<uint8_t>(4, 255)));
  // Mask values 0 and 1 write the full colour, 254 keeps the old black, 128 gives (128 × 255) >> 8
  // = 127, and the destination alpha becomes 255 × 129 >> 8 = 128.
  gfx::MaskFill(mask, dst, da, CopyArea{0, 0, 0, 0, 4, 1}, 0xFFFFFF);
  EXPECT_EQ(At(dst, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(dst, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(At(dst, 2, 0), static_cast<uint32_t>(((257 - 129) * 255) >> 8) * 0x010101u);
  EXPECT_EQ(At(dst, 3, 0), 0u);
  EXPECT_EQ(At(da, 2, 0), static_cast<uint32_t>(255 * 129 >> 8));
}

TEST(Geometry, StretchSelectsColumnsByErrorCounters) {
  PageGuard g;
  Page* src = g(gfxtest::Page8(4, 1, {10, 11, 12, 13}));
  struct Case {
    int32_t sw, dw;
    std::vector<uint32_t> want;
  };
  // Shrinking 4 to 2 takes the second of each pair and stretching 2 to 4 doubles each column; 3 to
  // 7 has no fixed answer and is only checked for order.
  const Case cases[] = {{4, 2, {11, 13}}, {2, 4, {10, 10, 11, 11}}, {4, 4, {10, 11, 12, 13}}, {3, 7, {}}};
  for (const Case& c : cases) {
    Page* dst = g(gfx::CreatePage8(c.dw, 1));
    gfx::StretchCopy(src, Rect{0, 0, c.sw, 1}, dst, Rect{0, 0, c.dw, 1});
    std::vector<uint32_t> got;
    for (int x = 0; x < c.dw; ++x) got.push_back(At(dst, x, 0));
    if (!c.want.empty()) {
      EXPECT_EQ(got, c.want) << c.sw << "->" << c.dw;
    }
    // The source values ascend, so any column selection that keeps their order gives a sorted row.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  }
  // A source rectangle beyond the page lands where the whole stretch would.
  Page* dst = g(gfx::CreatePage8(8, 1));
  // The source starts two columns before the page, so destination columns 0 and 1 are left
  // unwritten and columns 2 to 5 get 10 to 13.
  gfx::StretchCopy(src, Rect{-2, 0, 6, 1}, dst, Rect{0, 0, 6, 1});
  EXPECT_EQ(At(dst, 0, 0), 0u);
  EXPECT_EQ(At(dst, 2, 0), 10u);
  EXPECT_EQ(At(dst, 5, 0), 13u);
}

TEST(Geometry, RotateByAFullTurnCentresAPlainCopy) {
  PageGuard g;
  Page* src = g(gfxtest::TestImage24(10, 6, 2));
  Page* dst = g(gfx::CreatePage24(30, 20));
  // A full turn centres the 10-wide source on the 20-wide destination, placing it at x 5 to 14, so
  // column 4 stays black.
  gfx::RotateScaleCopy(src, Rect{0, 0, 10, 6}, dst, Rect{0, 0, 20, 6}, 360.0, 1.0, 1.0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(dst, x + 5, y), At(src, x, y));
  EXPECT_EQ(At(dst, 4, 0), 0u);
  Page* none = g(gfx::CreatePage24(30, 20));
  // A scale of 0.001 shrinks the picture to nothing, so every pixel must stay black.
  gfx::RotateScaleCopy(src, Rect{0, 0, 10, 6}, none, Rect{0, 0, 20, 6}, 45.0, 0.001, 1.0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(At(none, x, y), 0u);
}

TEST(Geometry, QuarterTurnsAndMirrorsAreExact) {
  PageGuard g;
  Page* src = g(gfxtest::TestImage24(8, 8, 7));
  // 90 degrees about the centre of an 8 x 8 square, and a horizontal mirror
  // (scale -1), sampled at pixel corners.
  Page* rot = g(gfx::CreatePage24(8, 8));
  gfx::RotateScaleCopy(src, Rect{0, 0, 8, 8}, rot, Rect{0, 0, 8, 8}, 90.0, 1.0, 1.0);
  Page* mir = g(gfx::CreatePage24(8, 8));
  gfx::RotateScaleCopy(src, Rect{0, 0, 8, 8}, mir, Rect{0, 0, 8, 8}, 0.0, -1.0, 1.0);
  int rotated = 0, mirrored = 0;
  // Row and column 0 are skipped because 8 − x would fall outside the page, leaving 7 × 7 = 49
  // pixels.
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) {
      rotated += At(rot, x, y) == At(src, y, 8 - x);
      mirrored += At(mir, x, y) == At(src, 8 - x, y);
    }
  EXPECT_EQ(rotated, 49);
  EXPECT_EQ(mirrored, 49);
}

// The bilinear scale written out from its description, single-threaded.
void BilinearReference(const Page* src, Rect s, Page* dst, Rect d, double fx, double fy) {
  // The centres are taken before clipping so the scale stays anchored on the unclipped rectangles.
  int64_t csx = s.x + s.w / 2, csy = s.y + s.h / 2, cdx = d.x + d.w / 2, cdy = d.y + d.h / 2;
  gfx::ClipRect(src, &s);
  gfx::ClipRect(dst, &d);
  // Steps carry 14 fractional bits: F is the source step per destination column, so fx 2 gives
  // 8192, half a source pixel.
  int64_t F = static_cast<int64_t>(16384 / fx), L = static_cast<int64_t>(16384 / fy);
  // G and M are the source position of the first destination pixel, shifted by half a step and by
  // half a pixel (8192) so samples fall on pixel centres.
  int64_t G = csx * 16384 + F / 2 - F * (cdx - d.x) - 8192, M = csy * 16384 + L / 2 - L * (cdy - d.y) - 8192;
  // The loops that follow trim columns and rows until each sample and its right or lower neighbour
  // lie inside the source.
  int X0 = d.x, n = d.w, Y0 = d.y, rows = d.h;
  while (n > 0 && G < int64_t{s.x} * 16384) G += F, ++X0, --n;
  while (n > 0 && G + F * (n - 1) >= (int64_t{s.x} + s.w) * 16384 - 16384) --n;
  while (rows > 0 && M < int64_t{s.y} * 16384) M += L, ++Y0, --rows;
  while (rows > 0 && M + L * (rows - 1) >= (int64_t{s.y} + s.h) * 16384 - 16384) --rows;
  const int bpp = src->eight_bit ? 1 : 3;
  for (int k = 0; k < rows; ++k) {
    int64_t m = M + k * L;
    // wy takes the top 8 of the 14 fraction bits as the vertical weight.
    int y0 = static_cast<int>(m >> 14), wy = static_cast<int>((m >> 6) & 255);
    for (int j = 0; j < n; ++j) {
      int64_t gg = G + j * F;
      int x0 = static_cast<int>(gg >> 14), f = static_cast<int>(gg & 16383);
      for (int c = 0; c < bpp; ++c) {
        auto h = [&](int yy) {
          const uint8_t* p = gfx::Row(src, yy);
          // At a step of exactly 16384 (fx 1) columns are copied from the first source column plus
          // j, without horizontal interpolation.
          if (F == 16384) return int{p[(G >> 14) * bpp + j * bpp + c]};
          return (p[x0 * bpp + c] * (16384 - f) + p[(x0 + 1) * bpp + c] * f) >> 14;
        };
        gfx::Row(dst, Y0 + k)[(X0 + j) * bpp + c] = static_cast<uint8_t>(((wy + 1) * h(y0 + 1) + (256 - wy) * h(y0)) >> 8);
      }
    }
  }
}

TEST(Geometry, BilinearScaleMatchesItsDescriptionThreadedOrNot) {
  PageGuard g;
  struct Case {
    int sw, sh, dw, dh;
    double fx, fy;
    bool eight;
  };
  const Case cases[] = {{40, 30, 80, 60, 2.0, 2.0, false},  {64, 120, 32, 300, 0.5, 2.5, false},
                        {33, 150, 50, 120, 1.5, 0.8, true}, {20, 20, 20, 20, 1.0, 1.5, false},
                        {300, 200, 150, 100, 0.5, 0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    Page* src = g(c.eight ? gfxtest::TestImage8(c.sw, c.sh, 3) : gfxtest::TestImage24(c.sw, c.sh, 3));
    Page* got = g(c.eight ? gfx::CreatePage8(c.dw + 10, c.dh + 10) : gfx::CreatePage24(c.dw + 10, c.dh + 10));
    Page* want = g(gfx::ClonePage(got));
    // The destination sits 5 pixels inside a page 10 larger, so the clone comparison also checks
    // that nothing outside the rectangle is written.
    ASSERT_TRUE(gfx::BilinearScale(src, Rect{0, 0, c.sw, c.sh}, got, Rect{5, 5, c.dw, c.dh}, c.fx, c.fy));
    BilinearReference(src, Rect{0, 0, c.sw, c.sh}, want, Rect{5, 5, c.dw, c.dh}, c.fx, c.fy);
    EXPECT_TRUE(gfxtest::SamePixels(got, want));
    // Only the first three mismatching pixels are listed, to keep the failure output short.
    for (int y = 0, shown = 0; y < got->height && shown < 3; ++y)
      for (int x = 0; x < got->width && shown < 3; ++x)
        if (At(got, x, y) != At(want, x, y)) {
          ADD_FAILURE() << x << "," << y << " got " << std::hex << At(got, x, y) << " want " << At(want, x, y);
          ++shown;
        }
  }
  Page* p8 = g(gfx::CreatePage8(4, 4));
  Page* p24 = g(gfx::CreatePage24(4, 4));
  // A scale between an 8-bit and a 24-bit page is expected to be refused.
  EXPECT_FALSE(gfx::BilinearScale(p8, Rect{0, 0, 4, 4}, p24, Rect{0, 0, 4, 4}, 1.0, 1.0));
}

TEST(Effects, MosaicBlocksAreUniformAverages) {
  PageGuard g;
  Page* src = g(gfxtest::TestImage24(20, 12, 1));
  Page* dst = g(gfx::CreatePage24(20, 12));
  gfx::Mosaic(src, dst, CopyArea{0, 0, 0, 0, 20, 12}, 4);
  // w mod 4 = 0: blocks start at -4 + 0 and so align with multiples of 4.
  for (int by = 0; by < 12; by += 4)
    for (int bx = 0; bx < 20; bx += 4)
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) ASSERT_EQ(At(dst, x, y), At(dst, bx, by));
}

TEST(Effects, EdgeCopyModes) {
  PageGuard g;
  struct Case {
    uint32_t command;
    uint32_t src, dst, want;
  };
  // The top byte of a command picks the operation and the low three bytes are the colour c; in the
  // blend row d 0xF0 and s 0x0F give (5 × 240 + 10 × 15) / 15 = 90, which is 0x5A.
  const Case cases[] = {
      {0x00000000, 0x102030, 0x405060, 0x102030},   // copy
      {0x15101010, 0x10F0F8, 0x000000, 0x20FFFF},   // s + c, saturating
      {0x25101010, 0x100008, 0x000000, 0x000000},   // s - c, floored
      {0x05000000, 0x00000F, 0x0000F0, 0x00005A},   // (5 d + 10 s) / 15
      {0x50101010, 0x000000, 0x0000F8, 0x1010FF},   // d + c
      {0x80123456, 0x000000, 0x000000, 0x123456},   // c
      {0xC0123456, 0x000000, 0x000001, 0x000001},   // unchanged
  };
  for (const Case& c : cases) {
    Page* src = g(gfxtest::Page24(1, 1, {c.src}));
    Page* dst = g(gfxtest::Page24(1, 1, {c.dst}));
    Page* table = g(gfxtest::Page8(1, 1, {7}));
    // Commands are indexed by the table page's 8-bit value, and only entry 7, the value under the
    // pixel, is set.
    std::vector<int32_t> cmds(256, 0);
    cmds[7] = static_cast<int32_t>(c.command);
    gfx::EdgeCopy(src, dst, table, CopyArea{0, 0, 0, 0, 1, 1}, cmds.data());
    EXPECT_EQ(At(dst, 0, 0), c.want) << std::hex << c.command;
  }
}

}  // namespace
