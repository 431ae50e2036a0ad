// Screenshots as pixels, read with libpng rather than the engine's own PNG
// reader, so that what a test sees does not hang on the code it tests.
#include <png.h>

#include <cstdio>

#include "game_fixture.h"

namespace vtest {

uint32_t Pixels::Rgb(int x, int y) const {
  uint32_t c = At(x, y);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

bool ReadPng(const std::string& path, Pixels* out, std::string* why) {
  *out = Pixels();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (why) *why = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    if (why) *why = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->colours.resize(rgb.size() / 3);
  for (size_t i = 0; i < out->colours.size(); ++i)
    out->colours[i] = rgb[3 * i] | uint32_t{rgb[3 * i + 1]} << 8 | uint32_t{rgb[3 * i + 2]} << 16;
  return true;
}

}  // namespace vtest
