// RCT and RC8 files: headers, back-references, runs and the scramble check.
// The first input byte picks the scrambling key (none or a fixed one).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/hash.h"
#include "graphics/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t key[1024];
  static bool ready = false;
  if (!ready) {
    base::BuildNameKey("fuzz", key);
    ready = true;
  }
  if (size < 1) return 0;
  const uint8_t* k = data[0] & 1 ? key : nullptr;
  std::string base;
  gfx::ReleasePage(gfx::DecodeRct(data + 1, size - 1, k, &base), true);
  gfx::ReleasePage(gfx::DecodeRc8(data + 1, size - 1), true);
  // The decompressors alone, on a small image whose width the input picks.
  const int32_t width = 1 + data[0] % 64;
  uint8_t out[64 * 8 * 3];
  gfx::UnpackRct(data + 1, size - 1, out, static_cast<size_t>(width) * 8 * 3, width);
  gfx::UnpackRc8(data + 1, size - 1, out, static_cast<size_t>(width) * 8, width);
  return 0;
}
