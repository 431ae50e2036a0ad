// What the compiler emits, read back instruction by instruction: story text
// and control codes, line instructions and read-mark counts, event-target
// blocks, and a program that reaches every instruction of the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "compile_fixture.h"
#include "runtime/opcodes.h"

namespace {

std::vector<std::string> CompileListing(const std::string& source, const std::string& name = "t") {
  vtest::Game g = vtest::MakeGame("listing");
  ctest::CompileInto(g, name, source);
  return ctest::Instructions(g.dir + "/" + name + ".mjo");
}

uint32_t LineCount(const std::string& source) {
  vtest::Game g = vtest::MakeGame("lines");
  ctest::CompileInto(g, "t", source);
  std::string bytes = vtest::ReadFile(g.dir + "/t.mjo");
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[20]) | static_cast<uint8_t>(bytes[21]) << 8);
}

// The instructions of the entry up to its closing return.
std::vector<std::string> Entry(const std::vector<std::string>& all) {
  auto ret = std::find(all.begin(), all.end(), "ret");
  return std::vector<std::string>(all.begin(), ret == all.end() ? all.end() : ret + 1);
}

TEST(CompiledListing, StoryTextAndInlineCodes) {
  std::vector<std::string> code = Entry(CompileListing(R"(int @score;
太郎「こんにちは」
花子{voice "v001"}「はい。{wait 500}ええ」
> Hello {value @score} points{page}
>
> joined \
> {color 0xFF, 0}{font "ＭＳ 明朝", 24}
> a\{b\}c\\
)"));
  std::vector<std::string> want = {
      "line 2", "text 太郎「こんにちは」", "show", "ctrl n",
      "line 3", "text 花子", "ctrl v0v001", "text 「はい。", "show", "push_i 500", "ctrl t", "text ええ」", "show", "ctrl n",
      "line 4", "text Hello ", "load game int", "ctrl d", "text  points", "show", "ctrl p", "ctrl n",
      "line 5", "ctrl n",
      "line 6", "text joined ", "show",
      "line 7", "push_i 255", "push_i 0", "ctrl c", "push_i 24", "push_i -1", "push_i -1", "push_s ＭＳ 明朝",
      "push_i -1", "ctrl f",
      "line 8", "text a{b}c\\", "show", "ctrl n",
      "push_i 0", "ret"};
  EXPECT_EQ(code, want);
}

TEST(CompiledListing, ControlCodeStatements) {
  std::vector<std::string> code = Entry(CompileListing(R"(string _s = "x";
msg font 20;
msg event 1, 2;
msg call _s;
msg locate 10, 20;
msg offset 1, 2.5;
msg restore;
msg speed 3;
msg nowait;
msg newline;
msg clear;
msg voice "v002", 3;
)"));
  std::vector<std::string> want = {
      "locals string", "line 1", "push_s x", "set_s_pop local string",
      "line 2", "push_i 20", "push_i -1", "push_i -1", "push_s ", "push_i -1", "ctrl f",
      "line 3", "push_i 1", "push_i 2", "push_i -99", "push_i -99", "push_i -99", "push_i -99", "ctrl g",
      "line 4", "load local string", "ctrl x",
      "line 5", "push_i 10", "push_i 20", "ctrl l",
      "line 6", "push_i 1", "push_f 2.5", "f2i", "ctrl o",
      "line 7", "ctrl r", "line 8", "push_i 3", "ctrl s", "line 9", "ctrl z", "line 10", "ctrl n",
      "line 11", "ctrl w", "line 12", "ctrl v3v002",
      "push_i 0", "ret"};
  EXPECT_EQ(code, want);
}

TEST(CompiledListing, LineInstructionsAndReadMarkCount) {
  vtest::Game g = vtest::MakeGame("linesinc");
  vtest::WriteFile(g, "helper.mjh", "\n\nfunc $helper() {\n  debugout(1);\n}\n");
  ctest::CompileInto(g, "t", R"(// a comment
include "helper.mjh";

int _x = 1;
_x += 2;  _x += 3;
$helper();
)");
  std::vector<std::string> code = ctest::Instructions(g.dir + "/t.mjo");
  std::vector<std::string> lines;
  for (const std::string& s : code)
    if (s.rfind("line ", 0) == 0) lines.push_back(s);
  // One per code line; the included function is marked with its include line.
  EXPECT_EQ(lines, (std::vector<std::string>{"line 4", "line 5", "line 6", "line 2"}));
  EXPECT_EQ(LineCount("debugout(1);\n"), 0u);           // no story text: no read marks
  EXPECT_EQ(LineCount("debugout(1);\n> text\n\n"), 4u);  // lines 1 to 3, and line 0 unused
  EXPECT_EQ(LineCount("> text"), 2u);
}

TEST(CompiledListing, EventTargetBlocksClearAndReArm) {
  std::vector<std::string> code = Entry(CompileListing(R"(while (1) {
  until cancel {
    until decide {
      wait(100);
      continue;
    }
    until skip { wait(1); }
  }
  break;
}
)"));
  std::vector<std::string> want = {
      "line 1", "jmp", "line 2", "on_cancel", "line 3", "on_decide", "line 4", "push_i 100", "bcallp wait 1",
      "line 5", "clear_targets", "jmp",  // continue: nothing stays armed at the loop's head
      "clear_targets", "on_cancel",      // end of the inner block: the outer one is armed again
      "line 7", "on_skip", "push_i 1", "bcallp wait 1", "clear_targets", "on_cancel",
      "clear_targets",                   // end of the outer block
      "line 9", "jmp", "line 1", "push_i 1", "jt", "push_i 0", "ret"};
  EXPECT_EQ(code, want);
}

TEST(CompiledListing, SwitchFormsAndJumpTable) {
  std::vector<std::string> dense = CompileListing("int _v; switch (_v) { case 0: case 1: break; case 2: break; }");
  std::vector<std::string> sparse = CompileListing("int _v; switch (_v) { case 0: case 10: break; case 200: break; }");
  EXPECT_NE(std::find(dense.begin(), dense.end(), "jtab 4"), dense.end());
  EXPECT_EQ(std::find(dense.begin(), dense.end(), "switch"), dense.end());
  EXPECT_NE(std::find(sparse.begin(), sparse.end(), "switch"), sparse.end());
  EXPECT_EQ(std::count(sparse.begin(), sparse.end(), "case_eq"), 3);
}

// A program that uses every construct of the language reaches every
// instruction of the machine.
TEST(CompiledListing, EveryInstructionIsReached) {
  std::string src = R"(
func int $f(int _a, float _b) { int _l = _a; return _l; }
int _i = 1; float _f = 1.5; string _s = "a"; int[] _ia = int_array(2); float[] _fa = float_array(2);
string[] _sa = string_array(2);
)";
  const char* const int_ops[] = {"+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "="};
  const char* const float_ops[] = {"+=", "-=", "*=", "/=", "="};
  for (const char* op : int_ops) {
    src += std::string("_i ") + op + " 2; debugout(_i " + op + " 2);\n";
    src += std::string("_ia[0] ") + op + " 2; debugout(_ia[0] " + op + " 2);\n";
  }
  for (const char* op : float_ops) {
    src += std::string("_f ") + op + " 2.0; debugout(_f " + op + " 2.0);\n";
    src += std::string("_fa[0] ") + op + " 2.0; debugout(_fa[0] " + op + " 2.0);\n";
  }
  for (const char* op : {"+=", "="}) {
    src += std::string("_s ") + op + " \"b\"; debugout(_s " + op + " \"b\");\n";
    src += std::string("_sa[0] ") + op + " \"b\"; debugout(_sa[0] " + op + " \"b\");\n";
  }
  src += "_ia = _ia; debugout(_ia = _ia); _fa = _fa; debugout(_fa = _fa); _sa = _sa; debugout(_sa = _sa);\n";
  for (const char* op : {"*", "/", "%", "+", "-", "<<", ">>", "<", "<=", ">", ">=", "==", "!=", "&", "|", "^", "&&", "||"})
    src += std::string("debugout(1 ") + op + " 2);\n";
  for (const char* op : {"*", "/", "+", "-", "<", "<=", ">", ">=", "==", "!="}) src += std::string("debugout(1.0 ") + op + " 2.0);\n";
  for (const char* op : {"+", "<", "<=", ">", ">=", "==", "!="}) src += std::string("debugout(\"a\" ") + op + " \"b\");\n";
  src += "debugout(_ia == _ia, _fa == _fa, _sa == _sa, _ia != _ia, _fa != _fa, _sa != _sa);\n";
  src += "debugout(-(_i + 0), -(_f + 0), !(_i + 0), ~(_i + 0), +_i, +_f, +_s, -_i, !_i, ~_i, _i++, _ia[0]--);\n";
  src += "debugout(int(_f), float(_i), $f(1, 2), $f);\n$f(1, 2.0);\n";
  src += "if (_i) { while (_i < 3) _i++; }\n";
  src += "switch (_i) { case 1: break; case < 0: break; case > 9: break; case <= -5: break; case 10 .. 20: break; }\n";
  src += "switch (_i) { case 0: case 1: case 2: break; }\n";
  src += "until decide { until skip { until cancel { until click { wait(1); } } } }\n";
  src += "escapable { escape; }\nfinally { debugout(1); }\n";
  src += "> text{wait 1}\n";
  std::vector<std::string> code = CompileListing(src);
  std::set<std::string> used;
  for (const std::string& s : code) used.insert(s.substr(0, s.find(' ')));
  int n;
  const rt::OpcodeInfo* table = rt::OpcodeTable(&n);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(table[i].name)) << table[i].name << " is never emitted";
}

}  // namespace
