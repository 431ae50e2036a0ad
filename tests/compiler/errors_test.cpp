// Broken sources: the compiler names file, line and column with a clear
// message, reports several errors in one run, writes no object, and never
// crashes.
#include <gtest/gtest.h>

#include "compile_fixture.h"

namespace {

// One broken source and the diagnostic line it must produce.
struct ErrorCase {
  const char* source;
  const char* expected;  // one line of the compiler's output
};

// Holds no state. Each case builds its own game folder.
class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// A failing source must make the compiler exit with 1, print the expected diagnostic and leave no
// object behind.
TEST_P(CompileErrors, NamesThePlace) {
  const ErrorCase& c = GetParam();
  vtest::Game g = vtest::MakeGame("errors");
  vtest::WriteFile(g, "bad.mjs", c.source);
  vtest::Run r = ctest::RunCompiler({"bad.mjs"}, g.dir);
  EXPECT_EQ(r.exit_code, 1);
  // The appended newline means the expected text must end where a line of stderr ends, so it
  // cannot match as the front of a longer message.
  EXPECT_NE(r.err.find(std::string(c.expected) + "\n"), std::string::npos) << "got:\n" << r.err;
  // No object may be written, even partly, when there are errors.
  EXPECT_FALSE(vtest::FileExists(g.dir + "/bad.mjo"));
}

// Columns count characters, not bytes, starting at 1. In "int _x = ;" column 10 is the ';'. In the
// full-width space case column 7 is the full-width space itself, although it takes several bytes
// in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileErrors,
    ::testing::Values(
        ErrorCase{"int _x = ;", "bad.mjs:1:10: error: expected a value before ';'"},
        ErrorCase{"debugout(1;", "bad.mjs:1:11: error: expected ')' after the arguments before ';'"},
        ErrorCase{"if (1) {\n  int _x;\n", "bad.mjs:3:1: error: missing '}' for the block opened at line 1"},
        ErrorCase{"x = \"abc;\n", "bad.mjs:1:5: error: unterminated string: missing closing '\"' on this line"},
        ErrorCase{"int _x = 0x1FFFFFFFF;", "bad.mjs:1:10: error: integer constant 0x1FFFFFFFF does not fit in 32 bits"},
        ErrorCase{"int _x　= 1;", "bad.mjs:1:7: error: full-width space in code; use an ASCII space"},
        ErrorCase{"/* open", "bad.mjs:1:1: error: unterminated comment: '/*' has no '*/'"},
        ErrorCase{"_y = 1;", "bad.mjs:1:1: error: undeclared local variable '_y'"},
        ErrorCase{"@score = 1;", "bad.mjs:1:1: error: undeclared variable '@score'; declare it with its kind, e.g. int @score;"},
        ErrorCase{"int @a;\nfloat @a;", "bad.mjs:2:7: error: '@a@GLOBAL' was declared int at line 1, here float"},
        ErrorCase{"int _x = \"a\";", "bad.mjs:1:10: error: the initial value is string where int is expected"},
        ErrorCase{"int _x;\n_x += 1.5;", "bad.mjs:2:4: error: += does not apply to int variable '_x' and float value (convert with int(...))"},
        ErrorCase{"string _s = \"a\" + 1;", "bad.mjs:1:17: error: operator + does not apply to string and int (turn numbers into text with string_from_int)"},
        ErrorCase{"float _f;\ndebugout(_f % 2);", "bad.mjs:2:13: error: operator % does not apply to float and int"},
        ErrorCase{"nosuch(1);", "bad.mjs:1:1: error: unknown builtin 'nosuch'"},
        ErrorCase{"$f();", "bad.mjs:1:1: error: unknown function '$f@GLOBAL'; define it or declare it: func $f(...);"},
        ErrorCase{"func int $f(int _a) { return _a; }\n$f(1, 2);", "bad.mjs:2:1: error: '$f@GLOBAL' takes 1 argument, 2 given"},
        ErrorCase{"func $f(string _s) {}\n$f(1);", "bad.mjs:2:4: error: argument 1 is int where string is expected"},
        ErrorCase{"func $f() {}\nfunc $f() {}", "bad.mjs:2:6: error: function '$f@GLOBAL' is defined twice (first at line 1)"},
        ErrorCase{"func int $f();\nfunc string $f() {}", "bad.mjs:2:13: error: '$f@GLOBAL' does not match its declaration at line 1"},
        ErrorCase{"break;", "bad.mjs:1:1: error: 'break' outside a loop or switch"},
        ErrorCase{"switch (1) { case 1.5: }", "bad.mjs:1:19: error: case value is float but the switch value is int"},
        ErrorCase{"int _a[2][2][2][2];", "bad.mjs:1:5: error: arrays have at most three dimensions"},
        ErrorCase{"const A = B;\nconst B = A;", "bad.mjs:2:11: error: constant 'A' is defined in terms of itself"},
        ErrorCase{"debugout(UNKNOWN);", "bad.mjs:1:10: error: unknown name 'UNKNOWN' (variables start with # @ % or _, functions with $)"},
        ErrorCase{"include \"nothere.mjh\";", "bad.mjs:1:9: error: cannot open include file \"nothere.mjh\""},
        ErrorCase{"> 😀", "bad.mjs:1:3: error: character without a Shift-JIS (CP932) form in text"},
        ErrorCase{"> a } b", "bad.mjs:1:5: error: '}' without '{' in text (write \\} for a brace)"},
        ErrorCase{"msg colour 1;", "bad.mjs:1:5: error: unknown control code 'colour'; the codes are color, font, locate, offset, restore, speed, wait, nowait, newline, page, clear, value, event, call, voice"},
        ErrorCase{"> {wait}", "bad.mjs:1:4: error: wrong number of values for 'wait'; write wait MILLISECONDS"},
        ErrorCase{"> {voice 5}", "bad.mjs:1:10: error: voice takes the file name as a string constant"},
        ErrorCase{"builtin int no_such_builtin;", "bad.mjs:1:13: error: 'no_such_builtin' is not in the builtin list; give its hash: builtin int no_such_builtin = 0x...;"},
        ErrorCase{"const debugout = 1;", "bad.mjs:1:7: error: 'debugout' is the name of a builtin"},
        ErrorCase{"int[] @g[3];", "bad.mjs:1:7: error: give either a kind with [] or sizes, not both (int _a[3] or int[] _a)"},
        ErrorCase{"until press { }", "bad.mjs:1:7: error: expected decide, cancel, skip or click after 'until'"},
        ErrorCase{"func $f() { func $g() {} }", "bad.mjs:1:13: error: 'func' is allowed only outside functions"},
        // Builtin calls are held to the builtin table's signatures.
        ErrorCase{"int @bg;\nsprite_move(@bg);",
                  "bad.mjs:2:1: error: 'sprite_move' takes 3 to 4 arguments: sprite, x, y [, duration_with_easing]; 1 given"},
        ErrorCase{"grp_boxfill(1, 2, 3, 4, 5, 6, 7);",
                  "bad.mjs:1:1: error: 'grp_boxfill' takes 6 arguments: page, x, y, w, h, colour; 7 given"},
        ErrorCase{"wait_button(1);", "bad.mjs:1:1: error: 'wait_button' takes no arguments; 1 given"},
        ErrorCase{"hook_call();", "bad.mjs:1:1: error: 'hook_call' takes at least 1 argument: event_name [, arguments]...; 0 given"},
        ErrorCase{"string _s = string_left(5, 2);",
                  "bad.mjs:1:25: error: argument 1 of 'string_left' is int where string is expected (string_left(s, n))"},
        ErrorCase{"sprite_move(\"bg\", 0, 0);",
                  "bad.mjs:1:13: error: argument 1 of 'sprite_move' is string where int is expected "
                  "(sprite_move(sprite, x, y [, duration_with_easing]))"}));

// Nesting is bounded, so no source can exhaust the compiler's stack.
TEST(CompileErrors, DeepNestingIsAnErrorNotACrash) {
  // A flat chain of 3000 additions nests nothing, so it reaches the separate "too complex" limit
  // instead of the nesting limit. Its expected text has no position, so it may match anywhere in a
  // line.
  std::string chain = "int _x = 1";
  for (int i = 0; i < 3000; ++i) chain += "+1";
  struct {
    std::string source, expected;
  } cases[] = {
      {"debugout(" + std::string(5000, '(') + "1" + std::string(5000, ')') + ");",
       "bad.mjs:1:209: error: nesting deeper than 200 levels"},
      {std::string(3000, '{'), "bad.mjs:1:201: error: nesting deeper than 200 levels"},
      {"int _x = " + std::string(3000, '~') + "1;", "bad.mjs:1:209: error: nesting deeper than 200 levels"},
      {chain + ";", "error: expression too complex (split it into several statements)"},
  };
  // Each source gets a fresh game and a final newline. The reported columns fall early in runs of
  // 3000 to 5000 openings, so the compiler stops at the limit rather than reading to the end.
  for (const auto& c : cases) {
    vtest::Game g = vtest::MakeGame("deep");
    vtest::WriteFile(g, "bad.mjs", c.source + "\n");
    vtest::Run r = ctest::RunCompiler({"bad.mjs"}, g.dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.expected + "\n"), std::string::npos) << r.err;
  }
}

TEST(CompileErrors, SeveralErrorsInOneRun) {
  vtest::Game g = vtest::MakeGame("several");
  vtest::WriteFile(g, "bad.mjs", "int _x = ;\n_x = 1;\ndebugout(1;\nint _y = 2 +;\n");
  vtest::Run r = ctest::RunCompiler({"bad.mjs"}, g.dir);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("bad.mjs:1:10: error:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.mjs:3:11: error:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.mjs:4:13: error:"), std::string::npos) << r.err;
}

// A syntax error does not hide the mistakes after it: every independent error
// of the file comes out in one run, an echo at the same place only once, and
// the run stops at the cap of 50.
TEST(CompileErrors, SyntaxErrorsDoNotHideTheOthers) {
  vtest::Game g = vtest::MakeGame("independent");
  vtest::WriteFile(g, "bad.mjs",
                   "func $main() {\n  sprite_move(1);\n  debugout(1;\n  int _x = \"a\";\n  string_left(1, 2);\n}\n");
  vtest::Run r = ctest::RunCompiler({"bad.mjs"}, g.dir);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "bad.mjs:2:3: error: 'sprite_move' takes 3 to 4 arguments: sprite, x, y [, duration_with_easing]; 1 given\n"
            "bad.mjs:3:13: error: expected ')' after the arguments before ';'\n"
            "bad.mjs:4:12: error: the initial value is string where int is expected\n"
            "bad.mjs:5:15: error: argument 1 of 'string_left' is int where string is expected (string_left(s, n))\n");

  std::string many;
  for (int i = 0; i < 60; ++i) many += "wait_button(" + std::to_string(i) + ");\n";
  vtest::WriteFile(g, "bad.mjs", many);
  r = ctest::RunCompiler({"bad.mjs"}, g.dir);
  EXPECT_NE(r.err.find("bad.mjs:49:1: error: 'wait_button' takes no arguments; 1 given\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.mjs:50:1: error: too many errors; stopping here\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("bad.mjs:51:"), std::string::npos) << r.err;
}

// The position names the included file and its own line. Column 12 of "int @bad = ;" is the ';'.
TEST(CompileErrors, ErrorsInIncludedFilesNameThatFile) {
  vtest::Game g = vtest::MakeGame("incerr");
  vtest::WriteFile(g, "defs.mjh", "int @ok;\nint @bad = ;\n");
  vtest::WriteFile(g, "bad.mjs", "include \"defs.mjh\";\n");
  vtest::Run r = ctest::RunCompiler({"bad.mjs"}, g.dir);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("defs.mjh:2:12: error: expected a value before ';'"), std::string::npos) << r.err;
}

// A warning alone keeps the exit code at 0, makes up all of stderr, and still lets the object be
// written. Column 4 is the '+' of the discarded sum.
TEST(CompileErrors, WarningsDoNotStopTheObject) {
  vtest::Game g = vtest::MakeGame("warn");
  vtest::WriteFile(g, "ok.mjs", "int _x;\n_x + 1;\n");
  vtest::Run r = ctest::RunCompiler({"ok.mjs"}, g.dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "ok.mjs:2:4: warning: this statement computes a value and throws it away\n");
  EXPECT_TRUE(vtest::FileExists(g.dir + "/ok.mjo"));
}

}  // namespace
