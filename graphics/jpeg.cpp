// JPEG through libjpeg (version 62 interface): scanlines straight into a
// 24-bit page in blue, green, red order.
//
// libjpeg's default error handler ends the process; ours long-jumps back to
// the decoder, which destroys the decompressor and reports failure. Warnings
// (a truncated file, for one) do not stop decoding: the library fills the
// missing rows.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/codec.h"

namespace gfx {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}
void SilentMessage(j_common_ptr) {}

// Everything the decoder owns, in memory a long jump leaves intact.
struct JpegState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Page* page = nullptr;
  std::vector<uint8_t> row;
};

void Setup(JpegState* st, const uint8_t* data, size_t size) {
  st->cinfo.err = jpeg_std_error(&st->err.base);
  st->err.base.error_exit = ErrorExit;
  st->err.base.output_message = SilentMessage;
  jpeg_create_decompress(&st->cinfo);
  jpeg_mem_src(&st->cinfo, data, static_cast<unsigned long>(size));
}

// Converts one scanline of grey or CMYK samples into blue, green, red.
void ConvertScanline(const jpeg_decompress_struct& c, const uint8_t* in, uint8_t* out) {
  const JDIMENSION w = c.output_width;
  if (c.output_components == 1) {
    for (JDIMENSION x = 0; x < w; ++x) out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
    return;
  }
  const bool inverted = c.saw_Adobe_marker;
  for (JDIMENSION x = 0; x < w; ++x) {
    int cc = in[x * 4], m = in[x * 4 + 1], y = in[x * 4 + 2], k = in[x * 4 + 3];
    if (!inverted) {
      cc = 255 - cc;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    out[x * 3] = static_cast<uint8_t>(y * k / 255);
    out[x * 3 + 1] = static_cast<uint8_t>(m * k / 255);
    out[x * 3 + 2] = static_cast<uint8_t>(cc * k / 255);
  }
}

void ReadScanlines(JpegState* st) {
  jpeg_decompress_struct& c = st->cinfo;
  jpeg_read_header(&c, TRUE);
  if (!PageSizeAllowed(static_cast<int32_t>(c.image_width), static_cast<int32_t>(c.image_height)))
    ERREXIT(&c, JERR_IMAGE_TOO_BIG);
  const bool direct = c.jpeg_color_space != JCS_CMYK && c.jpeg_color_space != JCS_YCCK;
  if (direct) c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  if (direct && c.output_components != 3) ERREXIT(&c, JERR_BAD_J_COLORSPACE);
  if (!direct && c.output_components != 4) ERREXIT(&c, JERR_BAD_J_COLORSPACE);
  st->page = CreatePage24Raw(static_cast<int32_t>(c.output_width), static_cast<int32_t>(c.output_height));
  if (!direct) st->row.resize(static_cast<size_t>(c.output_width) * 4);
  while (c.output_scanline < c.output_height) {
    uint8_t* dst = Row(st->page, static_cast<int32_t>(c.output_scanline));
    JSAMPROW line = direct ? dst : st->row.data();
    if (jpeg_read_scanlines(&c, &line, 1) != 1) break;
    if (!direct) ConvertScanline(c, st->row.data(), dst);
  }
  jpeg_finish_decompress(&c);
}

}  // namespace

Page* DecodeJpeg(const uint8_t* data, size_t size) {
  if (size == 0) return nullptr;
  JpegState* st = new JpegState;
  if (setjmp(st->err.jump)) {
    jpeg_destroy_decompress(&st->cinfo);
    ReleasePage(st->page, true);
    delete st;
    return nullptr;
  }
  Setup(st, data, size);
  ReadScanlines(st);
  jpeg_destroy_decompress(&st->cinfo);
  Page* page = st->page;
  delete st;
  return page;
}

bool JpegSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  if (size == 0) return false;
  JpegState* st = new JpegState;
  if (setjmp(st->err.jump)) {
    jpeg_destroy_decompress(&st->cinfo);
    delete st;
    return false;
  }
  Setup(st, data, size);
  jpeg_read_header(&st->cinfo, TRUE);
  *width = static_cast<int32_t>(st->cinfo.image_width);
  *height = static_cast<int32_t>(st->cinfo.image_height);
  jpeg_destroy_decompress(&st->cinfo);
  delete st;
  return true;
}

}  // namespace gfx
