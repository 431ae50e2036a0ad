// The demo's pictures. Everything is drawn from a few shapes so that the
// build needs no picture files: skies are gradients, hills are sine curves,
// the heroine is ellipses and polygons.
#include "games/demo/generator/pictures.h"

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

constexpr float kPi = 3.14159265f;

// A plain triple of floats. kFalling and kFigures reuse it with other meanings, given in their
// comments.
struct Circle {
  float x, y, r;
};

// A band of hills: the area below y = base + the sum of the waves.
struct Wave {
  // Each wave adds amplitude · sin(x / period + phase), so one full cycle spans 2π·period pixels.
  float amplitude, period, phase;
};
// Samples the curve every 8 pixels from -8 to w + 8, so the polygon's ends lie off the canvas. For
// w = 800 that is 103 curve points plus the two bottom corners.
void Hills(Canvas& cv, float base, const std::vector<Wave>& waves, const Rgba& c) {
  std::vector<Pt> pts;
  for (int x = -8; x <= cv.w + 8; x += 8) {
    float y = base;
    for (const Wave& w : waves) y += w.amplitude * std::sin(static_cast<float>(x) / w.period + w.phase);
    pts.push_back({static_cast<float>(x), y});
  }
  // The corners sit 8 pixels below the canvas, so the fill reaches the bottom row without an
  // antialiased edge.
  pts.push_back({static_cast<float>(cv.w + 8), static_cast<float>(cv.h + 8)});
  pts.push_back({-8.0f, static_cast<float>(cv.h + 8)});
  Polygon(cv, pts, c);
}

// Stars inside the rectangle, brighter ones with a soft halo.
void Stars(Canvas& cv, Random& rnd, int count, int x0, int y0, int x1, int y1) {
  // Positions are whole pixels in [x0, x1) × [y0, y1); each range must be positive for Below.
  // Every star takes four numbers from rnd in a fixed order. Changing the count or the order moves
  // every later star, and every later use of the same generator.
  for (int i = 0; i < count; ++i) {
    float x = static_cast<float>(x0 + rnd.Below(x1 - x0)), y = static_cast<float>(y0 + rnd.Below(y1 - y0));
    // size lies in 0.6..1.7 and bright in 0.45..1.0.
    float size = 0.6f + rnd.Unit() * 1.1f, bright = 0.45f + rnd.Unit() * 0.55f;
    // Only sizes above 1.45 get a halo, about 23% of the stars.
    if (size > 1.45f) Glow(cv, x, y, size * 5, Colour(0xCFE0FF, 0.35f));
    Disc(cv, x, y, size, Colour(0xFFFFFF, bright));
  }
}

void Moon(Canvas& cv, float x, float y, float r) {
  // The halo is drawn first, then the face on top of it, then two translucent darker patches
  // offset from the centre.
  Glow(cv, x, y, r * 4, Colour(0xFFE8B0, 0.35f));
  Disc(cv, x, y, r, Colour(0xFFF4D6));
  Disc(cv, x - r * 0.3f, y - r * 0.2f, r * 0.22f, Colour(0xE8DCC0, 0.7f));
  Disc(cv, x + r * 0.35f, y + r * 0.3f, r * 0.15f, Colour(0xE8DCC0, 0.6f));
}

void Tree(Canvas& cv, float x, float ground, const Rgba& c) {
  // The trunk leans 4 pixels to the right over its 90-pixel height. Canopy offsets are relative to
  // the trunk's foot.
  Line(cv, x, ground, x + 4, ground - 90, 9, c);
  static const Circle kCanopy[] = {{0, -110, 38}, {-30, -90, 28}, {32, -92, 30}, {6, -140, 26}};
  for (const Circle& k : kCanopy) Disc(cv, x + k.x, ground + k.y, k.r, c);
}

// Book spines on a shelf row.
void Books(Canvas& cv, Random& rnd, int x, int y, int width, int height) {
  static const uint32_t kBookColours[] = {0x6A4A8A, 0x3A6A8A, 0x8A5A3A, 0x4A7A4A, 0xA08A4A, 0x7A3A4A, 0x5A5A7A};
  // Books stop being started within 12 pixels of the row's end. Each book takes three numbers from
  // rnd: its width (10..19), its height (height-17..height) and its colour. The books are
  // bottom-aligned on the shelf, with 2-pixel gaps between them.
  for (int bx = x; bx < x + width - 12;) {
    int w = 10 + rnd.Below(10), h = height - rnd.Below(18);
    // Below(7) matches the seven entries of kBookColours.
    Rect(cv, bx, y + height - h, w, h, Colour(kBookColours[rnd.Below(7)]));
    // A pale translucent band 6 pixels below each book's top.
    Rect(cv, bx + 2, y + height - h + 6, w - 4, 3, Colour(0xE8D8B0, 0.6f));
    bx += w + 2;
  }
}

// The room's window: the sky outside and the frame.
void RoomWindow(Canvas& cv, bool night) {
  const int x = 470, y = 70, w = 280, h = 230;
  // The sky is drawn on its own window-sized canvas, so the stars, clouds, moon and hills are
  // clipped to the glass by that canvas's bounds.
  Canvas sky(w, h);
  if (night) {
    VerticalGradient(sky, 0, h, {Colour(0x0A0E2A), Colour(0x1C2250), Colour(0x3A3068)});
    // A separate fixed seed makes the night stars independent of the room's own generator.
    Random rnd(77);
    // Stars stay 40 pixels above the bottom of the glass, where the hills start at h - 30.
    Stars(sky, rnd, 40, 4, 4, w - 4, h - 40);
    Moon(sky, 200, 60, 22);
  } else {
    VerticalGradient(sky, 0, h, {Colour(0x6AA8E8), Colour(0xA8D0F0), Colour(0xE8F0F0)});
    static const Circle kClouds[] = {{60, 150, 30}, {95, 140, 38}, {135, 152, 26}, {210, 60, 20}, {236, 54, 26}};
    for (const Circle& k : kClouds) Disc(sky, k.x, k.y, k.r, Colour(0xFFFFFF, 0.85f));
  }
  Hills(sky, static_cast<float>(h) - 30, {{8, 30, 0}, {4, 11, 2}}, Colour(night ? 0x141A30 : 0x5A8A5A));
  // The copy overwrites rather than blends. at() does not check bounds, so cv must reach at least
  // 750 by 300 pixels.
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) cv.at(x + xx, y + yy) = sky.at(xx, yy);
  Rgba frame = Colour(0xF0EEE8);
  Rect(cv, x - 10, y - 10, w + 20, 10, frame);
  Rect(cv, x - 10, y + h, w + 20, 14, frame);
  Rect(cv, x - 10, y, 10, h, frame);
  Rect(cv, x + w, y, 10, h, frame);
  // The mullion and transom are centred on the glass, giving four panes.
  Rect(cv, x + w / 2 - 4, y, 8, h, frame);
  Rect(cv, x, y + h / 2 - 3, w, 6, frame);
  // The curtains cover the side frames plus 10 pixels of glass. At 0.9 opacity the frame still
  // shows faintly through them.
  Rect(cv, x - 30, y - 30, 40, h + 60, Colour(0xC8A8C8, 0.9f));  // curtains
  Rect(cv, x + w - 10, y - 30, 40, h + 60, Colour(0xC8A8C8, 0.9f));
}

}  // namespace

Canvas TitlePicture() {
  Canvas cv(kScreenW, kScreenH);
  // Later shapes paint over earlier ones in this order: sky, stars, moon, far hills, near hills,
  // tree.
  VerticalGradient(cv, 0, 440, {Colour(kTitleSkyTop), Colour(0x1B2456), Colour(0x4A3A78), Colour(0xB06A8A)});
  Random rnd(2024);
  Stars(cv, rnd, 170, 24, 24, 776, 400);
  Moon(cv, 620, 120, 46);
  Hills(cv, 440, {{22, 90, 0}, {10, 37, 1}}, Colour(0x2A2450));
  // The nearer, lower band is drawn after the far one, so it overlaps it.
  Hills(cv, 520, {{26, 140, 2}, {8, 51, 0.5f}}, Colour(kTitleHill));
  Tree(cv, 170, 505, Colour(0x100C22));
  return cv;
}

Canvas RoomPicture(bool night) {
  Canvas cv(kScreenW, kScreenH);
  // The wall gradient covers rows 0..430. The floor, with boards every 22 rows, covers the rest;
  // the skirting board at 424 hides the seam between them.
  VerticalGradient(cv, 0, 430, {Colour(0xEADFC6), Colour(0xD9C9AA)});
  Rect(cv, 0, 430, kScreenW, 170, Colour(0x8A6242));
  for (int y = 446; y < kScreenH; y += 22) Rect(cv, 0, y, kScreenW, 2, Colour(0x6E4C32));
  Rect(cv, 0, 424, kScreenW, 8, Colour(0x6E4C32));
  // The bookshelf.
  Rect(cv, 30, 60, 300, 370, Colour(0x7A5436));
  // One generator feeds all four shelf rows, so each row gets different books.
  Random rnd(31);
  for (int row = 0; row < 4; ++row) {
    // Shelf rows are 88 pixels apart. Each dark back is 78 pixels tall, and the books inside it
    // are 74.
    Rect(cv, 42, 72 + row * 88, 276, 78, Colour(0x4E3422));
    Books(cv, rnd, 46, 76 + row * 88, 270, 74);
  }
  // The window is drawn after the shelf and before the table.
  RoomWindow(cv, night);
  // The table in front.
  Polygon(cv, {{360, 470}, {790, 470}, {800, 520}, {340, 520}}, Colour(0xA87850));
  Rect(cv, 350, 520, 16, 80, Colour(0x7A5436));
  Rect(cv, 770, 520, 16, 80, Colour(0x7A5436));
  if (night) {
    // The desk lamp is lit and the room lies in its light.
    Glow(cv, 700, 430, 260, Colour(0xFFD890, 0.45f));
    Line(cv, 700, 468, 700, 400, 5, Colour(0x404048));
    Polygon(cv, {{676, 404}, {724, 404}, {712, 380}, {688, 380}}, Colour(0xF8E0A0));
  }
  return cv;
}

Canvas HillPicture() {
  Canvas cv(kScreenW, kScreenH);
  VerticalGradient(cv, 0, 460,
                   {Colour(0x1A1A48), Colour(0x3A2E6A), Colour(0x8A4E7A), Colour(0xE08A6A), Colour(0xF8C890)});
  Random rnd(505);
  Stars(cv, rnd, 60, 10, 10, 790, 220);
  // The town far below, with its lights.
  for (int x = 0; x < kScreenW; x += 24) {
    int h = 10 + rnd.Below(34);
    Rect(cv, x, 492 - h, 22, h + 40, Colour(0x3A3050));
    // Each of the three window columns is lit when Below(3) is non-zero, two times in three. The
    // generator advances further only for lit windows, which shifts all later numbers.
    for (int w = 0; w < 3; ++w)
      if (rnd.Below(3)) Rect(cv, x + 3 + w * 6, 492 - h + 4 + rnd.Below(std::max(2, h - 8)), 2, 2, Colour(0xFFE0A0));
  }
  Hills(cv, 500, {{20, 160, 1}, {6, 40, 0}}, Colour(0x2A4A3A));
  Hills(cv, 555, {{12, 200, 3}}, Colour(0x1E3A2A));
  // A bench and a street lamp.
  Rect(cv, 120, 500, 150, 10, Colour(0x3A2A22));
  Rect(cv, 120, 478, 150, 8, Colour(0x3A2A22));
  Rect(cv, 130, 510, 8, 30, Colour(0x2A1E18));
  Rect(cv, 252, 510, 8, 30, Colour(0x2A1E18));
  Line(cv, 660, 560, 660, 330, 7, Colour(0x24242C));
  // The glow is drawn before the bulb, so the bulb stays solid on top of it.
  Glow(cv, 660, 328, 120, Colour(0xFFE6A8, 0.55f));
  Disc(cv, 660, 328, 11, Colour(0xFFF4D0));
  return cv;
}

Canvas EndingPicture() {
  Canvas cv(kScreenW, kScreenH);
  VerticalGradient(cv, 0, 480, {Colour(kEndingSkyTop), Colour(0x141E4A), Colour(0x2E2A64), Colour(0x5A3E78)});
  Random rnd(909);
  Stars(cv, rnd, 320, 16, 16, 784, 470);
  // Falling stars.
  static const Circle kFalling[] = {{520, 90, 150}, {300, 60, 90}, {650, 220, 70}};  // head and length
  for (const Circle& k : kFalling) {
    float x = k.x, y = k.y, len = k.r;
    for (int i = 0; i < 24; ++i) {
      // Each trail runs 24 segments back from the head along (-1, -0.45) times its length. The
      // width tapers from 3 to about 0.6 and the opacity from 1 to 1/24.
      float t0 = static_cast<float>(i) / 24, t1 = static_cast<float>(i + 1) / 24;
      Line(cv, x - len * t0, y - len * 0.45f * t0, x - len * t1, y - len * 0.45f * t1, 2.5f * (1 - t0) + 0.5f,
           Colour(0xFFF8E0, 1 - t0));
    }
    // The head's glow is drawn after the trail, so it sits over the trail's thickest end.
    Glow(cv, x, y, 14, Colour(0xFFFFFF, 0.8f));
  }
  Hills(cv, 500, {{18, 120, 0.3f}, {7, 45, 2}}, Colour(0x120E26));
  // Two figures side by side on the hill.
  Rgba shadow = Colour(0x0A0818);
  static const Circle kFigures[] = {{700, 0, 1.0f}, {738, 0, 0.92f}};  // x and relative height
  for (const Circle& k : kFigures) {
    // Each figure is a head disc of radius 11h at 470 - 52h, over a trapezoid body from the ground
    // at 472 up to the shoulders at 470 - 40h. Both are drawn after the hills.
    float x = k.x, h = k.r;
    Disc(cv, x, 470 - 52 * h, 11 * h, shadow);
    Polygon(cv, {{x - 14 * h, 472}, {x + 14 * h, 472}, {x + 9 * h, 470 - 40 * h}, {x - 9 * h, 470 - 40 * h}}, shadow);
  }
  return cv;
}

Canvas CharacterSheet() {
  const int W = kCharacterCellW, H = kCharacterH;
  Canvas cv(W * 3, H);
  const Rgba hair = Colour(0x4A3040), skin = Colour(0xFCE3D0), navy = Colour(0x283868), white = Colour(0xF4F4F8);
  const Rgba ribbon = Colour(0xD03848), eye = Colour(0x5A3A6A), line = Colour(0x6A4050);
  // The three cells share every shape except the eyes and mouth. Cell 0 has open eyes, cell 1 is
  // blinking, and cell 2 has curved closed eyes and an open mouth.
  for (int cell = 0; cell < 3; ++cell) {
    float o = static_cast<float>(cell * W), cx = o + W / 2.0f;
    // Long hair behind, the uniform, the collar and the ribbon.
    RoundRect(cv, cx - 104, 120, 208, 300, 90, hair);
    Rect(cv, static_cast<int>(cx) - 20, 270, 40, 60, skin);
    Polygon(cv, {{cx - 70, 322}, {cx + 70, 322}, {cx + 128, H}, {cx - 128, H}}, navy);
    Polygon(cv, {{cx - 72, 322}, {cx - 18, 322}, {cx, 380}, {cx + 18, 322}, {cx + 72, 322}, {cx + 96, 380}, {cx, 420},
                 {cx - 96, 380}},
            white);
    // A navy shape slightly inside the white collar, which leaves a white border around it.
    Polygon(cv, {{cx - 60, 330}, {cx - 22, 330}, {cx, 372}, {cx + 22, 330}, {cx + 60, 330}, {cx + 82, 376}, {cx, 410},
                 {cx - 82, 376}},
            navy);
    Polygon(cv, {{cx, 392}, {cx - 34, 372}, {cx - 30, 410}}, ribbon);
    Polygon(cv, {{cx, 392}, {cx + 34, 372}, {cx + 30, 410}}, ribbon);
    Disc(cv, cx, 392, 9, ribbon);
    // The crown of the head, the face and the fringe.
    Ellipse(cv, cx, 168, 96, 84, hair);
    // The face covers the lower part of the hair ellipse; the fringe drawn next overlaps its top.
    Ellipse(cv, cx, 205, 80, 92, skin);
    Polygon(cv, {{cx - 90, 200}, {cx - 84, 140}, {cx - 50, 104}, {cx, 92}, {cx + 50, 104}, {cx + 84, 140}, {cx + 90, 200},
                 {cx + 64, 150}, {cx + 42, 178}, {cx + 20, 146}, {cx - 4, 176}, {cx - 28, 146}, {cx - 50, 176}, {cx - 66, 150}},
            hair);
    Glow(cv, cx - 46, 236, 22, Colour(0xF8A0A0, 0.5f));
    Glow(cv, cx + 46, 236, 22, Colour(0xF8A0A0, 0.5f));
    for (float side : {-1.0f, 1.0f}) {
      float ex = cx + side * 34;
      if (cell == 0) {  // open eyes
        Ellipse(cv, ex, 212, 13, 18, eye);
        Disc(cv, ex - 4, 204, 5, white);
        Disc(cv, ex + 5, 220, 2, white);
        Line(cv, ex - 12, 186, ex + 12, 186, 2.5f, line);
      } else if (cell == 1) {  // blinking
        Line(cv, ex - 14, 212, ex + 14, 212, 3, line);
      } else {  // smiling: closed, curved eyes
        for (int i = 0; i < 8; ++i) {
          float a0 = kPi * static_cast<float>(i) / 8, a1 = kPi * static_cast<float>(i + 1) / 8;
          // Eight segments follow half an ellipse from angle 0 to π: an arch from ex-13 to ex+13
          // that peaks 9 pixels above row 214.
          Line(cv, ex - 13 * std::cos(a0), 214 - 9 * std::sin(a0), ex - 13 * std::cos(a1), 214 - 9 * std::sin(a1), 3, line);
        }
      }
    }
    if (cell == 2) {
      Ellipse(cv, cx, 254, 14, 9, Colour(0xC05060));
    } else {
      for (int i = 0; i < 6; ++i) {
        // t runs from -0.5 to 0.5, so y = 256 - 12t² is 253 at both ends and 256 in the middle, a
        // curve that sags at its centre.
        float t0 = static_cast<float>(i) / 6 - 0.5f, t1 = static_cast<float>(i + 1) / 6 - 0.5f;
        Line(cv, cx + 22 * t0, 256 - 12 * t0 * t0, cx + 22 * t1, 256 - 12 * t1 * t1, 2.5f, line);
      }
    }
  }
  return cv;
}

Canvas SparkleSheet() {
  const int S = kSparkleCell;
  Canvas cv(S * 4, S);
  for (int cell = 0; cell < 4; ++cell) {
    float cx = static_cast<float>(cell * S) + S / 2.0f, cy = S / 2.0f;
    // The size follows a sine over the cells: about 15.1, 18.8, 17.4 and 11.7. The rotation grows
    // by 0.25 radians per cell.
    float size = 10 + 9 * std::sin(kPi * static_cast<float>(cell) / 4 + 0.6f), a = 0.25f * static_cast<float>(cell);
    Glow(cv, cx, cy, size * 1.6f, Colour(0xFFE9A8, 0.7f));
    std::vector<Pt> star;
    for (int i = 0; i < 8; ++i) {
      // Eight vertices π/4 apart, alternating between the full radius and 0.28 of it, form a
      // four-pointed star.
      float r = i % 2 ? size * 0.28f : size, ang = a + kPi * static_cast<float>(i) / 4;
      star.push_back({cx + r * std::cos(ang), cy + r * std::sin(ang)});
    }
    Polygon(cv, star, Colour(0xFFF6D8));
    Disc(cv, cx, cy, 3, Colour(0xFFFFFF));
  }
  Posterise(cv, 6);  // few colours, so that the picture fits a 256-colour palette
  return cv;
}

Canvas MessageWindow() {
  Canvas cv(kWindowW, kWindowH);
  RoundRect(cv, 0, 0, kWindowW, kWindowH, 14, Colour(0x101830, 0.86f));
  RoundFrame(cv, 0, 0, kWindowW, kWindowH, 14, 3, Colour(kWindowFrame));
  for (int i = 0; i < 3; ++i) {
    // Three buttons in one row at kButtonY, each offset by the button width plus the gap.
    float x = static_cast<float>(kButtonX + i * (kButtonW + kButtonGap));
    RoundRect(cv, x, kButtonY, kButtonW, kButtonH, 8, Colour(0x34427A, 0.95f));
    RoundFrame(cv, x, kButtonY, kButtonW, kButtonH, 8, 1.5f, Colour(0xB8B0D8));
  }
  return cv;
}

Canvas NamePlate() {
  Canvas cv(200, 40);
  RoundRect(cv, 0, 0, 200, 40, 10, Colour(0x2A3A6A, 0.92f));
  RoundFrame(cv, 0, 0, 200, 40, 10, 2, Colour(kWindowFrame));
  return cv;
}

Canvas ChoiceButton() {
  Canvas cv(kChoiceW, kChoiceH * 2);
  // Two variants are stacked vertically, each kChoiceH tall. Each is inset by 2 pixels so its
  // antialiased edge stays inside its own half. The lower one is warmer and has a thicker frame.
  RoundRect(cv, 2, 2, kChoiceW - 4, kChoiceH - 4, 16, Colour(0xF8F8FF, 0.82f));
  RoundFrame(cv, 2, 2, kChoiceW - 4, kChoiceH - 4, 16, 2, Colour(0x8090C0));
  RoundRect(cv, 2, kChoiceH + 2, kChoiceW - 4, kChoiceH - 4, 16, Colour(0xFFF0C8, 0.96f));
  RoundFrame(cv, 2, kChoiceH + 2, kChoiceW - 4, kChoiceH - 4, 16, 3, Colour(0xE0A040));
  return cv;
}

}  // namespace demo
