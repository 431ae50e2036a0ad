// The examples of the script-language guide stay true: every block fenced as
// ```velnor is a complete source that the real velnor-compile accepts without
// a word, and the first one, the reader's first game, plays to its end when
// clicked through and waits at its page otherwise. Fragments and command
// lines are fenced differently and are not compiled.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "graphics/codec.h"
#include "graphics/page.h"

namespace {

const char kGuide[] = VELNOR_GUIDE;

struct Block {
  int line;  // of the opening fence, counted from 1
  std::string source;
};

std::vector<Block> VelnorBlocks() {
  std::ifstream in(kGuide);
  std::vector<Block> blocks;
  std::string line;
  int number = 0;
  bool inside = false, velnor = false;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      if (!inside) {
        inside = true;
        velnor = line == "```velnor";
        if (velnor) blocks.push_back({number, ""});
      } else {
        inside = false;
      }
      continue;
    }
    if (inside && velnor) blocks.back().source += line + "\n";
  }
  return blocks;
}

TEST(GuideExamples, EveryVelnorBlockCompiles) {
  std::vector<Block> blocks = VelnorBlocks();
  ASSERT_GE(blocks.size(), 5u) << "fewer than five ```velnor examples in " << kGuide;
  vtest::Game g = vtest::MakeGame("guide");
  for (const Block& b : blocks) {
    const std::string name = "example" + std::to_string(b.line);
    vtest::WriteFile(g, name + ".mjs", b.source);
    std::string out, err;
    int code = vtest::RunProgram({vtest::ToolBinary("velnor-compile"), g.dir + "/" + name + ".mjs"}, &out, &err);
    // The compiler names lines of the block; the block starts after its fence.
    if (code != 0)
      ADD_FAILURE() << "docs/script-language.md:" << b.line << ": the example does not compile:\n" << err;
    else
      EXPECT_EQ(err, "") << "docs/script-language.md:" << b.line << ": the compiler warns about the example:\n" << err;
  }
}

// The first example as the game's start object.
vtest::Game FirstExampleGame(const std::string& name) {
  std::vector<Block> blocks = VelnorBlocks();
  vtest::Game g = vtest::MakeGame(name);
  if (blocks.empty()) {
    ADD_FAILURE() << "no ```velnor example in " << kGuide;
    return g;
  }
  vtest::WriteFile(g, "start.mjs", blocks.front().source);
  std::string out, err;
  EXPECT_EQ(vtest::RunProgram({vtest::ToolBinary("velnor-compile"), g.dir + "/start.mjs"}, &out, &err), 0) << err;
  return g;
}

// Clicked through, it ends by itself long before the run's deadline, and no
// script error was reported.
TEST(GuideExamples, FirstExamplePlaysToItsEnd) {
  vtest::Game g = FirstExampleGame("guide_first");
  std::ostringstream clicks;
  clicks << "0 mouse_move 320 240\n";
  for (int ms = 1000; ms <= 12000; ms += 400) clicks << ms << " button_down left\n" << ms + 60 << " button_up left\n";
  vtest::WriteFile(g, "input.txt", clicks.str());
  auto start = std::chrono::steady_clock::now();
  vtest::Run r = vtest::RunVelnor(g, {"--input=" + g.dir + "/input.txt"}, 90000, 120000);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LT(seconds, 60) << "the example did not end after the clicks";
  EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
  EXPECT_EQ(r.log, "") << r.log;
}

// Every example that is a whole program (an initialiser, and an entry that
// ends the game) runs as a game of its own, clicked through, without a
// script error. Examples of functions alone have no entry to run.
TEST(GuideExamples, EveryWholeProgramRuns) {
  int programs = 0;
  for (const Block& b : VelnorBlocks()) {
    if (b.source.find("func $init(") == std::string::npos || b.source.find("\nsystem_end();") == std::string::npos)
      continue;
    ++programs;
    vtest::Game g = vtest::MakeGame("guide_program" + std::to_string(b.line));
    vtest::WriteFile(g, "start.mjs", b.source);
    std::string out, err;
    ASSERT_EQ(vtest::RunProgram({vtest::ToolBinary("velnor-compile"), g.dir + "/start.mjs"}, &out, &err), 0) << err;
    std::ostringstream clicks;
    for (int ms = 500; ms <= 5000; ms += 500) clicks << ms << " button_down left\n" << ms + 60 << " button_up left\n";
    vtest::WriteFile(g, "input.txt", clicks.str());
    vtest::Run r = vtest::RunVelnor(g, {"--input=" + g.dir + "/input.txt"}, 6000);
    EXPECT_EQ(r.exit_code, 0) << "docs/script-language.md:" << b.line << ":\n" << r.err.substr(0, 400);
    EXPECT_EQ(r.err.substr(0, 400), "") << "docs/script-language.md:" << b.line;
  }
  EXPECT_GE(programs, 1);
}

// Left alone, it waits at its first page with the text on the screen.
TEST(GuideExamples, FirstExampleWaitsAtItsPage) {
  vtest::Game g = FirstExampleGame("guide_wait");
  const std::string shot = g.dir + "/shot.png";
  vtest::Run r = vtest::RunVelnor(g, {"--screenshot=" + shot}, 4000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string png = vtest::ReadFile(shot);
  gfx::Page *colour = nullptr, *alpha = nullptr;
  ASSERT_TRUE(gfx::DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &colour, &alpha));
  int white = 0;
  for (int y = 0; y < colour->height; ++y)
    for (int x = 0; x < colour->width; ++x) {
      const uint8_t* p = colour->pixels + static_cast<size_t>(y) * colour->stride + static_cast<size_t>(x) * 3;
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
    }
  EXPECT_GT(white, 100) << "no text on the screen at the page wait";
  gfx::ReleasePage(colour, true);
  gfx::ReleasePage(alpha, true);
}

}  // namespace
