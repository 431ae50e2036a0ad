// Windows BMP files read by hand: headers, palettes, row layout.
#include <cstddef>
#include <cstdint>

#include "graphics/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Page *colour = nullptr, *eight = nullptr;
  gfx::DecodeBmp(data, size, &colour, &eight);
  gfx::ReleasePage(colour, true);
  gfx::ReleasePage(eight, true);
  int32_t w, h;
  gfx::BmpSize(data, size, &w, &h);
  return 0;
}
