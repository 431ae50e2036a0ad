// PNG and JPEG through their libraries: the error paths that jump out of
// libpng and libjpeg must release everything and never end the process.
#include <cstddef>
#include <cstdint>

#include "graphics/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Page *colour = nullptr, *alpha = nullptr;
  gfx::DecodePng(data, size, &colour, &alpha);
  gfx::ReleasePage(colour, true);
  gfx::ReleasePage(alpha, true);
  gfx::ReleasePage(gfx::DecodeJpeg(data, size), true);
  return 0;
}
