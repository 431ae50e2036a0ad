// Image codecs over bytes in memory: the engine's own RCT (24-bit) and RC8
// (8-bit) formats in both directions, PNG (libpng), JPEG (libjpeg) and BMP
// (by hand) for reading, and 24-bit PNG for writing.
//
// Every decoder takes outside data: it reads through bounds-checked cursors,
// refuses images larger than the page store allows (kMaxPageBytes of
// page.h) before allocating, and on damaged input returns
// its failure result without touching memory outside its buffers. Decoded
// pages are new unprotected pages; the caller owns them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/page.h"

namespace gfx {

// --- RCT / RC8
// The first 4 bytes of both formats (the two Shift-JIS characters "六丁").
constexpr uint8_t kRctLead[4] = {0x98, 0x5A, 0x92, 0x9A};
// The two bytes the writer appends to the compressed data of a scrambled
// ("TS") image before scrambling it. After unscrambling with the right key
// the data ends in them; any other ending means a wrong key.
constexpr uint8_t kScrambleTrailer[2] = {0x56, 0x4C};  // "VL"

enum class RctKind { kNone, kRct, kRc8 };

struct RctHeader {
  RctKind kind = RctKind::kNone;
  bool scrambled = false;     // "TS"
  bool differential = false;  // "01"
  int32_t width = 0, height = 0;
  uint32_t data_size = 0;
  size_t data_offset = 0;     // where the compressed data starts
  std::string base_name;      // differential images: the base image name
};

// Parses and checks the header (magic, sizes, base name, data within size).
// With header_only the compressed data need not be present (size queries).
bool ReadRctHeader(const uint8_t* data, size_t size, RctHeader* out, bool header_only = false);

// Decodes an RCT file. key: the 1024-byte scramble key for "TS" images (null
// for none). base_name receives the base image of a differential image
// (empty otherwise). Null on a header failure; a scrambled image whose
// trailer does not match gives a black page of the image's size.
Page* DecodeRct(const uint8_t* data, size_t size, const uint8_t* key, std::string* base_name);
Page* DecodeRc8(const uint8_t* data, size_t size);

// The decompressors alone, into a packed buffer (rows of width pixels, no
// padding) of out_size bytes. False when the data ran out or referred
// outside the image before the buffer was full; what was decoded stays.
bool UnpackRct(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, int32_t width);
bool UnpackRc8(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, int32_t width);

// Writers. key: scramble the data with it ("TS" variant), null for "TC".
// base_name: non-empty writes a differential ("01") image.
std::vector<uint8_t> EncodeRct(const Page* page, const std::string& base_name, const uint8_t* key);
std::vector<uint8_t> EncodeRc8(const Page* page);  // 8-bit page, palette included
// The compressors alone, over a packed buffer.
std::vector<uint8_t> PackRct(const uint8_t* pixels, int32_t width, int32_t height);
std::vector<uint8_t> PackRc8(const uint8_t* pixels, int32_t width, int32_t height);

// --- PNG: bit depth 8, grey, grey + alpha, RGB, RGB + alpha, palette;
// interlaced images too. colour is always 24-bit; alpha is made when the
// image has an alpha channel or a transparency chunk (else null).
bool DecodePng(const uint8_t* data, size_t size, Page** colour, Page** alpha);
bool PngSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// --- JPEG: a 24-bit page. Grey-scale files give grey pixels; CMYK files are
// converted (Adobe's inverted form is assumed when the Adobe marker says so).
Page* DecodeJpeg(const uint8_t* data, size_t size);
bool JpegSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// --- BMP: 8 bits give an 8-bit page (eight), 24 bits a colour page, 32 bits a
// colour page and an 8-bit alpha page (255 - the fourth byte; none when every
// fourth byte is 0). Uncompressed data only (and 32-bit bit fields with the
// standard masks); anything else gives no image.
bool DecodeBmp(const uint8_t* data, size_t size, Page** colour, Page** eight);
bool BmpSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// --- PNG writing: 24-bit RGB from blue, green, red rows (stride bytes apart),
// or from an 8-bit page through its palette.
std::vector<uint8_t> EncodePng24(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
std::vector<uint8_t> EncodePngPage(const Page* page);
// An 8-bit page written as grey (alpha pages and masks).
std::vector<uint8_t> EncodePngGrey(const Page* page);

}  // namespace gfx
