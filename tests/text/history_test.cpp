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

using txt_test::Code;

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

void Prepare(Code& c, int32_t page) {
  c.push_i(400), c.push_i(300), c.push_i(10), c.push_i(20), c.push_i(page);
  c.bcall("console_set", 5);
  c.push_i(12), c.push_i(24), c.push_s("ＭＳ ゴシック");
  c.bcall("message_font", 3);
}

TEST(History, RecordsTextAndControlsAndFindsPages) {
  txt_test::MakeGame({"NAMEPOPUP 0"});
  txt_test::FreshText();
  txt::ClearHistory();
  gfx::Page* page = gfx::CreatePage24(640, 480);
  Code c;
  Prepare(c, page->handle);
  for (const char* text : {"いち", "に", "さん"}) {
    c.bcall("message_clear", 0);
    c.say(text);
    c.ctrl("p");
    c.ctrl("n");
    c.say("つぎ");
  }
  txt_test::Run(c);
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
  Code c;
  Prepare(c, page->handle);
  c.bcall("message_clear", 0);
  c.say("むかしむかし");
  c.ctrl("n");
  c.push_i(0x00FFFF), c.push_i(-1);
  c.ctrl("c");
  c.say("あるところに");
  txt_test::Run(c);
  std::memset(page->pixels, 0, static_cast<size_t>(page->stride) * page->height);
  Code c2;
  c2.bcall("message_clear", 0);
  c2.say("おじいさんと、おばあさんがすんでいました。");
  c2.push_i(0x00FFFF), c2.push_i(-1);
  c2.ctrl("c");
  c2.say("めでたし");
  txt_test::Run(c2);
  std::vector<uint8_t> shown(page->pixels, page->pixels + page->stride * page->height);
  int32_t end_x = txt::TheConsole().style.x;

  std::memset(page->pixels, 0, static_cast<size_t>(page->stride) * page->height);
  Code r;
  r.push_i(-1);
  r.bcall("history_replay", 1);
  auto events = txt_test::Run(r);
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), page->pixels)) << "replayed page differs";
  EXPECT_EQ(txt::TheConsole().style.x, end_x);
  EXPECT_FALSE(txt::Replaying());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().name, "clear");
  size_t before = Records().size();
  Code count;
  count.bcall("history_count_pages_clear", 0, false);
  count.bcall("history_cut", 0);
  txt_test::Run(count);
  EXPECT_LT(Records().size(), before);
  EXPECT_EQ(Records().back(), "\\w");  // the page before the current one keeps its w record
  gfx::ReleasePage(page, true);
}

TEST(History, ReplayFillsTheSpeechTable) {
  txt_test::MakeGame({"NAMEPOPUP 0"});
  txt_test::FreshText();
  txt::ClearHistory();
  gfx::Page* page = gfx::CreatePage24(640, 480);
  Code c;
  Prepare(c, page->handle);
  c.bcall("message_clear", 0);
  c.ctrl("v0one");
  c.ctrl("v0two");
  c.ctrl("v0three");
  c.say("「こんにちは」");
  c.ctrl("n");
  c.say("地の文");
  c.ctrl("v1four");
  c.say("「さようなら」");
  txt_test::Run(c);
  Code r;
  r.push_i(-1);
  r.bcall("history_replay_nowait", 1);
  txt_test::Run(r);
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
