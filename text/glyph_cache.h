// Glyph caches: reduced (antialiased) glyphs of one face and size kept by
// character code, saved to and loaded from glyph cache files under the save
// folder, and pre-built at start-up from a fixed character list.
//
// File layout (little-endian, no header beyond this):
//   0       260     face name, zero-terminated
//   260     4       width4 (4 × half-width character width)
//   264     4       height4 (4 × character height)
//   268     65536   widths: per character code, the glyph's advance, 0 = absent
//   65804   262144  offsets: per code, byte offset of its rows in the store
//   327948  4       capacity at save time (ignored on load)
//   327952  4       used: length of the store part
//   327956  4       reserved (ignored on load)
//   327960  used    glyph store; a glyph is height4 / 4 rows of width bytes
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace txt {

constexpr size_t kCacheNameBytes = 260;
constexpr size_t kCacheFixedBytes = 327960;
constexpr uint32_t kCacheStep = 0x80000;  // the store grows in these steps
// Largest glyph store a cache file may declare (a full 65536-glyph cache of
// 255 × 512-pixel glyphs stays far below it); larger files read as damaged.
constexpr uint32_t kMaxCacheStore = 256u << 20;

struct GlyphCache {
  char name[kCacheNameBytes] = {};  // empty: no cache open
  int32_t width4 = 0;
  int32_t height4 = 0;
  std::vector<uint8_t> widths;    // 65536
  std::vector<uint32_t> offsets;  // 65536
  uint32_t capacity = 0;
  uint32_t used = 0;
  std::vector<uint8_t> store;     // capacity bytes
  bool dirty = false;

  int rows() const { return height4 / 4; }
  bool Has(uint16_t code) const { return !widths.empty() && widths[code] != 0 && offsets[code] != 0; }
};

// An empty cache for the face and sizes (tables cleared, used = 4).
void StartCache(GlyphCache* c, const char* name, int32_t width4, int32_t height4);
void FreeCache(GlyphCache* c);

// Appends a glyph of w columns taken from rows of the given stride.
void StoreGlyph(GlyphCache* c, uint16_t code, int w, const uint8_t* rows, size_t stride);
// Copies a cached glyph to dst, advancing by stride after each row.
void FetchGlyph(const GlyphCache& c, uint16_t code, uint8_t* dst, size_t stride);

// The file name (CP932, "savedata\..."), with FONTCACHESMART choosing fca_.
std::string CacheFileName(const char* face, int32_t width4, int32_t height4);

// Reads a cache file image. False when it is short or damaged; the cache is
// then left untouched. Glyph entries that point outside the store are dropped.
bool ParseCacheFile(const uint8_t* data, size_t n, GlyphCache* out);
// The file image of a cache: the fixed part then used bytes of the store.
std::vector<uint8_t> SerializeCache(const GlyphCache& c);

// The runtime's one open cache.
GlyphCache& OpenCache();
// font_cache: saves and closes the open cache, then opens (face, 4 × height,
// 4 × width) from its file or empty when the face is not empty.
void OpenGlyphCache(const char* face, int32_t height, int32_t width);
// Saves (when dirty and LOADSAVEDISABLE is 0) and closes the open cache.
void SaveAndCloseGlyphCache();

// Start-up pre-build of one cache file (FC_NAME… keys); nothing when the name
// is empty, a size is 0 or the file exists already.
void PrebuildCacheFile(const char* face, int32_t height, int32_t width);

// The built-in character list: 2,222 two-byte characters as Shift-JIS byte
// pairs (lead byte high).
const uint16_t* BuiltinCharList(int* count);

}  // namespace txt
