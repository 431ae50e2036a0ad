// The RCT and RC8 formats: the back-reference tables and run forms byte by
// byte, round trips through the writers, scrambled images and their trailer,
// and hostile data that must stop decoding inside the buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "base/hash.h"
#include "graphics/codec.h"
#include "test_util.h"

namespace {

using gfxtest::At;

// Builds a file header as the lead bytes, the four tag bytes, then width, height and data size,
// each as four little-endian bytes; the tests below read the tag at byte 4 and write the size at
// bytes 16 to 19 of encoded files.
std::vector<uint8_t> Header(const char* tag, int32_t w, int32_t h, uint32_t size) {
  std::vector<uint8_t> out;
  for (uint8_t b : gfx::kRctLead) out.push_back(b);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
  for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h), size})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// Offsets of the RCT table in pixels for width w, as listed in the format.
int64_t RctOffset(int k, int64_t w) {
  // Entries 0 to 5 reach 1 to 6 pixels left; 6 to 26 are three rows of seven, x offsets +3 down to
  // -3 on rows 1 to 3 above; 27 to 31 sit four rows up at +2 down to -2. Example: k = 13 gives row
  // 2, i 0, so 3 - 2w, which is -15 for w = 9.
  if (k < 6) return -(k + 1);
  if (k < 27) {
    int row = (k - 6) / 7 + 1, i = (k - 6) % 7;
    return 3 - i - row * w;
  }
  return 2 - (k - 27) - 4 * w;
}

// Entries 0 to 3 are 1 to 4 bytes left on the same row, 4 to 10 reach +3 to -3 one row up, and 11
// to 15 reach +2 to -2 two rows up. Example: k = 11 with w = 7 gives 2 - 14 = -12.
const int64_t kRc8Offsets[16] = {-1, -2, -3, -4, 3, 2, 1, 0, -1, -2, -3, 2, 1, 0, -1, -2};
int64_t Rc8Offset(int k, int64_t w) {
  int rows = k < 4 ? 0 : k < 11 ? 1 : 2;
  return kRc8Offsets[k] - rows * w;
}

TEST(RctUnpack, EveryTableEntryCopiesFromItsNeighbour) {
  const int32_t w = 9;
  // Four literal rows of distinct pixels, then one copy of a single pixel
  // through entry k: the pixel must equal the one at the table's offset.
  const size_t start = 4 * w + 5;
  std::vector<uint8_t> in;
  // The stream opens with the first pixel as three raw bytes before any command.
  for (size_t i = 0; i < 3; ++i) in.push_back(static_cast<uint8_t>(i));
  in.push_back(static_cast<uint8_t>(start - 2));  // a literal of start - 1 pixels
  // Each pixel p gets bytes 3p to 3p + 2, so no two pixels match and equal output proves which
  // neighbour was copied.
  for (size_t p = 1; p < start; ++p)
    for (int c = 0; c < 3; ++c) in.push_back(static_cast<uint8_t>(p * 3 + c));
  for (int k = 0; k < 32; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint8_t> data = in;
    // Bit 7 marks a copy, bits 2 to 6 pick the entry (31 << 2 still fits) and the low bits 0 ask
    // for one pixel.
    data.push_back(static_cast<uint8_t>(0x80 | k << 2));
    std::vector<uint8_t> out((start + 1) * 3);
    ASSERT_TRUE(gfx::UnpackRct(data.data(), data.size(), out.data(), out.size(), w));
    const size_t from = static_cast<size_t>(static_cast<int64_t>(start) + RctOffset(k, w));
    EXPECT_EQ(0, std::memcmp(&out[start * 3], &out[from * 3], 3));
  }
}

TEST(Rc8Unpack, EveryTableEntryCopiesFromItsNeighbour) {
  const int32_t w = 7;
  // With w = 7, start is 18; entry 15 reaches -2 - 14 = -16, so the copy reads from byte 2 onward.
  const size_t start = 2 * w + 4;
  std::vector<uint8_t> in = {0};
  in.push_back(static_cast<uint8_t>(start - 2));  // literal of start - 1 bytes
  for (size_t p = 1; p < start; ++p) in.push_back(static_cast<uint8_t>(p));
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint8_t> data = in;
    data.push_back(static_cast<uint8_t>(0x80 | k << 3));  // copy of 3
    // For k = 0 the offset is -1, so all three copied bytes repeat byte 17 one after another.
    std::vector<uint8_t> out(start + 3);
    ASSERT_TRUE(gfx::UnpackRc8(data.data(), data.size(), out.data(), out.size(), w));
    const int64_t from = static_cast<int64_t>(start) + Rc8Offset(k, w);
    for (int i = 0; i < 3; ++i) {
      // A copy repeats its own output where source and destination overlap.
      EXPECT_EQ(out[start + i], out[static_cast<size_t>(from + i)]);
    }
  }
}

TEST(RctUnpack, RunForms) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    size_t pixels;
    std::vector<uint8_t> expect;
  };
  const std::vector<uint8_t> p = {1, 2, 3};
  auto rep = [](std::vector<uint8_t> px, size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) v.insert(v.end(), px.begin(), px.end());
    return v;
  };
  // Worked sizes: the raw pixel plus 4 + 2 makes 7; counts 1 + 2 + 3 after the raw pixel make 7;
  // literal 0x01 adds 2 pixels for 3; 0x86 is entry 1 (two left) with count 3, so 2 + 3 = 5.
  const Case cases[] = {
      {"0x83 copies 4 + n pixels from one to the left", {1, 2, 3, 0x83, 2, 0}, 7, rep(p, 7)},
      {"short copy counts 1 to 3", {1, 2, 3, 0x80, 0x81, 0x82}, 7, rep(p, 7)},
      {"literal c + 1", {1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"copy from two to the left repeats a pair", {1, 2, 3, 0x00, 4, 5, 6, 0x86}, 5,
       {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filling with 0xEE makes any pixel the decoder failed to write show up in the comparison.
    std::vector<uint8_t> out(c.pixels * 3, 0xEE);
    EXPECT_TRUE(gfx::UnpackRct(c.in.data(), c.in.size(), out.data(), out.size(), 100));
    EXPECT_EQ(out, c.expect);
  }
}

TEST(RctUnpack, HostileDataStopsInsideTheBuffers) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    size_t pixels;
    size_t good_pixels;  // decoded before stopping
    bool ok;
  };
  // Width is 4 here: 0x84 is entry 1, two pixels left of pixel 1, and entry 9 gives row 1, i 3, so
  // 3 - 3 - w = -w. A cut copy or literal still reports success once the output is full; running
  // out of input before the output is full reports failure.
  const Case cases[] = {
      {"copy from before the image start", {1, 2, 3, 0x84}, 4, 1, false},            // two to the left at pixel 1
      {"row above on the first row", {1, 2, 3, 0x80 | 9 << 2}, 4, 1, false},         // -w
      {"long copy past the end is cut", {1, 2, 3, 0x83, 0xFF, 0xFF}, 5, 5, true},
      {"literal past the end is cut", {1, 2, 3, 0x7F, 0xFF, 0xFF, 9, 9, 9}, 2, 2, true},
      {"data ends inside a literal", {1, 2, 3, 0x05, 9, 9, 9, 9}, 6, 2, false},
      {"data ends before a count", {1, 2, 3, 0x83, 0x01}, 6, 1, false},
      {"no data", {}, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sixteen guard bytes lie beyond the size handed to the decoder, so the loop below catches any
    // write past the stated end.
    std::vector<uint8_t> out(c.pixels * 3 + 16, 0xEE);
    EXPECT_EQ(gfx::UnpackRct(c.in.data(), c.in.size(), out.data(), c.pixels * 3, 4), c.ok);
    for (size_t i = c.pixels * 3; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "wrote past the end";
    if (c.good_pixels > 0) {
      EXPECT_EQ(out[0], 1);
    }
  }
}

TEST(RctFiles, RoundTripThroughTheWriters) {
  // Widths from 1 upward include images narrower than the table's reach of three pixels to either
  // side.
  for (int32_t w : {1, 2, 3, 4, 5, 7, 64, 129}) {
    SCOPED_TRACE(w);
    gfx::Page* p = gfxtest::TestImage24(w, 23, static_cast<uint32_t>(w));
    std::vector<uint8_t> file = gfx::EncodeRct(p, "", nullptr);
    std::string base;
    gfx::Page* q = gfx::DecodeRct(file.data(), file.size(), nullptr, &base);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(gfxtest::SamePixels(p, q));
    EXPECT_EQ(base, "");
    gfx::Page* p8 = gfxtest::TestImage8(w, 17, static_cast<uint32_t>(w));
    std::vector<uint8_t> file8 = gfx::EncodeRc8(p8);
    gfx::Page* q8 = gfx::DecodeRc8(file8.data(), file8.size());
    ASSERT_NE(q8, nullptr);
    EXPECT_TRUE(gfxtest::SamePixels(p8, q8));
    // Palettes compare as 1024 bytes, four per entry for 256 entries.
    EXPECT_EQ(0, std::memcmp(p8->palette, q8->palette, 1024));
    for (gfx::Page* x : {p, q, p8, q8}) gfx::ReleasePage(x, true);
  }
}

TEST(RctFiles, FlatImagesCompressWell) {
  gfx::Page* p = gfx::CreatePage24(640, 480);
  std::vector<uint8_t> file = gfx::EncodeRct(p, "", nullptr);
  // 640 x 480 is 307200 pixels; under 200 bytes holds only if long copy runs cover the page.
  EXPECT_LT(file.size(), 200u);
  gfx::ReleasePage(p, true);
}

TEST(RctFiles, Rc8OfWidthFiveSpreadsRowsToStrideEight) {
  std::vector<uint8_t> px(5 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(10 + i);
  std::vector<uint8_t> data = gfx::PackRc8(px.data(), 5, 3);
  std::vector<uint8_t> file = Header("8_00", 5, 3, static_cast<uint32_t>(data.size()));
  file.resize(788, 0);
  file.insert(file.end(), data.begin(), data.end());
  gfx::Page* p = gfx::DecodeRc8(file.data(), file.size());
  ASSERT_NE(p, nullptr);
  // Row y must start at y times the stride, so each of the 15 bytes 10 + y * 5 + x is checked
  // through Row.
  EXPECT_EQ(p->stride, 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(gfx::Row(p, y)[x], 10 + y * 5 + x);
  gfx::ReleasePage(p, true);
}

TEST(RctFiles, DifferentialHeaderCarriesTheBaseName) {
  gfx::Page* p = gfxtest::TestImage24(8, 8, 1);
  std::vector<uint8_t> file = gfx::EncodeRct(p, "bg01", nullptr);
  // A base name switches the tag to TC01; plain files use TC00 and scrambled ones TS00.
  EXPECT_EQ(0, std::memcmp(file.data() + 4, "TC01", 4));
  std::string base;
  gfx::Page* q = gfx::DecodeRct(file.data(), file.size(), nullptr, &base);
  EXPECT_EQ(base, "bg01");
  EXPECT_TRUE(gfxtest::SamePixels(p, q));
  gfx::ReleasePage(p, true);
  gfx::ReleasePage(q, true);
}

TEST(RctFiles, ScrambledImagesNeedTheirKey) {
  uint8_t key[1024], wrong[1024];
  base::BuildNameKey("secret", key);
  base::BuildNameKey("other", wrong);
  gfx::Page* p = gfxtest::TestImage24(31, 9, 3);
  std::vector<uint8_t> file = gfx::EncodeRct(p, "", key);
  EXPECT_EQ(0, std::memcmp(file.data() + 4, "TS00", 4));
  std::string base;
  gfx::Page* good = gfx::DecodeRct(file.data(), file.size(), key, &base);
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(gfxtest::SamePixels(p, good));
  // A wrong key (or none) gives a black page of the image's size.
  for (const uint8_t* k : {static_cast<const uint8_t*>(wrong), static_cast<const uint8_t*>(nullptr)}) {
    gfx::Page* bad = gfx::DecodeRct(file.data(), file.size(), k, &base);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->width, 31);
    EXPECT_EQ(bad->height, 9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 31; ++x) ASSERT_EQ(At(bad, x, y), 0u);
    gfx::ReleasePage(bad, true);
  }
  gfx::ReleasePage(p, true);
  gfx::ReleasePage(good, true);
}

// Returns a copy of v kept to its first n bytes, used to cut a header short.
std::vector<uint8_t> Short(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

TEST(RctFiles, BadHeadersGiveNoImage) {
  const std::vector<uint8_t> data = {1, 2, 3};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  auto with = [&](std::vector<uint8_t> h) {
    h.insert(h.end(), data.begin(), data.end());
    return h;
  };
  std::vector<uint8_t> diff = Header("TC01", 1, 1, 3);
  diff.push_back(0xFF);
  diff.push_back(0x7F);  // base name longer than the file
  const Case cases[] = {
      {"unknown magic", with(Header("TX00", 1, 1, 3))},
      {"zero width", with(Header("TC00", 0, 1, 3))},
      {"negative height", with(Header("TC00", 1, -1, 3))},
      {"width x height overflows", with(Header("TC00", 0x10000, 0x10000, 3))},
      {"pixels beyond the size cap", with(Header("TC00", 20000, 10000, 3))},
      {"stride x height beyond 64 bits", with(Header("TC00", 0x7FFFFFFF, 0x7FFFFFFF, 3))},
      {"data size beyond the file", with(Header("TC00", 1, 1, 300))},
      {"short header", Short(Header("TC00", 1, 1, 3), 12)},
      {"base name past the end", diff},
  };
  for (const Case& c : cases) {
    std::string base;
    EXPECT_EQ(gfx::DecodeRct(c.file.data(), c.file.size(), nullptr, &base), nullptr) << c.what;
  }
  std::vector<uint8_t> rc8 = Header("8_00", 1, 1, 1);
  EXPECT_EQ(gfx::DecodeRc8(rc8.data(), rc8.size()), nullptr) << "palette missing";
  // No failed decode may leave a page allocated behind it.
  EXPECT_EQ(gfx::CountPages(), 0);
}

TEST(RctFiles, EveryTruncationDecodesSafely) {
  gfx::Page* p = gfxtest::TestImage24(13, 7, 9);
  std::vector<uint8_t> file = gfx::EncodeRct(p, "", nullptr);
  // Cut the compressed data short while keeping the header's size honest.
  for (size_t keep = 0; keep + 20 < file.size(); keep += 7) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(20 + keep));
    // The size field is rewritten to keep, so the header agrees with the shortened data and the
    // decoder must stop on the data itself; a page must come back every time.
    for (int i = 0; i < 4; ++i) cut[16 + i] = static_cast<uint8_t>(keep >> (8 * i));
    std::string base;
    gfx::Page* q = gfx::DecodeRct(cut.data(), cut.size(), nullptr, &base);
    ASSERT_NE(q, nullptr);
    gfx::ReleasePage(q, true);
  }
  gfx::ReleasePage(p, true);
}

}  // namespace
