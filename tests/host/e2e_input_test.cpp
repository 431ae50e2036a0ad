// End-to-end runs of the real binary, headless, with scripted input: what a
// player's clicks and keys do to a running script, seen in the diagnostic
// log and the exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "runtime/builtin.h"
#include "tests/host/game_fixture.h"

namespace velnor_test {
namespace {

const char kInit[] =
    ".function \"$init@GLOBAL\" init\n"
    "init:\n"
    "  push_i 0\n"
    "  ret\n";

std::string Program(const std::string& main_body, const std::string& functions = "") {
  return ".entry main\n" + std::string(kInit) + functions + "main:\n" + main_body;
}

std::string Log(const char* text) { return "  push_s \"" + std::string(text) + "\"\n  bcallp debugout 1\n"; }

// The log lines without their time stamps.
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    size_t space = line.find(' ');
    line = space == std::string::npos ? line : line.substr(space + 1);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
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
    GameFolder g(std::string("wait_button_") + c.name);
    g.Env("TITLEBAR wait_button\n");
    ASSERT_TRUE(g.Script(Program("  bcall wait_button 0\n  bcallp debugout 1\n  bcallp system_end 0\n  ret\n")));
    g.WriteFile("input.txt", c.input);
    RunResult r = g.Run({"--headless", "--quit-after-ms=10000", "--input=" + g.path() + "/input.txt"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(g.Log()), std::vector<std::string>{c.expected});
  }
}

TEST(Input, ClickOutsideTheGameAreaDoesNotDecide) {
  GameFolder g("outside_click");
  g.Env("TITLEBAR outside\nCLIENT_WIDTH 320\nCLIENT_HEIGHT 200\n");
  ASSERT_TRUE(g.Script(Program("  bcall wait_button 0\n  bcallp debugout 1\n  bcallp system_end 0\n  ret\n")));
  // The first click lands on the status strip below the image, the second
  // inside: only the second decides, and the run ends with it.
  g.WriteFile("input.txt",
              "50 mouse_move 100 210\n60 button_down left\n70 button_up left\n"
              "300 mouse_move 100 100\n310 button_down left\n320 button_up left\n");
  RunResult r = g.Run({"--headless", "--quit-after-ms=10000", "--input=" + g.path() + "/input.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), std::vector<std::string>{"1"});
}

TEST(Input, DecideTargetJumpsOnAClick) {
  GameFolder g("decide_target");
  g.Env("TITLEBAR target\n");
  ASSERT_TRUE(g.Script(Program("  on_decide clicked\n" + Log("waiting") +
                               "  push_i 60000\n  bcallp wait 1\n" + Log("timed out") +
                               "  bcallp system_end 0\n"
                               "clicked:\n" + Log("clicked") + "  bcallp system_end 0\n  ret\n")));
  g.WriteFile("input.txt", "100 mouse_move 5 5\n120 button_down left\n140 button_up left\n");
  RunResult r = g.Run({"--headless", "--quit-after-ms=20000", "--input=" + g.path() + "/input.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), (std::vector<std::string>{"waiting", "clicked"}));
}

TEST(Input, CtrlHeldSkipsWaits) {
  GameFolder g("ctrl_skip");
  g.Env("TITLEBAR ctrl\n");
  // A wait of a minute ends at once while Ctrl forces skipping.
  ASSERT_TRUE(g.Script(Program(Log("waiting") + "  push_i 60000\n  bcallp wait 1\n" + Log("skipped") +
                               "  bcallp system_end 0\n  ret\n")));
  g.WriteFile("input.txt", "100 key_down 17\n");
  RunResult r = g.Run({"--headless", "--quit-after-ms=20000", "--input=" + g.path() + "/input.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), (std::vector<std::string>{"waiting", "skipped"}));
}

// Whether this build has a handler for the named builtin.
TEST(Input, ShiftSelectsReadSkipAndReleaseRestoresAuto) {
  GameFolder g("shift_skip");
  g.Env("TITLEBAR shift\n");
  // Flags: 1 forced, 2 read, 4 auto. Every line counts as read, auto play is
  // on; Shift down selects read skip (which ends the long wait), Shift up
  // returns to auto play.
  ASSERT_TRUE(g.Script(Program("  push_s \"START.MJO\"\n  bcallp readmark_always_read 1\n  line 1\n"
                               "  bcallp skip_mode_3 0\n"
                               "  bcall skip_flags_get 0\n  bcallp debugout 1\n"
                               "  push_i 60000\n  bcallp wait 1\n"
                               "  bcall skip_flags_get 0\n  bcallp debugout 1\n"
                               "  bcallp wait_button_release 0\n"
                               "  bcall skip_flags_get 0\n  bcallp debugout 1\n"
                               "  bcallp system_end 0\n  ret\n")));
  g.WriteFile("input.txt", "100 key_down 16\n400 key_up 16\n");
  RunResult r = g.Run({"--headless", "--quit-after-ms=20000", "--input=" + g.path() + "/input.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), (std::vector<std::string>{"4", "2", "4"}));
}

TEST(Input, HotAreaCallbacksFireInOrder) {
  GameFolder g("hot_areas");
  g.Env("TITLEBAR hot\n");
  std::string functions =
      "enter:\n" + Log("enter") + "  push_i 0\n  ret\n"
      "click:\n" + Log("click") + "  push_i 0\n  ret\n"
      "leave:\n" + Log("leave") + "  bcallp system_end 0\n  push_i 0\n  ret\n";
  std::string fn = ".function \"area_enter\" enter\n.function \"area_leave\" leave\n.function \"area_click\" click\n";
  std::string main_body = "  push_i 0\n" + std::string("  push_i ") + FunctionValue("area_click") + "\n  push_i " +
                          FunctionValue("area_leave") + "\n  push_i " + FunctionValue("area_enter") +
                          "\n  push_i 50\n  push_i 80\n  push_i 100\n  push_i 100\n  push_i 7\n"
                          "  bcallp hotarea_add 9\n"
                          "loop:\n  bcallp hotarea_poll 0\n  jmp loop\n  ret\n";
  // hotarea_add(id 7, x 100, y 100, w 80, h 50, enter, leave, click, key 0):
  // arguments are pushed last first.
  ASSERT_TRUE(g.Script(".entry main\n" + fn + kInit + functions + "main:\n" + main_body));
  g.WriteFile("input.txt",
              "100 mouse_move 20 20\n200 mouse_move 120 120\n400 button_down left\n420 button_up left\n"
              "600 mouse_move 300 300\n");
  RunResult r = g.Run({"--headless", "--quit-after-ms=20000", "--input=" + g.path() + "/input.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), (std::vector<std::string>{"enter", "click", "leave"}));
}

// hotarea_add(id, x, y, w, h, enter, leave, click, key) with callbacks that
// log "<what><id>"; arguments are pushed last first.
std::string AddArea(int id, int x, int y, int key) {
  std::string n = std::to_string(id);
  std::string out = "  push_i " + std::to_string(key) + "\n";
  for (const char* what : {"click", "leave", "enter"}) out += "  push_i " + FunctionValue((what + n).c_str()) + "\n";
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
  GameFolder g("hot_area_keys");
  g.Env("TITLEBAR keys\n");
  // Two areas side by side, reachable by keyboard. Without a mouse, the
  // first keyed area takes the focus; Right moves to the other; Enter
  // clicks the focused one.
  std::string main_body = AddArea(1, 100, 100, 0x31) + AddArea(2, 300, 100, 0x32) +
                          "loop:\n  bcallp hotarea_poll 0\n  jmp loop\n  ret\n";
  ASSERT_TRUE(g.Script(".entry main\n" + std::string(kInit) + AreaCallbacks(1, false) + AreaCallbacks(2, true) +
                       "main:\n" + main_body));
  g.WriteFile("input.txt", "300 key_down 39\n320 key_up 39\n600 key_down 13\n620 key_up 13\n");
  RunResult r = g.Run({"--headless", "--quit-after-ms=20000", "--input=" + g.path() + "/input.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), (std::vector<std::string>{"enter1", "leave1", "enter2", "click2"}));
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
    push += "  push_i " + FunctionValue(label.c_str()) + "\n";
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
      {"double", "100 mouse_move 100 100\n150 button_down left\n170 button_up left\n"
                 "200 double_click left\n220 button_up left\n",
       {"press", "double", "press"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder g(std::string("mouse_events_") + c.name);
    g.Env("TITLEBAR mouse\n");
    ASSERT_TRUE(g.Script(".entry main\n" + std::string(kInit) + functions + "main:\n" + main_body));
    g.WriteFile("input.txt", c.input);
    RunResult r = g.Run({"--headless", "--quit-after-ms=1500", "--input=" + g.path() + "/input.txt"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(g.Log()), c.expected);
  }
}

TEST(Startup, SecondInstanceWithTheSameCaptionEndsAfterItsBox) {
  GameFolder g("single_instance");
  g.Env("TITLEBAR only-one\n");
  ASSERT_TRUE(g.Script(Program(Log("ready") + "forever:\n  push_i 1000\n  bcallp wait 1\n  jmp forever\n  ret\n")));
  int first = g.Start({"--headless", "--quit-after-ms=60000"});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForLog(g, "ready"));
  RunResult second = g.Run({"--headless"});
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.err.find("box ok error: 既に起動中です"), std::string::npos) << second.err;
  // A termination request ends the first one in order.
  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Startup, RunLoopStartsOverAndFollowsTheNextScript) {
  GameFolder g("run_loop");
  g.Env("TITLEBAR loop\n");
  // start counts its runs in an eternal variable (which survives restarts):
  // the first run ends its main thread (the run loop starts over), the
  // second asks for NEXT, whose entry ends the program. Every run starts
  // with the game variables the initialiser set, and without those the
  // previous run made.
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
  ASSERT_TRUE(g.Script(".entry main\n" + init + main_body));
  ASSERT_TRUE(g.Script(".entry main\nmain:\n" + Log("next") + "  bcallp system_end 0\n  ret\n", "NEXT.MJO"));
  RunResult r = g.Run({"--headless", "--quit-after-ms=10000"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(g.Log()), (std::vector<std::string>{"7", "0", "1", "7", "0", "2", "next"}));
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
    GameFolder g(std::string("ending_") + c.name);
    g.Env("TITLEBAR ending\n");
    ASSERT_TRUE(g.Script(Program(c.body)));
    std::vector<std::string> options = c.options;
    options.push_back("--headless");
    options.push_back("--screenshot=" + g.path() + "/shot.png");
    RunResult r = g.Run(options);
    EXPECT_EQ(r.code, c.code) << r.err;
    // With composition in the build the file is written; without, the
    // attempt is reported. Either way exactly one attempt is made.
    bool written = access((g.path() + "/shot.png").c_str(), F_OK) == 0;
    size_t reported = r.err.find("no screen to write to");
    EXPECT_TRUE(written || reported != std::string::npos) << r.err;
    if (reported != std::string::npos) {
      EXPECT_EQ(r.err.find("no screen to write to", reported + 1), std::string::npos);
    }
  }
}

TEST(Startup, MissingEnvironmentFileIsFatal) {
  GameFolder g("no_env");
  RunResult r = g.Run({"--headless"});
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.err.find("box ok error: 起動に必要なファイルが不足しています。"), std::string::npos) << r.err;
}

TEST(Startup, MissingInitialiserIsReportedAndTheProgramEnds) {
  GameFolder g("no_init");
  g.Env("TITLEBAR noinit\n");
  ASSERT_TRUE(g.Script(".entry main\nmain:\n  ret\n"));
  RunResult r = g.Run({"--headless", "--quit-after-ms=10000"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("[start.msj]に $init@GLOBAL 関数がありません"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velnor_test
