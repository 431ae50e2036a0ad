// Images by name: the extension order, alpha names, the cache with its
// budget, differential images and the size queries, on loose files in a
// scratch folder that is the working folder while each test runs.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fs/fs.h"
#include "graphics/codec.h"
#include "graphics/image.h"
#include "test_util.h"

namespace {

using gfxtest::At;

// An RGBA PNG whose alpha is given per pixel (the colour is a test image).
std::vector<uint8_t> RgbaPng(const gfx::Page* c, uint8_t (*alpha)(int x, int y)) {
  // libpng hands each encoded chunk to the write callback, which appends it to this vector, so the
  // PNG is built in memory and no file is touched.
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The lambda captures nothing, so it converts to the plain function pointer libpng expects; the
  // vector reaches it through the io pointer, and no flush callback is given.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
      },
      nullptr);
  // Eight bits per channel with four channels and no interlacing, so each png_write_row call takes
  // exactly width * 4 bytes.
  png_set_IHDR(png, info, c->width, c->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(c->width) * 4);
  for (int y = 0; y < c->height; ++y) {
    for (int x = 0; x < c->width; ++x) {
      const uint8_t* s = gfx::Row(c, y) + x * 3;
      // A page pixel holds its three channel bytes in the reverse of PNG's order, so bytes 2, 1, 0
      // become red, green, blue.
      row[x * 4] = s[2];
      row[x * 4 + 1] = s[1];
      row[x * 4 + 2] = s[0];
      row[x * 4 + 3] = alpha(x, y);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Each test runs with the working folder set to a fresh scratch folder, the file system registered
// afresh there, and the image state and cache reset.
class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous working folder is saved so TearDown can return to it.
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.path.c_str()), 0);
    // Resources are found in the scratch folder as in a game folder.
    vfs::ResetFileSystem();
    vfs::RegisterStartupFolders();
    gfx::ResetImageState();
    // The default budget of 0x400000 holds every image these tests write; only the cache test
    // lowers it.
    gfx::SetImageCacheBudget(0x400000);
  }
  void TearDown() override {
    // The image state is reset before pages are counted, so images still held by the cache, such
    // as the one GetImage returns in the cache test, are not reported as left behind.
    gfx::ResetImageState();
    EXPECT_EQ(gfx::CountPages(), 0) << "pages left behind";
    // Frees whatever a failing test leaked so it does not reach the next test.
    gfx::ReleaseAllPages();
    ASSERT_EQ(chdir(old_), 0);
    vfs::ResetFileSystem();
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) { gfxtest::WriteBytes(name, bytes); }
  // Gives the file a name resolves to, or "-" when ResolveImage fails, so each case compares one
  // string.
  std::string Resolve(const char* name) {
    std::string f;
    return gfx::ResolveImage(name, &f) ? f : "-";
  }

  gfxtest::ScratchDir dir_;
  char old_[4096];
};

TEST_F(Images, ExtensionOrderAndNameParts) {
  gfx::Page* p = gfxtest::TestImage24(4, 4, 1);
  Put("bg01.png", gfx::EncodePngPage(p));
  Put("bg01.rct", gfx::EncodeRct(p, "", nullptr));
  Put("only.rct", gfx::EncodeRct(p, "", nullptr));
  gfx::Page* m = gfxtest::TestImage8(4, 4, 1);
  Put("mask_.rc8", gfx::EncodeRc8(m));
  struct Case {
    const char* name;
    const char* want;
  };
  // bg01.png wins over bg01.rct, a given extension and a backslash folder prefix are dropped, a
  // stem without PNG falls back to RCT, and a trailing underscore finds the .rc8 file.
  const Case cases[] = {
      {"bg01", "bg01.png"},       {"bg01.rct", "bg01.png"}, {"folder\\bg01", "bg01.png"},
      {"only", "only.rct"},       {"mask_", "mask_.rc8"},   {"missing", "-"},
      {"bg01_", "-"},  // bg01.png has no alpha channel
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.name), c.want) << c.name;
  gfx::ReleasePage(p, true);
  gfx::ReleasePage(m, true);
}

TEST_F(Images, AlphaNamesOfPngAreTheAlphaChannel) {
  gfx::Page* c = gfxtest::TestImage24(6, 3, 2);
  // The alpha of column x is x * 50, so the six columns run from 0 to 250.
  Put("chara.png", RgbaPng(c, [](int x, int) { return static_cast<uint8_t>(x * 50); }));
  EXPECT_EQ(Resolve("chara_"), "chara_.png");
  gfx::Page* alpha = gfx::LoadImagePage("chara_.png");
  ASSERT_NE(alpha, nullptr);
  EXPECT_TRUE(alpha->eight_bit);
  // The alpha page holds the inverse of the PNG alpha: column 2, alpha 100, reads 155.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(At(alpha, x, 1), 255u - x * 50);
  gfx::Page* colour = gfx::LoadImagePage("chara.png");
  EXPECT_TRUE(gfxtest::SamePixels(colour, c));
  EXPECT_TRUE(gfx::ImageIsFullColour("chara.png"));
  EXPECT_FALSE(gfx::ImageIsFullColour("chara_.png"));
  for (gfx::Page* p : {c, alpha, colour}) gfx::ReleasePage(p, true);
}

TEST_F(Images, TheCacheKeepsWithinItsBudget) {
  gfx::Page* p = gfxtest::TestImage24(100, 100, 3);  // cost 30000 + 628
  for (const char* n : {"a.rct", "b.rct", "c.rct"}) Put(n, gfx::EncodeRct(p, "", nullptr));
  // A budget of 70000 holds two such images (2 × 30628 = 61256) but not three (91884).
  gfx::SetImageCacheBudget(70000);
  // Of the four lookups only the second a.rct is a hit, which gives 25 percent; loading c.rct
  // evicts b.rct because a.rct was used more recently.
  for (const char* n : {"a.rct", "b.rct", "a.rct", "c.rct"}) gfx::ReleasePage(gfx::LoadImagePage(n), true);
  gfx::ImageCacheStats st = gfx::GetImageCacheStats();
  EXPECT_EQ(st.entries, 2) << "b was the least recently used";
  EXPECT_EQ(st.hit_percent, 25);
  bool cached = false;
  gfx::Page* a = gfx::GetImage("a.rct", &cached);
  EXPECT_TRUE(cached);
  EXPECT_TRUE(gfxtest::SamePixels(a, p));
  // An image costlier than the whole budget evicts everything, itself too.
  gfx::SetImageCacheBudget(1000);
  Put("big.rct", gfx::EncodeRct(p, "", nullptr));
  gfx::Page* big = gfx::GetImage("big.rct", &cached);
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(cached);
  // DropImage is given the cached flag GetImage reported for the page.
  gfx::DropImage(big, cached);
  EXPECT_EQ(gfx::GetImageCacheStats().entries, 0);
  gfx::ReleasePage(p, true);
}

// Row 1 of the differential is pure red in every pixel and is expected back as the base's row 1;
// row 2 is grey 0x33 and is expected unchanged.
TEST_F(Images, DifferentialImagesTakePureRedFromTheirBase) {
  gfx::Page* base = gfxtest::TestImage24(8, 4, 4);
  gfx::Page* diff = gfx::ClonePage(base);
  for (int x = 0; x < 8; ++x) {
    uint8_t* px = gfx::Row(diff, 1) + x * 3;
    px[0] = px[1] = 0;
    px[2] = 255;
  }
  std::memset(gfx::Row(diff, 2), 0x33, 8 * 3);
  Put("base.png", gfx::EncodePngPage(base));
  Put("d.rct", gfx::EncodeRct(diff, "base", nullptr));
  gfx::Page* got = gfx::LoadImagePage("d.rct");
  ASSERT_NE(got, nullptr);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(At(got, x, 1), At(base, x, 1));
    EXPECT_EQ(At(got, x, 2), 0x333333u);
  }
  // A base that names the image itself stops instead of recursing.
  Put("loop.rct", gfx::EncodeRct(diff, "loop", nullptr));
  // Only a page is required here; its pixels are not checked.
  gfx::Page* loop = gfx::LoadImagePage("loop.rct");
  ASSERT_NE(loop, nullptr);
  for (gfx::Page* p : {base, diff, got, loop}) gfx::ReleasePage(p, true);
}

TEST_F(Images, SizesWithoutFullDecoding) {
  gfx::Page* p = gfxtest::TestImage24(7, 5, 5);
  Put("r.rct", gfx::EncodeRct(p, "", nullptr));
  Put("p.png", gfx::EncodePngPage(p));
  int32_t w = 0, h = 0;
  for (const char* f : {"r.rct", "p.png"}) {
    EXPECT_TRUE(gfx::ImageSize(f, &w, &h)) << f;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
  }
  // Three bytes are too short to hold any header, so both the size query and the load are expected
  // to fail.
  Put("bad.rct", {1, 2, 3});
  EXPECT_FALSE(gfx::ImageSize("bad.rct", &w, &h));
  EXPECT_EQ(gfx::LoadImagePage("bad.rct"), nullptr);
  gfx::ReleasePage(p, true);
}

}  // namespace
