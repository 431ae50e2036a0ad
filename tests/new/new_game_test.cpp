// A game made by velnor-new, as a new author would: made, built and played
// with its own build.sh. It shows its first page in the standard window, it
// saves through the slot screen, it takes the second choice by its number key
// and ends by itself; velnor-new refuses a folder that is in use.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "build_script.h"
#include "game_fixture.h"

namespace {

vtest::Game NewGame(const vtest::TempDir& dir) {
  vtest::Run made = vtest::RunTool("velnor-new", {dir / "mygame"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return vtest::Game{dir / "mygame"};
}

// Light pixels (text, white or tinted once read) in the standard window's
// text area of an 800 x 600 screenshot.
int LightPixelsInTheWindow(const vtest::Pixels& shot) {
  int light = 0;
  for (int y = 450; y < 520 && !shot.empty(); ++y)
    for (int x = 40; x < 760; ++x) {
      uint32_t c = shot.Rgb(x, y);
      light += (c >> 16 & 0xFF) > 160 && (c >> 8 & 0xFF) > 160 && (c & 0xFF) > 160;
    }
  return light;
}

TEST(NewGame, PlaysThroughSavingOnTheWay) {
  vtest::TempDir dir;
  vtest::Game g = NewGame(dir);
  std::ostringstream in;
  in << "1500 key_down 13\n1560 key_up 13\n";                        // the title
  in << "5000 mouse_move 536 564\n5300 button_down left\n5360 button_up left\n";  // the save button
  in << "6500 mouse_move 400 150\n6800 button_down left\n6860 button_up left\n";  // slot 1
  in << "9000 mouse_move 400 300\n";
  for (int ms = 9500; ms <= 11000; ms += 1500) in << ms << " button_down left\n" << ms + 60 << " button_up left\n";
  in << "13000 key_down 0x32\n13060 key_up 0x32\n";                  // the second choice
  for (int ms = 15000; ms <= 19000; ms += 1000) in << ms << " button_down left\n" << ms + 60 << " button_up left\n";
  vtest::WriteFile(g, "input.txt", in.str());
  auto start = std::chrono::steady_clock::now();
  vtest::Run r = vtest::RunBuildScript(g, {"--quit-after-ms=60000", "--input=input.txt"});
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_LT(seconds, 45) << "the game did not end after the last page";
  EXPECT_TRUE(vtest::FileExists(g.dir + "/data.arc"));
  EXPECT_TRUE(vtest::FileExists(g.dir + "/savedata/velnor_0001.sav")) << "no save in slot 1";
}

TEST(NewGame, FirstPageIsInTheWindow) {
  vtest::TempDir dir;
  vtest::Game g = NewGame(dir);
  vtest::WriteFile(g, "input.txt", "1500 key_down 13\n1560 key_up 13\n");
  vtest::Run r = vtest::RunBuildScript(g, {"--quit-after-ms=6000", "--input=input.txt", "--screenshot=shot.png"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  vtest::Pixels shot;
  ASSERT_TRUE(vtest::ReadPng(g.dir + "/shot.png", &shot));
  EXPECT_GT(LightPixelsInTheWindow(shot), 100) << "no text in the window";
}

// The player's text speed paces the standard window's reveal: at speed 0 the
// whole line is there at once, at 50 (a twentieth of the normal pace) only
// its first characters after the same time.
TEST(NewGame, TextSpeedPacesTheReveal) {
  auto light_after = [](int speed) {
    vtest::TempDir dir;
    vtest::Game g = NewGame(dir);
    vtest::WriteFile(g, "start.mjs",
                     "include \"std/ui.mjh\";\n"
                     "func $init() { $ui_install(); }\n"
                     "speed_text_set(" + std::to_string(speed) + ");\n"
                     "あいうえおかきくけこさしすせそたちつてとなにぬねの{page}\n");
    vtest::Run r = vtest::RunBuildScript(g, {"--quit-after-ms=1500", "--screenshot=shot.png"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    vtest::Pixels shot;
    EXPECT_TRUE(vtest::ReadPng(g.dir + "/shot.png", &shot));
    return LightPixelsInTheWindow(shot);
  };
  int at_once = light_after(0), slow = light_after(50);
  EXPECT_GT(at_once, 400) << "the whole line";
  EXPECT_LT(slow * 4, at_once) << "a few characters of it";
}

TEST(NewGame, RefusesAFolderInUse) {
  vtest::TempDir dir;
  vtest::WriteFile(dir / "taken/file.txt", "mine");
  vtest::Run r = vtest::RunTool("velnor-new", {dir / "taken"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "velnor-new: " + (dir / "taken") + " already exists and is not empty\n");
  EXPECT_EQ(vtest::ReadFile(dir / "taken/file.txt"), "mine");
}

}  // namespace
