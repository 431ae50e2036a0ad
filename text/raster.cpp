// FreeType rasterising and fontconfig face lookup (see raster.h).
//
// Glyphs are rendered monochrome (the system font quality the text code asks
// for), so antialiasing comes only from the 4 × 4 reduction of the renderer,
// exactly as the glyph cache files expect.
#include "platform/fontconfig.h"
#include "text/raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/cp932.h"

namespace txt {

// One opened face, owned by g_raster.faces and shared by every RasterFont on that file and index.
// Its font-unit metrics let OpenRasterFont turn pixel requests into FreeType scales.
struct RasterFace {
  FT_Face face = nullptr;
  // Never zero or negative after OpenFace, and avg_units is at least 1, so the divisions in
  // OpenRasterFont cannot divide by zero.
  int cell_units = 0;  // ascent + descent in font units
  int ascent_units = 0;
  int avg_units = 0;   // average character width in font units
};

namespace {

// Process-wide state. Faces stay open until ShutdownRaster. Resolved names are forgotten whenever
// application fonts change. The Unicode table is allocated to 65536 entries on first use.
struct RasterState {
  FT_Library lib = nullptr;
  bool fc_ready = false;
  std::map<std::pair<std::string, int>, std::unique_ptr<RasterFace>> faces;  // by file and index
  std::map<std::string, std::pair<std::string, int>> resolved;               // by CP932 face name
  std::vector<uint32_t> unicode;  // per code; 0xFFFFFFFF = not looked up
} g_raster;

// Creates the FreeType library once. Fontconfig acquisition is retried on every call until it
// succeeds. Only the library decides the result, so callers that need fontconfig also test
// fc_ready.
bool EnsureLibrary() {
  if (!g_raster.lib && FT_Init_FreeType(&g_raster.lib) != 0) g_raster.lib = nullptr;
  if (!g_raster.fc_ready) g_raster.fc_ready = plat::AcquireFontconfig();
  return g_raster.lib != nullptr;
}

// Family names compare as fontconfig compares them: ASCII case and blanks
// ignored.
bool SameFamily(const char* a, const char* b) {
  // Blanks are skipped on both sides before each comparison, so "IPA Gothic" and "ipagothic"
  // match. Only ASCII A–Z are folded; other bytes, including CP932 or UTF-8 ones, must be equal.
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    char ca = static_cast<char>(*a >= 'A' && *a <= 'Z' ? *a + 32 : *a);
    char cb = static_cast<char>(*b >= 'A' && *b <= 'Z' ? *b + 32 : *b);
    if (ca != cb) return false;
    // Both strings ended on the same character, so they are equal.
    if (ca == '\0') return true;
    ++a, ++b;
  }
}

// fontconfig's best match for a family, accepted only when one of its family
// names is the one asked for (otherwise fontconfig has substituted a face).
bool MatchFamily(const std::string& family, bool exact, std::string* path, int* index) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Fontconfig needs both substitution passes on the pattern before FcFontMatch gives a usable
  // best match.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  // With exact false, any match is accepted, even a substitute for the family asked for.
  bool ok = !exact;
  FcChar8* name = nullptr;
  for (int i = 0; exact && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (SameFamily(reinterpret_cast<const char*>(name), family.c_str())) ok = true;
  FcChar8* file = nullptr;
  int idx = 0;
  // A match without a file name fails even when its family matched. A missing index leaves 0.
  if (ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &idx);
    *path = reinterpret_cast<const char*>(file);
    *index = idx;
  } else {
    ok = false;
  }
  FcPatternDestroy(match);
  return ok;
}

// Cached by file and index, so repeated opens return the same pointer. A failed open is not cached
// and is tried again on the next request.
RasterFace* OpenFace(const std::string& path, int index) {
  auto key = std::make_pair(path, index);
  auto it = g_raster.faces.find(key);
  if (it != g_raster.faces.end()) return it->second.get();
  FT_Face face = nullptr;
  if (FT_New_Face(g_raster.lib, path.c_str(), index, &face) != 0) return nullptr;
  // Sizes are later requested as scales of font units, so bitmap-only faces are rejected.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto rf = std::make_unique<RasterFace>();
  rf->face = face;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The OS/2 Windows ascent and descent give the same cell as the system font model. Otherwise the
  // face's ascender and (negative) descender are used.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    rf->ascent_units = os2->usWinAscent;
    rf->cell_units = os2->usWinAscent + os2->usWinDescent;
  } else {
    rf->ascent_units = face->ascender;
    rf->cell_units = face->ascender - face->descender;
  }
  // Last resort: for units_per_EM 1000, the cell is 1000 units with an ascent of 875.
  if (rf->cell_units <= 0) rf->cell_units = face->units_per_EM, rf->ascent_units = face->units_per_EM * 7 / 8;
  rf->avg_units = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->units_per_EM / 2;
  if (rf->avg_units <= 0) rf->avg_units = 1;
  // The pointer is taken before the move. Map nodes do not move, so it stays valid until
  // ShutdownRaster clears the map.
  RasterFace* raw = rf.get();
  g_raster.faces.emplace(key, std::move(rf));
  return raw;
}

// Clearing file as well forces OpenRasterFont to create a new size object.
void DropSize(RasterFont* f) {
  if (f->size) FT_Done_Size(static_cast<FT_Size>(f->size));
  f->size = nullptr;
  f->file = nullptr;
}

// Several RasterFonts can share one FT_Face, which has a single active size. This must run before
// every glyph load.
inline FT_Face Activate(RasterFont* f) {
  FT_Face face = f->file->face;
  FT_Activate_Size(static_cast<FT_Size>(f->size));
  return face;
}

}  // namespace

// Negative sizes become 0. Every byte is reset to background (255).
void Coverage::Resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
}

void Coverage::Fill(uint8_t v) { std::fill(px.begin(), px.end(), v); }

uint32_t CodeToUnicode(uint16_t code) {
  // 0xFFFFFFFF marks a code not looked up yet. Results, including 0, are cached.
  if (g_raster.unicode.empty()) g_raster.unicode.assign(65536, 0xFFFFFFFFu);
  uint32_t& slot = g_raster.unicode[code];
  if (slot != 0xFFFFFFFFu) return slot;
  // The lead byte is the code's low byte. A code up to 0xFF converts as one byte.
  char bytes[3] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8), 0};
  std::string u = plat::Utf8FromCp932(std::string_view(bytes, code > 0xFF ? 2 : 1));
  const uint8_t* s = reinterpret_cast<const uint8_t*>(u.data());
  uint32_t cp = 0;
  // Decodes only the first UTF-8 sequence of the conversion, into one scalar.
  if (u.empty()) cp = 0;
  else if (s[0] < 0x80) cp = s[0];
  else if ((s[0] & 0xE0) == 0xC0 && u.size() >= 2) cp = (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  else if ((s[0] & 0xF0) == 0xE0 && u.size() >= 3) cp = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
  else if ((s[0] & 0xF8) == 0xF0 && u.size() >= 4)
    cp = (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
  // The converter yields '?' for characters it cannot map. A '?' that did not come from a real '?'
  // therefore means no scalar.
  if (cp == '?' && bytes[0] != '?') cp = 0;  // did not convert
  slot = cp;
  return cp;
}

bool ResolveFace(const char* cp932_face, std::string* path, int* index) {
  if (!EnsureLibrary()) return false;
  // Only successful resolutions are cached. A failing name goes through fontconfig again on every
  // call.
  auto it = g_raster.resolved.find(cp932_face);
  if (it != g_raster.resolved.end()) {
    *path = it->second.first;
    *index = it->second.second;
    return true;
  }
  std::string family = plat::Utf8FromCp932(cp932_face);
  // An empty converted name skips the direct lookup and goes straight to the fallback.
  bool ok = g_raster.fc_ready && !family.empty() && MatchFamily(family, true, path, index);
  if (!ok && g_raster.fc_ready) {
    const char* fallback = std::strstr(cp932_face, SJ("明朝")) ? "IPAMincho" : "IPAGothic";
    // The IPA face is tried first by exact family, then as whatever fontconfig substitutes for it.
    ok = MatchFamily(fallback, true, path, index) || MatchFamily(fallback, false, path, index);
  }
  if (ok) g_raster.resolved[cp932_face] = {*path, *index};
  return ok;
}

bool AddApplicationFont(const char* os_path) {
  if (!EnsureLibrary() || !g_raster.fc_ready) return false;
  // The cache is cleared even when the add fails. Faces already opened stay open.
  bool ok = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(os_path)) == FcTrue;
  g_raster.resolved.clear();
  return ok;
}

void RemoveApplicationFonts() {
  if (g_raster.fc_ready) FcConfigAppFontClear(nullptr);
  g_raster.resolved.clear();
}

// Reuses the size object when the name resolves to the same face file. Otherwise the old size is
// dropped, and with no face the font is left closed and false is returned.
bool OpenRasterFont(RasterFont* f, const char* face, int height, int width) {
  height = std::clamp(height, 1, kMaxRasterSize);
  width = std::clamp(width, 1, kMaxRasterSize);
  std::string path;
  int index = 0;
  RasterFace* rf = nullptr;
  if (ResolveFace(face, &path, &index)) rf = OpenFace(path, index);
  if (f->file != rf || !f->size) {
    DropSize(f);
    if (!rf) return false;
    FT_Size size = nullptr;
    if (FT_New_Size(rf->face, &size) != 0) return false;
    f->size = size;
    f->file = rf;
  }
  f->face = face;
  f->height = height;
  f->width = width;
  FT_Size_RequestRec req{};
  req.type = FT_SIZE_REQUEST_TYPE_SCALES;
  // SCALES requests take 16.16 factors from font units to 26.6 pixels: pixels × 64 × 65536 / units
  // = pixels << 22 / units. For example, a height of 20 makes 2048 cell units span 20 pixels.
  req.width = static_cast<FT_Long>((static_cast<int64_t>(width) << 22) / rf->avg_units);
  req.height = static_cast<FT_Long>((static_cast<int64_t>(height) << 22) / rf->cell_units);
  FT_Activate_Size(static_cast<FT_Size>(f->size));
  FT_Request_Size(rf->face, &req);
  // Ascent in pixels, rounded to nearest. For height 20, ascent 1802 and cell 2048: (72080 + 2048)
  // / 4096 = 18.
  f->ascent = static_cast<int>((static_cast<int64_t>(height) * rf->ascent_units * 2 + rf->cell_units) /
                               (2 * static_cast<int64_t>(rf->cell_units)));
  // Advances depend on the size, so every cached extent is forgotten.
  f->extents.assign(65536, -1);
  return true;
}

void CloseRasterFont(RasterFont* f) {
  DropSize(f);
  f->extents.clear();
  f->face.clear();
}

// Returns 0 for a closed font. The advance is rounded from 26.6 to whole pixels (640 + 32 >> 6 =
// 10) and cached as int16. A failed load caches 0. Unmapped characters use glyph 0's advance.
int CharExtent(RasterFont* f, uint16_t code) {
  if (!f->size) return 0;
  int16_t& e = f->extents[code];
  if (e >= 0) return e;
  FT_Face face = Activate(f);
  FT_UInt gid = FT_Get_Char_Index(face, CodeToUnicode(code));
  int adv = 0;
  if (FT_Load_Glyph(face, gid, FT_LOAD_TARGET_MONO) == 0) adv = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  e = static_cast<int16_t>(std::clamp(adv, 0, 32767));
  return e;
}

void DrawChar(RasterFont* f, uint16_t code, Coverage* dib, int x, int y) {
  if (!f->size) return;
  int cx = CharExtent(f, code);
  FT_Face face = Activate(f);
  FT_UInt gid = FT_Get_Char_Index(face, CodeToUnicode(code));
  if (FT_Load_Glyph(face, gid, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  // Only top-down monochrome bitmaps are drawn; any other format draws nothing.
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.pitch <= 0) return;
  // For x 20, advance 10 and bitmap_left 1, the bitmap starts at column 16.
  int ox = x - cx / 2 + g->bitmap_left;  // TA_CENTER: the run's box is centred on x
  // The cell top plus the ascent is the baseline. The bitmap's top lies bitmap_top above it.
  int oy = y + f->ascent - g->bitmap_top;
  int rows = static_cast<int>(bm.rows), cols = static_cast<int>(bm.width);
  // Row and column ranges clip the bitmap to the buffer, so drawing partly outside is allowed.
  int r0 = std::max(0, -oy), r1 = std::min(rows, dib->height - oy);
  int c0 = std::max(0, -ox), c1 = std::min(cols, dib->width - ox);
  for (int r = r0; r < r1; ++r) {
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    uint8_t* dst = dib->Row(oy + r) + ox;
    for (int c = c0; c < c1; ++c)
      if (src[c >> 3] & (0x80 >> (c & 7))) dst[c] = 0;
  }
}

namespace {
// Pixels outside the buffer read as background.
inline uint8_t Bounded(const Coverage& d, int x, int y) {
  return x >= 0 && y >= 0 && x < d.width && y < d.height ? d.px[static_cast<size_t>(y) * d.width + x] : 255;
}
}  // namespace

void Reduce4x4(const Coverage& dib, int col0, int rows, int cols, uint8_t* dst, size_t dst_stride) {
  for (int r = 0; r < rows; ++r, dst += dst_stride) {
    int y = 4 * r;
    // The unchecked fast path needs all four rows and all four columns inside the buffer.
    bool rows_inside = y + 3 < dib.height;
    const uint8_t* s0 = rows_inside ? dib.px.data() + static_cast<size_t>(y) * dib.width : nullptr;
    const size_t w = static_cast<size_t>(dib.width);
    for (int c = 0; c < cols; ++c) {
      int x = col0 + 4 * c;
      unsigned sum;
      if (rows_inside && x >= 0 && x + 3 < dib.width) {
        const uint8_t* a = s0 + x;
        const uint8_t* b = a + w;
        const uint8_t* e = b + w;
        const uint8_t* g = e + w;
        // The weights total 12 × 1 + 4 × 2 = 20, so a block of background gives 255 and a block of
        // ink gives 0 after dividing by 20.
        sum = a[0] + a[1] + a[2] + a[3] + b[0] + 2u * b[1] + 2u * b[2] + b[3] + e[0] + 2u * e[1] + 2u * e[2] + e[3] +
              g[0] + g[1] + g[2] + g[3];
      } else {
        sum = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) sum += Bounded(dib, x + i, y + j) * ((i == 1 || i == 2) && (j == 1 || j == 2) ? 2u : 1u);
      }
      dst[c] = static_cast<uint8_t>(sum / 20);
    }
  }
}

void ShutdownRaster() {
  // Freeing a face frees its sizes as well. Any open RasterFont must therefore be closed (as
  // ResetRenderer does) before this runs, or its size pointer dangles.
  for (auto& kv : g_raster.faces) FT_Done_Face(kv.second->face);  // frees its sizes too
  g_raster.faces.clear();
  g_raster.resolved.clear();
  if (g_raster.lib) FT_Done_FreeType(g_raster.lib);
  g_raster.lib = nullptr;
  if (g_raster.fc_ready) plat::ReleaseFontconfig();
  g_raster.fc_ready = false;
}

}  // namespace txt
