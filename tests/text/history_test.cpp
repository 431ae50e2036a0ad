// The message history: records as the console writes them, page starts,
// page counting, cutting and a replay that draws the same page again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/page.h"
#include "platform/cp932.h"
#include "script_harness.h"
#include "text/console.h"
#include "text/history.h"
#include "text/text.h"

namespace {

// The records of the buffer, oldest first: text as UTF-8, controls as "\" + code.
std::vector<std::string> Records() {
  const uint8_t* b = txt::HistoryBytes();
  std::vector<std::string> out;
  int32_t p = 40000;
  while (p >= 3) {
    int size = b[p - 2] | b[p - 1] << 8;
    if (size == 0 || p - size < 0) break;
    p -= size;
    out.insert(out.begin(), plat::Utf8FromCp932(reinterpret_cast<const char*>(b + p)));
  }
  return out;
}

std::string Prepare(int32_t page) {
  return txt_test::Fill(R"(
  push_i 400
  push_i 300
  push_i 10
  push_i 20
  push_i {}
  bcallp console_set 5
  push_i 12
  push_i 24
  push_s "ＭＳ ゴシック"
  bcallp message_font 3
)", {page});
}

TEST(History, RecordsTextAndControlsAndFindsPages) {
  txt_test::MakeGame({"NAMEPOPUP 0"});
  txt_test::FreshText();
  txt::ClearHistory();
  gfx::Page* page = gfx::CreatePage24(640, 480);
  std::string listing = Prepare(page->handle);
  for (const char* text : {"いち", "に", "さん"})
    listing += "  bcallp message_clear 0\n" + txt_test::Say(text) + txt_test::Ctrl("p") + txt_test::Ctrl("n") +
               txt_test::Say("つぎ");
  txt_test::Run(listing);
  std::vector<std::string> records = Records();
  ASSERT_GE(records.size(), 6u);
  std::vector<std::string> tail(records.end() - 5, records.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"\\w", "さん", "\\p", "\\n", "つぎ"}));
  gfx::ReleasePage(page, true);
}

TEST(History, PageSearchesAndCounting) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  txt::ClearHistory();
  // Page 1: w "a" p n "b"; page 2: w "c".
  txt::RecordControl("w");                // at 40000 - 4 - ... (computed below)
  txt::RecordText("a");
  txt::RecordControl("p");
  txt::RecordControl("n");
  txt::RecordText("b");
  txt::RecordControl("w");
  txt::RecordText("c");
  // Sizes: \w 5, a 4, \p 5, \n 5, b 4, \w 5, c 4: positions from the end.
  const int32_t c = 40000 - 4, w2 = c - 5, b = w2 - 4, n = b - 5, p = n - 5, a = p - 4, w1 = a - 5;
  EXPECT_EQ(txt::PrevPageStart(-1), w2);   // the current page, w boundaries
  EXPECT_EQ(txt::PrevPageStart(w2), w1);
  EXPECT_EQ(txt::PrevPageStart(-2), w2);
  EXPECT_EQ(txt::PrevPageStart(w2), n);    // clear-only off: the n after p starts a page
  EXPECT_TRUE(txt::IsPageStart(n));
  EXPECT_EQ(txt::NextPageStart(w1), n);
  EXPECT_EQ(txt::NextPageStart(-1), 40000);
  EXPECT_EQ(txt::PrevPageStart(w1), w1);   // nothing before: the start comes back
  (void)b;
}

TEST(History, ReplayDrawsTheSamePageAndCutDropsIt) {
  txt_test::MakeGame({"NAMEPOPUP 0"});
  txt_test::FreshText();
  txt::ClearHistory();
  gfx::Page* page = gfx::CreatePage24(640, 480);
  txt_test::Run(Prepare(page->handle) + R"(
  bcallp message_clear 0
  text "むかしむかし\0"
  show
  ctrl "n\0"
  push_i 0x00FFFF
  push_i -1
  ctrl "c\0"
  text "あるところに\0"
  show
)");
  std::memset(page->pixels, 0, static_cast<size_t>(page->stride) * page->height);
  txt_test::Run(R"(
  bcallp message_clear 0
  text "おじいさんと、おばあさんがすんでいました。\0"
  show
  push_i 0x00FFFF
  push_i -1
  ctrl "c\0"
  text "めでたし\0"
  show
)");
  std::vector<uint8_t> shown(page->pixels, page->pixels + page->stride * page->height);
  int32_t end_x = txt::TheConsole().style.x;

  std::memset(page->pixels, 0, static_cast<size_t>(page->stride) * page->height);
  auto events = txt_test::Run(R"(
  push_i -1
  bcallp history_replay 1
)");
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), page->pixels)) << "replayed page differs";
  EXPECT_EQ(txt::TheConsole().style.x, end_x);
  EXPECT_FALSE(txt::Replaying());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().name, "clear");
  size_t before = Records().size();
  txt_test::Run(R"(
  bcall history_count_pages_clear 0
  bcallp history_cut 0
)");
  EXPECT_LT(Records().size(), before);
  EXPECT_EQ(Records().back(), "\\w");  // the page before the current one keeps its w record
  gfx::ReleasePage(page, true);
}

TEST(History, ReplayFillsTheSpeechTable) {
  txt_test::MakeGame({"NAMEPOPUP 0"});
  txt_test::FreshText();
  txt::ClearHistory();
  gfx::Page* page = gfx::CreatePage24(640, 480);
  txt_test::Run(Prepare(page->handle) + R"(
  bcallp message_clear 0
  ctrl "v0one\0"
  ctrl "v0two\0"
  ctrl "v0three\0"
  text "「こんにちは」\0"
  show
  ctrl "n\0"
  text "地の文\0"
  show
  ctrl "v1four\0"
  text "「さようなら」\0"
  show
)");
  txt_test::Run(R"(
  push_i -1
  bcallp history_replay_nowait 1
)");
  // The first speech holds three voices, the second one.
  std::vector<txt::SpeechInfo> table = txt::SpeechTable();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].top, 10);
  EXPECT_EQ(table[0].height, 30);
  EXPECT_EQ(table[0].voice1, "one");
  EXPECT_EQ(table[0].voice2, "two,three");
  EXPECT_EQ(table[1].top, 40);
  EXPECT_EQ(table[1].voice1, "four");
  EXPECT_EQ(table[1].voice2, "");
  EXPECT_EQ(txt::TheConsole().style.no_wait, 0);
  gfx::ReleasePage(page, true);
}

TEST(History, BufferDropsOldestBytes) {
  txt::ClearHistory();
  std::string big(1000, 'x');
  for (int i = 0; i < 45; ++i) txt::RecordText(big.c_str());
  const uint8_t* b = txt::HistoryBytes();
  EXPECT_EQ(b[39998], 0xEB);  // size 1003, little-endian
  EXPECT_EQ(b[39999], 0x03);
  // The walk back stops at the fragment at the front instead of reading before it.
  int32_t p = txt::PrevPageStart(-2);
  EXPECT_EQ(p, 40000);
}

}  // namespace
