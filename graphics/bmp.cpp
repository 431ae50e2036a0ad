// Windows BMP, read by hand: 8, 24 and 32 bits per pixel, uncompressed,
// with the 12-byte core header, the OS/2 2.x headers (16 to 64 bytes) or the
// 40-byte info header and its longer successors; rows bottom-up for a
// positive height, top-down for a negative one.
//
// Every field is read through a bounded cursor and checked where it is read. The pixel rows must lie wholly
// inside the file (a header that promises more than the file holds gives no
// image), and the size is checked against the page limits before anything
// is allocated.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "graphics/codec.h"

namespace gfx {
namespace {

struct BmpInfo {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // rows; top_down tells the order
  bool top_down = false;
  int bits = 0;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  size_t pixel_offset = 0;
  size_t palette_offset = 0;
  int palette_entry = 4;  // bytes per palette entry
};

bool StandardMasks(base::ByteCursor& c, const BmpInfo& b) {
  // Masks inside a header of 52 bytes or more, else the 12 bytes after a
  // 40-byte header.
  size_t at = 14 + 40;
  if (!c.has_at(at, 12)) return false;
  return c.u32_at(at) == 0x00FF0000u && c.u32_at(at + 4) == 0x0000FF00u && c.u32_at(at + 8) == 0x000000FFu;
}

bool ParseHeader(base::ByteCursor& c, BmpInfo* b) {
  if (!c.has_at(0, 18) || c.data[0] != 'B' || c.data[1] != 'M') return false;
  b->pixel_offset = c.u32_at(10);
  b->header_size = c.u32_at(14);
  if (b->header_size == 12) {
    if (!c.has_at(14, 12)) return false;
    b->width = c.u16_at(18);
    b->height = static_cast<int16_t>(c.u16_at(20));
    b->bits = c.u16_at(24);
    b->palette_entry = 3;
  } else if (b->header_size >= 16 && b->header_size <= 4096) {
    if (!c.has_at(14, b->header_size)) return false;
    b->width = static_cast<int32_t>(c.u32_at(18));
    b->height = static_cast<int32_t>(c.u32_at(22));
    b->bits = c.u16_at(28);
    if (b->header_size >= 20) b->compression = c.u32_at(30);
    if (b->header_size >= 36) b->colours_used = c.u32_at(46);
  } else {
    return false;
  }
  b->palette_offset = 14 + b->header_size;
  if (b->height == INT32_MIN) return false;
  b->top_down = b->height < 0;
  b->height = b->top_down ? -b->height : b->height;
  if (!PageSizeAllowed(b->width, b->height)) return false;
  if (b->bits != 8 && b->bits != 24 && b->bits != 32) return false;
  if (b->compression == 3 && b->bits == 32 && StandardMasks(c, *b)) b->compression = 0;
  return b->compression == 0;
}

size_t RowBytes(const BmpInfo& b) { return (static_cast<size_t>(b.width) * b.bits + 31) / 32 * 4; }

void ReadPalette(base::ByteCursor& c, const BmpInfo& b, Page* page) {
  std::memset(page->palette, 0, 1024);
  size_t count = b.colours_used == 0 || b.colours_used > 256 ? 256 : b.colours_used;
  if (b.header_size == 12 && b.pixel_offset > b.palette_offset)
    count = std::min<size_t>(256, (b.pixel_offset - b.palette_offset) / 3);
  for (size_t i = 0; i < count; ++i) {
    size_t at = b.palette_offset + i * b.palette_entry;
    if (!c.has_at(at, 3)) break;
    std::memcpy(page->palette + i * 4, c.data + at, 3);
  }
}

}  // namespace

bool BmpSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  BmpInfo b;
  base::ByteCursor c(data, size);
  if (!ParseHeader(c, &b)) return false;
  *width = b.width;
  *height = b.height;
  return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Page** colour, Page** eight) {
  *colour = *eight = nullptr;
  base::ByteCursor c(data, size);
  BmpInfo b;
  if (!ParseHeader(c, &b)) return false;
  const size_t row_bytes = RowBytes(b);
  if (!c.has_at(b.pixel_offset, row_bytes * static_cast<size_t>(b.height))) return false;
  auto src_row = [&](int32_t y) {
    int32_t file_row = b.top_down ? y : b.height - 1 - y;
    return data + b.pixel_offset + row_bytes * static_cast<size_t>(file_row);
  };
  const size_t w = static_cast<size_t>(b.width);
  if (b.bits == 8) {
    Page* p = CreatePage8Raw(b.width, b.height);
    ReadPalette(c, b, p);
    for (int32_t y = 0; y < b.height; ++y) std::memcpy(Row(p, y), src_row(y), w);
    *eight = p;
    return true;
  }
  Page* p = CreatePage24Raw(b.width, b.height);
  if (b.bits == 24) {
    for (int32_t y = 0; y < b.height; ++y) std::memcpy(Row(p, y), src_row(y), w * 3);
    *colour = p;
    return true;
  }
  Page* a = CreatePage8Raw(b.width, b.height);
  bool any_alpha = false;
  for (int32_t y = 0; y < b.height; ++y) {
    const uint8_t* s = src_row(y);
    uint8_t* d = Row(p, y);
    uint8_t* al = Row(a, y);
    for (size_t x = 0; x < w; ++x) {
      std::memcpy(d + x * 3, s + x * 4, 3);
      al[x] = static_cast<uint8_t>(255 - s[x * 4 + 3]);
      any_alpha |= s[x * 4 + 3] != 0;
    }
  }
  if (!any_alpha) {
    ReleasePage(a, true);
    a = nullptr;
  }
  *colour = p;
  *eight = a;
  return true;
}

}  // namespace gfx
