// End-to-end runs of the real binary, headless, with scripted input: what a
// player's clicks and keys do to a running script, seen in the diagnostic
// log and the exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/builtin.h"
#include "game_fixture.h"
#include "host_e2e.h"

namespace {

using host_e2e::Lines;
using host_e2e::RunWithInput;

const char kInit[] =
    ".function \"$init@GLOBAL\" init\n"
    "init:\n"
    "  push_i 0\n"
    "  ret\n";

std::string Program(const std::string& main_body, const std::string& functions = "") {
  return ".entry main\n" + std::string(kInit) + functions + "main:\n" + main_body;
}

std::string Log(const char* text) { return "  push_s \"" + std::string(text) + "\"\n  bcallp debugout 1\n"; }

// Assembles the listing into the game's START.MJO (or the given object).
bool Script(const vtest::Game& g, const std::string& listing, const std::string& object = "START.MJO") {
  std::string bytes = vtest::AssembleObject(listing);
  vtest::WriteFile(g, object, bytes);
  return !bytes.empty();
}

TEST(Input, ClickEndsWaitButtonWithTheDecideBit) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;  // the result of wait_button
  };
  const Case cases[] = {
      {"left_click", "50 mouse_move 320 240\n60 button_down left\n80 button_up left\n", "1"},
      {"right_click", "50 mouse_move 320 240\n60 button_down right\n80 button_up right\n", "2"},
      {"enter_key", "60 key_down 13\n80 key_up 13\n", "1"},
      {"escape_key", "60 key_down 27\n80 key_up 27\n", "2"},
      {"wheel_away", "50 mouse_move 10 10\n60 wheel 1\n", "8"},
      {"wheel_towards", "50 mouse_move 10 10\n60 wheel -2\n", "16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Game g = vtest::MakeGame(std::string("wait_button_") + c.name);
    vtest::WriteFile(g, "velnor.env", "TITLEBAR wait_button\n");
    ASSERT_TRUE(Script(g, Program("  bcall wait_button 0\n  bcallp debugout 1\n  bcallp system_end 0\n  ret\n")));
    vtest::Run r = RunWithInput(g, c.input, 10000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(g), std::vector<std::string>{c.expected});
  }
}

TEST(Input, ClickOutsideTheGameAreaDoesNotDecide) {
  vtest::Game g = vtest::MakeGame("outside_click");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR outside\nCLIENT_WIDTH 320\nCLIENT_HEIGHT 200\n");
  ASSERT_TRUE(Script(g, Program("  bcall wait_button 0\n  bcallp debugout 1\n  bcallp system_end 0\n  ret\n")));
  // The first click lands on the status strip below the image, the second
  // inside: only the second decides, and the run ends with it.
  vtest::Run r = RunWithInput(g,
                              "50 mouse_move 100 210\n60 button_down left\n70 button_up left\n"
                              "300 mouse_move 100 100\n310 button_down left\n320 button_up left\n",
                              10000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), std::vector<std::string>{"1"});
}

TEST(Input, DecideTargetJumpsOnAClick) {
  vtest::Game g = vtest::MakeGame("decide_target");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR target\n");
  ASSERT_TRUE(Script(g, Program("  on_decide clicked\n" + Log("waiting") +
                               "  push_i 60000\n  bcallp wait 1\n" + Log("timed out") +
                               "  bcallp system_end 0\n"
                               "clicked:\n" + Log("clicked") + "  bcallp system_end 0\n  ret\n")));
  vtest::Run r = RunWithInput(g, "100 mouse_move 5 5\n120 button_down left\n140 button_up left\n", 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"waiting", "clicked"}));
}

TEST(Input, CtrlHeldSkipsWaits) {
  vtest::Game g = vtest::MakeGame("ctrl_skip");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR ctrl\n");
  // A wait of a minute ends at once while Ctrl forces skipping.
  ASSERT_TRUE(Script(g, Program(Log("waiting") + "  push_i 60000\n  bcallp wait 1\n" + Log("skipped") +
                               "  bcallp system_end 0\n  ret\n")));
  vtest::Run r = RunWithInput(g, "100 key_down 17\n", 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"waiting", "skipped"}));
}

// Whether this build has a handler for the named builtin.
TEST(Input, ShiftSelectsReadSkipAndReleaseRestoresAuto) {
  vtest::Game g = vtest::MakeGame("shift_skip");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR shift\n");
  // Flags: 1 forced, 2 read, 4 auto. Every line counts as read, auto play is
  // on; Shift down selects read skip (which ends the long wait), Shift up
  // returns to auto play.
  ASSERT_TRUE(Script(g, Program("  push_s \"START.MJO\"\n  bcallp readmark_always_read 1\n  line 1\n"
                               "  bcallp skip_mode_3 0\n"
                               "  bcall skip_flags_get 0\n  bcallp debugout 1\n"
                               "  push_i 60000\n  bcallp wait 1\n"
                               "  bcall skip_flags_get 0\n  bcallp debugout 1\n"
                               "  bcallp wait_button_release 0\n"
                               "  bcall skip_flags_get 0\n  bcallp debugout 1\n"
                               "  bcallp system_end 0\n  ret\n")));
  vtest::Run r = RunWithInput(g, "100 key_down 16\n400 key_up 16\n", 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"4", "2", "4"}));
}

TEST(Input, HotAreaCallbacksFireInOrder) {
  vtest::Game g = vtest::MakeGame("hot_areas");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR hot\n");
  std::string functions =
      "enter:\n" + Log("enter") + "  push_i 0\n  ret\n"
      "click:\n" + Log("click") + "  push_i 0\n  ret\n"
      "leave:\n" + Log("leave") + "  bcallp system_end 0\n  push_i 0\n  ret\n";
  std::string fn = ".function \"area_enter\" enter\n.function \"area_leave\" leave\n.function \"area_click\" click\n";
  std::string main_body = "  push_i 0\n" + std::string("  push_i ") + vtest::FunctionValue("area_click") + "\n  push_i " +
                          vtest::FunctionValue("area_leave") + "\n  push_i " + vtest::FunctionValue("area_enter") +
                          "\n  push_i 50\n  push_i 80\n  push_i 100\n  push_i 100\n  push_i 7\n"
                          "  bcallp hotarea_add 9\n"
                          "loop:\n  bcallp hotarea_poll 0\n  jmp loop\n  ret\n";
  // hotarea_add(id 7, x 100, y 100, w 80, h 50, enter, leave, click, key 0):
  // arguments are pushed last first.
  ASSERT_TRUE(Script(g, ".entry main\n" + fn + kInit + functions + "main:\n" + main_body));
  vtest::Run r = RunWithInput(g,
                              "100 mouse_move 20 20\n200 mouse_move 120 120\n400 button_down left\n420 button_up left\n"
                              "600 mouse_move 300 300\n",
                              20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"enter", "click", "leave"}));
}

// hotarea_add(id, x, y, w, h, enter, leave, click, key) with callbacks that
// log "<what><id>"; arguments are pushed last first.
std::string AddArea(int id, int x, int y, int key) {
  std::string n = std::to_string(id);
  std::string out = "  push_i " + std::to_string(key) + "\n";
  for (const char* what : {"click", "leave", "enter"}) out += "  push_i " + vtest::FunctionValue((what + n).c_str()) + "\n";
  for (int v : {40, 80, y, x, id}) out += "  push_i " + std::to_string(v) + "\n";
  return out + "  bcallp hotarea_add 9\n";
}

std::string AreaCallbacks(int id, bool end_on_click) {
  std::string n = std::to_string(id), out;
  for (const char* what : {"enter", "leave", "click"}) {
    std::string label = what + n;
    out += ".function \"" + label + "\" " + label + "\n" + label + ":\n" + Log(label.c_str());
    if (end_on_click && std::string(what) == "click") out += "  bcallp system_end 0\n";
    out += "  push_i 0\n  ret\n";
  }
  return out;
}

TEST(Input, KeyboardMovesBetweenHotAreas) {
  vtest::Game g = vtest::MakeGame("hot_area_keys");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR keys\n");
  // Two areas side by side, reachable by keyboard. Without a mouse, the
  // first keyed area takes the focus; Right moves to the other; Enter
  // clicks the focused one.
  std::string main_body = AddArea(1, 100, 100, 0x31) + AddArea(2, 300, 100, 0x32) +
                          "loop:\n  bcallp hotarea_poll 0\n  jmp loop\n  ret\n";
  ASSERT_TRUE(Script(g, ".entry main\n" + std::string(kInit) + AreaCallbacks(1, false) + AreaCallbacks(2, true) +
                       "main:\n" + main_body));
  vtest::Run r = RunWithInput(g, "300 key_down 39\n320 key_up 39\n600 key_down 13\n620 key_up 13\n", 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"enter1", "leave1", "enter2", "click2"}));
}

TEST(Input, MouseCallbacksSeePressesDragsAndDoubleClicks) {
  // Left-button callbacks: press, drag start, double click, drag (silent),
  // drag with the right button, release after a drag, release during a
  // right drag.
  const char* names[] = {"press", "start", "double", "", "other", "release", "during"};
  std::string functions, push;
  for (int k = 6; k >= 0; --k) {
    if (!*names[k]) {
      push += "  push_i 0\n";
      continue;
    }
    std::string label = std::string("m_") + names[k];
    functions += ".function \"" + label + "\" " + label + "\n" + label + ":\n" + Log(names[k]) + "  push_i 0\n  ret\n";
    push += "  push_i " + vtest::FunctionValue(label.c_str()) + "\n";
  }
  std::string main_body = "  bcallp mouse_events_on 0\n" + push + "  bcallp mouse_left_events 7\n"
                          "loop:\n  bcallp mouse_events 0\n  jmp loop\n  ret\n";
  struct Case {
    const char* name;
    const char* input;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"drag", "100 mouse_move 100 100\n150 button_down left\n250 mouse_move 150 100\n350 button_up left\n",
       {"press", "start", "release"}},
      // Events 100 ms apart: each reaches its own pass of the script's
      // poll even on a loaded machine.
      {"double", "100 mouse_move 100 100\n200 button_down left\n300 button_up left\n"
                 "400 double_click left\n500 button_up left\n",
       {"press", "double", "press"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Game g = vtest::MakeGame(std::string("mouse_events_") + c.name);
    vtest::WriteFile(g, "velnor.env", "TITLEBAR mouse\n");
    ASSERT_TRUE(Script(g, ".entry main\n" + std::string(kInit) + functions + "main:\n" + main_body));
    // The script polls for ever: the time limit ends it, with room for a
    // development-mode start-up on a busy machine.
    vtest::Run r = RunWithInput(g, c.input, 4000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(g), c.expected);
  }
}

// In development mode the notice "NAMECACHE" is on the screen while the
// search folders are read: a duplicate file found meanwhile asks its box,
// and a Cancel there ends the program with the notice in the screenshot
// (white window, the notice in its middle). Release mode shows none: there
// is nothing on the screen to write then.
TEST(Startup, NameCacheNoticeIsShownWhileTheFoldersAreRead) {
  auto game = [](const char* name, bool dev) {
    vtest::Game g = vtest::MakeGame(name, "TITLEBAR namecache\n", dev);
    EXPECT_TRUE(Script(g, Program(Log("ran") + "  bcallp system_end 0\n")));
    vtest::WriteFile(g, "data/a/pic.png", "1");
    vtest::WriteFile(g, "data/b/pic.png", "2");
    return g;
  };
  vtest::Game g = game("namecache_dev", true);
  vtest::Launch cancel;
  cancel.args = {"--boxes=cancel"};
  cancel.screenshot = true;
  vtest::Run c = vtest::Play(g, cancel);
  EXPECT_EQ(c.exit_code, 255) << c.err;
  EXPECT_NE(c.err.find("ファイル[ pic.png ]が["), std::string::npos) << c.err;
  ASSERT_EQ(c.screen.width, 640) << c.err;
  EXPECT_EQ(c.screen.Rgb(10, 10), 0xFFFFFFu);
  int inked = 0;  // the notice's frame, title bar and text
  for (int y = 200; y < 280; ++y)
    for (int x = 200; x < 440; ++x) inked += c.screen.Rgb(x, y) != 0xFFFFFFu;
  EXPECT_GT(inked, 240 * 80 / 2);

  vtest::Game release = game("namecache_release", false);
  vtest::Run r = vtest::RunVelnor(release, {"--boxes=cancel", "--screenshot=" + release.dir + "/shot.png"});
  EXPECT_EQ(r.exit_code, 255) << r.err;
  EXPECT_NE(r.err.find("ファイル[ pic.png ]が["), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("velnor: no screen to write to"), std::string::npos) << r.err;
}

TEST(Startup, SecondInstanceWithTheSameCaptionEndsAfterItsBox) {
  vtest::Game g = vtest::MakeGame("single_instance");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR only-one\n");
  ASSERT_TRUE(Script(g, Program(Log("ready") + "forever:\n  push_i 1000\n  bcallp wait 1\n  jmp forever\n  ret\n")));
  int first = vtest::StartVelnor(g, {"--headless", "--quit-after-ms=60000"});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(vtest::WaitForLog(g, "ready"));
  vtest::Run second = vtest::RunVelnor(g, {}, -1);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_NE(second.err.find("box ok error: 既に起動中です"), std::string::npos) << second.err;
  // A termination request ends the first one in order.
  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Startup, RunLoopStartsOverAndFollowsTheNextScript) {
  vtest::Game g = vtest::MakeGame("run_loop");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR loop\n");
  // start counts its runs in an eternal variable (which survives restarts):
  // the first run ends its main thread (the run loop starts over), the
  // second asks for NEXT, whose entry ends the program. Every run starts
  // with the game variables cleared: neither those the initialiser set nor
  // those the previous run made are left.
  const std::string count = "\"#runs@GLOBAL\"";
  const std::string init = ".function \"$init@GLOBAL\" init\ninit:\n  push_i 7\n"
                           "  set_i_pop i game \"@from_init@GLOBAL\"\n  push_i 0\n  ret\n";
  const std::string main_body =
      "main:\n"
      "  load i game \"@from_init@GLOBAL\"\n  bcallp debugout 1\n"
      "  load i game \"@made@GLOBAL\"\n  bcallp debugout 1\n"
      "  push_i 5\n  set_i_pop i game \"@made@GLOBAL\"\n"
      "  push_i 1\n  addset_i_pop i eternal " + count + "\n"
      "  load i eternal " + count + "\n  bcallp debugout 1\n"
      "  load i eternal " + count + "\n  push_i 2\n  eq_i\n  jt second\n  ret\n"
      "second:\n  push_s \"NEXT\"\n  bcallp program_restart 1\n  ret\n";
  ASSERT_TRUE(Script(g, ".entry main\n" + init + main_body));
  ASSERT_TRUE(Script(g, ".entry main\nmain:\n" + Log("next") + "  bcallp system_end 0\n  ret\n", "NEXT.MJO"));
  vtest::Run r = vtest::RunVelnor(g, {}, 10000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"0", "0", "1", "0", "0", "2", "next"}));
}

TEST(Startup, EveryWayToEndTakesTheScreenshotFirst) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> options;
    int code;
  };
  const std::string forever = "forever:\n  push_i 1000\n  bcallp wait 1\n  jmp forever\n  ret\n";
  const Case cases[] = {
      {"system_end", "  bcallp system_end 0\n  ret\n", {"--quit-after-ms=20000"}, 0},
      {"quit_after", forever, {"--quit-after-ms=300"}, 0},
      // An undefined instruction is a script error; Cancel ends the program.
      {"error_cancel", "  .bytes 99 09\n  ret\n", {"--quit-after-ms=20000", "--boxes=cancel"}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Game g = vtest::MakeGame(std::string("ending_") + c.name);
    vtest::WriteFile(g, "velnor.env", "TITLEBAR ending\n");
    ASSERT_TRUE(Script(g, Program(c.body)));
    vtest::Launch launch;
    launch.quit_after_ms = -1;  // each case gives its own
    launch.args = c.options;
    launch.args.push_back("--screenshot=" + g.dir + "/shot.png");
    vtest::Run r = vtest::Play(g, launch);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    // With composition in the build the file is written; without, the
    // attempt is reported. Either way exactly one attempt is made.
    bool written = access((g.dir + "/shot.png").c_str(), F_OK) == 0;
    size_t reported = r.err.find("no screen to write to");
    EXPECT_TRUE(written || reported != std::string::npos) << r.err;
    if (reported != std::string::npos) {
      EXPECT_EQ(r.err.find("no screen to write to", reported + 1), std::string::npos);
    }
  }
}

TEST(Startup, MissingEnvironmentFileIsFatal) {
  vtest::Game g = vtest::MakeGame("no_env");
  std::remove((g.dir + "/velnor.env").c_str());
  vtest::Run r = vtest::RunVelnor(g, {}, -1);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.err.find("box ok error: 起動に必要なファイルが不足しています。"), std::string::npos) << r.err;
}

TEST(Startup, MissingInitialiserIsReportedAndTheProgramEnds) {
  vtest::Game g = vtest::MakeGame("no_init");
  vtest::WriteFile(g, "velnor.env", "TITLEBAR noinit\n");
  ASSERT_TRUE(Script(g, ".entry main\nmain:\n  ret\n"));
  vtest::Run r = vtest::RunVelnor(g, {}, 10000);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("[start.msj]に $init@GLOBAL 関数がありません"), std::string::npos) << r.err;
}

}  // namespace
