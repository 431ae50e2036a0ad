// Thumbnails: the four-sample reduction into a page (clipped), drawing the
// snapshot's thumbnail and a slot file's, and the errors of make_thumbnail.
#include <gtest/gtest.h>

#include "graphics/page.h"
#include "harness.h"
#include "persist/thumbnail.h"

namespace {

using ptest::g_log;

// Each channel is a truncated function of x and y, so Expected can recompute any source pixel
// without reading the page.
void Paint(gfx::Page* p) {
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      // Pixels are 3 bytes each, starting at the row pointer gfx::Row gives.
      uint8_t* px = gfx::Row(p, y) + x * 3;
      px[0] = static_cast<uint8_t>(x * 7 + y);
      px[1] = static_cast<uint8_t>(y * 11);
      px[2] = static_cast<uint8_t>(x ^ y);
    }
}

// The reduction written out: pixel (i, j) of a tw × th grid over the
// rectangle (sx, sy, sw, sh) of a page painted by Paint.
std::vector<uint8_t> Expected(int sx, int sy, int sw, int sh, int tw, int th) {
  std::vector<uint8_t> out;
  // Cells use integer division, so a remainder of the source rectangle is never sampled. For
  // example, sw 50 and tw 10 give cw 5 and dx {1, 4, 2, 3}, and sh 36 and th 6 give ch 6 and dy
  // {1, 2, 3, 4}. The four samples of a cell are then at (1,1), (4,2), (2,3) and (3,4).
  int cw = sw / tw, ch = sh / th;
  int dx[4] = {cw / 5, 4 * cw / 5, 2 * cw / 5, 3 * cw / 5}, dy[4] = {ch / 5, 2 * ch / 5, 3 * ch / 5, 4 * ch / 5};
  for (int j = 0; j < th; ++j)
    for (int i = 0; i < tw; ++i) {
      int sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        int x = sx + i * cw + dx[k], y = sy + j * ch + dy[k];
        // The same byte casts as Paint, so values that wrap past 255 match.
        sum[0] += static_cast<uint8_t>(x * 7 + y);
        sum[1] += static_cast<uint8_t>(y * 11);
        sum[2] += static_cast<uint8_t>(x ^ y);
      }
      // The average of the four samples truncates toward zero.
      for (int c = 0; c < 3; ++c) out.push_back(static_cast<uint8_t>(sum[c] / 4));
    }
  return out;
}

// Copies w × h pixels row by row into one flat buffer laid out like Expected's result.
std::vector<uint8_t> Region(const gfx::Page* p, int x, int y, int w, int h) {
  std::vector<uint8_t> out;
  for (int j = y; j < y + h; ++j) out.insert(out.end(), gfx::Row(p, j) + x * 3, gfx::Row(p, j) + (x + w) * 3);
  return out;
}

TEST(Thumbnail, MakeThumbnailReducesIntoTheTargetClipped) {
  ptest::EnterGame("reduce");
  gfx::Page* src = gfx::CreatePage24(60, 45);
  gfx::Page* dst = gfx::CreatePage24(20, 20);
  Paint(src);
  persist::ReduceInto(src, {4, 2, 50, 36}, dst, {3, 5, 10, 6});
  EXPECT_EQ(Region(dst, 3, 5, 10, 6), Expected(4, 2, 50, 36, 10, 6));
  // The pages start zero-filled, so any stray write above the target rectangle would show here.
  EXPECT_EQ(Region(dst, 0, 0, 20, 5), std::vector<uint8_t>(20 * 5 * 3, 0)) << "nothing outside the target";

  // Hanging off the left and bottom edges: the visible part is the same.
  gfx::Page* clip = gfx::CreatePage24(20, 20);
  // The target spans x −4 to 5 and y 16 to 21 on a 20 × 20 page. Only columns 0–5 and rows 16–19
  // land on it.
  persist::ReduceInto(src, {4, 2, 50, 36}, clip, {-4, 16, 10, 6});
  std::vector<uint8_t> full = Expected(4, 2, 50, 36, 10, 6), visible;
  // Row j of the visible part is grid columns 4 to 9 of row j, offset (j·10 + 4)·3 bytes in the
  // full result.
  for (int j = 0; j < 4; ++j) visible.insert(visible.end(), full.begin() + (j * 10 + 4) * 3, full.begin() + (j * 10 + 10) * 3);
  EXPECT_EQ(Region(clip, 0, 16, 6, 4), visible);
  for (gfx::Page* p : {src, dst, clip}) gfx::ReleasePage(p, true);
}

TEST(Thumbnail, CaptureDrawAndLoadFromASlot) {
  vtest::Game g = ptest::EnterGame("thumbs");
  gfx::Page* src = gfx::CreatePage24(48, 36, true);
  gfx::Page* drawn = gfx::CreatePage24(16, 16, true);
  gfx::Page* loaded = gfx::CreatePage24(16, 16, true);
  Paint(src);
  std::string h = [](gfx::Page* p) { return std::to_string(p->handle); }(src);
  // The draw and load calls take y, then x, then the page handle, then the slot for loads. Drawing
  // at (1, 3) and loading at (2, 7) line up with the Region checks below.
  vtest::Assemble(g, "start", R"(
.entry main
main:
  push_i 2
  push_i 2
  push_i )" + std::to_string(drawn->handle) + R"(
  bcall thumbnail_draw 3
  push_i )" + h + R"(
  push_i 4
  push_i 6
  bcallp thumbnail_capture 3
  push_i 3
  push_i 1
  push_i )" + std::to_string(drawn->handle) + R"(
  bcall thumbnail_draw 3
  bcallp save_enable 0
  bcallp snapshot_arm 0
  bcallp save_point 0
  push_i 5
  bcallp save_write 1
  push_i 7
  push_i 2
  push_i )" + std::to_string(loaded->handle) + R"(
  push_i 5
  bcall thumbnail_load 4
  push_i 0
  push_i 0
  push_i )" + std::to_string(loaded->handle) + R"(
  push_i 6
  bcall thumbnail_load 4
  push_s "thumbs"
  bcallp debugout 5
  ret
)");
  ptest::RunGame();
  // No thumbnail yet: -1; drawn: 0; loaded from slot 5: 0; slot 6 has no file: -1.
  EXPECT_EQ(g_log, (std::vector<std::string>{"thumbs -1 0 0 -1 "}));
  // The captured thumbnail is a 6 × 4 reduction of the whole 48 × 36 source.
  std::vector<uint8_t> want = Expected(0, 0, 48, 36, 6, 4);
  EXPECT_EQ(Region(drawn, 1, 3, 6, 4), want);
  EXPECT_EQ(Region(loaded, 2, 7, 6, 4), want);
  for (gfx::Page* p : {src, drawn, loaded}) gfx::ReleasePage(p, true);
}

TEST(Thumbnail, MakeThumbnailErrors) {
  vtest::Game g = ptest::EnterGame("errors");
  gfx::Page* page24 = gfx::CreatePage24(8, 8, true);
  gfx::Page* page8 = gfx::CreatePage8(8, 8, true);
  auto call = [](int src, int dst) {
    std::string s;
    // Ten arguments, with the source handle pushed last and the destination fifth.
    for (int v : {4, 4, 0, 0, dst, 8, 8, 0, 0, src}) s += "  push_i " + std::to_string(v) + "\n";
    return s + "  bcallp make_thumbnail 10\n";
  };
  // Three calls: a source handle that has no page, an 8-bit destination, and a valid 24-bit pair.
  vtest::Assemble(g, "start", ".entry main\nmain:\n" + call(999999, page24->handle) + call(page24->handle, page8->handle) +
                                  call(page24->handle, page24->handle) + "  ret\n");
  // The boxes are kept only to show in a failure message; the checks read the game's log.
  std::string boxes = ptest::CaptureBoxes([] { ptest::RunGame(); });
  std::string log = vtest::ReadLog(g);
  size_t missing = log.find("make_thumbnail: 作成元ページが存在しません");
  size_t depth = log.find("make_thumbnail: 24Bitのみのサポートです");
  EXPECT_NE(missing, std::string::npos) << log << boxes;
  EXPECT_NE(depth, std::string::npos) << log;
  // The search starts after the depth message, so any later make_thumbnail line would have come
  // from the third call.
  EXPECT_EQ(log.find("make_thumbnail", depth + 1), std::string::npos) << "the third call is fine";
  gfx::ReleasePage(page24, true);
  gfx::ReleasePage(page8, true);
}

}  // namespace
