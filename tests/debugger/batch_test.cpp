// velnor-dbg in batch mode against small compiled games: breakpoints, the
// step kinds across calls and returns, variables of every scope, pausing a
// running loop, the breakpoint limit, and the game's end.
#include <gtest/gtest.h>

#include <sstream>

#include "game_fixture.h"

namespace {

// Result of one debugger run: its exit status, its standard output split into lines, and its
// standard error for failure messages.
struct DbgRun {
  // Stays -1 until RunProgram reports a status.
  int exit_code = -1;
  std::vector<std::string> lines;  // standard output, line by line
  std::string err;
};

// Runs velnor-dbg on the game with the commands as its batch file.
DbgRun Debug(const vtest::Game& g, const std::string& commands) {
  vtest::WriteFile(g.dir + "/commands.txt", commands);
  DbgRun r;
  std::string out;
  // The arguments after "--" go to the game. The game quits by itself after 30 s, a shorter limit
  // than the 60000 passed to RunProgram.
  r.exit_code = vtest::RunProgram({vtest::ToolBinary("velnor-dbg"), "--batch", g.dir + "/commands.txt", "--",
                                   "--headless", "--quit-after-ms=30000", g.dir},
                                  &out, &r.err, "", 60000, vtest::GameEnvironment(g));
  std::istringstream in(out);
  // getline drops each newline, so the entries can be compared with bare strings.
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

using Lines = std::vector<std::string>;

TEST(VelnorDbg, BreakpointInALibraryFunctionStopsThereOnly) {
  vtest::Game g = vtest::MakeGame("dbg-library");
  ASSERT_TRUE(vtest::Compile(g, "lib",
                             "func int $triple@LIB(int _x) {\n"
                             "  int _y = _x * 3;\n"
                             "  return _y;\n"
                             "}\n"));
  // Line 3 of start runs too: only the library's line 3 may stop.
  ASSERT_TRUE(vtest::Compile(g, "start",
                             "func $init() {}\n"
                             "func int $triple@LIB(int _x);\n"
                             "load_library(\"lib\");\n"
                             "int _a = $triple@LIB(1);\n"
                             "int _b = $triple@LIB(2);\n"
                             "debugout(\"sum\", _a + _b);\n"
                             "system_end();\n"));
  DbgRun r = Debug(g, "break lib.mjs:3\ncontinue\nwhere\nlocals\ncontinue\nlocals\ncontinue\n");
  // Locals list parameters as argN and other locals by slot number: _y is slot 0, holding 1*3=3 on
  // the first call and 2*3=6 on the second.
  EXPECT_EQ(r.lines, (Lines{"stopped at start.mjs:3", "breakpoint 1 at lib.mjs:3", "stopped at lib.mjs:3",
                            "where: lib.mjs:3 start.mjs:4", "locals: arg1=1 0=3", "stopped at lib.mjs:3",
                            "locals: arg1=2 0=6", "exited 0"}))
      << r.err;
  EXPECT_EQ(r.exit_code, 0);
  // The log line is the sum 3+6=9.
  EXPECT_EQ(vtest::LogLines(g.dir), (Lines{"sum 9"}));
}

const char kCalls[] =
    "func $init() {}\n"            // 1
    "int _v = $f(1);\n"            // 2
    "debugout(\"v\", _v);\n"       // 3
    "system_end();\n"              // 4
    "func int $f(int _n) {\n"      // 5
    "  int _m = $g(_n);\n"         // 6
    "  return _m + 1;\n"           // 7
    "}\n"                          // 8
    "func int $g(int _k) {\n"      // 9
    "  return _k * 2;\n"           // 10
    "}\n";

TEST(VelnorDbg, EachStepKindStopsWhereItShould) {
  struct Case {
    const char* commands;
    Lines stops;  // after the first stop at line 2
  };
  const Case cases[] = {
      // The next line of the thread, into calls and out of returns.
      {"step\nstep\nstep\nstep\n", {"stopped at start.mjs:6", "stopped at start.mjs:10", "stopped at start.mjs:7",
                                     "stopped at start.mjs:3"}},
      // Same depth or shallower: over the calls.
      {"next\nnext\n", {"stopped at start.mjs:3", "stopped at start.mjs:4"}},
      // Deeper: the first line inside the call; again from there, the next call.
      {"deeper\ndeeper\n", {"stopped at start.mjs:6", "stopped at start.mjs:10"}},
      // Until the function has returned: a next that leaves for a shallower line.
      {"deeper\ndeeper\nfinish\nfinish\n", {"stopped at start.mjs:6", "stopped at start.mjs:10",
                                             "stopped at start.mjs:7", "stopped at start.mjs:3"}},
  };
  vtest::Game g = vtest::MakeGame("dbg-steps");
  ASSERT_TRUE(vtest::Compile(g, "start", kCalls));
  // Each case starts a fresh debugger and game on the same compiled files, so no state carries
  // over between cases.
  for (const Case& c : cases) {
    DbgRun r = Debug(g, std::string(c.commands) + "continue\n");
    Lines want = {"stopped at start.mjs:2"};
    want.insert(want.end(), c.stops.begin(), c.stops.end());
    want.push_back("exited 0");
    EXPECT_EQ(r.lines, want) << c.commands << r.err;
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST(VelnorDbg, VariablesOfEveryScopePrint) {
  vtest::Game g = vtest::MakeGame("dbg-variables");
  ASSERT_TRUE(vtest::Compile(g, "start",
                             "func $init() {}\n"
                             "int #runs@SAVE = 3;\n"
                             "float @rate = 2.5;\n"
                             "string @name = \"太郎\";\n"
                             "int @flags[4];\n"
                             "int %count = 7;\n"
                             "string _s = \"x\\\"y\";\n"
                             "float _f = -0.25;\n"
                             "debugout(\"done\");\n"
                             "system_end();\n"));
  DbgRun r = Debug(g,
                   "break start.mjs:9\ncontinue\nprint #runs@SAVE\nprint @rate\nprint @name\nprint @flags\n"
                   "print %count\nprint @missing\nlocals\ncontinue\n");
  // Arrays print only their type, strings print quoted with inner quotes escaped, and an unknown
  // name gives a message instead of ending the run.
  EXPECT_EQ(r.lines, (Lines{"stopped at start.mjs:2", "breakpoint 1 at start.mjs:9", "stopped at start.mjs:9",
                            "#runs@SAVE = 3", "@rate = 2.5", "@name = \"太郎\"", "@flags = int[]", "%count = 7",
                            "@missing: no such variable", "locals: 0=\"x\\\"y\" 1=-0.25", "exited 0"}))
      << r.err;
}

TEST(VelnorDbg, PauseStopsARunningLoop) {
  vtest::Game g = vtest::MakeGame("dbg-pause");
  ASSERT_TRUE(vtest::Compile(g, "start",
                             "func $init() {}\n"
                             "int @n = 0;\n"
                             "while (1) {\n"
                             "  @n = @n + 1;\n"
                             "  wait(5);\n"
                             "}\n"));
  // resume lets the loop run for about 300 ms before pause stops it.
  DbgRun r = Debug(g, "resume\nsleep 300\npause\nprint @n\nquit\n");
  // The five lines are: the first stop, "running", the pause stop, the print, and the quit.
  ASSERT_EQ(r.lines.size(), 5u) << r.err;
  EXPECT_EQ(r.lines[1], "running");
  // The pause can land on any of the loop's lines, 3 to 5.
  EXPECT_TRUE(r.lines[2] == "stopped at start.mjs:3" || r.lines[2] == "stopped at start.mjs:4" ||
              r.lines[2] == "stopped at start.mjs:5")
      << r.lines[2];
  // With wait(5) in each pass, 300 ms of running should give more than 5 passes; the count is the
  // number after '='.
  EXPECT_GT(std::atoi(r.lines[3].substr(r.lines[3].find('=') + 1).c_str()), 5) << r.lines[3];
  EXPECT_EQ(r.lines[4].rfind("quit: the game was asked to end", 0), 0u) << r.lines[4];
  EXPECT_EQ(r.exit_code, 0);
}

TEST(VelnorDbg, The65thBreakpointGivesTheFatalBox) {
  vtest::Game g = vtest::MakeGame("dbg-limit");
  ASSERT_TRUE(vtest::Compile(g, "start", "func $init() {}\ndebugout(\"ran\");\nsystem_end();\n"));
  std::string commands;
  for (int line = 100; line < 165; ++line) commands += "break start.mjs:" + std::to_string(line) + "\n";
  commands += "break start.mjs:100\ncontinue\n";
  DbgRun r = Debug(g, commands);
  // The 68 lines are the first stop (index 0), 64 accepted breakpoints (indexes 1 to 64, the last
  // at 100+63=163), two refusals, and the exit.
  ASSERT_EQ(r.lines.size(), 68u) << r.err;
  EXPECT_EQ(r.lines[64], "breakpoint 64 at start.mjs:163");
  EXPECT_EQ(r.lines[65], "breakpoint at start.mjs:164 refused");
  EXPECT_EQ(r.lines[66], "breakpoint at start.mjs:100 refused");  // present already: no box
  EXPECT_EQ(r.lines[67], "exited 0");
  size_t box = r.err.find("BreakPointが多すぎます。");
  ASSERT_NE(box, std::string::npos) << r.err;
  // Searching again from box+1 finds no second copy, so the refused duplicate raised no box.
  EXPECT_EQ(r.err.find("BreakPointが多すぎます。", box + 1), std::string::npos) << "one box only";
  // Breakpoints on lines that do not exist never stop the game, so it runs to its end.
  EXPECT_EQ(vtest::LogLines(g.dir), (Lines{"ran"}));
}

}  // namespace
