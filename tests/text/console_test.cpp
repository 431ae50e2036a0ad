// The message console run by the real interpreter: line breaking for each
// KINSOKU_TYPE, indentation after "「", the speaker name, page overflow and
// the control codes with the events they raise.
#include <gtest/gtest.h>

#include "graphics/page.h"
#include "platform/cp932.h"
#include "game_fixture.h"
#include "script_harness.h"
#include "text/console.h"
#include "text/text.h"

namespace {

using txt_test::Event;

// console_set(page, left, top, width, height), message_font(face, 24, 12)
// and scale 1, so every full-width character is 24 pixels wide.
std::string Prepare(int32_t page, int width, int height) {
  return txt_test::Fill(R"(
  push_i 0
  bcallp font_antialias 1
  push_i {}
  push_i {}
  push_i 10
  push_i 20
  push_i {}
  bcallp console_set 5
  push_i 12
  push_i 24
  push_s "ＭＳ ゴシック"
  bcallp message_font 3
  bcallp message_clear 0
)", {height, width, page});
}

// The widths of the drawn lines, in characters of 24 pixels.
std::vector<int> LineChars(const std::vector<Event>& events) {
  std::vector<int> out;
  for (const Event& e : events)
    if (e.name == "line") out.push_back(std::stoi(e.args[3]) / 24);
  return out;
}

struct PageFixture : ::testing::Test {
  gfx::Page* page = nullptr;
  void TearDown() override {
    if (page) gfx::ReleasePage(page, true);
  }
  std::vector<Event> RunText(std::vector<std::string> env, const char* text, int width = 240, int height = 400) {
    txt_test::MakeGame(env);
    txt_test::FreshText();
    page = gfx::CreatePage24(640, 480);
    return txt_test::Run(Prepare(page->handle, width, height) + txt_test::Say(text));
  }
};

TEST_F(PageFixture, LineBreaksByKinsokuType) {
  struct Case {
    const char* type;
    const char* text;
    std::vector<int> lines;
  } cases[] = {
      // Type 0: a "、" that would start a line pulls the character before it down.
      {"0", "あいうえおかきくけこ、さ", {9, 3}},
      // Type 0: an opening bracket never ends a line.
      {"0", "あいうえおかきくけ「こ", {9, 2}},
      // Type 0: a plain overflow breaks where it must.
      {"0", "あいうえおかきくけこさ", {10, 1}},
      // Type 1: a plain overflow moves the last character down too...
      {"1", "あいうえおかきくけこさ", {9, 2}},
      // ...unless it may not begin a line.
      {"1", "あいうえおかきくけ、さ", {10, 1}},
      // Type 2: the line ends 2 × 2 × char_width early...
      {"2", "あいうえおかきくけこ", {8, 2}},
      // ...except before a character that may not begin a line.
      {"2", "あいうえおかきく、けこ", {9, 2}},
  };
  for (const Case& k : cases) {
    auto events = RunText({std::string("KINSOKU_TYPE ") + k.type, "NAMEPOPUP 0", "SPACEINDENT 0"}, k.text);
    EXPECT_EQ(LineChars(events), k.lines) << k.type << " " << k.text;
    gfx::ReleasePage(page, true);
    page = nullptr;
  }
}

TEST_F(PageFixture, SpeakerNameAndIndentation) {
  auto events = RunText({}, "太郎「あいうえおかきくけこさし」", 120);
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0].name, "clear");  // message_clear
  EXPECT_EQ(events[1].name, "open");   // the window opens before the first line
  EXPECT_EQ(events[1].args, (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(events[2].name, "name");
  EXPECT_EQ(events[2].args, std::vector<std::string>{"太郎"});
  std::vector<std::pair<int, int>> lines;  // x, characters
  for (const Event& e : events)
    if (e.name == "line") lines.push_back({std::stoi(e.args[1]), std::stoi(e.args[3]) / 24});
  // Continuation lines start after the width of "「"; "」" may not begin a
  // line, so "し" comes down with it.
  std::vector<std::pair<int, int>> want = {{20, 5}, {44, 4}, {44, 3}, {44, 2}};
  EXPECT_EQ(lines, want);
}

TEST_F(PageFixture, PageOverflowClearsAndContinues) {
  // Room for two lines (top 10, height 60: y may not pass 46).
  auto events = RunText({"NAMEPOPUP 0"}, "あいうえおかきくけこさしすせそたちつてと", 120, 60);
  std::vector<std::string> names;
  for (const Event& e : events) names.push_back(e.name == "line" ? "line@" + e.args[2] : e.name);
  std::vector<std::string> want = {"clear", "open", "line@10", "line@40", "clear", "line@10", "line@40"};
  EXPECT_EQ(names, want);
}

TEST_F(PageFixture, ControlCodesRaiseTheirEvents) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  page = gfx::CreatePage24(640, 480);
  auto events = txt_test::Run(Prepare(page->handle, 240, 400) + R"(
  ctrl "n\0"
  ctrl "p\0"
  push_s "label"
  ctrl "x\0"
  push_i 1
  push_i -99
  push_i 3
  push_i 4
  push_i -99
  push_i 6
  ctrl "g\0"
  push_i 100
  push_i 200
  ctrl "l\0"
  bcall message_pen_x 0
  push_i 7
  ctrl "d\0"
  ctrl "z\0"
  push_i 100000
  ctrl "t\0"  ; no wait while no_wait is set
  ctrl "w\0"
)");
  std::vector<std::string> got;
  for (const Event& e : events) {
    std::string s = e.name;
    for (const std::string& a : e.args) s += " " + a;
    got.push_back(s);
  }
  std::vector<std::string> want = {"clear", "newline", "wait", "call label", "value 1 3 4 6", "clear"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(txt::TheConsole().pending, "7");
  EXPECT_EQ(txt::TheConsole().style.x, 20);  // w put the pen back
}

TEST_F(PageFixture, FontCodeDefaultsAndSkipNewline) {
  txt_test::MakeGame({});
  txt_test::FreshText();
  txt::ExecuteControl("f0x000000180xffffffff0xffffffff0xffffffff", 1);
  const txt::TextStyle& s = txt::TheConsole().style;
  EXPECT_EQ(s.size, 24);
  EXPECT_EQ(s.char_width, 12);
  EXPECT_EQ(s.line_pitch, 30);
  EXPECT_EQ(s.fill_line, 0);
  EXPECT_STREQ(s.face, "");
  // "n" right after message_skip_newline at the box origin is dropped.
  txt::TheConsole().skip_next_newline = true;
  txt::ExecuteControl("n", 1);
  EXPECT_EQ(s.y, 0);
  txt::ExecuteControl("n", 1);
  EXPECT_EQ(s.y, 30);
}

TEST_F(PageFixture, BarIsDrawnAsABlank) {
  auto bar = RunText({"NAMEPOPUP 0"}, "あ|い");
  std::vector<uint8_t> with_bar(page->pixels, page->pixels + page->stride * page->height);
  gfx::ReleasePage(page, true);
  page = nullptr;
  RunText({"NAMEPOPUP 0"}, "あ い");
  EXPECT_TRUE(std::equal(with_bar.begin(), with_bar.end(), page->pixels));
}

}  // namespace

namespace {

// A box lower than one line and a character wider than the whole box both
// end: the text is drawn clipped instead of clearing pages for ever.
TEST_F(PageFixture, BoxesTooSmallStillEnd) {
  struct Case {
    int width, height;
  } cases[] = {{240, 10}, {10, 400}};
  for (const Case& k : cases) {
    auto events = RunText({"NAMEPOPUP 0"}, "あい", k.width, k.height);
    int lines = 0;
    for (const Event& e : events) lines += e.name == "line";
    EXPECT_GE(lines, 1) << k.width << "x" << k.height;
    EXPECT_FALSE(txt::TheConsole().has_pending);
    gfx::ReleasePage(page, true);
    page = nullptr;
  }
}

// Every KINSOKU_TYPE lays text out in a box narrower than the room the
// early break keeps at a line's end (two characters here are 48 pixels, the
// box 40): a character per line, and the game goes on.
TEST(ConsoleE2E, NarrowBoxesEndWithEveryKinsokuType) {
  for (const char* type : {"0", "1", "2", "3"}) {
    vtest::Game g = vtest::MakeGame(std::string("narrow_kinsoku_") + type,
                                    std::string("KINSOKU_TYPE ") + type + "\nNAMEPOPUP 0\n");
    ASSERT_TRUE(vtest::Compile(g, "start", R"(
func $init() {
}

int _page = page_create(640, 480);
console_set(_page, 10, 10, 40, 400);
message_font("", 24);
あいうえ
debugout("done");
system_end();
)"));
    vtest::Run r = vtest::RunVelnor(g, {}, 5000, 20000);
    EXPECT_EQ(r.exit_code, 0) << "KINSOKU_TYPE " << type << "\n" << r.err;
    EXPECT_EQ(r.log, "done \n") << "KINSOKU_TYPE " << type;
  }
}

}  // namespace
