// The RCT (24-bit) and RC8 (8-bit) image formats: a small LZ scheme whose
// back-references come from a fixed table of neighbouring pixel positions.
//
// Header (little-endian): 8 bytes magic ("六丁" then "TC00", "TC01", "TS00",
// "TS01" or "8_00"), width, height, compressed size; "01" images add a 16-bit
// length and the base image name (terminating zero included); RC8 adds a
// 768-byte blue, green, red palette. The decompressor writes one packed
// buffer (rows of width pixels, top first) and the rows are spread to the
// page stride afterwards.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/hash.h"
#include "graphics/codec.h"

namespace gfx {
namespace {

// Eight bytes of magic plus three 32-bit fields (width, height, compressed size) make 20. The
// differential name length sits at this offset, and plain images start their data here.
constexpr size_t kRctFixedHeader = 20;
// 788 is the 20-byte fixed header plus 256 palette entries of 3 bytes (768). DecodeRc8 reads the
// palette starting at byte 20.
constexpr size_t kRc8Header = 788;

// Only the low 16 bits of x are written.
void Put16(std::vector<uint8_t>* v, uint32_t x) { base::AppendU16(v, static_cast<uint16_t>(x)); }

// Back-reference tables in pixels, for a row width w.
void RctTable(int64_t w, int64_t t[32]) {
  // The 32 entries are 6 positions to the left on the same row, 7 per row for the 3 rows above (dx
  // 3 down to -3), and 5 on the fourth row up (dx 2 down to -2): 6 + 21 + 5 = 32. For w = 100,
  // t[6] = 3 - 100 = -97 and t[31] = -2 - 400 = -402. For widths of 3 or less some entries are not
  // negative; Unpack stops on them and Pack skips them.
  int i = 0;
  for (int k = 1; k <= 6; ++k) t[i++] = -k;
  for (int64_t row = 1; row <= 3; ++row)
    for (int64_t dx = 3; dx >= -3; --dx) t[i++] = dx - row * w;
  for (int64_t dx = 2; dx >= -2; --dx) t[i++] = dx - 4 * w;
}

// The 16 entries are 4 positions to the left, 7 on the row above and 5 two rows up. For w = 640,
// index 7 is -640, the pixel straight above.
void Rc8Table(int64_t w, int64_t t[16]) {
  const int64_t v[16] = {-1, -2, -3, -4, 3 - w, 2 - w, 1 - w, -w, -1 - w, -2 - w, -3 - w,
                         2 - 2 * w, 1 - 2 * w, -2 * w, -1 - 2 * w, -2 - 2 * w};
  std::copy(v, v + 16, t);
}

// The shared decompressor. bpp: bytes per pixel (3 or 1). Copies whose
// source is not strictly before the pixel being written, data that runs out
// and runs past the image end all stop decoding at that point.
struct UnitFormat {
  int bpp;
  int index_shift, index_mask;  // table index = (c >> shift) & mask
  int short_max;                // n below this: count = n + short_base
  int short_base, long_base;    // n == short_max: count = 16-bit + long_base
};
// For RCT control bytes of 0x80 and up, the low 2 bits are n and bits 2 to 6 pick one of 32 table
// entries. n 0..2 copies 1..3 pixels, and n = 3 reads a 16-bit count plus 4. For example, 0x9A
// gives n = 2 (3 pixels) and index (0x9A >> 2) & 0x1F = 6, so the source is t[6].
constexpr UnitFormat kRctFormat{3, 2, 0x1F, 3, 1, 4};
// For RC8, the low 3 bits are n and bits 3 to 6 pick one of 16 entries. n 0..6 copies 3..9 pixels,
// and n = 7 reads a 16-bit count plus 10, so short and long counts meet without a gap.
constexpr UnitFormat kRc8Format{1, 3, 0x0F, 7, 3, 10};

// Returns the number of output bytes written, and sets *ok only when the output was filled
// completely. The first pixel is stored raw. Control bytes below 0x80 start literal runs, and the
// rest are back-reference copies.
size_t Unpack(const UnitFormat& f, const int64_t* table, const uint8_t* in, size_t in_size, uint8_t* out,
              size_t out_size, bool* ok) {
  *ok = false;
  const size_t bpp = static_cast<size_t>(f.bpp);
  // When the input or output is shorter than one pixel, only what fits is copied and ok stays
  // false.
  const size_t first = std::min({bpp, in_size, out_size});
  if (first < bpp) {
    if (first > 0) std::memcpy(out, in, first);
    return first;
  }
  std::memcpy(out, in, first);
  size_t ip = bpp, op = bpp;
  while (op < out_size) {
    if (ip >= in_size) return op;
    const uint8_t c = in[ip++];
    size_t count;
    if (c >= 0x80) {
      const int n = c & ((1 << f.index_shift) - 1);
      if (n == f.short_max) {
        // ip never passes in_size, so this subtraction cannot wrap; a length field cut short stops
        // decoding.
        if (in_size - ip < 2) return op;
        count = size_t{base::GetU16(in + ip)} + static_cast<size_t>(f.long_base);
        ip += 2;
      } else {
        count = static_cast<size_t>(n + f.short_base);
      }
      // Table entries count pixels, so they are scaled by bpp to get a byte distance.
      const int64_t offset = table[(c >> f.index_shift) & f.index_mask] * f.bpp;
      if (offset >= 0 || static_cast<int64_t>(op) + offset < 0) return op;
      size_t bytes = std::min(count * bpp, out_size - op);
      const uint8_t* src = out + op + offset;
      uint8_t* dst = out + op;
      // When the distance is at least the copy length, the ranges do not overlap and memcpy is
      // used. Otherwise a byte-wise copy re-reads bytes it has just written. With offset -3, bpp 3
      // and a 4-pixel copy, the previous pixel is repeated four times.
      if (static_cast<size_t>(-offset) >= bytes) {
        std::memcpy(dst, src, bytes);
      } else {
        for (size_t i = 0; i < bytes; ++i) dst[i] = src[i];  // overlapping: repeats the pattern
      }
      op += bytes;
    } else {
      if (c == 0x7F) {
        if (in_size - ip < 2) return op;
        // The long literal form covers runs of 128 to 65663 pixels.
        count = size_t{base::GetU16(in + ip)} + 128;
        ip += 2;
      } else {
        // Control bytes 0x00 to 0x7E give runs of 1 to 127 pixels.
        count = size_t{c} + 1;
      }
      size_t bytes = std::min(count * bpp, out_size - op);
      // When the literal data is shorter than the run, whatever remains is copied and decoding
      // stops with ok false.
      if (bytes > in_size - ip) {
        std::memcpy(out + op, in + ip, in_size - ip);
        return op + (in_size - ip);
      }
      std::memcpy(out + op, in + ip, bytes);
      ip += bytes;
      op += bytes;
    }
  }
  *ok = true;
  return op;
}

// Decodes into the page: straight into its pixels when rows carry no
// padding, else through a packed buffer spread row by row.
void UnpackIntoPage(const UnitFormat& f, const int64_t* table, const uint8_t* in, size_t in_size, Page* page) {
  // The bytes of one unpadded row; total is the size of the packed image.
  const size_t row = static_cast<size_t>(page->width) * f.bpp;
  const size_t total = row * static_cast<size_t>(page->height);
  bool ok;
  if (row == static_cast<size_t>(page->stride)) {
    size_t got = Unpack(f, table, in, in_size, page->pixels, total, &ok);
    // The ok result is ignored: a truncated stream keeps what was decoded, and the rest of the
    // page is zeroed.
    std::memset(page->pixels + got, 0, total - got);
    return;
  }
  std::vector<uint8_t> packed(total);
  size_t got = Unpack(f, table, in, in_size, packed.data(), total, &ok);
  std::memset(packed.data() + got, 0, total - got);
  for (int32_t y = page->height - 1; y >= 0; --y) {
    uint8_t* d = Row(page, y);
    std::memcpy(d, packed.data() + row * y, row);
    // The padding past each row's pixels is zeroed as well.
    std::memset(d + row, 0, static_cast<size_t>(page->stride) - row);
  }
}

}  // namespace

// *out is reset first, so a failed read leaves a default header. With header_only, the palette and
// payload sizes are not checked, but a differential image's name must still be present.
bool ReadRctHeader(const uint8_t* data, size_t size, RctHeader* out, bool header_only) {
  *out = RctHeader{};
  base::ByteCursor in(data, size);
  if (!in.has_at(0, kRctFixedHeader) || std::memcmp(data, kRctLead, 4) != 0) return false;
  const char* tag = reinterpret_cast<const char*>(data + 4);
  RctHeader h;
  // Among TC/TS tags, 'S' marks a key-scrambled payload and a final '1' marks a differential image
  // with a base name.
  if (std::memcmp(tag, "8_00", 4) == 0) {
    h.kind = RctKind::kRc8;
  } else if ((tag[0] == 'T') && (tag[1] == 'C' || tag[1] == 'S') && tag[2] == '0' &&
             (tag[3] == '0' || tag[3] == '1')) {
    h.kind = RctKind::kRct;
    h.scrambled = tag[1] == 'S';
    h.differential = tag[3] == '1';
  } else {
    return false;
  }
  h.width = in.i32_at(8);
  h.height = in.i32_at(12);
  h.data_size = in.u32_at(16);
  if (!PageSizeAllowed(h.width, h.height)) return false;
  h.data_offset = kRctFixedHeader;
  if (h.kind == RctKind::kRc8) {
    h.data_offset = kRc8Header;
    // An RC8 file needs its whole palette unless only the header is asked for.
    if (!in.has_at(0, kRc8Header) && !header_only) return false;
  } else if (h.differential) {
    // The 16-bit name length at byte 20 includes the terminating zero. strnlen drops that zero,
    // and the data follows the name. For example, "bg01" stored with length 5 puts the data at
    // offset 27.
    if (!in.has_at(20, 2)) return false;
    const size_t len = in.u16_at(20);
    if (!in.has_at(22, len)) return false;
    const char* name = reinterpret_cast<const char*>(data + 22);
    h.base_name.assign(name, strnlen(name, len));
    h.data_offset = 22 + len;
  }
  // The whole payload must lie inside the given buffer.
  if (!header_only && !in.has_at(h.data_offset, h.data_size)) return false;
  *out = h;
  return true;
}

// Returns true only when out_size bytes were produced, since Unpack sets ok only on a full output.
bool UnpackRct(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, int32_t width) {
  int64_t table[32];
  RctTable(width, table);
  bool ok;
  Unpack(kRctFormat, table, in, in_size, out, out_size, &ok);
  return ok;
}

bool UnpackRc8(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, int32_t width) {
  int64_t table[16];
  Rc8Table(width, table);
  bool ok;
  Unpack(kRc8Format, table, in, in_size, out, out_size, &ok);
  return ok;
}

// A scrambled payload is copied and has the key applied, then its last two bytes must match the
// trailer. If they do not, a new page of the image's size is returned instead of null. When no key
// is given, the bytes are checked as stored. The data size passed to the decoder still counts the
// trailer, but the decoder stops once the page is full.
Page* DecodeRct(const uint8_t* data, size_t size, const uint8_t* key, std::string* base_name) {
  RctHeader h;
  if (!ReadRctHeader(data, size, &h) || h.kind != RctKind::kRct) return nullptr;
  if (base_name) *base_name = h.base_name;
  const uint8_t* in = data + h.data_offset;
  std::vector<uint8_t> plain;
  if (h.scrambled) {
    plain.assign(in, in + h.data_size);
    if (key) base::ApplyKey(key, plain.data(), plain.size());
    if (plain.size() < 2 || plain[plain.size() - 2] != kScrambleTrailer[0] ||
        plain[plain.size() - 1] != kScrambleTrailer[1])
      return CreatePage24(h.width, h.height);
    in = plain.data();
  }
  Page* page = CreatePage24Raw(h.width, h.height);
  int64_t table[32];
  RctTable(h.width, table);
  UnpackIntoPage(kRctFormat, table, in, h.data_size, page);
  return page;
}

Page* DecodeRc8(const uint8_t* data, size_t size) {
  RctHeader h;
  if (!ReadRctHeader(data, size, &h) || h.kind != RctKind::kRc8) return nullptr;
  Page* page = CreatePage8Raw(h.width, h.height);
  // Palette entries are 3 bytes in the file and 4 in the page, and the fourth byte is set to zero.
  for (int i = 0; i < 256; ++i) {
    std::memcpy(page->palette + i * 4, data + kRctFixedHeader + i * 3, 3);
    page->palette[i * 4 + 3] = 0;
  }
  int64_t table[16];
  Rc8Table(h.width, table);
  UnpackIntoPage(kRc8Format, table, data + h.data_offset, h.data_size, page);
  return page;
}

// --- writers

namespace {

// Each run holds at most 65663 pixels (65535 + 128). Runs of 128 or more use 0x7F and a 16-bit
// count minus 128; shorter runs use one byte of count minus 1. For example, 200 pixels become
// 0x7F, 72 and 600 bytes of RCT pixels. A count of 0 writes nothing.
void EmitLiterals(std::vector<uint8_t>* out, const uint8_t* px, size_t count, size_t bpp) {
  while (count > 0) {
    size_t run = std::min<size_t>(count, 65535 + 128);
    if (run >= 128) {
      out->push_back(0x7F);
      Put16(out, static_cast<uint32_t>(run - 128));
    } else {
      out->push_back(static_cast<uint8_t>(run - 1));
    }
    const size_t at = out->size();
    out->resize(at + run * bpp);
    std::memcpy(out->data() + at, px, run * bpp);
    px += run * bpp;
    count -= run;
  }
}

// Greedy compressor: at each pixel the longest match among the table's
// back-references, else the pixel joins a literal run.
std::vector<uint8_t> Pack(const UnitFormat& f, const int64_t* table, int entries, const uint8_t* px,
                          size_t n) {
  const size_t bpp = static_cast<size_t>(f.bpp);
  // The longest copy the 16-bit field can express; min_copy is the shortest copy the short form
  // can express (1 for RCT, 3 for RC8).
  const size_t max_count = 65535 + static_cast<size_t>(f.long_base);
  const size_t min_copy = static_cast<size_t>(f.short_base);
  std::vector<uint8_t> out;
  if (n == 0) return out;
  // The first pixel goes out raw, as Unpack expects. p is the current pixel and lit is the start
  // of the pending literal run.
  out.resize(bpp);
  std::memcpy(out.data(), px, bpp);
  size_t p = 1, lit = 1;
  while (p < n) {
    size_t best = 0;
    int best_k = 0;
    for (int k = 0; k < entries; ++k) {
      // Skips forward references and references before the start, the same rule the decoder
      // enforces.
      if (table[k] >= 0 || static_cast<int64_t>(p) + table[k] < 0) continue;
      const size_t src = static_cast<size_t>(static_cast<int64_t>(p) + table[k]);
      const size_t limit = std::min(n - p, max_count);
      size_t len = 0;
      while (len < limit && std::memcmp(px + (src + len) * bpp, px + (p + len) * bpp, bpp) == 0) ++len;
      if (len > best) {
        best = len;
        best_k = k;
      }
    }
    // A match shorter than the minimum copy leaves the pixel in the literal run.
    if (best < min_copy) {
      ++p;
      continue;
    }
    EmitLiterals(&out, px + lit * bpp, p - lit, bpp);
    // best is at least short_base here, so the unsigned subtraction cannot wrap. For RCT, best 2
    // gives n = 1, and best 5 gives n = 3 followed by a 16-bit 1. For RC8, best 9 gives n = 6.
    const int n_field = best - static_cast<size_t>(f.short_base) < static_cast<size_t>(f.short_max)
                            ? static_cast<int>(best) - f.short_base
                            : f.short_max;
    out.push_back(static_cast<uint8_t>(0x80 | best_k << f.index_shift | n_field));
    if (n_field == f.short_max) Put16(&out, static_cast<uint32_t>(best - static_cast<size_t>(f.long_base)));
    p += best;
    lit = p;
  }
  // Flushes the literals left after the last copy.
  EmitLiterals(&out, px + lit * bpp, p - lit, bpp);
  return out;
}

// The 4 lead bytes and the 4-character tag form the 8-byte magic that ReadRctHeader checks.
void PutMagic(std::vector<uint8_t>* out, const char* tag) {
  for (uint8_t b : kRctLead) out->push_back(b);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(tag[i]));
}

// Copies the page's rows out of their stride-padded layout into one tight buffer for the packer.
std::vector<uint8_t> Packed(const Page* page) {
  const size_t row = static_cast<size_t>(page->width) * (page->eight_bit ? 1 : 3);
  std::vector<uint8_t> packed(row * static_cast<size_t>(page->height));
  for (int32_t y = 0; y < page->height; ++y) std::memcpy(&packed[row * y], Row(page, y), row);
  return packed;
}

}  // namespace

std::vector<uint8_t> PackRct(const uint8_t* pixels, int32_t width, int32_t height) {
  int64_t table[32];
  RctTable(width, table);
  return Pack(kRctFormat, table, 32, pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
}

std::vector<uint8_t> PackRc8(const uint8_t* pixels, int32_t width, int32_t height) {
  int64_t table[16];
  Rc8Table(width, table);
  return Pack(kRc8Format, table, 16, pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
}

// With a key, the two trailer bytes are appended before the key is applied. DecodeRct applies the
// key and then looks for them as the last two bytes. The compressed size written below includes
// them.
std::vector<uint8_t> EncodeRct(const Page* page, const std::string& base_name, const uint8_t* key) {
  std::vector<uint8_t> data = PackRct(Packed(page).data(), page->width, page->height);
  if (key) {
    data.push_back(kScrambleTrailer[0]);
    data.push_back(kScrambleTrailer[1]);
    base::ApplyKey(key, data.data(), data.size());
  }
  const bool diff = !base_name.empty();
  std::vector<uint8_t> out;
  PutMagic(&out, key ? (diff ? "TS01" : "TS00") : (diff ? "TC01" : "TC00"));
  base::AppendU32(&out, static_cast<uint32_t>(page->width));
  base::AppendU32(&out, static_cast<uint32_t>(page->height));
  base::AppendU32(&out, static_cast<uint32_t>(data.size()));
  if (diff) {
    // The name is capped at 65534 bytes so that its length plus the terminating zero fits 16 bits.
    // For example, "bg" writes 3, then 'b', 'g', 0.
    const size_t len = std::min<size_t>(base_name.size(), 65534);
    Put16(&out, static_cast<uint32_t>(len + 1));
    out.insert(out.end(), base_name.begin(), base_name.begin() + static_cast<ptrdiff_t>(len));
    out.push_back(0);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> EncodeRc8(const Page* page) {
  std::vector<uint8_t> data = PackRc8(Packed(page).data(), page->width, page->height);
  std::vector<uint8_t> out;
  PutMagic(&out, "8_00");
  base::AppendU32(&out, static_cast<uint32_t>(page->width));
  base::AppendU32(&out, static_cast<uint32_t>(page->height));
  base::AppendU32(&out, static_cast<uint32_t>(data.size()));
  // Only the first 3 of each 4-byte palette entry are written, matching the 768-byte palette that
  // DecodeRc8 reads.
  for (int i = 0; i < 256; ++i) out.insert(out.end(), page->palette + i * 4, page->palette + i * 4 + 3);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace gfx
