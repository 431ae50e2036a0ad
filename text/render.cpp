// The renderer (see render.h): measuring, the line strip, rasterising and
// reducing glyphs, decorations and blending into pages.
#include "text/render.h"

#include <algorithm>
#include <cstring>

#include "config/config.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "text/glyph_cache.h"
#include "text/raster.h"

namespace txt {
namespace {

// A single global state: one selected font, the line strip and the advances of the last recording
// MeasureText.
struct RenderState {
  Coverage strip;              // CLIENT_WIDTH × size line strip
  // Sized 4 × width by height in SelectFont, where width and height are already multiplied by the
  // scale.
  Coverage dib;                // one character at the font's scale
  RasterFont font;             // the selected font
  int scale = 0;               // scale the font was selected for
  std::vector<int32_t> advances;
  int32_t fill_width = 0;
} g_render;

// The system font the style asks for at this scale: cell height scale ×
// size, width scale × char_width (+ scale / 2 for an odd size). Re-created
// only when face, height or width change.
void SelectFont(const TextStyle& s, int scale) {
  // For size 20, char_width 10 and scale 4, the font is 80 high and 40 wide. Size 21 adds 4 / 2 =
  // 2 to the width.
  int height = std::clamp(scale * s.size, 1, kMaxRasterSize);
  int width = std::clamp(scale * s.char_width + ((s.size & 1) ? scale / 2 : 0), 1, kMaxRasterSize);
  RasterFont& f = g_render.font;
  g_render.scale = scale;
  // Scale is stored even on this early return. The dib is resized only when the font is reopened.
  if (f.size && f.height == height && f.width == width && f.face == s.face) return;
  OpenRasterFont(&f, s.face, height, width);
  g_render.dib.Resize(4 * width, height);
}

inline int32_t Advance(const TextStyle& s, int scale, uint16_t code, bool measure) {
  const GlyphCache& c = OpenCache();
  // A matching cache's width wins over the rasteriser.
  if (s.cache_match && c.Has(code)) return c.widths[code];
  int cx = CharExtent(&g_render.font, code);
  if (scale == 1) return cx;
  // At scale 4 the extent is divided by 4, rounding up. When measuring, codes up to 256 lose 1
  // more: extent 41 gives 11, or 10 when measured.
  return (cx + 3) / 4 - (measure && code <= 256 ? 1 : 0);
}

// Blends rows of coverage into the page at (x, y) in the colour, clipped to
// the page. 8-bit pages take the colour's low byte as one channel.
void DrawStrip(gfx::Page* p, const Coverage& strip, int w, int h, int x, int y, uint32_t colour) {
  int sx = 0, sy = 0;
  // Negative positions move the source start instead. For x −3 and w 10, drawing starts at strip
  // column 3 with w 7 at page x 0.
  if (x < 0) sx = -x, w += x, x = 0;
  if (y < 0) sy = -y, h += y, y = 0;
  w = std::min(w, p->width - x);
  h = std::min(h, p->height - y);
  if (w <= 0 || h <= 0) return;
  const unsigned cr = gfx::ColourRed(colour), cg = gfx::ColourGreen(colour), cb = gfx::ColourBlue(colour);
  gfx::Page* alpha = gfx::AlphaPage(p);
  // The alpha page is used only when it covers the whole clipped area.
  if (alpha && (alpha->width < x + w || alpha->height < y + h)) alpha = nullptr;
  for (int r = 0; r < h; ++r) {
    const uint8_t* m = strip.px.data() + static_cast<size_t>(sy + r) * strip.width + sx;
    uint8_t* d = gfx::Row(p, y + r);
    if (p->eight_bit) {
      d += x;
      for (int i = 0; i < w; ++i) {
        unsigned k = m[i];
        // Coverage 254–255 counts as background and 0–1 as full colour. Between these, the colour
        // weighs 256 − k and the page 257 − (256 − k), so k 128 mixes about half and half.
        if (k >= 254) continue;
        d[i] = k <= 1 ? static_cast<uint8_t>(cr) : static_cast<uint8_t>(((256 - k) * cr + (k + 1) * d[i]) >> 8);
      }
    } else {
      d += 3 * x;
      for (int i = 0; i < w; ++i, d += 3) {
        unsigned k = m[i];
        if (k >= 254) continue;
        if (k <= 1) {
          // 24-bit pages store blue, green, red.
          d[0] = static_cast<uint8_t>(cb), d[1] = static_cast<uint8_t>(cg), d[2] = static_cast<uint8_t>(cr);
          continue;
        }
        d[0] = static_cast<uint8_t>(((256 - k) * cb + (k + 1) * d[0]) >> 8);
        d[1] = static_cast<uint8_t>(((256 - k) * cg + (k + 1) * d[1]) >> 8);
        d[2] = static_cast<uint8_t>(((256 - k) * cr + (k + 1) * d[2]) >> 8);
      }
    }
    if (alpha) {
      uint8_t* a = gfx::Row(alpha, y + r) + x;
      // Alpha is scaled by coverage: background (255) keeps it, and ink (0) gives a × 1 >> 8 = 0.
      for (int i = 0; i < w; ++i) a[i] = static_cast<uint8_t>((a[i] * (m[i] + 1u)) >> 8);
    }
  }
}

// Rasterises one character of advance a into the strip at column px.
void RasteriseInto(const TextStyle& s, uint16_t code, int a, int px, int rows) {
  Coverage& dib = g_render.dib;
  Coverage& strip = g_render.strip;
  const bool bold = s.mincho && cfg::EnvInt("FONTCACHESMART", 0) == 0;
  // Columns past the strip's right edge are not written.
  const int cols = std::min(a, strip.width - px);
  dib.Fill(255);
  // At scale 1 the glyph is drawn centred on a, and its box is copied from dib column a / 2. Bold
  // adds a second copy one pixel to the right.
  if (g_render.scale == 1) {
    DrawChar(&g_render.font, code, &dib, a, 0);
    if (bold) DrawChar(&g_render.font, code, &dib, a + 1, 0);
    for (int r = 0; r < rows && r < dib.height; ++r) {
      uint8_t* dst = strip.Row(r) + px;
      const uint8_t* src = dib.Row(r);
      for (int c = 0; c < cols; ++c) {
        int x = a / 2 + c;
        dst[c] = x < dib.width ? src[x] : 255;
      }
    }
    return;
  }
  // At scale 4 the glyph is centred on 4a + 1, and the reduction starts at column 2a. Bold draws
  // it again offset by 2 subpixels horizontally and vertically.
  DrawChar(&g_render.font, code, &dib, 4 * a + 1, 1);
  if (bold) {
    DrawChar(&g_render.font, code, &dib, 4 * a - 1, 1);
    DrawChar(&g_render.font, code, &dib, 4 * a + 1, -1);
    DrawChar(&g_render.font, code, &dib, 4 * a - 1, -1);
  }
  Reduce4x4(dib, 2 * a, rows, cols, strip.Row(0) + px, static_cast<size_t>(strip.width));
}

// Draws the strip's used area in the decoration's passes, then the text.
void Decorate(const TextStyle& s, gfx::Page* p, int w, int h, TextRect* rect) {
  // For size 20, d is 1 and D is 2. The rect grows by the decoration's extent even when the page
  // is missing.
  const int d = std::max(1, s.size / 18), D = std::max(1, s.size / 9);
  const uint32_t E = static_cast<uint32_t>(s.edge), C = static_cast<uint32_t>(s.color);
  // The default edge of −1 gives kind 127, which falls to default: no decoration.
  const int k = static_cast<int>((E >> 24) & 0x7F);
  auto draw = [&](int dx, int dy, uint32_t colour) {
    if (p) DrawStrip(p, g_render.strip, w, h, s.x + dx, s.y + dy, colour);
  };
  auto outline = [&]() {
    const int pos[8][2] = {{d, d}, {-d, d}, {d, -d}, {-d, -d}, {d, 0}, {-d, 0}, {0, -d}, {0, d}};
    for (auto& q : pos) draw(q[0], q[1], E);
  };
  switch (k) {
    case 0:
      rect->w += D + 1, rect->h += d;
      draw(D, d, E);
      break;
    case 1:
      rect->w += D + 1, rect->h += d;
      outline();
      break;
    case 2:
      rect->w += 2 * D + 1, rect->h += 2 * d;
      outline();
      draw(2 * d, 2 * d, E);
      draw(2 * d, d, E);
      break;
    case 3: {
      rect->w += 2 * D + 1, rect->h += 2 * d;
      // Setting the top bit of each channel makes the shadow lighter.
      uint32_t S = E | 0x808080u;
      draw(2 * d, 2 * d, S);
      draw(2 * d, d, S);
      outline();
      break;
    }
    case 4: case 5: case 6: {
      rect->w += 2 * D + 1, rect->h += 2 * d;
      uint32_t S = k == 6 ? (E & 0xFFFFFFu) : (E | 0x505050u);
      bool shadow = cfg::SettingInt("FontShadow", 1) != 0;
      bool fuchi = cfg::SettingInt("Fuchidori", 1) != 0;
      bool bold = cfg::SettingInt("FontBold", 0) != 0;
      // Bold widens the right and bottom offsets of the outline by 1.
      int e = bold ? d + 1 : d;
      if (shadow) {
        int sx = e + d + (k == 5 ? 1 : 0);
        draw(sx, 2 * d, S);
        // Drawing the same shadow twice deepens its partly covered edges.
        draw(sx, 2 * d, S);
      }
      if (fuchi) {
        const int pos[8][2] = {{e, d}, {-d, d}, {e, -d}, {-d, -d}, {e, 0}, {-d, 0}, {0, -d}, {0, e}};
        for (auto& q : pos) draw(q[0], q[1], E);
      }
      if (bold) draw(1, 0, C);
      break;
    }
    default:
      break;
  }
  // The text itself is drawn last, over every decoration pass.
  draw(0, 0, C);
}

}  // namespace

const std::vector<int32_t>& Advances() { return g_render.advances; }
void SetFillWidth(int32_t w) { g_render.fill_width = w; }
int32_t FillWidth() { return g_render.fill_width; }

void SelectRasterFor(const TextStyle& style) { SelectFont(style, RenderScale()); }

// Uses the scale of the last font selection and never subtracts the measuring 1.
int32_t LayoutAdvance(const TextStyle& style, uint16_t code) { return Advance(style, g_render.scale, code, false); }

void MeasureText(TextStyle* style, const char* text, bool record, int32_t* w, int32_t* h) {
  TextStyle def;
  if (!style) def = DefaultStyle(), style = &def;
  const int scale = RenderScale();
  SelectFont(*style, scale);
  // With record set, Advances() ends up with exactly one entry per character of this text.
  if (record) g_render.advances.clear();
  int64_t total = 0;
  int len;
  for (const char* p = text; *p; p += len) {
    uint16_t code = CharCode(p, &len);
    int32_t a = Advance(*style, scale, code, true);
    total += a;
    if (record) g_render.advances.push_back(a);
  }
  *w = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  *h = style->size;
}

int32_t RenderText(TextStyle* style, int32_t page, const char* text, TextRect* rect, bool record) {
  TextStyle def;
  if (!style) def = DefaultStyle(), style = &def;
  *rect = TextRect{style->x, style->y, 0, 0};
  // Empty text returns 0 before the fill width is consumed, so the override waits for the next
  // non-empty run.
  if (!text || !*text) return 0;
  const TextStyle& s = *style;
  Coverage& strip = g_render.strip;
  const int strip_w = std::clamp(cfg::EnvInt("CLIENT_WIDTH", 640), 0, 16384);  // no screen is wider
  const int strip_h = std::clamp(s.size, 0, kMaxRasterSize);
  if (strip.width != strip_w || strip.height != strip_h) strip.Resize(strip_w, strip_h);
  else strip.Fill(255);

  int32_t total, height;
  // Selects the font and records the advances that the loop below indexes, so it must come before
  // the loop.
  MeasureText(style, text, true, &total, &height);
  *rect = TextRect{s.x, s.y, total, s.size};
  if (g_render.fill_width != 0) {
    // The one-shot override replaces the measured width and is cleared here.
    rect->w = g_render.fill_width + 1;
    g_render.fill_width = 0;
  }
  // Kept before Decorate enlarges rect. This is the value returned.
  const int32_t width_before = rect->w;
  const GlyphCache& cache = OpenCache();
  const int rows = std::min(s.size, strip.height);
  // Cached glyphs are used only when both the style's size and the cache's rows fit in the strip.
  const bool fits_cache = s.cache_match && s.size <= strip.height && cache.rows() <= strip.height;
  int64_t px = 0;
  size_t i = 0;
  int len;
  // Characters starting at or beyond the strip's right edge are neither drawn nor stored.
  for (const char* p = text; *p && px < strip.width; p += len, ++i) {
    uint16_t code = CharCode(p, &len);
    int a = g_render.advances[i];
    if (fits_cache && cache.Has(code) && px + cache.widths[code] <= strip.width && px + a <= strip.width) {
      FetchGlyph(cache, code, strip.Row(0) + px, static_cast<size_t>(strip.width));
    } else if (a > 0) {
      RasteriseInto(s, code, a, static_cast<int>(px), rows);
      // A freshly rasterised glyph is added to a matching cache when it fits in the strip.
      if (fits_cache && !cache.Has(code) && px + a <= strip.width)
        StoreGlyph(&OpenCache(), code, a, strip.Row(0) + px, static_cast<size_t>(strip.width));
    }
    px += a;
  }
  gfx::Page* target = gfx::FindPage(page);
  Decorate(s, target, std::min(width_before, strip.width), rows, rect);
  // Marks the decorated area, which can be larger than the returned width.
  if (target) gfx::MarkChanged(target, rect->x, rect->y, rect->w, rect->h);
  (void)record;
  return width_before;
}

void ResetRenderer() {
  // The font is closed before the state is replaced, so its FreeType size is freed rather than
  // lost.
  CloseRasterFont(&g_render.font);
  g_render = RenderState{};
}

}  // namespace txt
