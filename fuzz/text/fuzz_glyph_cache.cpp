// Glyph cache file reader: any bytes either parse into a cache whose every
// glyph lies inside its store, or are refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "text/glyph_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small inputs are padded to the fixed part so the glyph tables get explored.
  std::vector<uint8_t> image(data, data + size);
  if (image.size() < txt::kCacheFixedBytes + 64) image.resize(txt::kCacheFixedBytes + 64, 0);
  txt::GlyphCache c;
  if (!txt::ParseCacheFile(image.data(), image.size(), &c)) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(255) * static_cast<size_t>(c.rows()));
  for (uint32_t code = 0; code < 65536; ++code)
    if (c.Has(static_cast<uint16_t>(code))) txt::FetchGlyph(c, static_cast<uint16_t>(code), out.data(), 255);
  return 0;
}
