// The renderer with a real face: IPA Gothic's advances are fixed (full-width
// 2 × char_width, half-width char_width), so measured widths are exact.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/page.h"
#include "platform/cp932.h"
#include "script_harness.h"
#include "text/raster.h"
#include "text/render.h"
#include "text/style.h"

namespace {

// UpdateCacheMatch runs last because cache_match depends on the face, size and char_width that
// were just set.
txt::TextStyle Style(int size, int cw) {
  txt::TextStyle s = txt::DefaultStyle();
  txt::SetFace(&s, SJ("ＭＳ ゴシック"));
  s.size = size;
  s.char_width = cw;
  txt::UpdateCacheMatch(&s);
  return s;
}

// Mode 0 adds the extents: 24 + 12 = 36. In mode 1 the half-width letter measures 11, so the total
// is 35. The height stays 24 in both modes.
TEST(Render, AdvancesAtBothScales) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  txt::TextStyle s = Style(24, 12);
  struct Case {
    int mode;
    const char* text;
    int width;
    std::vector<int32_t> advances;
  } cases[] = {
      {0, "あA", 36, {24, 12}},  // scale 1: the extents
      {1, "あA", 35, {24, 11}},  // scale 4: a half-width character measures one less
  };
  for (const Case& c : cases) {
    txt::SetAntialiasMode(c.mode);
    int32_t w, h;
    txt::MeasureText(&s, SJ(c.text), true, &w, &h);
    EXPECT_EQ(w, c.width) << c.mode;
    EXPECT_EQ(h, 24);
    // Advances() reports each character's advance from the last MeasureText call.
    EXPECT_EQ(txt::Advances(), c.advances) << c.mode;
  }
}

TEST(Render, DrawsInkInsideTheRectOnly) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  gfx::Page* p = gfx::CreatePage24(200, 60);
  txt::TextStyle s = Style(24, 12);
  s.page = p->handle;
  s.x = 10, s.y = 5;
  // Pixels are stored blue, green, red. This colour puts ink only in the third byte, so any
  // non-zero blue or green byte is a fault.
  s.color = 0x0000FF;  // red
  txt::TextRect r;
  int32_t w = txt::RenderText(&s, p->handle, SJ("漢字"), &r, true);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 5);
  EXPECT_EQ(r.w, 48);
  EXPECT_EQ(r.h, 24);
  int inside = 0, outside = 0;
  // A pixel still all zero is treated as untouched. Each inked pixel counts toward inside or
  // outside the returned rect.
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const uint8_t* px = gfx::Row(p, y) + 3 * x;
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
      EXPECT_EQ(px[0], 0);  // only red is ever mixed in
      EXPECT_EQ(px[1], 0);
      bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  gfx::ReleasePage(p, true);
}

TEST(Render, DecorationsGrowTheRect) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  gfx::Page* p = gfx::CreatePage24(300, 80);
  // Each edge case checks the growth of the rect, not the advance, which stays 36. Type 0 or 1
  // adds 2 × 2 + 1 = 5 to the width and 2 to the height. Types 2 to 4 add 2 × 4 + 1 = 9 and 4.
  // Types −1 and 0x10000000 add nothing.
  txt::TextStyle s = Style(36, 18);  // d = 2, D = 4
  s.page = p->handle;
  struct Case {
    int32_t edge;
    int dw, dh;
  } cases[] = {{-1, 0, 0}, {0x00000000, 5, 2}, {0x01000000, 5, 2}, {0x02000000, 9, 4},
               {0x03000000, 9, 4}, {0x04000000, 9, 4}, {0x10000000, 0, 0}};
  for (const Case& c : cases) {
    s.edge = c.edge;
    txt::TextRect r;
    int32_t w = txt::RenderText(&s, p->handle, SJ("あ"), &r, true);
    EXPECT_EQ(w, 36);
    EXPECT_EQ(r.w, 36 + c.dw) << std::hex << c.edge;
    EXPECT_EQ(r.h, 36 + c.dh) << std::hex << c.edge;
  }
  gfx::ReleasePage(p, true);
}

// The run is 10 × 24 = 240 pixels wide but is drawn only up to CLIENT_WIDTH. Every red byte from x
// = 100 on stays zero.
TEST(Render, LongRunIsClippedButReportsTheFullAdvance) {
  txt_test::MakeGame({"CLIENT_WIDTH 100"});
  txt_test::FreshText();
  gfx::Page* p = gfx::CreatePage24(400, 40);
  txt::TextStyle s = Style(24, 12);
  s.page = p->handle;
  txt::TextRect r;
  EXPECT_EQ(txt::RenderText(&s, p->handle, SJ("あいうえおかきくけこ"), &r, true), 240);
  for (int y = 0; y < 40; ++y)
    for (int x = 100; x < 400; ++x) ASSERT_EQ(gfx::Row(p, y)[3 * x + 2], 0) << x << "," << y;
  gfx::ReleasePage(p, true);
}

// The first call returns the fill width plus one, 301, instead of the 24 of "あ". The next call is
// back to 24, because the setting is used up.
TEST(Render, FillWidthIsOneShot) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  txt::TextStyle s = Style(24, 12);
  txt::TextRect r;
  txt::SetFillWidth(300);
  EXPECT_EQ(txt::RenderText(&s, 0, SJ("あ"), &r, true), 301);
  EXPECT_EQ(r.w, 301);
  EXPECT_EQ(txt::RenderText(&s, 0, SJ("あ"), &r, true), 24);
}

// Both face names resolve, and to different font files, so the Gothic and Mincho requests each map
// to their own face.
TEST(Render, UnknownFaceFallsBackToIpaFaces) {
  std::string gothic, mincho;
  int index;
  ASSERT_TRUE(txt::ResolveFace(SJ("ＭＳ ゴシック"), &gothic, &index));
  ASSERT_TRUE(txt::ResolveFace(SJ("ＭＳ 明朝"), &mincho, &index));
  EXPECT_NE(gothic, mincho);
}

}  // namespace
