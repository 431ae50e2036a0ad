// PNGs as image editors write them: 16 bits per sample (ImageMagick's default
// for gradients) and 1-, 2- or 4-bit palette or grey images. The runtime reads
// 8-bit samples only, so the image tool converts the others to an 8-bit RGB or
// RGBA PNG first, with libpng's own strip and expand steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vimage {

// When `in` is a PNG whose samples are not 8 bits, writes the same image with
// 8-bit samples to *out and returns true; *note is set when precision is
// dropped (16-bit samples keep their high byte). False otherwise (an 8-bit
// PNG, not a PNG, or damaged data), with *out untouched.
bool ConvertPngTo8Bit(const std::vector<uint8_t>& in, std::vector<uint8_t>* out, std::string* note);

}  // namespace vimage
