// Glyph caches and their files (layout in glyph_cache.h).
//
// A cache file is outside data: its fixed part and store are read with their
// sizes checked, the declared store is bounded by kMaxCacheStore, and every
// glyph entry is checked against the store once at load, so a damaged file
// can never make a fetch read outside it. Files are replaced atomically.
#include "text/glyph_cache.h"

#include <cstdio>
#include <cstring>

#include "base/bytes.h"
#include "base/save_root.h"
#include "config/config.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "text/raster.h"

namespace txt {
namespace {

// Keeps the runtime's one open cache of reduced glyphs, filled glyph by glyph and saved under the
// save folder, plus a start-up builder that writes a cache file directly. OpenGlyphCache first
// saves and frees the previous cache, then fills the open one from its file or starts it empty.
// StoreGlyph appends rows to the store and FetchGlyph copies them back out. SaveAndCloseGlyphCache
// writes only when a glyph was stored since the open. SerializeCache and ParseCacheFile use the
// same fixed layout, indexed by the offsets below.
GlyphCache g_open;

// Derived from the layout: 268 plus 65536 width bytes gives 65804, plus 65536 four-byte offsets
// gives 327948, then capacity and used follow.
constexpr size_t kWidthsAt = 268, kOffsetsAt = 65804, kCapacityAt = 327948, kUsedAt = 327952;

void CopyName(char* dst, const char* src) {
  // Cuts the name at 259 bytes and always terminates it.
  std::strncpy(dst, src, kCacheNameBytes - 1);
  dst[kCacheNameBytes - 1] = '\0';
}

bool SaveDisabled() { return cfg::EnvInt("LOADSAVEDISABLE", 0) != 0; }

// Reads the file for the cache's name and sizes; false when absent or short.
bool LoadCacheFile(GlyphCache* c) {
  std::string path = base::SaveRootOsPath(CacheFileName(c->name, c->width4, c->height4).c_str());
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  std::vector<uint8_t> image(kCacheFixedBytes);
  // The used field is checked before the buffer grows, so a damaged size cannot force a huge
  // allocation; the full checks are in ParseCacheFile.
  bool ok = std::fread(image.data(), 1, kCacheFixedBytes, fp) == kCacheFixedBytes;
  if (ok) {
    uint32_t used = base::GetU32(image.data() + kUsedAt);
    ok = used <= kMaxCacheStore;
    if (ok) {
      image.resize(kCacheFixedBytes + used);
      ok = std::fread(image.data() + kCacheFixedBytes, 1, used, fp) == used;
    }
  }
  std::fclose(fp);
  return ok && ParseCacheFile(image.data(), image.size(), c);
}

}  // namespace

GlyphCache& OpenCache() { return g_open; }

void StartCache(GlyphCache* c, const char* name, int32_t width4, int32_t height4) {
  CopyName(c->name, name);
  c->width4 = width4;
  c->height4 = height4;
  c->widths.assign(65536, 0);
  c->offsets.assign(65536, 0);
  c->capacity = kCacheStep;
  // Offset 0 never holds a glyph, so a zero offset marks an absent code; the store therefore
  // starts at 4.
  c->used = 4;
  c->store.assign(kCacheStep, 0);
  c->dirty = false;
}

void FreeCache(GlyphCache* c) {
  c->widths.clear();
  c->widths.shrink_to_fit();
  c->offsets.clear();
  c->offsets.shrink_to_fit();
  c->store.clear();
  c->store.shrink_to_fit();
  c->capacity = c->used = 0;
  c->name[0] = '\0';
  c->dirty = false;
}

void StoreGlyph(GlyphCache* c, uint16_t code, int w, const uint8_t* rows, size_t stride) {
  // Nothing is stored without tables (no cache open), for widths outside 1..255, which must fit
  // the byte-wide width table, or when height4 gives no rows.
  if (c->widths.empty() || w <= 0 || w > 255 || c->height4 < 4) return;
  uint64_t bytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(c->rows());
  if (c->used + bytes > kMaxCacheStore) return;  // a full cache stays as it is
  // Grows by whole steps until the glyph fits (a single step may not be
  // enough for a large glyph).
  while (static_cast<uint64_t>(w) * static_cast<uint64_t>(c->height4) + c->used + 16 >= c->capacity) {
    c->capacity += kCacheStep;
    c->store.resize(c->capacity);
  }
  c->widths[code] = static_cast<uint8_t>(w);
  // A code stored again points at its new rows; the old rows stay in the store unused.
  c->offsets[code] = c->used;
  uint8_t* dst = c->store.data() + c->used;
  for (int r = 0; r < c->rows(); ++r, dst += w, rows += stride) std::memcpy(dst, rows, static_cast<size_t>(w));
  c->used += static_cast<uint32_t>(bytes);
  c->dirty = true;
}

void FetchGlyph(const GlyphCache& c, uint16_t code, uint8_t* dst, size_t stride) {
  // An absent code has width 0 and copies nothing; the tables must exist, so this needs an open
  // cache.
  size_t w = c.widths[code];
  const uint8_t* src = c.store.data() + c.offsets[code];
  for (int r = 0; r < c.rows(); ++r, src += w, dst += stride) std::memcpy(dst, src, w);
}

std::string CacheFileName(const char* face, int32_t width4, int32_t height4) {
  // A "/" or "\" in a face name would leave the save folder: they become "_"
  // (character-wise, so trail bytes are kept).
  std::string safe;
  for (const char* p = face; *p;) {
    int n = plat::CharLen(p);
    if (n == 1 && (*p == '\\' || *p == '/')) safe += '_';
    else safe.append(p, static_cast<size_t>(n));
    p += n;
  }
  bool smart = cfg::EnvInt("FONTCACHESMART", 0) != 0;
  char buf[kCacheNameBytes + 64];
  // Sizes print as three digits: width4 40 and height4 80 end the name in _040x080.fcd; snprintf
  // cuts an overlong face name.
  std::snprintf(buf, sizeof buf, smart ? "savedata\\fca_%s_%03dx%03d.fcd" : "savedata\\fc_%s_%03dx%03d.fcd",
                safe.c_str(), width4, height4);
  return buf;
}

bool ParseCacheFile(const uint8_t* data, size_t n, GlyphCache* out) {
  base::ByteCursor in(data, n);
  if (!in.has_at(0, kCacheFixedBytes)) return false;
  uint32_t used = in.u32_at(kUsedAt);
  int32_t width4 = in.i32_at(260);
  int32_t height4 = in.i32_at(264);
  // used must be at least 4 (the reserved offset 0), and all its bytes must be present after the
  // fixed part.
  if (used < 4 || used > kMaxCacheStore || !in.has_at(kCacheFixedBytes, used)) return false;
  if (height4 < 4 || height4 > 4 * kMaxRasterSize || width4 < 0) return false;
  // Built in a local copy that is moved out only on success.
  GlyphCache c;
  std::memcpy(c.name, data, kCacheNameBytes);
  c.name[kCacheNameBytes - 1] = '\0';
  c.width4 = width4;
  c.height4 = height4;
  c.widths.assign(data + kWidthsAt, data + kWidthsAt + 65536);
  c.offsets.resize(65536);
  for (size_t i = 0; i < 65536; ++i) c.offsets[i] = in.u32_at(kOffsetsAt + 4 * i);
  // One step of free room beyond the loaded glyphs, so new glyphs can be appended without an
  // immediate resize.
  c.capacity = used + kCacheStep;
  c.used = used;
  c.store.assign(c.capacity, 0);
  std::memcpy(c.store.data(), data + kCacheFixedBytes, used);
  const uint64_t rows = static_cast<uint64_t>(c.rows());
  for (size_t i = 0; i < 65536; ++i) {
    if (c.widths[i] == 0 || c.offsets[i] == 0) continue;
    // The end is computed in 64 bits, so an offset near the 32-bit limit cannot wrap past the
    // check; only the bad entry is cleared, not the whole file.
    if (c.offsets[i] < 4 || c.offsets[i] + rows * c.widths[i] > used) c.widths[i] = 0, c.offsets[i] = 0;
  }
  *out = std::move(c);
  return true;
}

std::vector<uint8_t> SerializeCache(const GlyphCache& c) {
  // Zero-filled, so the reserved word, and the tables of a freed cache, are written as zeros.
  std::vector<uint8_t> image(kCacheFixedBytes + c.used, 0);
  std::memcpy(image.data(), c.name, kCacheNameBytes);
  base::PutU32(image.data() + 260, static_cast<uint32_t>(c.width4));
  base::PutU32(image.data() + 264, static_cast<uint32_t>(c.height4));
  if (!c.widths.empty()) std::memcpy(image.data() + kWidthsAt, c.widths.data(), 65536);
  for (size_t i = 0; i < 65536 && !c.offsets.empty(); ++i)
    base::PutU32(image.data() + kOffsetsAt + 4 * i, c.offsets[i]);
  base::PutU32(image.data() + kCapacityAt, c.capacity);
  base::PutU32(image.data() + kUsedAt, c.used);
  if (c.used) std::memcpy(image.data() + kCacheFixedBytes, c.store.data(), c.used);
  return image;
}

namespace {
void WriteCacheFile(const GlyphCache& c) {
  // The savedata folder is created first, since the file name places the cache inside it.
  plat::MakeFolders(base::SaveRootOsPath("savedata"));
  std::vector<uint8_t> image = SerializeCache(c);
  std::string path = base::SaveRootOsPath(CacheFileName(c.name, c.width4, c.height4).c_str());
  plat::WriteFileAtomic(path, image.data(), image.size(), false);  // a failed write is dropped
}
}  // namespace

void SaveAndCloseGlyphCache() {
  // An unnamed cache or one with no new glyphs is not written; the cache is freed either way.
  if (g_open.name[0] != '\0' && g_open.dirty && !SaveDisabled()) WriteCacheFile(g_open);
  FreeCache(&g_open);
}

void OpenGlyphCache(const char* face, int32_t height, int32_t width) {
  SaveAndCloseGlyphCache();
  // Name and sizes are set before loading because LoadCacheFile builds the file name from them.
  CopyName(g_open.name, face);
  g_open.height4 = 4 * height;
  g_open.width4 = 4 * width;
  // An empty face leaves the cache without tables, so StoreGlyph ignores glyphs and Has is false.
  if (face[0] == '\0') return;
  if (LoadCacheFile(&g_open)) return;
  // Absent or short file: an empty cache under the requested name.
  StartCache(&g_open, face, 4 * width, 4 * height);
}

void PrebuildCacheFile(const char* face, int32_t height, int32_t width) {
  if (face[0] == '\0' || height <= 0 || width <= 0 || height > kMaxRasterSize || width > kMaxRasterSize) return;
  std::string path = base::SaveRootOsPath(CacheFileName(face, 4 * width, 4 * height).c_str());
  // Only existence is tested; an existing file, even a damaged one, is left as it is.
  if (FILE* fp = std::fopen(path.c_str(), "rb")) {
    std::fclose(fp);
    return;
  }
  GlyphCache c;
  StartCache(&c, face, 4 * width, 4 * height);
  RasterFont font;
  // Rasterizes at four times the size, two more columns when the height is odd; if the font cannot
  // be opened, no file is written.
  if (!OpenRasterFont(&font, face, 4 * height, 4 * width + (height % 2 ? 2 : 0))) return;
  Coverage dib;
  dib.Resize(4 * font.width, 4 * height);
  // Faces whose name contains the literal checked here, with FONTCACHESMART at 0, get three more
  // draws at the other ±1 offsets.
  const bool bold = cfg::EnvInt("FONTCACHESMART", 0) == 0 && std::strstr(face, SJ("明朝")) != nullptr;
  const int wd = dib.width;
  std::vector<uint8_t> reduced;
  int count = 0;
  const uint16_t* list = BuiltinCharList(&count);
  for (int i = 0; i < count; ++i) {
    // Swaps the bytes so the lead byte sits low, e.g. 0x1234 becomes 0x3412.
    uint16_t code = static_cast<uint16_t>((list[i] >> 8) | (list[i] & 0xFF) << 8);
    // The advance rounds up to whole output pixels: an extent of 37 gives 10; codes with no width
    // or more than 255 are skipped.
    int f = (CharExtent(&font, code) + 3) / 4;
    if (f <= 0 || f > 255) continue;
    dib.Fill(255);
    DrawChar(&font, code, &dib, wd / 2 + 1, 1);
    if (bold) {
      DrawChar(&font, code, &dib, wd / 2 - 1, 1);
      DrawChar(&font, code, &dib, wd / 2 + 1, -1);
      DrawChar(&font, code, &dib, wd / 2 - 1, -1);
    }
    reduced.assign(static_cast<size_t>(f) * static_cast<size_t>(height), 255);
    // The 4f source columns centred on wd / 2, around where the character was drawn, reduce to f
    // output columns.
    Reduce4x4(dib, wd / 2 - 2 * f, height, f, reduced.data(), static_cast<size_t>(f));
    StoreGlyph(&c, code, f, reduced.data(), static_cast<size_t>(f));
  }
  CloseRasterFont(&font);
  // Written whether or not any glyph was stored.
  WriteCacheFile(c);
}

}  // namespace txt
