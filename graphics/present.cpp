// The screenshot of the composed screen page: a 24-bit PNG written
// atomically, so an interrupted write never leaves a damaged file.
#include <string>
#include <vector>

#include "graphics/codec.h"
#include "graphics/present.h"
#include "platform/file.h"

namespace gfx {

bool WriteScreenPng(const char* os_path) {
  ScreenImage img;
  if (!os_path || !CurrentScreen(&img)) return false;
  std::vector<uint8_t> png = EncodePng24(img.pixels, img.width, img.height, img.stride);
  if (png.empty()) return false;
  return plat::WriteFileAtomic(os_path, png.data(), png.size());
}

}  // namespace gfx
