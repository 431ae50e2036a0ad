// Programs compiled by velnor-compile and run headless by velnor: each
// language feature once, the operators in tables of cases. A table becomes one
// program that writes one log line per case, so a whole table costs one run.
#include <gtest/gtest.h>

#include "compile_fixture.h"

namespace {

using ctest::Lines;
using ctest::RunScript;

// One row of an operator table: a script expression and the text its debugout line must show after
// the case label.
struct ValueCase {
  const char* expr;
  const char* expected;  // as debugout formats it
};

// Runs debugout("cN", expr) for every case and compares the lines.
void CheckValues(const std::vector<ValueCase>& cases, const std::string& setup) {
  // The setup declarations come first, on a line of their own, so every case expression can use
  // the variables they declare, such as _x and _z in the Int table.
  std::string body = setup + "\n";
  std::vector<std::string> want;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Case i becomes debugout("ci", expr); and must log "ci", a space, then its text. The Int
    // table's first row compiles to debugout("c0", 7 * -3); and must log "c0 -21", so a differing
    // line names its row.
    body += "debugout(\"c" + std::to_string(i) + "\", " + cases[i].expr + ");\n";
    want.push_back("c" + std::to_string(i) + " " + cases[i].expected);
  }
  // The whole table costs one compile and one run; on a mismatch the generated program is printed
  // so each cN can be matched to its expression.
  std::string log = RunScript(body);
  EXPECT_EQ(log, Lines(want)) << body;
}

// Sums wrap, so 2147483647 + 1 is -2147483648. Dividing 7 by zero gives 70000 and modulo by zero
// gives 0. Shift counts act modulo 32, so 33 shifts by 1 and -1 by 31. >= yields -1 where the
// other true comparisons yield 1. 6 & 3 == 3 is 0 because == binds first: 3 == 3 is 1, and 6 & 1
// is 0.
TEST(CompiledOperators, Int) {
  CheckValues(
      {
          {"7 * -3", "-21"},         {"2147483647 + 1", "-2147483648"}, {"5 - 8", "-3"},
          {"7 / 0", "70000"},        {"-7 / 2", "-3"},                  {"0x80000000 / -1", "-2147483648"},
          {"7 % 0", "0"},            {"-7 % 2", "-1"},                  {"7 % -1", "0"},
          {"1 << 33", "2"},          {"-8 >> 1", "-4"},                 {"1 << -1", "-2147483648"},
          {"1 < 2", "1"},            {"2 < 1", "0"},                    {"1 <= 1", "1"},
          {"2 > 1", "1"},            {"1 >= 1", "-1"},                  {"0 >= 1", "0"},
          {"3 == 3", "1"},           {"3 != 3", "0"},                   {"6 & 3", "2"},
          {"6 | 3", "7"},            {"6 ^ 3", "5"},                    {"2 && -1", "1"},
          {"2 && 0", "0"},           {"0 || 3", "1"},                   {"0 || 0", "0"},
          {"-_x", "-5"},             {"-(_x + 0)", "-5"},               {"!_x", "0"},
          {"!_z", "1"},              {"!(_z + 0)", "1"},                {"~_x", "-6"},
          {"~(_x + 0)", "-6"},       {"+_x", "5"},                      {"_x > 3 ? 10 : 20", "10"},
          {"1 + 2 * 3", "7"},        {"(1 + 2) * 3", "9"},              {"6 & 3 == 3", "0"},
          {"true + true", "2"},      {"0x10 + 011", "27"},              {"-2147483648", "-2147483648"},
      },
      "int _x = 5; int _z = 0;");
}

// Floats print with six decimals, and mixed int and float operands give a float, as in 1 + 0.5.
// 7.0 / 0.0 gives 700000.000000 rather than an error. 1.0 < 2.0 and 1.0 >= 1.0 yield -1, while the
// other true comparisons yield 1. int() truncates toward zero, so 2.9 and -2.9 become 2 and -2.
TEST(CompiledOperators, Float) {
  CheckValues(
      {
          {"7.0 / 0.0", "700000.000000"}, {"1.5 * 2", "3.000000"},      {"1 + 0.5", "1.500000"},
          {"0.5 - 1", "-0.500000"},       {"1.0 / 4", "0.250000"},      {"1e3", "1000.000000"},
          {"1.0 < 2.0", "-1"},            {"2.0 < 1.0", "0"},           {"1.0 >= 1.0", "-1"},
          {"1.0 <= 1", "1"},              {"2.5 > 1", "1"},             {"1.0 == 1", "1"},
          {"1.0 != 2.0", "1"},            {"-_f", "-2.500000"},         {"-(_f + 0)", "-2.500000"},
          {"+_f", "2.500000"},            {"!(_f - 2.5)", "1"},         {"_f && 0.0", "0"},
          {"int(2.9)", "2"},              {"int(-2.9)", "-2"},          {"float(3) / 2", "1.500000"},
          {"_f > 3 ? 1 : 0.5", "0.500000"},
      },
      "float _f = 2.5;");
}

// String == and != ignore case, so "abc" == "ABC" is 1, and "a" <= "B" is also true. Arrays
// compare by identity: _b = _a shares the array and compares equal, while int_array_copy(_a) does
// not.
TEST(CompiledOperators, StringsAndArrays) {
  CheckValues(
      {
          {"\"ab\" + \"cd\"", "abcd"},
          {"\"abc\" == \"ABC\"", "1"},
          {"\"a\" != \"A\"", "0"},
          {"\"abc\" < \"abd\"", "1"},
          {"\"b\" > \"a\"", "1"},
          {"\"a\" >= \"a\"", "1"},
          {"\"a\" <= \"B\"", "1"},
          {"+_s", "ab"},
          {"\"日本語\" + _s", "日本語ab"},
          {"\"say \\\"hi\\\"\"", "say \"hi\""},
          {"_a == _b", "1"},
          {"_a != _b", "0"},
          {"_a == int_array_copy(_a)", "0"},
          {"_s2 != _s2", "0"},
      },
      "string _s = \"ab\"; int[] _a = int_array(3); int[] _b = _a; string[] _s2 = string_array(1);");
}

// Folded constants must match the run-time results above: 7 / 0 is 70000, 1 >= 1 is -1 and 1 << 33
// is 2. A function name used as a value equals the hash of its name with the @GLOBAL group. PICK
// takes 3 because GE, at -1, is true.
TEST(CompiledOperators, Constants) {
  CheckValues(
      {
          {"DIV0", "70000"},
          {"GE", "-1"},
          {"NAME", "ab"},
          {"SHIFTED", "2"},
          {"HALF", "0.500000"},
          {"HASH == $init", "1"},
          {"PICK", "3"},
      },
      "const DIV0 = 7 / 0; const GE = 1 >= 1; const NAME = \"a\" + \"b\"; const SHIFTED = 1 << 33;\n"
      "const HALF = 1.0 / 2; const HASH = hash(\"$init@GLOBAL\"); const PICK = GE ? 3 : 4;");
}

// shown is pasted verbatim as the argument list of a labelled debugout, so "_r, _v" logs both
// values separated by a space.
struct AssignCase {
  const char* statements;
  const char* shown;     // arguments of debugout
  const char* expected;
};

void CheckAssignments(const std::vector<AssignCase>& cases, const std::string& setup) {
  std::string body = setup + "\n";
  std::vector<std::string> want;
  for (size_t i = 0; i < cases.size(); ++i) {
    // All cases share one program and its variables, so each case resets what it reads, as with _v
    // = 7, instead of relying on an earlier case.
    body += std::string(cases[i].statements) + "\ndebugout(\"c" + std::to_string(i) + "\", " + cases[i].shown + ");\n";
    want.push_back("c" + std::to_string(i) + " " + cases[i].expected);
  }
  std::string log = RunScript(body);
  EXPECT_EQ(log, Lines(want)) << body;
}

// The value of a compound assignment is what the instruction leaves: the new
// value for variables; for array elements the right-hand value, except *= on
// int and += on string elements.
TEST(CompiledAssignments, Variables) {
  // %= 0 yields 0 but leaves _v at 7. <<= 33 shifts 7 by 1, giving 14. Assigning 2.9 to int _v
  // stores 2 and yields 2. Float /= 0.0 turns 1.5 into 150000.000000. The last row shows that @, #
  // and % variables take compound assignments.
  CheckAssignments(
      {
          {"_v = 7; _r = (_v += 3);", "_r, _v", "10 10"},    {"_v = 7; _r = (_v -= 3);", "_r, _v", "4 4"},
          {"_v = 7; _r = (_v *= 3);", "_r, _v", "21 21"},    {"_v = 7; _r = (_v /= 2);", "_r, _v", "3 3"},
          {"_v = 7; _r = (_v /= 0);", "_r, _v", "70000 70000"}, {"_v = 7; _r = (_v %= 4);", "_r, _v", "3 3"},
          {"_v = 7; _r = (_v %= 0);", "_r, _v", "0 7"},      {"_v = 7; _r = (_v <<= 33);", "_r, _v", "14 14"},
          {"_v = 7; _r = (_v >>= 1);", "_r, _v", "3 3"},     {"_v = 7; _r = (_v &= 3);", "_r, _v", "3 3"},
          {"_v = 7; _r = (_v |= 8);", "_r, _v", "15 15"},    {"_v = 7; _r = (_v ^= 1);", "_r, _v", "6 6"},
          {"_r = (_v = 2.9);", "_r, _v", "2 2"},             {"_v = 7; _v += 1;", "_v", "8"},
          {"_w = 1.5; _q = (_w += 1);", "_q, _w", "2.500000 2.500000"},
          {"_w = 1.5; _q = (_w -= 0.5);", "_q, _w", "1.000000 1.000000"},
          {"_w = 1.5; _q = (_w *= 2);", "_q, _w", "3.000000 3.000000"},
          {"_w = 1.5; _q = (_w /= 2);", "_q, _w", "0.750000 0.750000"},
          {"_w = 1.5; _q = (_w /= 0.0);", "_q, _w", "150000.000000 150000.000000"},
          {"_q = (_w = 3);", "_q, _w", "3.000000 3.000000"},
          {"_t = \"a\"; _u = (_t += \"b\");", "_u, _t", "ab ab"},
          {"@g = 1; @g += 4; #e = 2; #e *= 3; %t = 9; %t -= 1;", "@g, #e, %t", "5 6 8"},
      },
      "int _v; int _r; float _w; float _q; string _t; string _u; int @g; int #e; int %t;");
}

TEST(CompiledAssignments, ArrayElements) {
  CheckAssignments(
      {
          {"_e[1] = 7; _r = (_e[1] = 2.9);", "_r, _e[1]", "2 2"},
          {"_e[1] = 7; _r = (_e[1] += 3);", "_r, _e[1]", "3 10"},
          {"_e[1] = 7; _r = (_e[1] -= 3);", "_r, _e[1]", "3 4"},
          {"_e[1] = 7; _r = (_e[1] *= 3);", "_r, _e[1]", "21 21"},
          {"_e[1] = 7; _r = (_e[1] /= 2);", "_r, _e[1]", "2 3"},
          {"_e[1] = 7; _r = (_e[1] /= 0);", "_r, _e[1]", "0 70000"},
          {"_e[1] = 7; _r = (_e[1] %= 4);", "_r, _e[1]", "4 3"},
          {"_e[1] = 7; _r = (_e[1] %= 0);", "_r, _e[1]", "0 0"},
          {"_e[1] = 7; _r = (_e[1] <<= 1);", "_r, _e[1]", "1 14"},
          {"_e[1] = 7; _r = (_e[1] >>= 1);", "_r, _e[1]", "1 3"},
          {"_e[1] = 7; _r = (_e[1] &= 3);", "_r, _e[1]", "3 3"},
          {"_e[1] = 7; _r = (_e[1] |= 8);", "_r, _e[1]", "8 15"},
          {"_e[1] = 7; _r = (_e[1] ^= 1);", "_r, _e[1]", "1 6"},
          {"_fe[0] = 1.5; _q = (_fe[0] += 1);", "_q, _fe[0]", "1.000000 2.500000"},
          {"_fe[0] = 1.5; _q = (_fe[0] -= 0.5);", "_q, _fe[0]", "0.500000 1.000000"},
          {"_fe[0] = 1.5; _q = (_fe[0] *= 2);", "_q, _fe[0]", "2.000000 3.000000"},
          {"_fe[0] = 1.5; _q = (_fe[0] /= 2);", "_q, _fe[0]", "2.000000 0.750000"},
          {"_fe[0] = 1.5; _q = (_fe[0] /= 0.0);", "_q, _fe[0]", "0.000000 15000.000000"},
          {"_q = (_fe[1] = 4);", "_q, _fe[1]", "4.000000 4.000000"},
          {"_se[0] = \"a\"; _u = (_se[0] += \"b\");", "_u, _se[0]", "ab ab"},
          {"_u = (_se[1] = \"z\");", "_u, _se[1]", "z z"},
          {"_e[0] = 1; _e[0] += 1; _e[0] <<= 2;", "_e[0]", "8"},
      },
      "int _r; float _q; string _u; int[] _e = int_array(2); float[] _fe = float_array(2); "
      "string[] _se = string_array(2);");
}

// Postfix forms yield the old value and prefix forms the new one. -_i++ negates the old 5 to -5
// and still leaves _i at 6. Floats, int elements and @ variables follow the same rules.
TEST(CompiledAssignments, Increments) {
  CheckAssignments(
      {
          {"_i = 5; _r = _i++;", "_r, _i", "5 6"},
          {"_i = 5; _r = ++_i;", "_r, _i", "6 6"},
          {"_i = 5; _r = _i--;", "_r, _i", "5 4"},
          {"_i = 5; _r = --_i;", "_r, _i", "4 4"},
          {"_i = 5; _r = -_i++;", "_r, _i", "-5 6"},
          {"_i = 5; _i++; ++_i;", "_i", "7"},
          {"_k = 1.5; _q = _k++;", "_q, _k", "1.500000 2.500000"},
          {"_k = 1.5; _q = --_k;", "_q, _k", "0.500000 0.500000"},
          {"_e[0] = 5; _r = _e[0]++;", "_r, _e[0]", "5 6"},
          {"_e[0] = 5; _r = --_e[0];", "_r, _e[0]", "4 4"},
          {"_e[1] = 0; _e[1]--;", "_e[1]", "-1"},
          {"@n = 1; @n++;", "@n", "2"},
      },
      "int _i; int _r; float _k; float _q; int[] _e = int_array(2); int @n;");
}

// get_variable and set_variable reach the same storage as the direct #, @ and % forms, including
// the grouped @h@SCENE. find_variable on the bare "@h" logs 0 although @h@SCENE holds 4.
TEST(CompiledVariables, ScopesAndGroups) {
  std::string log = RunScript(R"(
int #e; int @g; int %t; int @h@SCENE; string @name;
#e = 1; @g = 2; %t = 3; @h@SCENE = 4;
debugout(get_variable("#e"), get_variable("@g"), get_variable("%t"), get_variable("@h@SCENE"));
set_variable("@g", 20);
debugout(@g, find_variable("@h"));
@name = "first";
debugout(@name);
)");
  EXPECT_EQ(log, Lines({"1 2 3 4", "20 0", "first"}));
}

// Indices wrap in each dimension: in _a[5], -1 is 4 and 5 is 0. _g[-2][7] is _g[1][3], the cell
// written through _g[1][-1], and _c[-1][-1][-1] is _c[1][2][3]. An unset string element is empty,
// so the sum is "x|".
TEST(CompiledVariables, ArraysOfOneToThreeDimensions) {
  std::string log = RunScript(R"(
int _a[5];
_a[-1] = 4;
_a[5] = 7;
debugout(_a[4], _a[0]);
int _g[3][4];
_g[1][-1] = 9;
debugout(_g[1][3], _g[-2][7]);
int _c[2][3][4];
_c[1][2][3] = 5;
debugout(_c[-1][-1][-1]);
string _n[2];
_n[1] = "x";
debugout(_n[1] + _n[0] + "|");
float _f[2];
_f[0] = 2;
debugout(_f[0]);
int[] @shared = int_array(2, 2);
@shared[1][1] = 3;
debugout(@shared[-1][-1]);
)");
  EXPECT_EQ(log, Lines({"4 7", "9 9", "5", "x|", "2.000000", "3"}));
}

// The second text holds the functions the body calls. $half(3) turns its int argument into a
// float, giving 1.5. $nothing is typed float but returns nothing and logs 0.000000, while the
// untyped $noreturn logs 0. A function value hashes its full name, with @GLOBAL added when no
// group is written.
TEST(CompiledFunctions, ParametersResultsAndGroups) {
  std::string log = RunScript(R"(
debugout($half(3), $greet("bob"), $fact(5), $twice@MATH(21), $nothing(), $noreturn());
int[] _a = int_array(3);
_a[0] = 1; _a[1] = 2; _a[2] = 3;
debugout($sum(_a), $first($make()));
debugout($twice@MATH == hash("$twice@MATH"), $half == hash("$half@GLOBAL"));
)",
                              R"(
func float $half(float _x) { return _x / 2; }
func string $greet(string _who) { return "hi " + _who; }
func int $fact(int _n) { if (_n <= 1) return 1; return _n * $fact(_n - 1); }
func int $sum(int[] _a) { int _t = 0; for (int _i = 0; _i < 3; _i++) _t += _a[_i]; return _t; }
func int $twice@MATH(int _x) { return _x * 2; }
func float $nothing() { }
func $noreturn() { }
func int[] $make() { int _r[2]; _r[0] = 11; return _r; }
func int $first(int[] _a) { return _a[0]; }
)");
  EXPECT_EQ(log, Lines({"1.500000 hi bob 120 42 0.000000 0", "6 11", "1 1"}));
}

// wait(30) gives the thread, started from the function value $worker with argument 5, time to run,
// so its line comes before "main".
TEST(CompiledFunctions, ThreadsStartedByFunctionValue) {
  std::string log = RunScript(R"(
thread_create($worker, 5);
wait(30);
debugout("main");
)",
                              R"(
func $worker(int _n) { debugout("worker", _n); }
)");
  EXPECT_EQ(log, Lines({"worker 5", "main"}));
}

// lib is a separate object whose top-level code runs at load_library and logs first. start holds
// only the declaration of $triple@LIB, so the direct call (2 * 3 = 6) and object_call_function by
// object name (5 * 3 = 15) both reach lib's code.
TEST(CompiledFunctions, CallsIntoOtherObjects) {
  vtest::Game g = vtest::MakeGame("objects");
  ctest::CompileInto(g, "lib", R"(
func int $triple@LIB(int _x) { return _x * 3; }
debugout("lib entry");
)");
  ctest::CompileInto(g, "start", ctest::Program(R"(
load_library("lib");
debugout($triple@LIB(2), object_call_function("lib", $triple@LIB, 5));
)",
                                                "func int $triple@LIB(int _x);"));
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.log, Lines({"lib entry", "6 15"})) << r.err;
}

// The while loop logs 1, skips 2 through continue and logs 3. The do-while counts _i from 3 down
// to 0. The for loop without a condition stops at break once _j passes 4. An empty string tests
// false, and break leaves only the innermost loop.
TEST(CompiledControlFlow, LoopsAndConditions) {
  std::string log = RunScript(R"(
int _i = 0;
while (_i < 3) { _i++; if (_i == 2) continue; debugout("while", _i); }
do { _i--; } while (_i > 0);
debugout("do", _i);
for (int _j = 0; ; _j += 2) { if (_j > 4) break; debugout("for", _j); }
for (int _a = 0, _b = 0; _a < 2; _a++, _b += 10) debugout("pair", _a, _b);
if (_i) debugout("no"); else if (_i == 0) debugout("elseif"); else debugout("no");
string _s = "";
if (_s) debugout("no"); else debugout("empty string is false");
while (1) { while (1) { break; } debugout("inner broke"); break; }
)");
  EXPECT_EQ(log, Lines({"while 1", "while 3", "do 0", "for 0", "for 2", "for 4", "pair 0 0", "pair 1 10",
                        "elseif", "empty string is false", "inner broke"}));
}

// One switch compiled as a jump table (dense small constants) and one as a
// chain of case tests give the same answers, out-of-range values included.
TEST(CompiledControlFlow, SwitchForms) {
  // For _v = 1, case 1 falls through case 2 into case 3, giving "small+three". The second switch
  // uses the range 1 .. 2 and catches -1 with case < 0 rather than default. "Abc" matches "aBC"
  // because case is ignored, and 2.5 takes case <= 2.5.
  std::string log = RunScript(R"(
for (int _v = -1; _v <= 5; _v++) {
  string _t = "";
  switch (_v) { case 0: _t += "zero"; break; case 1: case 2: _t += "small"; case 3: _t += "+three"; break; default: _t += "other"; }
  string _c = "";
  switch (_v) { case 0: _c += "zero"; break; case 1 .. 2: _c += "small"; case 3: _c += "+three"; break; case < 0, > 99: _c += "other"; break; default: _c += "other"; }
  debugout(_v, _t, _c);
}
switch ("Abc") { case "x": debugout("no"); break; case "aBC": debugout("string"); }
switch (2.5) { case >= 3: debugout("no"); break; case <= 2.5: debugout("float"); }
)");
  EXPECT_EQ(log, Lines({"-1 other other", "0 zero zero", "1 small+three small+three", "2 small+three small+three",
                        "3 +three +three", "4 other other", "5 other other", "string", "float"}));
}

// escape does not stop $leaver, which still logs "leaver goes on"; the escapable block is left
// once the call returns. A finally block runs after the function body and before the caller logs
// its result. It also runs when thread_end stops the looping worker.
TEST(CompiledControlFlow, EscapableAndFinally) {
  std::string log = RunScript(R"(
escapable { $leaver(); debugout("not reached"); }
debugout("after block");
debugout("result", $withcleanup());
int _t = thread_create($worker, 5);
wait(30);
thread_end(_t);
wait(30);
until click { debugout("until body"); }
// Once its block is left, an escapable block no longer catches escapes.
for (int _n = 1; _n <= 2; _n++) {
  $escaper();
  debugout("pass", _n);
  escapable { $escaper(); debugout("not reached"); }
}
debugout("end");
)",
                              R"(
func $escaper() { escape; }
func $leaver() { debugout("in leaver"); escape; debugout("leaver goes on"); }
func int $withcleanup() { finally { debugout("cleanup"); } debugout("body"); return 7; }
func $worker(int _n) { finally { debugout("worker cleanup", _n); } while (1) { wait(10); } }
)");
  EXPECT_EQ(log, Lines({"in leaver", "leaver goes on", "after block", "body", "cleanup", "result 7",
                        "worker cleanup 5", "until body", "pass 1", "pass 2", "end"}));
}

// defs.mjh is included twice directly and once more through util.mjs, and the program still builds
// and runs. extra.mjh is found only through the -I folder.
TEST(CompiledProgram, IncludesAndEventNames) {
  vtest::Game g = vtest::MakeGame("includes");
  vtest::WriteFile(g, "inc/defs.mjh", "int @shared;\nfunc int $twice(int _x);\nconst GREETING = \"hello\";\n");
  vtest::WriteFile(g, "util.mjs", "include \"inc/defs.mjh\";\nfunc int $twice(int _x) { return _x * 2; }\n");
  vtest::WriteFile(g, "lib/extra.mjh", "const EXTRA = 3;\n");
  ctest::CompileInto(g, "start", ctest::Program(R"(
@shared = $twice(4);
debugout(GREETING, @shared, EXTRA);
hook_add_last(EV_PAGE_WAIT, $on_page);
hook_call(EV_PAGE_WAIT, 5);
)",
                                                "include \"inc/defs.mjh\";\ninclude \"util.mjs\";\n"
                                                "include \"inc/defs.mjh\";\ninclude \"extra.mjh\";\n"
                                                "func $on_page(int _x) { debugout(\"page wait\", _x); }\n"),
                     {"-I", g.dir + "/lib"});
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.log, Lines({"hello 8 3", "page wait 5"})) << r.err;
}

// Story text goes through the message console: the handlers of its events
// see the speaker, each drawn line, the inline codes and the line breaks.
TEST(CompiledProgram, StoryTextDrivesTheMessageConsole) {
  // Drawn lines start at the console's left edge, 10, and move down 25 per line from y = 10. A
  // trailing backslash keeps the next > line on the same row, so "cd" is drawn at y 60 further
  // right. {event 1, 2} reaches the EV_VALUE handler as 1 and 2.
  std::string log = RunScript(R"(
$hooks();
console_set(0, 10, 10, 600, 400);
message_font("", 20);
int @score = 42;
太郎「こんにちは」
> Score {value @score}!{call "next"}{event 1, 2}{page}
> ab \
> cd
)",
                              R"(
func $hooks() {
  hook_add_last(EV_CALL, $on_call);
  hook_add_last(EV_SPEAKER, $on_speaker);
  hook_add_last(EV_VALUE, $on_value);
  hook_add_last(EV_PAGE_WAIT, $on_page);
  hook_add_last(EV_NEWLINE, $on_newline);
  hook_add_last(EV_WINDOW_OPEN, $on_open);
  hook_add_last(EV_LINE_DRAWN, $on_line);
}
func $on_call(string _t) { debugout("call", _t); }
func $on_speaker(string _n) { debugout("speaker", _n); }
func $on_value(int _a, int _b) { debugout("value", _a, _b); }
func $on_page() { debugout("page"); }
func $on_newline() { debugout("newline"); }
func $on_open(int _a, int _b) { debugout("open", _a, _b); }
func $on_line(int _page, int _x, int _y) { debugout("line", _x == 10 ? "left" : "further", _y); }
)");
  // The console falls back to the screen page for page 0 (and says so).
  size_t start = log.find("open 0 0");
  // Stops here when "open 0 0" is absent, so substr is never given npos.
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_EQ(log.substr(start), Lines({"open 0 0", "speaker 太郎", "line left 10", "newline", "line left 35",
                                      "call next", "value 1 2", "page", "newline", "line left 60",
                                      "line further 60", "newline"}));
}

TEST(CompiledProgram, ScrambledObjectRuns) {
  vtest::Game g = vtest::MakeGame("scrambled");
  ctest::CompileInto(g, "start", ctest::Program("debugout(\"scrambled\", 1 + 1);"), {"--scramble"});
  // The expected string is built with an explicit length of 16, so its final NUL byte is part of
  // the compared header.
  EXPECT_EQ(vtest::ReadFile(g.dir + "/start.mjo").substr(0, 16), std::string("VelnorObjX1.000\0", 16));
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.log, Lines({"scrambled 2"})) << r.err;
}

// A script error names the object and the source line of the failing
// statement: the line instructions follow the source.
TEST(CompiledProgram, ErrorsNameTheSourceLine) {
  // Program() puts the body from line 3 on.
  std::string log = RunScript("\n\n\nint _x = 1;\nmissing();\n", "builtin int missing = 0x12345678;");
  EXPECT_NE(log.find("START.MJO(7) : "), std::string::npos) << log;
}

}  // namespace
