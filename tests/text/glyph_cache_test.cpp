// Glyph caches: the file format, opening and saving through font_cache, the
// start-up pre-build and the LOADSAVEDISABLE switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/cp932.h"
#include "script_harness.h"
#include "text/glyph_cache.h"
#include "text/render.h"
#include "text/style.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a missing file gives an empty vector, which the size checks
// in the tests then reject.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian 32-bit value at a byte offset. The top byte is cast first so that shifting
// it by 24 cannot overflow a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// One glyph of 24 rows, 3 bytes wide, is 72 bytes. The file is the fixed part, a 4-byte prefix and
// those 72 bytes. The tests index one byte per code from 268 and four bytes per code from 65804.
// 65804 is 268 plus 65536, so the first table holds one byte for every 16-bit code. The value at
// 327952 is 76, which is 4 plus 72. The glyph's entry is 4, so its rows start just after that
// prefix.
TEST(GlyphCache, FileRoundTripAndLayout) {
  txt::GlyphCache c;
  txt::StartCache(&c, "Face", 48, 96);
  uint8_t rows[24 * 3];
  for (size_t i = 0; i < sizeof rows; ++i) rows[i] = static_cast<uint8_t>(i);
  txt::StoreGlyph(&c, 0x9F82, 3, rows, 3);
  std::vector<uint8_t> image = txt::SerializeCache(c);
  // Only one glyph is stored, so any extra byte in the image would show up as a wrong size here.
  ASSERT_EQ(image.size(), txt::kCacheFixedBytes + 4 + 72);
  EXPECT_EQ(U32(image, 260), 48u);
  EXPECT_EQ(U32(image, 264), 96u);
  EXPECT_EQ(image[268 + 0x9F82], 3);
  EXPECT_EQ(U32(image, 65804 + 4 * 0x9F82), 4u);
  EXPECT_EQ(U32(image, 327952), 76u);
  txt::GlyphCache back;
  ASSERT_TRUE(txt::ParseCacheFile(image.data(), image.size(), &back));
  EXPECT_STREQ(back.name, "Face");
  ASSERT_TRUE(back.Has(0x9F82));
  uint8_t out[72];
  txt::FetchGlyph(back, 0x9F82, out, 3);
  EXPECT_EQ(0, memcmp(out, rows, 72));
}

// The second case is one byte shorter than the store size in the header says. It is refused even
// though the fixed part is whole.
TEST(GlyphCache, DamagedFilesAreRefusedOrTrimmed) {
  txt::GlyphCache c;
  txt::StartCache(&c, "Face", 48, 96);
  uint8_t rows[24 * 2] = {};
  txt::StoreGlyph(&c, 0x41, 2, rows, 2);
  std::vector<uint8_t> good = txt::SerializeCache(c);
  txt::GlyphCache out;
  // Short files.
  EXPECT_FALSE(txt::ParseCacheFile(good.data(), txt::kCacheFixedBytes - 1, &out));
  EXPECT_FALSE(txt::ParseCacheFile(good.data(), good.size() - 1, &out));
  // A glyph pointing past the store is dropped, the rest kept.
  std::vector<uint8_t> bad = good;
  // This sets a width of 200 and an offset of 8 for a code that was never stored. At 24 rows of
  // 200 bytes this runs far past the 52-byte store (4 plus 2 × 24). Only that entry is dropped.
  bad[268 + 0x42] = 200;
  bad[65804 + 4 * 0x42] = 8;
  ASSERT_TRUE(txt::ParseCacheFile(bad.data(), bad.size(), &out));
  EXPECT_TRUE(out.Has(0x41));
  EXPECT_FALSE(out.Has(0x42));
  // A store size beyond the limit.
  bad = good;
  // Setting the top byte of the store size to 0x7F makes the size at least 0x7F000000. The whole
  // file is refused, not trimmed.
  bad[327952 + 3] = 0x7F;
  EXPECT_FALSE(txt::ParseCacheFile(bad.data(), bad.size(), &out));
}

// Opening a second face saves the first one, because the dirty cache is written when it is
// replaced. The file then holds the 4-byte prefix and two glyphs of 24 rows by 24 bytes.
TEST(GlyphCache, FontCacheWritesWhatRenderingAdded) {
  std::string dir = txt_test::MakeGame({});
  txt_test::FreshText();
  txt::OpenGlyphCache(SJ("ＭＳ ゴシック"), 24, 12);
  txt::TextStyle s = txt::DefaultStyle();
  txt::SetFace(&s, SJ("ＭＳ ゴシック"));
  s.size = 24, s.char_width = 12;
  txt::UpdateCacheMatch(&s);
  ASSERT_EQ(s.cache_match, 1);
  txt::TextRect r;
  txt::RenderText(&s, 0, SJ("あい"), &r, true);
  txt::OpenGlyphCache(SJ("ＭＳ 明朝"), 24, 12);  // saves the first
  std::string file = dir + "/savedata/fc_" + plat::Utf8FromCp932(SJ("ＭＳ ゴシック")) + "_048x096.fcd";
  std::vector<uint8_t> image = ReadFile(file);
  ASSERT_GE(image.size(), txt::kCacheFixedBytes);
  EXPECT_EQ(U32(image, 327952), 4u + 2 * 24 * 24);
  // Reopened, the glyphs come from the file and draw the same pixels.
  txt::OpenGlyphCache(SJ("ＭＳ ゴシック"), 24, 12);
  // Cache keys are the two CP932 bytes swapped, as the count in the pre-build test does. Right
  // after loading, the cache is not dirty, so closing it writes nothing back.
  EXPECT_TRUE(txt::OpenCache().Has(0xA082));
  EXPECT_FALSE(txt::OpenCache().dirty);
  // An empty name closes the open cache, so the next test starts with none.
  txt::OpenGlyphCache("", 0, 0);
}

// The same face and size match only in antialias mode 1, the scale-4 mode that the render tests
// measure. In mode 0 they do not match, so cache_match must be worked out again whenever the mode
// changes.
TEST(GlyphCache, CacheMatchNeedsTheScale) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  txt::OpenGlyphCache(SJ("ＭＳ ゴシック"), 24, 12);
  txt::TextStyle s = txt::DefaultStyle();
  txt::SetFace(&s, SJ("ＭＳ ゴシック"));
  s.size = 24, s.char_width = 12;
  txt::SetAntialiasMode(1);
  txt::UpdateCacheMatch(&s);
  EXPECT_EQ(s.cache_match, 1);
  txt::SetAntialiasMode(0);
  txt::UpdateCacheMatch(&s);
  EXPECT_EQ(s.cache_match, 0);
  txt::OpenGlyphCache("", 0, 0);
}

// Even with a dirty cache closed, LOADSAVEDISABLE keeps the savedata folder from being created at
// all.
TEST(GlyphCache, LoadSaveDisabledWritesNothing) {
  std::string dir = txt_test::MakeGame({"LOADSAVEDISABLE 1", "FC_NAME IPAGothic", "FC_HEIGHT 16", "FC_WIDTH 8"});
  txt_test::FreshText();
  txt::Init();
  txt::OpenGlyphCache("IPAGothic", 16, 8);
  txt::TextStyle s = txt::DefaultStyle();
  txt::SetFace(&s, "IPAGothic");
  s.size = 16, s.char_width = 8;
  txt::UpdateCacheMatch(&s);
  txt::TextRect r;
  txt::RenderText(&s, 0, SJ("あ"), &r, true);
  txt::OpenGlyphCache("", 0, 0);
  EXPECT_FALSE(fs::exists(dir + "/savedata"));
}

// The built-in list has 2222 codes in ascending order. Index 193 (2222 − 2029) is the first kanji,
// so the list reaches that code only after 193 entries.
TEST(GlyphCache, PrebuildHoldsTheCharacterList) {
  int count;
  const uint16_t* list = txt::BuiltinCharList(&count);
  ASSERT_EQ(count, 2222);
  EXPECT_EQ(list[0], 0x8140);        // the full-width space
  EXPECT_EQ(list[31], 0x829F);       // ぁ
  EXPECT_EQ(list[count - 2029], 0x889F);  // 亜
  EXPECT_EQ(list[count - 1], 0xEA72);     // 靡

  // FONTCACHESMART makes Init build the "fca_" file for every code in the list. Init is called
  // after FreshText, so the pre-build runs with this test's settings.
  std::string dir = txt_test::MakeGame({"FC_NAME IPAGothic", "FC_HEIGHT 16", "FC_WIDTH 8", "FONTCACHESMART 1"});
  txt_test::FreshText();
  txt::Init();
  std::string file = dir + "/savedata/fca_IPAGothic_032x064.fcd";
  std::vector<uint8_t> image = ReadFile(file);
  ASSERT_GE(image.size(), txt::kCacheFixedBytes);
  txt::GlyphCache c;
  ASSERT_TRUE(txt::ParseCacheFile(image.data(), image.size(), &c));
  int cached = 0;
  // List entries hold the lead byte high, while cache keys hold it low. The swap turns 0x82A0 into
  // 0xA082.
  for (int i = 0; i < count; ++i) cached += c.Has(static_cast<uint16_t>(list[i] >> 8 | (list[i] & 0xFF) << 8));
  EXPECT_EQ(cached, 2222);
  EXPECT_EQ(c.widths[0xA082], 16);  // あ: (cx + 3) / 4 at 4 × size
  // An existing file is left alone.
  auto before = fs::last_write_time(file);
  // A second Init finds the file and does not rebuild it, so its write time stays the same.
  txt::Init();
  EXPECT_EQ(fs::last_write_time(file), before);
}

}  // namespace
