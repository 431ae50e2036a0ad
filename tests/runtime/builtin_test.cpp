// Core builtins run by the real binary: values, strings, arrays, variables
// by name, hooks and text files.
#include <gtest/gtest.h>

#include <sstream>

#include "game_fixture.h"

#include "base/hash.h"

namespace {

struct Case {
  const char* name;
  const char* code;  // leaves one value
  std::string expect;
};

// Builds one listing for all cases. init returns 0. hook copies its argument (local hint=-2) into
// @hooked so that hook_ran can read it, then returns 0, which hook_result expects. After each
// case's code, main pushes the name and calls debugout with 2 arguments, so the log line reads the
// name, then the value, each followed by a space.
std::string Program(const std::vector<Case>& cases) {
  std::ostringstream s;
  s << ".entry main\n.function \"$init@GLOBAL\" init\n.function \"$hook@GLOBAL\" hook\n"
       "init:\n  push_i 0\n  ret\n"
       "hook:\n  load i local 0 hint=-2\n  set_i_pop i game \"@hooked@GLOBAL\"\n  push_i 0\n  ret\n"
       "main:\n";
  // The pop drops the result that bcall debugout leaves, so each case starts on the stack as the
  // one before it did.
  for (const Case& c : cases) s << c.code << "\npush_s \"" << c.name << "\"\nbcall debugout 2\npop\n";
  s << "bcall system_end 0\nret\n";
  return s.str();
}

// fields.txt is written only when extra_files is not empty. All cases run in one program, so a
// case can read what an earlier one set: array_wraps uses @a from array_last, and hook_ran reads
// what hook_result caused.
void RunCases(const std::vector<Case>& cases, const std::string& extra_files = "") {
  vtest::Game g = vtest::MakeGame("builtins");
  if (!extra_files.empty()) vtest::WriteFile(g, "fields.txt", extra_files);
  vtest::Assemble(g, "start", Program(cases));
  // A nonzero exit is reported with the binary's error output. The cases are still compared, so
  // the first missing line shows where the run stopped.
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream log(r.log);
  std::string line;
  for (const Case& c : cases) {
    // ASSERT ends the loop at the first case without a line, because every later line would be
    // compared against the wrong case.
    ASSERT_TRUE(std::getline(log, line)) << "no output from " << c.name << "\n" << r.log << r.err;
    EXPECT_EQ(line, std::string(c.name) + " " + c.expect + " ") << c.name;
  }
}

TEST(CoreBuiltins, StringsAndNumbers) {
  // The last value pushed is the first argument. For string_mid, "あいう" is the text, 1 is the start
  // and 5 is the count, giving "いう"; a start of 3 is past the end and gives "". Positions and
  // lengths count characters, not bytes, so "日本語abc" has length 6. lt_f gives -1 when true. The
  // setting cases write a stored value and read back 0..4 for NANIDO and 0..3 for GameSpeed.
  RunCases({
      {"mid", "push_i 5\npush_i 1\npush_s \"あいう\"\nbcall string_mid 3", "いう"},
      {"mid_past_end", "push_i 5\npush_i 3\npush_s \"あいう\"\nbcall string_mid 3", ""},
      {"left", "push_i 2\npush_s \"日本語\"\nbcall string_left 2", "日本"},
      {"left_whole", "push_i 9\npush_s \"日本語\"\nbcall string_left 2", "日本語"},
      {"right", "push_i 2\npush_s \"abcde\"\nbcall string_right 2", "de"},
      {"length", "push_s \"日本語abc\"\nbcall string_length 1", "6"},
      {"find", "push_s \"ABC\"\npush_s \"xabc\"\nbcall string_find 2", "1"},
      {"find_absent", "push_s \"q\"\npush_s \"xabc\"\nbcall string_find 2", "-1"},
      {"upper_keeps_kana", "push_s \"abソ\"\nbcall string_upper 1", "ABソ"},
      {"lower", "push_s \"AbC\"\nbcall string_lower 1", "abc"},
      {"to_int", "push_s \"  -42x\"\nbcall string_to_int 1", "-42"},
      {"from_int", "push_i -7\nbcall string_from_int 1", "-7"},
      {"compare_b_with_a", "push_s \"b\"\npush_s \"a\"\nbcall string_compare 2", "1"},
      {"compare_nocase", "push_s \"ABC\"\npush_s \"abc\"\nbcall string_compare_nocase 2", "0"},
      {"name_hash", "push_s \"ABC\"\nbcall name_hash 1", std::to_string(static_cast<int32_t>(base::NameCrc32("abc")))},
      {"field_count", "push_s \"a, b ,\\\"c\\\"\"\nbcall field_count 1", "3"},
      {"field_1", "push_i 1\npush_s \"a, b ,\\\"c\\\"\"\nbcall field_get 2", "b"},
      {"field_2", "push_i 2\npush_s \"a, b ,\\\"c\\\"\"\nbcall field_get 2", "c"},
      {"field_3", "push_i 3\npush_s \"a, b ,\\\"c\\\"\"\nbcall field_get 2", ""},
      {"max", "push_i 4\npush_i 9\npush_i -2\nbcall max 3", "9"},
      {"min", "push_i 4\npush_i 9\npush_i -2\nbcall min 3", "-2"},
      {"abs", "push_i -5\nbcall abs 1", "5"},
      {"time_ratio_d0", "push_i 77\npush_i 0\npush_i 0\nbcall time_ratio 3", "77"},
      {"sin90", "push_f 90\nbcall sin 1", "1.000000"},
      {"int_arg_as_float", "push_i 90\nbcall sin 1", "1.000000"},
      {"rand_float_below_1", "bcall rand_float 0\npush_f 1\nlt_f", "-1"},
      {"client_width", "bcall client_width 0", "640"},
      {"dev_mode", "bcall is_dev_mode 0", "1"},
      // The user settings as start-up clamps them, whatever the store holds.
      {"nanido_high", "push_i 9\npush_s \"NANIDO\"\nbcall reg_write_int 2\npop\nbcall setting_1 0", "4"},
      {"nanido_low", "push_i -2\npush_s \"NANIDO\"\nbcall reg_write_int 2\npop\nbcall setting_1 0", "0"},
      {"nanido_2", "push_i 2\npush_s \"NANIDO\"\nbcall reg_write_int 2\npop\nbcall setting_1 0", "2"},
      {"speed_high", "push_i 7\npush_s \"GameSpeed\"\nbcall reg_write_int 2\npop\nbcall setting_2 0", "3"},
      {"speed_low", "push_i -1\npush_s \"GameSpeed\"\nbcall reg_write_int 2\npop\nbcall setting_2 0", "0"},
      {"speed_1", "push_i 1\npush_s \"GameSpeed\"\nbcall reg_write_int 2\npop\nbcall setting_2 0", "1"},
  });
}

TEST(CoreBuiltins, ArraysAndVariablesByName) {
  // An index of -1 reaches the last element: 42 stored at -1 of five is read at index 4. Reading
  // index 5 of the five yields 0. In the 4 by 3 array, -1 lands on 3, the last slot of the size-4
  // dimension. eq_ia compares identity, so a copy gives 0 and the same array gives 1. Names lack
  // the @GLOBAL suffix, which set_variable and find_variable add. A string or array found by name
  // reads as 1.
  RunCases({
      {"array_last", "push_i 5\nbcall int_array 1\nset_ia_pop ia game \"@a@GLOBAL\"\n"
                     "push_i 42\npush_i -1\neset_i_pop i game \"@a@GLOBAL\" idx=1\n"
                     "push_i 4\nload_elem i game \"@a@GLOBAL\" idx=1", "42"},
      {"array_wraps", "push_i 5\nload_elem i game \"@a@GLOBAL\" idx=1", "0"},
      {"array_2d", "push_i 4\npush_i 3\nbcall int_array 2\nset_ia_pop ia game \"@b@GLOBAL\"\n"
                   "push_i 7\npush_i 1\npush_i -1\neset_i_pop i game \"@b@GLOBAL\" idx=2\n"
                   "push_i 1\npush_i 3\nload_elem i game \"@b@GLOBAL\" idx=2", "7"},
      {"string_array", "push_i 2\nbcall string_array 1\nset_sa_pop sa game \"@c@GLOBAL\"\n"
                       "push_s \"x\"\npush_i 1\neset_s_pop s game \"@c@GLOBAL\" idx=1\n"
                       "push_s \"y\"\npush_i 1\neaddset_s_pop s game \"@c@GLOBAL\" idx=1\n"
                       "push_i 1\nload_elem s game \"@c@GLOBAL\" idx=1", "xy"},
      {"copy_is_separate", "load ia game \"@a@GLOBAL\"\nbcall int_array_copy 1\nload ia game \"@a@GLOBAL\"\neq_ia", "0"},
      {"same_array", "load ia game \"@a@GLOBAL\"\nload ia game \"@a@GLOBAL\"\neq_ia", "1"},
      {"set_get", "push_i 5\npush_s \"@flag\"\nbcall set_variable 2\npop\npush_s \"@flag\"\nbcall get_variable 1", "5"},
      {"set_reaches_script", "load i game \"@flag@GLOBAL\"", "5"},
      {"find_missing", "push_s \"@nothing\"\nbcall find_variable 1", "0"},
      // A string or an array found by name gives 1, never its address.
      {"get_array", "push_s \"@a\"\nbcall get_variable 1", "1"},
      {"find_string_array", "push_s \"@c\"\nbcall find_variable 1", "1"},
      {"find_string", "push_s \"text\"\nset_s_pop s game \"@s@GLOBAL\"\npush_s \"@s\"\nbcall find_variable 1", "1"},
      {"find_empty_string", "push_s \"\"\nset_s_pop s game \"@e@GLOBAL\"\npush_s \"@e\"\nbcall get_variable 1", "1"},
      {"hook_result", "push_i \"$hook@GLOBAL\"\npush_s \"ev\"\nbcall hook_add_last 2\npop\n"
                      "push_i 9\npush_s \"ev\"\nbcall hook_call 2", "0"},
      {"hook_ran", "load i game \"@hooked@GLOBAL\"", "9"},
  });
}

// set_variable's name rules and rand(0) report their errors and go on.
TEST(CoreBuiltins, ArgumentErrors) {
  vtest::Game g = vtest::MakeGame("argerrors");
  vtest::Assemble(g, "start", R"(
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
main:
  line 3
  push_i 1
  push_s "flag"
  bcall set_variable 2
  push_i 1
  push_s "_loc"
  bcall set_variable 2
  push_i 0
  bcall rand 1
  push_i 0
  bcall int_array 1
  add_i
  add_i
  add_i
  push_s "sum"
  bcall debugout 2
  bcall system_end 0
  ret
)");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.log,
            "START.MJO(3) : set_variable : [ flag@GLOBAL ]変数名が間違っています\n"
            "START.MJO(3) : set_variable : [ _loc@GLOBAL ]ローカル変数は設定できません\n"
            "START.MJO(3) : 乱数の種に０が指定されました。\n"
            "START.MJO(3) : 配列数は1以上を指定してください。\n"
            "sum 0 \n");  // an array added to an int counts as 0
}

// The file's first line starts with ";" and is skipped. On the second line, read_int skips the
// spaces and the comma to reach 12, and read_string drops the quotes. The rest of the line up to
// "//" comes back trimmed as "x, y". The blank and all-space lines are passed over to reach
// "last", and a read past the end gives 0. The open case stores the handle and leaves 0 as its
// value.
TEST(CoreBuiltins, TextFileFields) {
  RunCases(
      {
          {"open", "push_s \"fields.txt\"\nbcall text_open 1\nset_i_pop i game \"@h@GLOBAL\"\npush_i 0", "0"},
          {"int", "load i game \"@h@GLOBAL\"\nbcall text_read_int 1", "12"},
          {"string", "load i game \"@h@GLOBAL\"\nbcall text_read_string 1", "two words"},
          {"rest_of_line", "load i game \"@h@GLOBAL\"\nbcall text_read_line 1", "x, y"},
          {"next_line", "load i game \"@h@GLOBAL\"\nbcall text_read_line 1", "last"},
          {"at_end", "load i game \"@h@GLOBAL\"\nbcall text_read_int 1", "0"},
      },
      "; a comment\n  12 , \"two words\" ,x, y  // trailing\n\n   \nlast\n");
}

}  // namespace
