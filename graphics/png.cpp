// PNG through libpng: reading 8-bit images into a colour page and an alpha
// page, and writing 24-bit images (screenshots, the image tool).
//
// libpng reports errors by long-jumping out of the library; every decoder
// local that owns memory is declared before setjmp and released after it.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/codec.h"

namespace gfx {
namespace {

struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Checking n against the bytes left, rather than pos + n against size, cannot overflow. png_error
// does not return: it long-jumps through ErrorJump.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "read past the end");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// The message is dropped. Control returns through the setjmp in Decode or Encode, which then frees
// everything.
void ErrorJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// Alpha of each palette index: 255 - the transparency chunk's alpha, 0 for
// indices past its entries.
void PaletteAlpha(png_structp png, png_infop info, uint8_t out[256]) {
  // Zeroing makes indices past the tRNS entries opaque. PNG alpha is inverted into page terms:
  // trans 0 (fully transparent) becomes 255, trans 255 becomes 0.
  std::memset(out, 0, 256);
  png_bytep trans = nullptr;
  int count = 0;
  if (png_get_tRNS(png, info, &trans, &count, nullptr) && trans)
    for (int i = 0; i < count && i < 256; ++i) out[i] = static_cast<uint8_t>(255 - trans[i]);
}

struct Layout {
  int colour_type;
  int channels;
  bool has_alpha;     // an alpha page is made
  png_color_16 key;   // grey or RGB transparency colour
  bool keyed;
  uint8_t pal[256 * 3];  // blue, green, red
  uint8_t pal_alpha[256];
};

// Converts one decoded row into the page rows.
void ConvertRow(const Layout& l, const uint8_t* in, int32_t w, uint8_t* c, uint8_t* a) {
  switch (l.colour_type) {
    case PNG_COLOR_TYPE_GRAY:
      for (int32_t x = 0; x < w; ++x) {
        c[x * 3] = c[x * 3 + 1] = c[x * 3 + 2] = in[x];
        // a is null when the image has no tRNS key. Only an exact match with the key's grey value
        // becomes invisible (255); all else stays opaque (0).
        if (a) a[x] = in[x] == l.key.gray ? 255 : 0;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      for (int32_t x = 0; x < w; ++x) {
        c[x * 3] = c[x * 3 + 1] = c[x * 3 + 2] = in[x * 2];
        // GRAY_ALPHA and RGB_ALPHA always set has_alpha, so a is never null in these two cases.
        a[x] = static_cast<uint8_t>(255 - in[x * 2 + 1]);
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = in + x * 3;
        // PNG gives red, green, blue, and the page stores blue, green, red.
        c[x * 3] = p[2];
        c[x * 3 + 1] = p[1];
        c[x * 3 + 2] = p[0];
        if (a) a[x] = p[0] == l.key.red && p[1] == l.key.green && p[2] == l.key.blue ? 255 : 0;
      }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = in + x * 4;
        c[x * 3] = p[2];
        c[x * 3 + 1] = p[1];
        c[x * 3 + 2] = p[0];
        a[x] = static_cast<uint8_t>(255 - p[3]);
      }
      break;
    default:  // palette
      for (int32_t x = 0; x < w; ++x) {
        // pal was stored in page order, so three bytes copy directly. Indices past the PLTE
        // entries read the zeroed part and come out black.
        std::memcpy(c + x * 3, l.pal + in[x] * 3, 3);
        if (a) a[x] = l.pal_alpha[in[x]];
      }
      break;
  }
}

// Rejects every bit depth but 8, sizes the page store refuses and unknown interlace methods. Size
// is judged here alone, which is why Decode lifts libpng's own limits.
bool ReadLayout(png_structp png, png_infop info, Layout* l) {
  png_uint_32 w, h;
  int depth, interlace;
  png_get_IHDR(png, info, &w, &h, &depth, &l->colour_type, &interlace, nullptr, nullptr);
  if (depth != 8 || !PageSizeAllowed(static_cast<int32_t>(w), static_cast<int32_t>(h))) return false;
  if (interlace != PNG_INTERLACE_NONE && interlace != PNG_INTERLACE_ADAM7) return false;
  l->keyed = false;
  l->has_alpha = false;
  std::memset(&l->key, 0, sizeof l->key);
  switch (l->colour_type) {
    case PNG_COLOR_TYPE_GRAY: l->channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: l->channels = 2; l->has_alpha = true; break;
    case PNG_COLOR_TYPE_RGB: l->channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: l->channels = 4; l->has_alpha = true; break;
    case PNG_COLOR_TYPE_PALETTE: l->channels = 1; break;
    default: return false;
  }
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (l->colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp plte = nullptr;
    int n = 0;
    std::memset(l->pal, 0, sizeof l->pal);
    if (png_get_PLTE(png, info, &plte, &n) && plte) {
      for (int i = 0; i < n && i < 256; ++i) {
        l->pal[i * 3] = plte[i].blue;
        l->pal[i * 3 + 1] = plte[i].green;
        l->pal[i * 3 + 2] = plte[i].red;
      }
    }
    PaletteAlpha(png, info, l->pal_alpha);
    // A palette image gets an alpha page only when it carries a tRNS chunk.
    l->has_alpha = trns;
  } else if (trns && !l->has_alpha) {
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, nullptr, nullptr, &key) && key) {
      l->key = *key;
      l->keyed = true;
      l->has_alpha = true;
    }
  }
  return true;
}

// Everything the decoder owns lives here, in memory that a long jump out of
// libpng leaves intact, so the error path can release it.
struct DecodeState {
  MemReader reader;
  Layout layout;
  Page* colour = nullptr;
  Page* alpha = nullptr;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> ptrs;
};

void ReadPixels(png_structp png, png_infop info, DecodeState* st) {
  png_read_info(png, info);
  if (!ReadLayout(png, info, &st->layout)) png_error(png, "unsupported");
  const Layout& l = st->layout;
  const int32_t w = static_cast<int32_t>(png_get_image_width(png, info));
  const int32_t h = static_cast<int32_t>(png_get_image_height(png, info));
  // The call returns 7 for Adam7 images and 1 otherwise, so the branch below picks the whole-image
  // path only for interlaced files.
  const int passes = png_set_interlace_handling(png);
  const size_t row_bytes = static_cast<size_t>(w) * l.channels;
  // The pages are kept in st at once, so a long jump from any later read still reaches them and
  // releases them.
  st->colour = CreatePage24Raw(w, h);
  if (l.has_alpha) st->alpha = CreatePage8Raw(w, h);
  Page* colour = st->colour;
  Page* alpha = st->alpha;
  // Adam7 passes revisit every row, so the whole image is buffered and converted only after
  // png_read_image.
  if (passes > 1) {
    png_read_update_info(png, info);
    st->rows.assign(row_bytes * h, 0);
    st->ptrs.resize(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) st->ptrs[y] = st->rows.data() + row_bytes * y;
    png_read_image(png, st->ptrs.data());
    for (int32_t y = 0; y < h; ++y) ConvertRow(l, st->ptrs[y], w, Row(colour, y), alpha ? Row(alpha, y) : nullptr);
  } else if (l.colour_type == PNG_COLOR_TYPE_RGB && !alpha) {
    // Straight into the page, with libpng swapping red and blue.
    png_set_bgr(png);
    png_read_update_info(png, info);
    for (int32_t y = 0; y < h; ++y) png_read_row(png, Row(colour, y), nullptr);
  } else {
    png_read_update_info(png, info);
    // One row buffer is reused for every row.
    st->rows.assign(row_bytes, 0);
    for (int32_t y = 0; y < h; ++y) {
      png_read_row(png, st->rows.data(), nullptr);
      ConvertRow(l, st->rows.data(), w, Row(colour, y), alpha ? Row(alpha, y) : nullptr);
    }
  }
  // Trailing chunks are still read, and an error there long-jumps and frees the finished pages as
  // well.
  png_read_end(png, nullptr);
}

bool Decode(const uint8_t* data, size_t size, Page** colour_out, Page** alpha_out) {
  *colour_out = nullptr;
  *alpha_out = nullptr;
  // Fewer than 8 bytes or a wrong signature fail before any libpng state is made.
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // st is heap-allocated and set before setjmp and never reassigned. Its value is therefore still
  // usable after the long jump, and so is everything reached through it.
  DecodeState* st = new DecodeState;
  st->reader = MemReader{data, size, 0};
  // setjmp returns nonzero only after a long jump. ReleasePage returns at once for null, so pages
  // that were never made need no check.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ReleasePage(st->colour, true);
    ReleasePage(st->alpha, true);
    delete st;
    return false;
  }
  png_set_read_fn(png, &st->reader, ReadFromMemory);
  // Both limits are set to the largest value a PNG may hold.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // the size is judged by ReadLayout
  ReadPixels(png, info, st);
  png_destroy_read_struct(&png, &info, nullptr);
  *colour_out = st->colour;
  *alpha_out = st->alpha;
  // The pages now belong to the caller; only the state is freed.
  delete st;
  return true;
}

struct MemWriter {
  std::vector<uint8_t>* out;
};

void WriteToMemory(png_structp png, png_bytep in, png_size_t n) {
  auto* w = static_cast<MemWriter*>(png_get_io_ptr(png));
  // Each chunk libpng emits is appended, so out grows to the whole file.
  w->out->insert(w->out->end(), in, in + n);
}
void NoFlush(png_structp) {}

// Writes rows produced by fill(y, row) as 8-bit RGB (channels 3) or grey (1).
struct EncodeState {
  std::vector<uint8_t> out;
  MemWriter writer{&out};
  std::vector<uint8_t> row;
};

// The same long-jump pattern as Decode: state on the heap, and an empty vector on any libpng
// error. fill must write width × channels bytes per row.
template <typename Fill>
std::vector<uint8_t> Encode(int32_t width, int32_t height, int channels, Fill fill) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, IgnoreWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  EncodeState* st = new EncodeState;
  st->row.resize(static_cast<size_t>(width) * channels);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    delete st;
    return {};
  }
  png_set_write_fn(png, &st->writer, WriteToMemory, NoFlush);
  // Channels 3 gives RGB and any other value gives grey, always 8 bits per sample and not
  // interlaced.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    fill(y, st->row.data());
    png_write_row(png, st->row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The bytes are moved out before st is deleted.
  std::vector<uint8_t> out = std::move(st->out);
  delete st;
  return out;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Page** colour, Page** alpha) {
  return Decode(data, size, colour, alpha);
}

bool PngSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  // The signature, then IHDR: length, "IHDR", width, height (big-endian).
  if (size < 24 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const uint8_t* p) { return static_cast<int32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
  *width = be32(data + 16);
  *height = be32(data + 20);
  return true;
}

// Rows are read at the caller's stride, so padded page rows work. Bytes 0 and 2 are swapped to
// turn blue, green, red into PNG's red, green, blue.
std::vector<uint8_t> EncodePng24(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
  return Encode(width, height, 3, [&](int32_t y, uint8_t* row) {
    const uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      row[x * 3] = p[x * 3 + 2];
      row[x * 3 + 1] = p[x * 3 + 1];
      row[x * 3 + 2] = p[x * 3];
    }
  });
}

// 8-bit pages are expanded through their palette, whose entries are 4 bytes of blue, green, red
// and 0, into RGB.
std::vector<uint8_t> EncodePngPage(const Page* page) {
  if (!page->eight_bit) return EncodePng24(page->pixels, page->width, page->height, page->stride);
  return Encode(page->width, page->height, 3, [&](int32_t y, uint8_t* row) {
    const uint8_t* p = Row(page, y);
    for (int32_t x = 0; x < page->width; ++x) {
      const uint8_t* e = page->palette + p[x] * 4;
      row[x * 3] = e[2];
      row[x * 3 + 1] = e[1];
      row[x * 3 + 2] = e[0];
    }
  });
}

// Index bytes are written as grey levels with the palette ignored. An alpha page thus comes out
// with opaque pixels black and invisible ones white.
std::vector<uint8_t> EncodePngGrey(const Page* page) {
  return Encode(page->width, page->height, 1,
                [&](int32_t y, uint8_t* row) { std::memcpy(row, Row(page, y), static_cast<size_t>(page->width)); });
}

}  // namespace gfx
