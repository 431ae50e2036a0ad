// A small drawing surface for the demo's pictures: straight-alpha RGBA in
// floats, antialiased shapes by coverage, and the way out to the engine's own
// pages and to PNG files that velnor-image converts.
//
// Colours are 0xRRGGBB literals here (the way artists write them), not the
// engine's 0x00BBGGRR colour values; ToPages does the conversion.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/page.h"

namespace demo {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with an opacity 0..1.
Rgba Colour(uint32_t rgb, float alpha = 1.0f);
Rgba Mix(const Rgba& a, const Rgba& b, float t);  // t = 0 gives a

struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  const Rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Paints c over the pixel with the given coverage (0..1).
void Blend(Canvas& cv, int x, int y, const Rgba& c, float coverage);

void Fill(Canvas& cv, const Rgba& c);
// Rows y0..y1 (inclusive) shaded from top to bottom through the stops, which
// are spread evenly; rows outside take the end colours.
void VerticalGradient(Canvas& cv, int y0, int y1, const std::vector<Rgba>& stops);
void Rect(Canvas& cv, int x, int y, int w, int h, const Rgba& c);
// Antialiased shapes: coverage from the signed distance to the edge.
void Ellipse(Canvas& cv, float cx, float cy, float rx, float ry, const Rgba& c);
inline void Disc(Canvas& cv, float cx, float cy, float r, const Rgba& c) { Ellipse(cv, cx, cy, r, r, c); }
void RoundRect(Canvas& cv, float x, float y, float w, float h, float radius, const Rgba& c);
// A round rectangle's outline of the given thickness.
void RoundFrame(Canvas& cv, float x, float y, float w, float h, float radius, float thickness, const Rgba& c);
// Any simple polygon, 4 × 4 samples per pixel.
struct Pt {
  float x, y;
};
void Polygon(Canvas& cv, const std::vector<Pt>& pts, const Rgba& c);
// A soft radial light: c at the centre fading to nothing at radius r.
void Glow(Canvas& cv, float cx, float cy, float r, const Rgba& c);
// A thick antialiased line with round ends.
void Line(Canvas& cv, float x0, float y0, float x1, float y1, float width, const Rgba& c);
// Rounds the colour channels to 1 / levels steps, so that an image keeps
// few colours (for 8-bit palettized output); the opacity is kept as it is.
void Posterise(Canvas& cv, int levels);

// A deterministic generator, so every build draws the same pictures.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed) {}
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65536.0f; }  // 0 <= u < 1
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Writes the canvas as a PNG: RGB when every pixel is opaque, else RGBA.
// False (with a message on standard error) when the file cannot be written.
bool WritePng(const Canvas& cv, const std::string& path);

// The canvas as an engine page (24-bit) and, for pictures with transparency,
// its alpha page (0 opaque .. 255 invisible). The caller releases both.
void ToPages(const Canvas& cv, gfx::Page** colour, gfx::Page** alpha);

}  // namespace demo
