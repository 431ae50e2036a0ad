// Converting PNGs with 16-bit or packed samples to 8-bit RGB(A) through
// libpng's transformations. libpng reports errors by long-jumping; every local
// that owns memory is declared before setjmp, so the jump skips no destructor.
#include "tools/image/png_depth.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace vimage {
namespace {

// Converts a PNG held in memory in two passes. Read8 decodes it through libpng's strip-16, expand
// and grey-to-RGB transformations into one packed buffer of 8-bit RGB or RGBA rows. Write8 then
// encodes that buffer as a new non-interlaced PNG in a vector. Reader and the callbacks connect
// libpng to memory: ReadFromMemory consumes the input at Reader::pos, and WriteToMemory appends to
// the output. ErrorJump turns every libpng error into a longjmp back to the setjmp of the function
// that owns the structs, which destroys them and returns false.
struct Reader {
  const std::vector<uint8_t>* in;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // Written as n > size - pos, which cannot wrap because pos never passes size. A truncated file
  // therefore raises a libpng error instead of reading past the buffer.
  if (n > r->in->size() - r->pos) png_error(png, "read past the end");
  std::memcpy(out, r->in->data() + r->pos, n);
  r->pos += n;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void FlushNothing(png_structp) {}
// Must not return: libpng needs its error handler to leave by longjmp. png_longjmp lands at the
// setjmp of whichever of Read8 or Write8 is running.
void ErrorJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped so that they never interrupt a conversion.
void IgnoreWarning(png_structp, png_const_charp) {}

// Reads the image as 8-bit RGB or RGBA rows (tRNS becomes the alpha channel).
bool Read8(const std::vector<uint8_t>& in, int* depth, std::vector<uint8_t>* pixels, png_uint_32* w, png_uint_32* h,
           int* channels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  Reader reader{&in, 0};
  // setjmp returns 0 on the first pass. A later libpng error returns here with a nonzero value,
  // and the structs are destroyed before returning false. A failed info creation passes nullptr to
  // the destroy call.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  *depth = png_get_bit_depth(png, info);
  // An 8-bit PNG returns false before any pixels are read, which tells ConvertPngTo8Bit to leave
  // the file as it is. This includes 8-bit palette images.
  if (*depth == 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_strip_16(png);
  png_set_expand(png);  // palette to RGB, packed grey to 8 bits, tRNS to alpha
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  // After this update, width, height and channels describe the transformed rows rather than the
  // stored ones.
  png_read_update_info(png, info);
  *w = png_get_image_width(png, info);
  *h = png_get_image_height(png, info);
  *channels = png_get_channels(png, info);
  // Each side is capped at 0x7FFF, so the buffer stays below 32767 * 32767 * 4 bytes, just under
  // 4.3 billion. Any layout other than 3 or 4 channels is refused.
  if (*w == 0 || *h == 0 || *w > 0x7FFF || *h > 0x7FFF || (*channels != 3 && *channels != 4))
    png_error(png, "unsupported size or layout");
  pixels->resize(static_cast<size_t>(*w) * *h * *channels);
  rows.resize(*h);
  // Each row pointer addresses the packed buffer directly, so png_read_image fills pixels with no
  // copying.
  for (png_uint_32 y = 0; y < *h; ++y) rows[y] = pixels->data() + static_cast<size_t>(y) * *w * *channels;
  // Interlace handling makes png_read_image return complete rows for interlaced files too.
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool Write8(const std::vector<uint8_t>& pixels, png_uint_32 w, png_uint_32 h, int channels,
            std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(h);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, WriteToMemory, FlushNothing);
  // Four channels become RGBA and any other count becomes RGB, always at 8 bits with default
  // filter and compression.
  png_set_IHDR(png, info, w, h, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (png_uint_32 y = 0; y < h; ++y)
    rows[y] = const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * w * channels);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// *out is assigned only after both passes succeed. Example: a 4-bit grey PNG decodes to 8-bit RGB
// and clears *note, while a 16-bit RGBA PNG stays RGBA and gets the note.
bool ConvertPngTo8Bit(const std::vector<uint8_t>& in, std::vector<uint8_t>* out, std::string* note) {
  if (in.size() < 8 || png_sig_cmp(in.data(), 0, 8) != 0) return false;
  int depth = 0, channels = 0;
  png_uint_32 w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!Read8(in, &depth, &pixels, &w, &h, &channels)) return false;
  std::vector<uint8_t> png;
  if (!Write8(pixels, w, h, channels, &png)) return false;
  *out = std::move(png);
  if (depth == 16) *note = "16-bit samples reduced to 8 bits (the low byte of each is dropped)";
  else note->clear();
  return true;
}

}  // namespace vimage
