// The instruction set, run by the real binary: every case leaves one value
// that the program prints into the diagnostic log next to the case's name.
#include <gtest/gtest.h>

#include <sstream>

#include "game_fixture.h"

namespace {

struct Case {
  const char* name;
  const char* code;  // instructions that leave one value on the stack
  const char* expect;
};

const Case kCases[] = {
    // Arithmetic with the machine's division rules.
    {"div_by_zero", "push_i 7\npush_i 0\ndiv_i", "70000"},
    {"mod_by_zero", "push_i 7\npush_i 0\nmod_i", "0"},
    {"fdiv_by_zero", "push_f 7.0\npush_f 0.0\ndiv_f", "700000.000000"},
    {"div_truncates", "push_i -7\npush_i 2\ndiv_i", "-3"},
    {"mod_sign", "push_i -7\npush_i 2\nmod_i", "-1"},
    {"min_div_minus_one", "push_i -2147483648\npush_i -1\ndiv_i", "-2147483648"},
    {"mod_minus_one", "push_i -2147483648\npush_i -1\nmod_i", "0"},
    {"add_wraps", "push_i 2147483647\npush_i 1\nadd_i", "-2147483648"},
    {"mul_wraps", "push_i 65536\npush_i 65536\nmul_i", "0"},
    {"float_times_int", "push_f 1.5\npush_i 2\nmul_f", "3.000000"},
    {"shl_mod_32", "push_i 1\npush_i 33\nshl_i", "2"},
    {"shr_arith", "push_i -8\npush_i 1\nshr_i", "-4"},
    {"xor", "push_i 12\npush_i 10\nxor_i", "6"},
    {"and", "push_i 12\npush_i 10\nand_i", "8"},
    {"or", "push_i 12\npush_i 10\nor_i", "14"},
    // Comparisons: the -1 results are what scripts see.
    {"ge_int", "push_i 1\npush_i 1\nge_i", "-1"},
    {"ge_float", "push_f 1\npush_f 1\nge_f", "-1"},
    {"ge_string", "push_s \"1\"\npush_s \"1\"\nge_s", "1"},
    {"lt_float", "push_f 1\npush_f 2\nlt_f", "-1"},
    {"lt_int", "push_i 1\npush_i 2\nlt_i", "1"},
    {"le_int_false", "push_i 3\npush_i 2\nle_i", "0"},
    {"gt_float_int", "push_f 2.5\npush_i 2\ngt_f", "1"},
    {"eq_string_nocase", "push_s \"abc\"\npush_s \"ABC\"\neq_s", "1"},
    {"lt_string", "push_s \"abc\"\npush_s \"abd\"\nlt_s", "1"},
    {"ne_string", "push_s \"a\"\npush_s \"b\"\nne_s", "1"},
    // Logic and unary operations.
    {"land", "push_i 2\npush_i 3\nland", "1"},
    {"lor_false", "push_i 0\npush_i 0\nlor", "0"},
    {"lnot", "push_i 5\nlnot", "0"},
    {"bnot", "push_i 0\nbnot", "-1"},
    {"neg", "push_i 5\nneg_i", "-5"},
    {"fneg", "push_f 2.5\nneg_f", "-2.500000"},
    {"f2i_truncates", "push_f -2.75\nf2i", "-2"},
    {"i2f", "push_i 3\ni2f", "3.000000"},
    {"nop", "push_i 4\nnop191\nnop1a8\nnop1a9", "4"},
    // Strings.
    {"concat", "push_s \"ab\"\npush_s \"cd\"\nadd_s", "abcd"},
    {"concat_japanese", "push_s \"日本\"\npush_s \"語\"\nadd_s", "日本語"},
    // A long text joined to a short one, and to a cell that is no string
    // (damaged code: it reads as ""); the sanitizer build sees any over-read.
    {"concat_long", "push_s \"a\"\npush_s \"0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\nadd_s", "a0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"concat_non_string", "push_i 5\npush_s \"0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\nadd_s", "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    // Variables: reads create, increments, compound assignment.
    {"missing_var_reads_0", "load i game \"@never@GLOBAL\"", "0"},
    {"post_increment",
     "push_i 5\nset_i_pop i game \"@n@GLOBAL\"\nload i game \"@n@GLOBAL\" inc=3\nload i game \"@n@GLOBAL\"\nadd_i",
     "11"},
    {"pre_decrement", "push_i 5\nset_i_pop i game \"@m@GLOBAL\"\nload i game \"@m@GLOBAL\" inc=2", "4"},
    {"load_negated", "push_i 5\nset_i_pop i game \"@u@GLOBAL\"\nload i game \"@u@GLOBAL\" unary=1", "-5"},
    {"set_truncates_float", "push_f 2.9\nset_i i game \"@t@GLOBAL\"", "2"},
    {"addset", "push_i 5\nset_i_pop i game \"@a@GLOBAL\"\npush_i 3\naddset_i i game \"@a@GLOBAL\"", "8"},
    {"divset_by_zero", "push_i 5\nset_i_pop i game \"@d@GLOBAL\"\npush_i 0\ndivset_i_pop i game \"@d@GLOBAL\"\nload i game \"@d@GLOBAL\"", "50000"},
    {"modset_by_zero", "push_i 5\nset_i_pop i game \"@r@GLOBAL\"\npush_i 0\nmodset_i i game \"@r@GLOBAL\"\npop\nload i game \"@r@GLOBAL\"", "5"},
    {"modset_by_zero_result", "push_i 5\nset_i_pop i game \"@q@GLOBAL\"\npush_i 0\nmodset_i i game \"@q@GLOBAL\"", "0"},
    {"string_addset", "push_s \"x\"\nset_s_pop s game \"@s@GLOBAL\"\npush_s \"y\"\naddset_s s game \"@s@GLOBAL\"\npop\nload s game \"@s@GLOBAL\"", "xy"},
    {"thread_var", "push_i 9\nset_i_pop i thread \"%v@GLOBAL\"\nload i thread \"%v@GLOBAL\"", "9"},
    {"eternal_var", "push_i 3\nset_i_pop i eternal \"#e@GLOBAL\"\nload i eternal \"#e@GLOBAL\"", "3"},
    // Jump tables: out-of-range indices take the last entry.
    {"jtab_high", "push_i 7\njtab J1a J1b J1c\nJ1a: push_i 1\njmp J1e\nJ1b: push_i 2\njmp J1e\nJ1c: push_i 3\nJ1e:", "3"},
    {"jtab_negative", "push_i -1\njtab J2a J2b J2c\nJ2a: push_i 1\njmp J2e\nJ2b: push_i 2\njmp J2e\nJ2c: push_i 3\nJ2e:", "3"},
    {"jtab_middle", "push_i 1\njtab J3a J3b J3c\nJ3a: push_i 1\njmp J3e\nJ3b: push_i 2\njmp J3e\nJ3c: push_i 3\nJ3e:", "2"},
    // Switches compare the case value with the switch value.
    {"switch_string",
     "push_s \"B\"\nswitch S1\nS1: push_s \"a\"\ncase_eq S2\npop\npush_i 1\njmp S9\nS2: pop\npush_s \"b\"\ncase_eq S3\npop\npush_i 2\njmp S9\nS3: pop\npush_i 3\nS9:",
     "2"},
    {"switch_gt", "push_i 5\nswitch T1\nT1: push_i 7\ncase_gt T2\npop\npush_i 1\njmp T9\nT2: pop\npush_i 0\nT9:", "1"},
    // Conditional jumps test kinds: an empty string is false.
    {"jf_empty_string", "push_s \"\"\njf C1\npush_i 1\njmp C2\nC1: push_i 0\nC2:", "0"},
    {"jt_float", "push_f 0.5\njt D1\npush_i 0\njmp D2\nD1: push_i 1\nD2:", "1"},
};

std::string BuildProgram() {
  std::ostringstream s;
  s << ".entry main\n.function \"$init@GLOBAL\" init\ninit:\n  push_i 0\n  ret\nmain:\n";
  for (const Case& c : kCases) {
    s << c.code << "\n";
    s << "push_s \"" << c.name << "\"\nbcall debugout 2\npop\n";
  }
  s << "bcall system_end 0\nret\n";
  return s.str();
}

TEST(Interpreter, OpcodeTable) {
  vtest::Game g = vtest::MakeGame("opcodes");
  vtest::Assemble(g, "start", BuildProgram());
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream log(r.log);
  std::string line;
  for (const Case& c : kCases) {
    ASSERT_TRUE(std::getline(log, line)) << "missing output from " << c.name << "\n" << r.err;
    EXPECT_EQ(line, std::string(c.name) + " " + c.expect + " ") << c.name;
  }
}

// The fast path handles some pairs of instructions in one step (a constant
// with the operation that uses it, a comparison with the jump on it, an
// increment whose value is dropped, a constant added to a variable); each
// pair must act as its two parts, with fusion on and off.
TEST(Interpreter, PairedInstructionsActAsTheirParts) {
  const std::string listing = R"(
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
main:
  locals i i
loop:               ; while (i < 4) { i++; n += 10; }
  load i local 0 hint=0
  push_i 4
  lt_i
  jf done
  load i local 0 hint=0 inc=1
  pop
  load i local 0 hint=1
  push_i 10
  add_i
  set_i_pop i local 0 hint=1
  push_i 5
  addset_i_pop i game "@g@GLOBAL"   ; created by the first pass
  push_i 2
  subset_i_pop i game "@g@GLOBAL"   ; 3 a pass: 12
  jmp loop
done:
  load i local 0 hint=0 inc=3     ; pushes 4, leaves i at 5
  load i local 0 hint=1           ; 40
  add_i                           ; 44
  load i local 0 hint=0           ; 5
  load i local 0 hint=0
  ge_i                            ; -1, taken by jt
  jt ge_taken
  push_i 1000
  add_i
ge_taken:
  load i local 0 hint=0
  push_i 6
  ge_i                            ; 0: jt falls through
  jt wrong
  load i local 0 hint=0
  push_i 5
  eq_i                            ; 1, kept on the stack: no jump follows
  add_i                           ; 45
  push_i 3
  sub_i                           ; 42
  push_i 2
  mulset_i i local 0 hint=1       ; 80, left as the value
  add_i                           ; 122
  push_i 3
  xorset_i i game "@g@GLOBAL"     ; 12 ^ 3 = 15
  push_s "result"
  bcall debugout 3
  pop
  load i local 0 hint=1
  load i game "@g@GLOBAL"
  push_s "vars"
  bcall debugout 3
  pop
  bcall system_end 0
  ret
wrong:
  push_s "wrong branch"
  bcall debugout 1
  bcall system_end 0
  ret
)";
  for (const char* fusion : {"VELNOR_FUSION=1", "VELNOR_FUSION=0"}) {
    vtest::Game g = vtest::MakeGame("pairs");
    vtest::Assemble(g, "start", listing);
    vtest::Launch launch;
    launch.env = {fusion};
    vtest::Run r = vtest::Play(g, launch);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.log, "result 15 122 \nvars 15 80 \n") << fusion;
  }
}

// Calls: arguments arrive below the argument count, results replace them.
TEST(Interpreter, CallsAndArguments) {
  vtest::Game g = vtest::MakeGame("calls");
  vtest::Assemble(g, "start", R"(
.entry main
.function "$init@GLOBAL" init
.function "$sub@GLOBAL" sub
.function "$short@GLOBAL" short
init:
  push_i 0
  ret
sub:               ; (a, b) -> a - b
  args i i
  load i local 0 hint=-2
  load i local 0 hint=-3
  sub_i
  ret
short:             ; two parameters, called with one
  args i s
  load s local 0 hint=-3
  push_s "<"
  add_s
  load i local 0 hint=-2
  push_s "short"
  bcall debugout 3
  ret
main:
  line 7
  push_i 3          ; second argument
  push_i 10         ; first argument
  call "$sub@GLOBAL" 2
  push_s "sub"
  bcall debugout 2
  pop
  push_i 1
  callp "$short@GLOBAL" 1
  push_s "done"
  bcall debugout 1
  pop
  bcall system_end 0
  ret
)");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.log,
            "sub 7 \n"
            "START.MJO(7).START.MJO(7) : 関数のパラメータが不足しています。\n"
            "short 0 < \n"
            "done \n");
}

// 255 nested calls are allowed; the 256th ends the program after its box.
TEST(Interpreter, NestingLimit) {
  for (int depth : {255, 256}) {
    vtest::Game g = vtest::MakeGame("nesting" + std::to_string(depth));
    vtest::Assemble(g, "start", R"(
.entry main
.function "$init@GLOBAL" init
.function "$down@GLOBAL" down
init:
  push_i 0
  ret
down:              ; down(n): n > 1 ? down(n - 1) : 0
  args i
  load i local 0 hint=-2
  push_i 1
  gt_i
  jf bottom
  load i local 0 hint=-2
  push_i 1
  sub_i
  call "$down@GLOBAL" 1
  ret
bottom:
  push_i 0
  ret
main:
  push_i )" + std::to_string(depth) + R"(
  callp "$down@GLOBAL" 1
  push_s "returned"
  bcall debugout 1
  pop
  bcall system_end 0
  ret
)");
    vtest::Run r = vtest::RunVelnor(g, {"--boxes=retry"});
    if (depth == 255) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.log, "returned \n");
    } else {
      EXPECT_EQ(r.exit_code, 255);
      EXPECT_NE(r.err.find("スタックオーバーフロー : ネストが深すぎます"), std::string::npos) << r.err;
      EXPECT_EQ(r.log, "");
    }
  }
}

// Errors name the place: object and line of the last four frames.
TEST(Interpreter, ErrorTrace) {
  vtest::Game g = vtest::MakeGame("trace");
  vtest::Assemble(g, "start", R"(
.entry main
.function "$init@GLOBAL" init
.function "$f@GLOBAL" f
init:
  push_i 0
  ret
f:
  args i
  line 30
  load i local 0 hint=-2
  jf bottom
  load i local 0 hint=-2
  push_i 1
  sub_i
  callp "$f@GLOBAL" 1
  push_i 0
  ret
bottom:
  line 31
  bcallp 0xDEADBEEF 0
  push_i 0
  ret
main:
  line 12
  .bytes 99 09
  line 13
  push_i 0
  callp "$f@GLOBAL" 1
  push_i 4
  callp "$f@GLOBAL" 1
  bcall system_end 0
  ret
)");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.log,
            "START.MJO(12) : コード[0999]は定義されていません\n"
            "START.MJO(13).START.MJO(31) : 組み込み関数[DEADBEEF]は定義されていません\n"
            "START.MJO(30).START.MJO(30).START.MJO(30).START.MJO(31) : \n"
            "組み込み関数[DEADBEEF]は定義されていません\n");
  // The box shows the same text.
  EXPECT_NE(r.err.find("box retry_cancel error: START.MJO(12) : コード[0999]は定義されていません"), std::string::npos);
}

// A call to an unknown function looks it up from the new frame, which starts
// at the caller's place: the trace has one level more than the caller's. The
// error is shown and logged in release mode too; Retry raises it again and
// Cancel ends the program.
TEST(Interpreter, UnknownFunctionTrace) {
  const std::string listing = R"(
.entry main
.function "$init@GLOBAL" init
.function "$f@GLOBAL" f
init:
  push_i 0
  ret
f:
  line 9
  callp "$nowhere@GLOBAL" 0
  push_i 0
  ret
main:
  line 5
  push_i 0
  bcall debugout 1
  pop
  callp "$f@GLOBAL" 0
  bcall system_end 0
  ret
)";
  const std::string hash = vtest::FunctionValue("$nowhere@GLOBAL").substr(2);
  const std::string message = "関数 [" + hash +
                              "] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\n"
                              "グループ指定(@～～)は正しく行われていますか？";
  const std::string place = "START.MJO(5).START.MJO(9).START.MJO(9) : ";
  for (bool dev : {true, false}) {
    vtest::Game g = vtest::MakeGame(dev ? "unknown_dev" : "unknown_release", "", dev);
    vtest::Assemble(g, "start", listing);
    vtest::Run r = vtest::RunVelnor(g, {"--boxes=retry,cancel"});
    EXPECT_EQ(r.exit_code, 255) << r.err;
    // Release mode logs nothing before the error switches the mode.
    EXPECT_EQ(r.log, std::string(dev ? "0 \n" : "") + place + message + "\n" + place + message + "\n") << dev;
    EXPECT_NE(r.err.find("box retry_cancel error: " + place + "関数 [" + hash + "]"), std::string::npos) << r.err;
  }
}

// Damaged bytecode is reported at its place and ends only its thread.
TEST(Interpreter, DamagedCodeEndsTheThread) {
  struct Bad {
    const char* code;
    const char* why;
  } kBad[] = {
      {"jmp 100000", "jump target outside the object"},
      {"push_i 1\npush_i 2\nlt_i\njt 100000", "jump target outside the object"},
      {"pop", "stack underflow"},
      {"load i local 0 hint=40", "local variable slot outside the frame"},
      {".bytes 01 08 10 00 41 42", "truncated instruction"},  // string running past the end
      {"jtab", "truncated jump table"},
      {".bytes 00 08 01", "truncated instruction"},  // push_i cut short at the end
      {"call \"$init@GLOBAL\" 5", "stack underflow"},
  };
  for (const Bad& bad : kBad) {
    vtest::Game g = vtest::MakeGame("damaged");
    vtest::Assemble(g, "start", std::string(R"(
.entry main
.function "$init@GLOBAL" init
.function "$bad@GLOBAL" bad
init:
  push_i 0
  ret
main:
  push_i "$bad@GLOBAL"
  bcall thread_create 1
  pop
  push_i 50
  bcall wait 1
  pop
  push_s "main goes on"
  bcall debugout 1
  pop
  bcall system_end 0
  ret
bad:
  line 40
  )") + bad.code + "\n");
    vtest::Run r = vtest::RunVelnor(g);
    EXPECT_EQ(r.exit_code, 0) << bad.code << r.err;
    EXPECT_EQ(r.log, std::string("START.MJO(40) : 不正なコードです : ") + bad.why + "\nmain goes on \n") << bad.code;
  }
}

}  // namespace
