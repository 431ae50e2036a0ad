// The image decoders against the public suites: every 8-bit PNG decodes with
// the pixels and alpha page libpng's own expansion gives, everything else
// (other depths, corrupt files) fails cleanly; BMP and JPEG likewise. The
// suites are part of the repository (tests/data): a missing file fails the
// tests, never skips them.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include <cstdio>
#include <jpeglib.h>

#include "graphics/codec.h"
#include "test_util.h"

namespace {

using gfxtest::At;
using gfxtest::ReadBytes;

// Root of the test data, set at build time.
const std::string kData = VELNOR_TESTDATA;

// One known suite file stands for the whole data folder; each suite test asserts it first, so a
// missing folder fails rather than skips.
bool HaveData() { return !ReadBytes(kData + "/pngsuite/basn2c08.png").empty(); }

// SHA256SUMS names every data file; a partial copy of the suites would let
// the folder-listing tests pass on fewer files.
TEST(TestData, EveryListedFileIsPresent) {
  // Each line is a 64-digit SHA-256 hex digest, two blanks, then the relative path.
  std::vector<uint8_t> sums = ReadBytes(kData + "/SHA256SUMS");
  ASSERT_FALSE(sums.empty()) << "no SHA256SUMS in " << kData;
  std::istringstream lines(std::string(sums.begin(), sums.end()));
  std::string line;
  int listed = 0;
  while (std::getline(lines, line)) {
    // 66 characters of digest and blanks plus at least one character of name; shorter lines, such
    // as blank ones, are skipped.
    if (line.size() < 67) continue;
    const std::string rel = line.substr(66);  // 64 hex digits, two blanks
    EXPECT_TRUE(std::filesystem::is_regular_file(kData + "/" + rel)) << rel;
    ++listed;
  }
  // The count guards against a shortened SHA256SUMS that lists only a few files.
  EXPECT_GT(listed, 280);
}

// The 8-bit files of PngSuite the loader accepts.
const std::set<std::string> kPngAccepted = {
    "basi0g08", "basi2c08", "basi3p08", "basi4a08", "basi6a08", "basn0g08", "basn2c08", "basn3p08", "basn4a08",
    "basn6a08", "bgai4a08", "bgan6a08", "bgbn4a08", "bgwn6a08", "ccwn2c08", "ccwn3p08", "cdfn2c08", "cdhn2c08",
    "cdsn2c08", "cdun2c08", "ch2n3p08", "cs3n3p08", "cs5n2c08", "cs5n3p08", "cs8n2c08", "cs8n3p08", "exif2c08",
    "f00n0g08", "f00n2c08", "f01n0g08", "f01n2c08", "f02n0g08", "f02n2c08", "f03n0g08", "f03n2c08", "f04n0g08",
    "f04n2c08", "g03n2c08", "g04n2c08", "g05n2c08", "g07n2c08", "g10n2c08", "g25n2c08", "pp0n6a08", "ps1n0g08",
    "ps2n0g08", "tbbn3p08", "tbgn3p08", "tbrn2c08", "tbwn3p08", "tbyn3p08", "tp0n0g08", "tp0n2c08", "tp0n3p08",
    "tp1n3p08", "z00n2c08", "z03n2c08", "z06n2c08", "z09n2c08"};

// Reference: libpng expanding everything to 8-bit RGBA by its own transforms.
struct Rgba {
  // Size in pixels after libpng's expansion.
  int w = 0, h = 0;
  // Set from the file's colour type or a tRNS chunk, read before expansion gives every image four
  // channels.
  bool had_alpha = false;
  // Rows of w × 4 bytes in R, G, B, A order.
  std::vector<uint8_t> px;
};

// The libpng error callback jumps back to the setjmp in ReferenceDecode, so a bad file returns
// false instead of ending the test.
void Jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool ReferenceDecode(const std::string& path, Rgba* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Jump, nullptr);
  png_infop info = png_create_info_struct(png);
  // Any libpng error after this point returns here through Jump, which frees the read structs and
  // closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  out->had_alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Palettes become RGB, low-depth grey becomes 8-bit, and tRNS becomes an alpha channel.
  png_set_expand(png);
  // Grey becomes RGB, so every pixel has three colour bytes.
  png_set_gray_to_rgb(png);
  // Images without alpha get an opaque 0xFF fourth byte, and images with alpha keep theirs.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image deinterlace Adam7 files into whole rows.
  png_set_interlace_handling(png);
  // Recomputes the image info so the sizes read below reflect the transforms.
  png_read_update_info(png, info);
  out->w = static_cast<int>(png_get_image_width(png, info));
  out->h = static_cast<int>(png_get_image_height(png, info));
  out->px.assign(static_cast<size_t>(out->w) * out->h * 4, 0);
  std::vector<png_bytep> rows(static_cast<size_t>(out->h));
  // Each row pointer addresses its own slice of px, so libpng writes the whole image into px in
  // one call.
  for (int y = 0; y < out->h; ++y) rows[y] = out->px.data() + static_cast<size_t>(y) * out->w * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

TEST(PngSuite, EightBitFilesDecodeLikeLibpngExpandsThem) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  for (const std::string& name : kPngAccepted) {
    SCOPED_TRACE(name);
    const std::string path = kData + "/pngsuite/" + name + ".png";
    std::vector<uint8_t> bytes = ReadBytes(path);
    gfx::Page *colour = nullptr, *alpha = nullptr;
    ASSERT_TRUE(gfx::DecodePng(bytes.data(), bytes.size(), &colour, &alpha));
    Rgba ref;
    ASSERT_TRUE(ReferenceDecode(path, &ref));
    // An 8-bit PNG must decode to a colour page that is not an eight-bit page.
    ASSERT_FALSE(colour->eight_bit);
    ASSERT_EQ(colour->width, ref.w);
    ASSERT_EQ(colour->height, ref.h);
    // An alpha page exists exactly when the file has alpha or tRNS.
    EXPECT_EQ(alpha != nullptr, ref.had_alpha);
    for (int y = 0; y < ref.h; ++y)
      for (int x = 0; x < ref.w; ++x) {
        const uint8_t* r = &ref.px[(static_cast<size_t>(y) * ref.w + x) * 4];
        // Colour pages pack red in the low byte, so R 0x10, G 0x20, B 0x30 packs as 0x302010.
        ASSERT_EQ(At(colour, x, y), r[0] | r[1] << 8 | static_cast<uint32_t>(r[2]) << 16) << x << "," << y;
        if (alpha) {
          // The alpha page stores 255 minus alpha, so opaque 255 becomes 0 and fully transparent 0
          // becomes 255.
          ASSERT_EQ(At(alpha, x, y), 255u - r[3]) << x << "," << y;
        }
      }
    gfx::ReleasePage(colour, true);
    gfx::ReleasePage(alpha, true);
  }
}

// Every suite PNG outside the accepted set must be rejected without leaving a page behind.
TEST(PngSuite, OtherDepthsAndCorruptFilesFailCleanly) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  int rejected = 0;
  for (const std::string& file : gfxtest::ListFolder(kData + "/pngsuite", ".png")) {
    const std::string name = file.substr(0, file.size() - 4);
    if (kPngAccepted.count(name)) continue;
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = ReadBytes(kData + "/pngsuite/" + file);
    gfx::Page *colour = nullptr, *alpha = nullptr;
    // A rejected file must also leave both output pointers null.
    EXPECT_FALSE(gfx::DecodePng(bytes.data(), bytes.size(), &colour, &alpha));
    EXPECT_EQ(colour, nullptr);
    EXPECT_EQ(alpha, nullptr);
    ++rejected;
  }
  // Fails if the listing found no files.
  EXPECT_GT(rejected, 0);
  // No page may be left allocated after all the rejections.
  EXPECT_EQ(gfx::CountPages(), 0);
}

TEST(PngSuite, TransparencyRules) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  // Palette + tRNS with one entry: index 0 fully transparent, the rest opaque.
  // RGB + colour key (white): white pixels 255, others 0.
  for (const char* file : {"tbbn3p08", "tp1n3p08", "tbrn2c08"}) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> bytes = ReadBytes(kData + "/pngsuite/" + file + ".png");
    // Left uninitialised because the ASSERT on DecodePng ends the case before they are read if
    // decoding fails.
    gfx::Page *colour, *alpha;
    ASSERT_TRUE(gfx::DecodePng(bytes.data(), bytes.size(), &colour, &alpha));
    ASSERT_NE(alpha, nullptr);
    std::set<uint32_t> values;
    for (int y = 0; y < alpha->height; ++y)
      for (int x = 0; x < alpha->width; ++x) {
        values.insert(At(alpha, x, y));
        // Only the colour-key file ties alpha to colour: alpha is 255 exactly at white pixels.
        if (std::string(file) == "tbrn2c08") {
          EXPECT_EQ(At(alpha, x, y) == 255, At(colour, x, y) == 0xFFFFFF);
        }
      }
    // All three files have both values and no others, so no pixel is partly transparent.
    EXPECT_EQ(values, (std::set<uint32_t>{0, 255}));
    gfx::ReleasePage(colour, true);
    gfx::ReleasePage(alpha, true);
  }
}

// --- BMP

gfx::Page* Expand(const gfx::Page* p8) {
  // Turns an eight-bit page into a 24-bit one through its palette. Entries are 4 bytes apart and
  // the first 3 are copied per pixel, so palette images can be compared as pixels.
  gfx::Page* p = gfx::CreatePage24(p8->width, p8->height);
  for (int y = 0; y < p8->height; ++y)
    for (int x = 0; x < p8->width; ++x) std::memcpy(gfx::Row(p, y) + x * 3, p8->palette + gfx::Row(p8, y)[x] * 4, 3);
  return p;
}

// Owns the pages DecodeBmp returns and releases both when the case ends.
struct BmpResult {
  bool ok = false;
  gfx::Page* colour = nullptr;
  gfx::Page* eight = nullptr;
  ~BmpResult() {
    gfx::ReleasePage(colour, true);
    gfx::ReleasePage(eight, true);
  }
};

// Fails the test if the suite file is empty or missing, then records whether decoding succeeded.
void LoadBmp(const std::string& rel, BmpResult* r) {
  std::vector<uint8_t> bytes = ReadBytes(kData + "/bmpsuite/" + rel);
  ASSERT_FALSE(bytes.empty()) << rel;
  r->ok = gfx::DecodeBmp(bytes.data(), bytes.size(), &r->colour, &r->eight);
}

TEST(BmpSuite, GoodFilesOfSupportedFormsAgreeWithEachOther) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  BmpResult base24, base32, pal8;
  LoadBmp("g/rgb24.bmp", &base24);
  LoadBmp("g/rgb32.bmp", &base32);
  LoadBmp("g/pal8.bmp", &pal8);
  // A 24-bit file gives a colour page and no eight-bit page.
  ASSERT_TRUE(base24.ok && base24.colour && !base24.eight);
  ASSERT_TRUE(base32.ok && base32.colour);
  EXPECT_EQ(base32.eight, nullptr) << "a 32-bit file whose fourth bytes are all 0 has no alpha page";
  // The 32-bit and 24-bit forms of the same picture give the same pixels.
  EXPECT_TRUE(gfxtest::SamePixels(base24.colour, base32.colour));
  // An 8-bit palette file gives only an eight-bit page.
  ASSERT_TRUE(pal8.ok && pal8.eight && !pal8.colour);
  gfx::Page* pal8_rgb = Expand(pal8.eight);
  // Every 8-bit variant shows the same picture as pal8.bmp once expanded.
  for (const char* rel : {"g/pal8-0.bmp", "g/pal8os2.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp",
                          "q/pal8offs.bmp", "q/pal8os2sp.bmp", "q/pal8os2v2.bmp", "q/pal8os2v2-16.bmp",
                          "q/pal8oversizepal.bmp"}) {
    SCOPED_TRACE(rel);
    BmpResult r;
    LoadBmp(rel, &r);
    ASSERT_TRUE(r.ok && r.eight);
    // Compared after expansion, so files whose palettes differ but show the same colours compare
    // equal.
    gfx::Page* e = Expand(r.eight);
    EXPECT_TRUE(gfxtest::SamePixels(e, pal8_rgb));
    gfx::ReleasePage(e, true);
  }
  gfx::ReleasePage(pal8_rgb, true);
  // 24-bit and 32-bit variants with extra palettes, bitfields or profiles must match rgb24.bmp.
  for (const char* rel : {"g/rgb24pal.bmp", "g/rgb32bfdef.bmp", "q/rgb24largepal.bmp", "q/rgb24prof.bmp"}) {
    SCOPED_TRACE(rel);
    BmpResult r;
    LoadBmp(rel, &r);
    ASSERT_TRUE(r.ok && r.colour);
    EXPECT_TRUE(gfxtest::SamePixels(r.colour, base24.colour));
  }
  // Row padding of widths 124 to 126.
  for (const char* rel : {"g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp"}) {
    // 8-bit rows pad to a multiple of 4 bytes: width 124 needs no padding, 125 needs 3 bytes and
    // 126 needs 2.
    BmpResult r;
    LoadBmp(rel, &r);
    EXPECT_TRUE(r.ok && r.eight) << rel;
  }
}

// A 32-bit file whose fourth bytes are not all zero gives an alpha page built from them.
TEST(BmpSuite, FakeAlphaMakesAnAlphaPage) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  BmpResult r;
  LoadBmp("q/rgb32fakealpha.bmp", &r);
  ASSERT_TRUE(r.ok && r.colour && r.eight);
  std::vector<uint8_t> bytes = ReadBytes(kData + "/bmpsuite/q/rgb32fakealpha.bmp");
  // The pixel data offset, stored little-endian in header bytes 10 to 13.
  const uint32_t off = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | bytes[13] << 24;
  const int w = r.colour->width, h = r.colour->height;
  // Bottom-up: file row 0 is the page's last row.
  EXPECT_EQ(At(r.eight, 0, h - 1), 255u - bytes[off + 3]);
  // 32-bit rows need no padding, so the last pixel of file row h - 1 starts at off + (h-1)·w·4 +
  // (w-1)·4 and maps to page (w - 1, 0).
  EXPECT_EQ(At(r.eight, w - 1, 0), 255u - bytes[off + (static_cast<size_t>(h) - 1) * w * 4 + (w - 1) * 4 + 3]);
}

// Every BMP in the three suite folders is decoded; the listed forms must fail and the rest may go
// either way.
TEST(BmpSuite, EveryOtherFileFailsOrDecodesWithoutHarm) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  // Unsupported forms give no image; the bad files must never crash or read
  // outside the file (the sanitizer build checks the latter).
  for (const char* folder : {"g", "q", "b"}) {
    for (const std::string& file : gfxtest::ListFolder(kData + "/bmpsuite/" + folder, ".bmp")) {
      SCOPED_TRACE(file);
      BmpResult r;
      LoadBmp(std::string(folder) + "/" + file, &r);
      // Matched by name: RLE, 1-bit and 4-bit palettes, 16-bit, and three named files.
      if (file.find("rle") != std::string::npos || file.find("pal1") == 0 || file.find("pal4") == 0 ||
          file.find("rgb16") == 0 || file == "reallybig.bmp" || file == "rgb32bf.bmp" || file == "rgba64.bmp") {
        EXPECT_FALSE(r.ok);
      }
    }
  }
  // BmpResult releases every page, whether the decode succeeded or failed.
  EXPECT_EQ(gfx::CountPages(), 0);
}

TEST(BmpDecoder, LyingHeadersGiveNoImage) {
  // A minimal 2 × 2 24-bit file, then the same with one field changed.
  std::vector<uint8_t> good = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                               1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // 16 pixel bytes: two rows of 2 pixels × 3 bytes, each padded to 8. With the 54-byte header the
  // file is 70 bytes long.
  for (int i = 0; i < 16; ++i) good.push_back(static_cast<uint8_t>(i * 16));
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // Each case overwrites its bytes at the given header offset: 10 is the pixel offset, 14 the info
  // header size, 18 the width, 22 the height, 28 the bits per pixel and 30 the compression.
  const Case cases[] = {
      {"as made", 0, {}, true},
      {"height larger than the data", 22, {3, 0, 0, 0}, false},
      {"width x height overflows", 18, {0xFF, 0xFF, 0xFF, 0x7F}, false},
      {"pixel offset past the end", 10, {0xFF, 0xFF, 0, 0}, false},
      {"negative width", 18, {0xFE, 0xFF, 0xFF, 0xFF}, false},
      {"height INT_MIN", 22, {0, 0, 0, 0x80}, false},
      {"header size huge", 14, {0xFF, 0xFF, 0xFF, 0xFF}, false},
      {"16 bits per pixel", 28, {16, 0}, false},
      {"RLE8", 30, {1, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    // An empty patch leaves the file as made.
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<long>(c.at));
    gfx::Page *colour = nullptr, *eight = nullptr;
    EXPECT_EQ(gfx::DecodeBmp(b.data(), b.size(), &colour, &eight), c.ok);
    if (c.ok) {
      ASSERT_NE(colour, nullptr);
      EXPECT_EQ(At(colour, 0, 1), 0x001020u);  // first file row (blue 0, green 16, red 32) is the bottom row
    }
    gfx::ReleasePage(colour, true);
    gfx::ReleasePage(eight, true);
  }
  // Every truncation, from 0 bytes up to one byte short, must fail, since the 16 pixel bytes are
  // exactly what the header asks for.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    gfx::Page *colour = nullptr, *eight = nullptr;
    EXPECT_FALSE(gfx::DecodeBmp(good.data(), cut, &colour, &eight)) << cut;
  }
}

// --- JPEG

gfx::Page* LoadJpeg(const std::string& name) {
  std::vector<uint8_t> bytes = ReadBytes(kData + "/jpeg/" + name);
  return gfx::DecodeJpeg(bytes.data(), bytes.size());
}

TEST(Jpeg, ValidFilesDecodeAndLosslessTranscodesAgree) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  gfx::Page* orig = LoadJpeg("testorig.jpg");
  ASSERT_NE(orig, nullptr);
  EXPECT_EQ(orig->width, 227);
  EXPECT_EQ(orig->height, 149);
  // The progressive and restart-marker copies must give exactly testorig's pixels.
  for (const char* same : {"testprog.jpg", "testrst.jpg"}) {
    gfx::Page* p = LoadJpeg(same);
    ASSERT_NE(p, nullptr) << same;
    EXPECT_TRUE(gfxtest::SamePixels(p, orig)) << same;
    gfx::ReleasePage(p, true);
  }
  // The other encodings, colour spaces and the truncated file need only decode at the right size.
  for (const char* other : {"testimgint.jpg", "testimgari.jpg", "test444.jpg", "testcmyk.jpg", "testtrunc.jpg"}) {
    gfx::Page* p = LoadJpeg(other);
    ASSERT_NE(p, nullptr) << other;
    EXPECT_EQ(p->width, 227);
    EXPECT_EQ(p->height, 149);
    gfx::ReleasePage(p, true);
  }
  gfx::Page* grey = LoadJpeg("testgray.jpg");
  ASSERT_NE(grey, nullptr);
  // Sampled every 7th row and 5th column, a grey file must give equal red, green and blue.
  for (int y = 0; y < grey->height; y += 7)
    for (int x = 0; x < grey->width; x += 5) {
      uint32_t c = At(grey, x, y);
      ASSERT_EQ(c & 0xFF, (c >> 8) & 0xFF);
      ASSERT_EQ(c & 0xFF, c >> 16);
    }
  gfx::ReleasePage(grey, true);
  // The colour order: a decoded pixel of testorig matches libjpeg's RGB output.
  {
    std::vector<uint8_t> bytes = ReadBytes(kData + "/jpeg/testorig.jpg");
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    // libjpeg's standard error handler ends the process on an error, so this reference decode runs
    // only on a file already decoded above.
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, bytes.data(), bytes.size());
    jpeg_read_header(&c, TRUE);
    // Asks libjpeg for RGB so its byte order can be compared with the packed page value.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    std::vector<uint8_t> row(c.output_width * 3);
    JSAMPROW r = row.data();
    // Only the first row is read and compared.
    jpeg_read_scanlines(&c, &r, 1);
    for (int x = 0; x < 227; ++x)
      ASSERT_EQ(At(orig, x, 0), row[x * 3] | row[x * 3 + 1] << 8 | static_cast<uint32_t>(row[x * 3 + 2]) << 16);
    // Aborting frees the decode without reading the remaining rows.
    jpeg_abort_decompress(&c);
    jpeg_destroy_decompress(&c);
  }
  gfx::ReleasePage(orig, true);
}

TEST(Jpeg, BadFilesFailWithoutEndingTheProcess) {
  ASSERT_TRUE(HaveData()) << "no test data at " << kData;
  // Each must return null, with the process still running to check the next file.
  for (const char* bad : {"monkey12.jpg", "testhdrcut.jpg", "notjpeg.jpg", "empty.jpg"}) {
    EXPECT_EQ(LoadJpeg(bad), nullptr) << bad;
  }
  int32_t w = 0, h = 0;
  std::vector<uint8_t> bytes = ReadBytes(kData + "/jpeg/testorig.jpg");
  // JpegSize reads the width and height from the header alone.
  ASSERT_TRUE(gfx::JpegSize(bytes.data(), bytes.size(), &w, &h));
  EXPECT_EQ(w, 227);
  EXPECT_EQ(h, 149);
  // No page may be left allocated by the failed decodes.
  EXPECT_EQ(gfx::CountPages(), 0);
}

// A 24-bit page encoded to PNG decodes with no alpha page and the same pixels.
TEST(PngWriter, RoundTripsThroughTheDecoder) {
  gfx::Page* p = gfxtest::TestImage24(37, 11, 5);
  std::vector<uint8_t> png = gfx::EncodePngPage(p);
  gfx::Page *c = nullptr, *a = nullptr;
  ASSERT_TRUE(gfx::DecodePng(png.data(), png.size(), &c, &a));
  EXPECT_EQ(a, nullptr);
  EXPECT_TRUE(gfxtest::SamePixels(p, c));
  gfx::ReleasePage(c, true);
  gfx::ReleasePage(p, true);
}

}  // namespace
