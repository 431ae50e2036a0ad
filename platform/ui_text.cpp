/*
 * Draws one line of UTF-8 text into a 24-bit blue-green-red buffer with FreeType, using the face
 * fontconfig matches for IPAGothic in Japanese. LoadFace finds and opens the face once and caches
 * it in g_ui. DrawUiText decodes characters with NextCodePoint, renders each glyph and mixes its
 * coverage into the pixels with Blend. ReleaseUiText frees all of it.
 */
#include "platform/ui_text.h"

#include "platform/fontconfig.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace plat {
namespace {

struct UiFont {
  // Set on the first attempt so that a missing or broken font is not searched for again on every
  // call.
  bool tried = false;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  bool fontconfig = false;
} g_ui;

// Looks the face up in the process's default configuration (the text
// renderer shares it and finalises it at shutdown). A configuration of its
// own would have to be loaded per lookup, and fontconfig leaks part of a
// configuration that is loaded and destroyed.
std::string FindFaceFile() {
  std::string path;
  if (!g_ui.fontconfig) g_ui.fontconfig = AcquireFontconfig();
  if (!g_ui.fontconfig) return path;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  if (!pat) return path;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return path;
}

bool LoadFace() {
  if (g_ui.tried) return g_ui.face != nullptr;
  g_ui.tried = true;
  std::string file = FindFaceFile();
  if (file.empty() || FT_Init_FreeType(&g_ui.lib) != 0) return false;
  if (FT_New_Face(g_ui.lib, file.c_str(), 0, &g_ui.face) != 0) g_ui.face = nullptr;
  return g_ui.face != nullptr;
}

// Decodes one UTF-8 character; advances p. Bad bytes give U+FFFD.
uint32_t NextCodePoint(const unsigned char*& p) {
  uint32_t c = *p++;
  // The lead byte sets the count of continuation bytes. For example, C3 A9 has one; the lead keeps
  // 0x03, and the result is 0x03 << 6 | 0x29 = 0xE9.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (c >= 0x80 && extra == 0) return 0xFFFD;
  if (extra) c &= 0x3Fu >> extra;
  for (int i = 0; i < extra; ++i) {
    // A truncated sequence meets the terminating NUL here and stops without stepping past it.
    if ((*p & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (*p++ & 0x3Fu);
  }
  return c;
}

void Blend(uint8_t* px, uint8_t cover, uint8_t b, uint8_t g, uint8_t r) {
  // Mixes linearly by coverage: 255 gives the text colour and 0 leaves the pixel unchanged. For
  // example, 128 over 0 with colour 255 gives 128.
  px[0] = static_cast<uint8_t>((px[0] * (255 - cover) + b * cover) / 255);
  px[1] = static_cast<uint8_t>((px[1] * (255 - cover) + g * cover) / 255);
  px[2] = static_cast<uint8_t>((px[2] * (255 - cover) + r * cover) / 255);
}

}  // namespace

bool DrawUiText(const char* utf8, int pixel_height, uint8_t* bgr, int width, int height, int stride,
                uint8_t red, uint8_t green, uint8_t blue) {
  if (!LoadFace() || FT_Set_Pixel_Sizes(g_ui.face, 0, static_cast<FT_UInt>(pixel_height)) != 0) return false;
  // The metrics are 26.6 fixed-point, so a shift of 6 gives whole pixels.
  int ascender = static_cast<int>(g_ui.face->size->metrics.ascender >> 6);
  int descender = static_cast<int>(g_ui.face->size->metrics.descender >> 6);
  // Centres the ascender-to-descender span. For example, height 20, ascender 14 and descender -4
  // put the baseline at 1 + 14 = 15.
  int baseline = (height - (ascender - descender)) / 2 + ascender;
  int pen = 4;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p && pen < width;) {
    uint32_t c = NextCodePoint(p);
    // A character the face cannot load is skipped without moving the pen.
    if (FT_Load_Char(g_ui.face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = g_ui.face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      int y = baseline - g->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= height) continue;
      for (unsigned col = 0; col < bm.width; ++col) {
        int x = pen + g->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= width) continue;
        uint8_t cover = bm.buffer[static_cast<int>(row) * bm.pitch + static_cast<int>(col)];
        if (cover) Blend(bgr + y * stride + x * 3, cover, blue, green, red);
      }
    }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  return true;
}

void ReleaseUiText() {
  if (g_ui.face) FT_Done_Face(g_ui.face);
  if (g_ui.lib) FT_Done_FreeType(g_ui.lib);
  if (g_ui.fontconfig) ReleaseFontconfig();
  // Resetting tried lets a later draw look the font up again.
  g_ui = UiFont{};
}

}  // namespace plat
