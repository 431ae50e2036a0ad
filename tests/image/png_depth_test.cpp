// PNGs as image editors write them reach the engine's formats: 16-bit samples
// keep their high byte (with a note that precision was dropped), palette and
// grey images with 1, 2 or 4 bits per pixel are expanded (no note), and the
// transparency chunk of a palette image still gives the transparency page.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

namespace {

// Writes a PNG with the given header and raw rows (no transformations).
void WritePng(const std::string& path, int w, int h, int depth, int colour_type, const std::vector<uint8_t>& rows,
              const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& trans = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trans.empty()) png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
  png_write_info(png, info);
  size_t stride = rows.size() / h;
  for (int y = 0; y < h; ++y) png_write_row(png, rows.data() + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

vtest::Run ToPng(const std::string& in, const std::string& out, bool alpha = false) {
  std::vector<std::string> args = {"to-png", in, "-o", out};
  if (alpha) args.push_back("--alpha");
  return vtest::RunTool("velnor-image", args);
}

TEST(ImageToolPng, SixteenBitSamplesKeepTheirHighByteWithANote) {
  vtest::TempDir dir;
  // Two RGB pixels, 16 bits big-endian per sample.
  WritePng(dir / "deep.png", 2, 1, 16, PNG_COLOR_TYPE_RGB,
           {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x7F});
  vtest::Run r = ToPng(dir / "deep.png", dir / "out.png");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "velnor-image: note: " + (dir / "deep.png") +
                       ": 16-bit samples reduced to 8 bits (the low byte of each is dropped)\n");
  vtest::Pixels p;
  ASSERT_TRUE(vtest::ReadPng(dir / "out.png", &p));
  ASSERT_EQ(p.width, 2);
  EXPECT_EQ(p.Rgb(0, 0), 0x123456u);
  EXPECT_EQ(p.Rgb(1, 0), 0xFF0080u);

  // The RCT converter takes it too.
  r = vtest::RunTool("velnor-image", {"to-rct", dir / "deep.png", "-o", dir / "deep.rct"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(ImageToolPng, PackedPaletteExpandsWithItsTransparency) {
  vtest::TempDir dir;
  // 4 bits per pixel: indices 0, 1, 2, 1; index 0 half transparent, 1 opaque
  // (past the chunk's one entry).
  WritePng(dir / "pal.png", 4, 1, 4, PNG_COLOR_TYPE_PALETTE, {0x01, 0x21},
           {{0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0x10, 0x20, 0x30}}, {0x80});
  vtest::Run r = ToPng(dir / "pal.png", dir / "out.png");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  vtest::Pixels p;
  ASSERT_TRUE(vtest::ReadPng(dir / "out.png", &p));
  EXPECT_EQ(p.Rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(p.Rgb(1, 0), 0x0000FFu);
  EXPECT_EQ(p.Rgb(2, 0), 0x102030u);
  r = ToPng(dir / "pal.png", dir / "alpha.png", true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(vtest::ReadPng(dir / "alpha.png", &p));
  EXPECT_EQ(p.At(0, 0) & 0xFF, 255u - 0x80u);  // the engine's transparency is 255 - alpha
  EXPECT_EQ(p.At(1, 0) & 0xFF, 0u);
}

// Every colour type and depth of the public PNG suite converts.
TEST(ImageToolPng, EveryDepthOfThePngSuiteConverts) {
  vtest::TempDir dir;
  for (const char* name : {"basn0g01", "basn0g02", "basn0g04", "basn0g16", "basn2c16", "basn3p01", "basn3p02",
                           "basn3p04", "basn4a16", "basn6a16", "basi0g16", "basi3p04", "basi6a16"}) {
    vtest::Run r = ToPng(std::string(VELNOR_PNGSUITE) + "/" + name + ".png", dir / "out.png");
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
    vtest::Pixels p;
    EXPECT_TRUE(vtest::ReadPng(dir / "out.png", &p)) << name;
    EXPECT_EQ(p.width, 32) << name;
  }
}

}  // namespace
