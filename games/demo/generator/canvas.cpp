// The drawing surface of the demo's pictures (see canvas.h).
#include "games/demo/generator/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/codec.h"
#include "platform/file.h"

namespace demo {
namespace {

// Clamps to 0..1 before scaling, so out-of-range channels saturate instead of wrapping, and rounds
// to the nearest byte: 0.5 gives 127.5, which rounds to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Coverage of a pixel whose centre lies d pixels inside an edge (negative:
// outside): a one-pixel ramp.
float EdgeCoverage(float d) { return std::clamp(d + 0.5f, 0.0f, 1.0f); }

// Turns a float bounding box into an inclusive pixel range, grown by one pixel on each side so the
// half-pixel ramp of EdgeCoverage is not cut off, then clamped to the canvas. The range is empty
// (start > end) when the box lies wholly off the canvas, so callers' loops then run zero times.
// Example: x0 = 10.3 gives floor 10, minus 1, so 9.
void Clip(const Canvas& cv, float x0, float y0, float x1, float y1, int* ix0, int* iy0, int* ix1, int* iy1) {
  *ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  *iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  *ix1 = std::min(cv.w - 1, static_cast<int>(std::ceil(x1)) + 1);
  *iy1 = std::min(cv.h - 1, static_cast<int>(std::ceil(y1)) + 1);
}

// Signed distance from (px, py) to a round rectangle's edge, positive inside.
float RoundRectInside(float px, float py, float x, float y, float w, float h, float r) {
  float cx = x + w / 2, cy = y + h / 2;
  // qx and qy are how far the point lies beyond the rectangle shrunk by r on each side. This
  // assumes r is at most half of w and h.
  float qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
  // Outside the shrunk box, this is the Euclidean distance to it. Inside, it is the negative
  // distance to its nearest side. Example: a 100×100 box at 0,0 with r = 10. At the centre, q =
  // (-40, -40), so the result is 10 + 40 = 50. At (105, 50), q = (15, -40), outside = 15, and the
  // result is -5.
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
  return r - outside;
}

// Even-odd crossing test along a ray to the right. j starts at the last vertex, so the closing
// edge is included. The strict comparisons on both ends count a vertex lying exactly at y for only
// one of its two edges. The straddle test also guarantees the divisor is non-zero. Polygon calls
// this only with three or more points.
bool InsidePolygon(const std::vector<Pt>& p, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  }
  return in;
}

// Compares the rounded bytes, so the answer matches what would be written: an alpha of 0.999 still
// counts as opaque.
bool Opaque(const Canvas& cv) {
  for (const Rgba& p : cv.px)
    if (ToByte(p.a) != 255) return false;
  return true;
}

// An empty buffer is reported as a failure and not written; EncodeRgba returns one whenever libpng
// fails.
bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  if (!bytes.empty() && plat::WriteFileAtomic(path, bytes.data(), bytes.size(), false)) return true;
  std::fprintf(stderr, "demo-assets: cannot write %s\n", path.c_str());
  return false;
}

// libpng's write callback. The io pointer is the vector registered in EncodeRgba, so the whole PNG
// accumulates in memory.
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// RGBA rows through libpng (the engine's encoder writes 24-bit pages only).
std::vector<uint8_t> EncodeRgba(const Canvas& cv) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // The info struct is created only if the write struct was. A failure of either returns an empty
  // buffer.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  // out and row are declared before setjmp, so they still exist when libpng's error path jumps
  // back here.
  std::vector<uint8_t> row(static_cast<size_t>(cv.w) * 4);
  // libpng reports errors by jumping here. Any partial output is dropped and an empty buffer
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  // Eight bits per channel, with straight (not premultiplied) alpha, the same convention as the
  // canvas.
  png_set_IHDR(png, info, static_cast<png_uint_32>(cv.w), static_cast<png_uint_32>(cv.h), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < cv.h; ++y) {
    for (int x = 0; x < cv.w; ++x) {
      const Rgba& p = cv.at(x, y);
      uint8_t* o = &row[static_cast<size_t>(x) * 4];
      o[0] = ToByte(p.r), o[1] = ToByte(p.g), o[2] = ToByte(p.b), o[3] = ToByte(p.a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

// Example: 0xFF8000 gives r = 1, g = 128/255 ≈ 0.502 and b = 0.
Rgba Colour(uint32_t rgb, float alpha) {
  return Rgba{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
              static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Straight-alpha "over" compositing. White at sa = 0.5 over opaque black gives out_a = 1, keep =
// 0.5, r = 0.5. Over a transparent pixel, keep = 0, so r stays 1 and only the alpha becomes 0.5.
// Without the division by out_a, edges drawn on transparency would darken.
void Blend(Canvas& cv, int x, int y, const Rgba& c, float coverage) {
  if (x < 0 || y < 0 || x >= cv.w || y >= cv.h) return;
  float sa = c.a * std::clamp(coverage, 0.0f, 1.0f);
  // Zero coverage or a fully transparent colour leaves the pixel exactly as it was.
  if (sa <= 0) return;
  Rgba& d = cv.at(x, y);
  float out_a = sa + d.a * (1 - sa);
  if (out_a <= 0) return;
  float keep = d.a * (1 - sa);
  d.r = (c.r * sa + d.r * keep) / out_a;
  d.g = (c.g * sa + d.g * keep) / out_a;
  d.b = (c.b * sa + d.b * keep) / out_a;
  d.a = out_a;
}

// Replaces the pixels, alpha included; nothing is blended.
void Fill(Canvas& cv, const Rgba& c) { std::fill(cv.px.begin(), cv.px.end(), c); }

// Overwrites every pixel rather than blending. It needs at least two stops.
void VerticalGradient(Canvas& cv, int y0, int y1, const std::vector<Rgba>& stops) {
  for (int y = 0; y < cv.h; ++y) {
    // When y1 <= y0, t is 0 for every row and the whole canvas takes the first stop.
    float t = y1 > y0 ? std::clamp(static_cast<float>(y - y0) / static_cast<float>(y1 - y0), 0.0f, 1.0f) : 0.0f;
    float f = t * static_cast<float>(stops.size() - 1);
    // Limiting i to size - 2 makes t = 1 use the last segment at fraction 1 instead of indexing
    // past the end. With 3 stops over rows 0..230, row 115 gives f = 1, i = 1, fraction 0, so
    // stops[1]. Row 230 gives f = 2, i = 1, fraction 1, so stops[2].
    size_t i = std::min(static_cast<size_t>(f), stops.size() - 2);
    Rgba c = Mix(stops[i], stops[i + 1], f - static_cast<float>(i));
    for (int x = 0; x < cv.w; ++x) cv.at(x, y) = c;
  }
}

// Clipped to the canvas; a zero or negative w or h draws nothing. Full coverage still blends, so
// translucent colours composite.
void Rect(Canvas& cv, int x, int y, int w, int h, const Rgba& c) {
  for (int yy = std::max(0, y); yy < std::min(cv.h, y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(cv.w, x + w); ++xx) Blend(cv, xx, yy, c, 1.0f);
}

void Ellipse(Canvas& cv, float cx, float cy, float rx, float ry, const Rgba& c) {
  int x0, y0, x1, y1;
  Clip(cv, cx - rx, cy - ry, cx + rx, cy + ry, &x0, &y0, &x1, &y1);
  float r = std::min(rx, ry);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = (static_cast<float>(x) + 0.5f - cx) / rx, dy = (static_cast<float>(y) + 0.5f - cy) / ry;
      // The radius normalised by rx and ry, times the smaller radius, estimates the pixel distance
      // to the edge. This is exact for circles. For r = 10, a pixel centre at distance 10 gets
      // coverage 0.5, and one at 9.5 gets 1.
      Blend(cv, x, y, c, EdgeCoverage((1.0f - std::sqrt(dx * dx + dy * dy)) * r));
    }
}

void RoundRect(Canvas& cv, float x, float y, float w, float h, float radius, const Rgba& c) {
  int x0, y0, x1, y1;
  Clip(cv, x, y, x + w, y + h, &x0, &y0, &x1, &y1);
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px)
      Blend(cv, px, py, c,
            EdgeCoverage(RoundRectInside(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f, x, y, w, h, radius)));
}

// Coverage is the smaller of "inside the outer edge" and "within thickness of it", so it covers
// the band 0 <= d <= thickness. With thickness 3, d = 1.5 gives 1 and d = 3 gives 0.5.
void RoundFrame(Canvas& cv, float x, float y, float w, float h, float radius, float thickness, const Rgba& c) {
  int x0, y0, x1, y1;
  Clip(cv, x, y, x + w, y + h, &x0, &y0, &x1, &y1);
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      float d = RoundRectInside(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f, x, y, w, h, radius);
      Blend(cv, px, py, c, std::min(EdgeCoverage(d), EdgeCoverage(thickness - d)));
    }
}

void Polygon(Canvas& cv, const std::vector<Pt>& pts, const Rgba& c) {
  // Fewer than three points enclose no area.
  if (pts.size() < 3) return;
  float minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
  for (const Pt& p : pts) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  int x0, y0, x1, y1;
  Clip(cv, minx, miny, maxx, maxy, &x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Sixteen samples at sub-pixel centres 0.125, 0.375, 0.625 and 0.875. Coverage is the
      // fraction inside, so 8 hits give 0.5.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += InsidePolygon(pts, static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                                static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4);
      if (hits) Blend(cv, x, y, c, static_cast<float>(hits) / 16.0f);
    }
}

void Glow(Canvas& cv, float cx, float cy, float r, const Rgba& c) {
  int x0, y0, x1, y1;
  Clip(cv, cx - r, cy - r, cx + r, cy + r, &x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) / r;
      // Coverage falls off quadratically: 1 at the centre, 0.25 halfway out, 0 at r.
      if (d < 1) Blend(cv, x, y, c, (1 - d) * (1 - d));
    }
}

void Line(Canvas& cv, float ax, float ay, float bx, float by, float width, const Rgba& c) {
  int x0, y0, x1, y1;
  float half = width / 2;
  Clip(cv, std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half, std::max(ay, by) + half, &x0,
       &y0, &x1, &y1);
  float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
      // Projects the pixel onto segment AB. Clamping t to 0..1 measures points beyond the ends to
      // the nearer endpoint, which gives the round caps. A zero-length segment measures to A and
      // draws a disc.
      float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
      Blend(cv, x, y, c, EdgeCoverage(half - std::hypot(px - t * dx, py - t * dy)));
    }
}

void Posterise(Canvas& cv, int levels) {
  // With levels = 6, each channel becomes a multiple of 1/6, leaving seven values per channel.
  auto q = [levels](float v) { return std::round(v * static_cast<float>(levels)) / static_cast<float>(levels); };
  for (Rgba& p : cv.px) p = Rgba{q(p.r), q(p.g), q(p.b), p.a};
}

void ToPages(const Canvas& cv, gfx::Page** colour, gfx::Page** alpha) {
  *colour = gfx::CreatePage24(cv.w, cv.h);
  *alpha = Opaque(cv) ? nullptr : gfx::CreatePage8(cv.w, cv.h);
  for (int y = 0; y < cv.h; ++y) {
    uint8_t* row = gfx::Row(*colour, y);
    for (int x = 0; x < cv.w; ++x) {
      const Rgba& p = cv.at(x, y);
      // The 24-bit page stores bytes as B, G, R.
      row[3 * x] = ToByte(p.b), row[3 * x + 1] = ToByte(p.g), row[3 * x + 2] = ToByte(p.r);
      // Inverted opacity: an opaque pixel stores 0 and an invisible one stores 255.
      if (*alpha) gfx::Row(*alpha, y)[x] = static_cast<uint8_t>(255 - ToByte(p.a));
    }
  }
}

bool WritePng(const Canvas& cv, const std::string& path) {
  // Translucent canvases go through libpng as RGBA. Opaque ones go through the engine's 24-bit
  // encoder.
  if (!Opaque(cv)) return WriteBytes(EncodeRgba(cv), path);
  gfx::Page *colour = nullptr, *alpha = nullptr;
  // The canvas is opaque here, so alpha comes back null and only the colour page needs releasing.
  ToPages(cv, &colour, &alpha);
  bool ok = WriteBytes(gfx::EncodePngPage(colour), path);
  gfx::ReleasePage(colour, true);
  return ok;
}

}  // namespace demo
