// End-to-end: small games made at test time (listing assembled by the
// assembler library, images converted by velnor-image), run headless by the real velnor binary,
// judged by the screenshot of the composed screen page and the boxes echoed
// on standard error.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "graphics/codec.h"
#include "test_util.h"

namespace {

using gfxtest::At;

// A builtin call in a listing: arguments in script order; "@name" loads a
// game variable ("#name" an eternal one, which outlives the initialiser),
// "1.5f" pushes a float, "\"text\"" a string, else an int. The result is
// stored into the variable `into` or dropped.
std::string Call(const std::string& name, const std::vector<std::string>& args, const std::string& into = "") {
  std::ostringstream out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const std::string& a = *it;
    if (a[0] == '@') out << "  load i game \"" << a << "\"\n";
    else if (a[0] == '#') out << "  load i eternal \"" << a << "\"\n";
    else if (a[0] == '"') out << "  push_s " << a << "\n";
    else if (a.back() == 'f') out << "  push_f " << a.substr(0, a.size() - 1) << "\n";
    else out << "  push_i " << a << "\n";
  }
  out << "  bcall " << name << " " << args.size() << "\n";
  if (into.empty()) out << "  pop\n";
  else out << "  set_i_pop i " << (into[0] == '#' ? "eternal" : "game") << " \"" << into << "\"\n";
  return out.str();
}

class Game {
 public:
  explicit Game(int w = 64, int h = 48)
      : game_(vtest::MakeGame("gfx", "CLIENT_WIDTH " + std::to_string(w) + "\nCLIENT_HEIGHT " + std::to_string(h) + "\n")) {}
  const std::string& path() const { return game_.dir; }

  // The start object: init runs in "$init@GLOBAL", main after it; main
  // waits for two composed frames and ends the program.
  bool Script(const std::string& init, const std::string& main) {
    std::string object = vtest::AssembleObject(".entry main\n.function \"$init@GLOBAL\" init\ninit:\n" + init +
                                               "  push_i 0\n  ret\nmain:\n" + main + Call("wait_frame", {"0"}) +
                                               Call("wait_frame", {"0"}) + "  bcall system_end 0\n  pop\n  ret\n");
    vtest::WriteFile(game_, "start.mjo", object);
    return !object.empty();
  }
  bool Image(const std::vector<std::string>& args) {
    vtest::Run r = vtest::RunTool("velnor-image", args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.exit_code == 0;
  }
  void Png(const std::string& name, const gfx::Page* p) {
    gfxtest::WriteBytes(game_.dir + "/" + name, gfx::EncodePngPage(p));
  }

  // Runs the game with a screenshot; a run that writes none fails the test.
  vtest::Run Play(const std::string& boxes = "") {
    vtest::Launch launch;
    launch.screenshot = true;
    if (!boxes.empty()) launch.args.push_back("--boxes=" + boxes);
    vtest::Run r = vtest::Play(game_, launch);
    // A sanitizer build of the runtime reports memory and undefined-behaviour
    // faults on standard error.
    for (const char* fault : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
      EXPECT_EQ(r.err.find(fault), std::string::npos) << r.err;
    return r;
  }

 private:
  vtest::Game game_;
};

// Plays the game; a test without its screenshot stops there, failed.
#define PLAY(game, run)      \
  vtest::Run run = game.Play(); \
  ASSERT_FALSE(run.screen.empty()) << "velnor wrote no screenshot\n" << run.err

TEST(EndToEnd, SpritesComposeOntoTheScreen) {
  Game g;
  std::string main;
  // Background: a dark blue full-screen page at the bottom.
  main += Call("page_create", {"64", "48"}, "@bg");
  main += Call("grp_boxfill", {"@bg", "0", "0", "64", "48", "0x400000"});
  main += Call("sprite_create", {"@bg"}, "@sbg");
  main += Call("sprite_move", {"@sbg", "0", "0"});
  // A white 8 x 8 page with an alpha page half transparent on its right half.
  main += Call("page_create_withalfa", {"8", "8"}, "@p");
  main += Call("grp_boxfill", {"@p", "0", "0", "8", "8", "0xFFFFFF"});
  main += Call("get_alfapage", {"@p"}, "@a");
  main += Call("grp_boxfill", {"@a", "4", "0", "4", "8", "127"});
  main += Call("sprite_create", {"@p"}, "@s");
  main += Call("sprite_move", {"@s", "10", "10"});
  // An additive sprite of grey 0x202020 over the white one's corner.
  main += Call("page_create", {"4", "4"}, "@q");
  main += Call("grp_boxfill", {"@q", "0", "0", "4", "4", "0x202020"});
  main += Call("page_drawmode", {"@q", "1"});
  main += Call("sprite_create", {"@q"}, "@t");
  main += Call("sprite_move", {"@t", "16", "16"});
  // A constant-blended fill straight into the background page.
  main += Call("grp_extboxfill", {"@bg", "40", "0", "8", "8", "0x0000FF", "64"});
  ASSERT_TRUE(g.Script("", main));
  PLAY(g, r);
  EXPECT_EQ(r.exit_code, 0);
  struct Case {
    int x, y;
    uint32_t colour;
  };
  const Case cases[] = {
      {0, 0, 0x400000},   // background
      {10, 10, 0xFFFFFF}, // opaque half
      {13, 17, 0xFFFFFF},
      {14, 10, 0xA08080}, // alpha 127: (128 d + 129 s) >> 8 per channel
      {16, 16, 0xC0A0A0}, // plus the additive 0x20
      {18, 18, 0x602020}, // additive over the background alone
      {40, 0, 0x1000BF},  // fill at t 64: (192 colour + 65 old) >> 8
  };
  for (const Case& c : cases) EXPECT_EQ(r.screen.At(c.x, c.y), c.colour) << c.x << "," << c.y;
}

// A rotated sprite of a page without alpha shows its work page around the
// picture: filled with the colour value formed from the source's first three
// bytes (blue, green, red in memory), so red and blue trade places.
TEST(EndToEnd, TheTransformWorkPageIsFilledFromTheFirstThreeBytes) {
  Game g;
  std::string main;
  main += Call("page_create", {"8", "8"}, "@p");
  main += Call("grp_boxfill", {"@p", "0", "0", "8", "8", "0x123456"});
  main += Call("sprite_create", {"@p"}, "@s");
  main += Call("sprite_rotate", {"@s", "45"});
  main += Call("sprite_move", {"@s", "32", "24"});  // the centre; the work area covers the screen
  ASSERT_TRUE(g.Script("", main));
  PLAY(g, r);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.screen.At(32, 24), 0x123456u) << "the picture";
  EXPECT_EQ(r.screen.At(0, 0), 0x563412u) << "the work page around it";
  EXPECT_EQ(r.screen.At(63, 47), 0x563412u);
}

// Pages have no limit per side: an 800 x 20000 staff roll loads from PNG
// and from RCT, and its last rows show where they are moved to.
TEST(EndToEnd, TallPicturesLoad) {
  Game g;
  gfx::Page* roll = gfx::CreatePage24(800, 20000);
  ASSERT_NE(roll, nullptr);
  for (int y = 19990; y < 20000; ++y) std::memset(gfx::Row(roll, y), 0xC0, 30);  // a grey mark at the foot
  g.Png("roll.png", roll);
  gfx::ReleasePage(roll, true);
  ASSERT_TRUE(g.Image({"to-rct", g.path() + "/roll.png", "-o", g.path() + "/roll2.rct"}));
  std::string main;
  main += Call("sprite_create_file", {"\"roll\""}, "@a");
  main += Call("sprite_move", {"@a", "0", "-19980"});  // rows 19990.. at y 10
  main += Call("sprite_create_file", {"\"roll2\""}, "@b");
  main += Call("sprite_move", {"@b", "20", "-19960"});  // rows 19990.. at y 30
  main += Call("pic_len_y", {"\"roll\""}, "@h");
  main += "  load i game \"@h\"\n  bcall debugout 1\n  pop\n";
  ASSERT_TRUE(g.Script("", main));
  PLAY(g, r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.log, "20000 \n") << r.err;
  EXPECT_EQ(r.screen.At(5, 15), 0xC0C0C0u) << "PNG";
  EXPECT_EQ(r.screen.At(5, 5), 0u);
  EXPECT_EQ(r.screen.At(25, 35), 0xC0C0C0u) << "RCT";
  EXPECT_EQ(r.screen.At(25, 25), 0u);
}

// A page beyond what one allocation could hold (24-bit 20000 x 20000 is
// 1.2 GB) runs out of memory: the box, and the program ends.
TEST(EndToEnd, APageBeyondTheSizeCapRunsOutOfMemory) {
  vtest::Game g = vtest::MakeGame("gfx_too_big");
  vtest::Assemble(g, "start", ".entry main\n.function \"$init@GLOBAL\" init\ninit:\n  push_i 0\n  ret\nmain:\n" +
                                  Call("page_create", {"20000", "20000"}, "@p") +
                                  "  push_s \"after\"\n  bcall debugout 1\n  pop\n  bcall system_end 0\n  ret\n");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("メモリ容量が不足しています。処理を中断します。"), std::string::npos) << r.err;
  EXPECT_EQ(r.log.find("after"), std::string::npos);
}

TEST(EndToEnd, ImagesLoadThroughTheirNamesAndCache) {
  Game g;
  // bg.png: a horizontal ramp; chara.rct with its transparency chara_.rc8.
  gfx::Page* bg = gfx::CreatePage24(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) gfx::Row(bg, y)[x * 3 + 1] = static_cast<uint8_t>(x * 4);
  g.Png("bg.png", bg);
  gfx::Page* chara = gfxtest::TestImage24(16, 16, 3);
  g.Png("chara_src.png", chara);
  gfx::Page* mask = gfx::CreatePage24(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) std::memset(gfx::Row(mask, y) + x * 3, x < 8 ? 0 : 255, 3);
  g.Png("mask.png", mask);
  ASSERT_TRUE(g.Image({"to-rct", g.path() + "/chara_src.png", "-o", g.path() + "/chara.rct"}));
  ASSERT_TRUE(g.Image({"to-rc8", g.path() + "/mask.png", "--grey", "-o", g.path() + "/chara_.rc8"}));
  ASSERT_TRUE(g.Image({"to-rct", g.path() + "/chara_src.png", "--key", "secret", "-o", g.path() + "/enc.rct"}));
  std::string main;
  main += Call("sprite_create_file", {"\"bg\""}, "@sbg");
  main += Call("sprite_move", {"@sbg", "0", "0"});
  main += Call("sprite_create_file", {"\"chara\""}, "@sc");
  main += Call("sprite_move", {"@sc", "20", "10"});
  // The scrambled copy, and a box as wide as pic_len_x says.
  main += Call("pic_set_key", {"\"secret\""});
  main += Call("page_create_file", {"\"enc\""}, "@e");
  main += Call("sprite_create", {"@e"}, "@se");
  main += Call("sprite_move", {"@se", "40", "30"});
  main += Call("pic_len_x", {"\"chara\""}, "@w");
  main += Call("page_create", {"64", "2"}, "@bar");
  main += Call("grp_boxfill", {"@bar", "0", "0", "@w", "2", "0xFFFFFF"});
  main += Call("sprite_create", {"@bar"}, "@sbar");
  main += Call("sprite_move", {"@sbar", "0", "46"});
  ASSERT_TRUE(g.Script("", main));
  PLAY(g, r);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t want = x < 8 ? At(chara, x, y) : At(bg, 20 + x, 10 + y);
      ASSERT_EQ(r.screen.At(20 + x, 10 + y), want) << x << "," << y;
      if (40 + x < 64 && 30 + y < 46) {
        ASSERT_EQ(r.screen.At(40 + x, 30 + y), At(chara, x, y));
      }
    }
  EXPECT_EQ(r.screen.At(15, 47), 0xFFFFFFu);
  EXPECT_EQ(r.screen.At(16, 47), 0u);
  gfx::ReleasePage(bg, true);
  gfx::ReleasePage(chara, true);
  gfx::ReleasePage(mask, true);
}

TEST(EndToEnd, MissingFilesAndBadHandlesAreReported) {
  Game g;
  gfx::Page* p = gfxtest::TestImage24(8, 8, 1);
  g.Png("b.png", p);
  ASSERT_TRUE(g.Image({"to-rct", g.path() + "/b.png", "--diff", g.path() + "/b.png", "--base-name", "nobase", "-o", g.path() + "/d.rct"}));
  std::string main;
  main += Call("page_create_file", {"\"nothing\""}, "@n");
  main += Call("page_len_x", {"@n"}, "@nx");
  main += Call("sprite_move", {"12345", "0", "0"});
  main += Call("grp_copy", {"@n", "0", "0", "1", "1", "99999"});
  main += Call("page_create_file", {"\"d\""}, "@d");
  main += Call("sprite_create", {"@d"}, "@sd");
  main += Call("sprite_move", {"@sd", "0", "0"});
  ASSERT_TRUE(g.Script("", main));
  PLAY(g, r);
  const char* expected[] = {"page_create_file : ファイル[nothing]が存在しません",
                            "sprite_move : スプライトが存在しません", "grp_copy : 転送先ページが存在しません",
                            "差分元画像[nobase]が存在しません"};
  for (const char* e : expected) EXPECT_NE(r.err.find(e), std::string::npos) << e << "\n" << r.err;
  // Every pixel equal to the base became pure red and stays so.
  EXPECT_EQ(r.screen.At(3, 3), 0x0000FFu);
  gfx::ReleasePage(p, true);
}

TEST(EndToEnd, WhatTheInitialiserMadeSurvivesRelease) {
  Game g;
  std::string init;
  init += Call("page_create", {"64", "48"}, "#bg");
  init += Call("grp_boxfill", {"#bg", "0", "0", "64", "48", "0x00FF00"});
  std::string main;
  main += Call("page_release", {"#bg"});
  main += Call("sprite_create", {"#bg"}, "@s");
  main += Call("sprite_move", {"@s", "0", "0"});
  ASSERT_TRUE(g.Script(init, main));
  PLAY(g, r);
  EXPECT_EQ(r.screen.At(5, 5), 0x00FF00u);
  EXPECT_EQ(r.err.find("page_release"), std::string::npos) << r.err;
}

}  // namespace
