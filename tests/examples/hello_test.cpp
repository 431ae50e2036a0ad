// examples/hello, built and played through its own build.sh in a copy of the
// folder: it waits at its first page with the sky, the window and the text on
// the screen, it ends by itself when clicked through, and it is the script
// the guide's first section walks through.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "build_script.h"
#include "game_fixture.h"

namespace {

const std::string kHello = std::string(VELNOR_EXAMPLES) + "/hello";

// A copy of the example folder as a test game (its settings kept inside it).
vtest::Game CopyOfHello(vtest::TempDir* dir) {
  vtest::Game g{dir->path};
  for (const char* name : {"start.mjs", "velnor.env", "build.sh", "README.md"})
    vtest::WriteFile(g, name, vtest::ReadFile(kHello + "/" + name));
  return g;
}

// The example's build.sh finds the programs through VELNOR_BIN.
vtest::Run Build(const vtest::Game& g, const std::vector<std::string>& velnor_args) {
  std::string bin = vtest::VelnorBinary();
  bin.resize(bin.rfind('/'));
  return vtest::RunBuildScript(g, velnor_args, {"VELNOR_BIN=" + bin});
}

TEST(HelloExample, WaitsAtItsFirstPage) {
  vtest::TempDir dir;
  vtest::Game g = CopyOfHello(&dir);
  vtest::Run r = Build(g, {"--quit-after-ms=4000", "--screenshot=shot.png"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  vtest::Pixels shot;
  ASSERT_TRUE(vtest::ReadPng(g.dir + "/shot.png", &shot));
  ASSERT_EQ(shot.width, 640);
  EXPECT_EQ(shot.Rgb(5, 5), 0x4080C0u) << "the sky";
  EXPECT_EQ(shot.Rgb(610, 450), 0x102040u) << "the message window";
  int white = 0;
  for (int y = 340; y < 440; ++y)
    for (int x = 40; x < 600; ++x) white += shot.Rgb(x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 100) << "no text in the window";
}

TEST(HelloExample, EndsWhenClickedThrough) {
  vtest::TempDir dir;
  vtest::Game g = CopyOfHello(&dir);
  std::ostringstream clicks;
  clicks << "0 mouse_move 320 240\n";
  for (int ms = 1000; ms <= 8000; ms += 500) clicks << ms << " button_down left\n" << ms + 60 << " button_up left\n";
  vtest::WriteFile(g, "input.txt", clicks.str());
  vtest::Run r = Build(g, {"--quit-after-ms=60000", "--input=input.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// The guide's first example is this script, so what the reader studies is
// what this test plays.
TEST(HelloExample, IsTheGuidesFirstExample) {
  std::string guide = vtest::ReadFile(VELNOR_GUIDE);
  size_t fence = guide.find("```velnor\n");
  ASSERT_NE(fence, std::string::npos);
  size_t start = fence + 10;
  std::string first = guide.substr(start, guide.find("```", start) - start);
  EXPECT_EQ(first, vtest::ReadFile(kHello + "/start.mjs"));
}

}  // namespace
