// The tile sheet. Every face is made of pips, bars and arrows rather than
// letters, so the generator needs no font: a suit is told by its colour and
// mark (red squares, blue discs, green sticks), a number by the count of
// marks, a wind by the direction its arrow points and a dragon by its seal.
#include "games/demo/generator/tiles.h"

namespace demo {
namespace {

// Where n marks sit on a 3 x 3 grid (column, row), as dice show them.
const int kPips[10][9][2] = {
    {},
    {{1, 1}},
    {{0, 0}, {2, 2}},
    {{0, 0}, {1, 1}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {2, 2}},
    {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
    {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
};

void Face(Canvas& cv, int x0, const Rgba& colour) {
  RoundRect(cv, x0 + 1, 1, kTileW - 2, kTileH - 2, 4, Colour(0x505040));
  RoundRect(cv, x0 + 2, 2, kTileW - 4, kTileH - 5, 3, colour);
}

void Suited(Canvas& cv, int x0, int suit, int n) {
  static const uint32_t kInk[3] = {0xC02020, 0x2050C0, 0x208040};
  Rgba ink = Colour(kInk[suit]);
  for (int i = 0; i < n; ++i) {
    float cx = x0 + 8.5f + kPips[n][i][0] * 7.5f, cy = 10.5f + kPips[n][i][1] * 10.5f;
    if (suit == 0) Rect(cv, static_cast<int>(cx) - 3, static_cast<int>(cy) - 3, 6, 6, ink);
    else if (suit == 1) Disc(cv, cx, cy, 3.4f, ink);
    else Line(cv, cx, cy - 4, cx, cy + 4, 2.6f, ink);
  }
}

// East, south, west, north: the arrow points to the wind's side of a map.
void Wind(Canvas& cv, int x0, int w) {
  static const float kDir[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  float cx = x0 + kTileW / 2.0f, cy = kTileH / 2.0f - 1, dx = kDir[w][0], dy = kDir[w][1];
  Rgba ink = Colour(0x202020);
  Line(cv, cx - dx * 9, cy - dy * 9, cx + dx * 9, cy + dy * 9, 3, ink);
  Polygon(cv, {{cx + dx * 11, cy + dy * 11}, {cx + dx * 4 - dy * 6, cy + dy * 4 + dx * 6},
               {cx + dx * 4 + dy * 6, cy + dy * 4 - dx * 6}},
          ink);
}

void Dragon(Canvas& cv, int x0, int d) {
  float cx = x0 + kTileW / 2.0f, cy = kTileH / 2.0f - 1;
  if (d == 0) RoundFrame(cv, cx - 9, cy - 12, 18, 24, 2, 2.5f, Colour(0x3060C0));
  else Disc(cv, cx, cy, 9, Colour(d == 1 ? 0x20A040 : 0xD02020));
}

}  // namespace

Canvas TileSheet() {
  Canvas cv(kTileW * kTileCells, kTileH);
  Fill(cv, Colour(0x000000, 0.0f));
  for (int k = 0; k < kTileCells; ++k) {
    int x0 = k * kTileW;
    if (k == 0 || k % 10 == 0) {
      Face(cv, x0, Colour(0xE08A30));
      continue;
    }
    Face(cv, x0, Colour(0xF8F4E6));
    if (k < 30) Suited(cv, x0, k / 10, k % 10);
    else if (k <= 34) Wind(cv, x0, k - 31);
    else Dragon(cv, x0, k - 35);
  }
  return cv;
}

}  // namespace demo
