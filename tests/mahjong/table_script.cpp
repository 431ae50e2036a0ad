// The table scripts of the end-to-end tests (see table_script.h).
#include "table_script.h"

#include <gtest/gtest.h>

namespace mjtest {
namespace {

// One variable of the table script, with how it is declared and filled by the generated setup
// function.
struct Var {
  const char* name;  // as the script writes it
  // A row count of 1 can still describe a per-player list, as @M_com_score# with size 3 does.
  int rows;          // 0: a scalar; 1: one row; 3: one row per computer player
  int size;          // elements per row
  int value;         // first value of a scalar, or of every element
};

// Every entry is declared and set by TableDeclarations, except the one whose name equals missing.
const Var kVars[] = {
    {"@M_my_score", 0, 1, 250},        {"@M_my_pre_te#", 1, 14, 600},     {"@M_my_naki_flag#", 1, 14, 0},
    {"@M_my_naki_flag2#", 1, 14, 0},   {"@M_my_sute#", 1, 40, -1},        {"@M_my_is_reach", 0, 1, 0},
    {"@M_my_reach_cyokugo", 0, 1, 0},  {"@M_my_kaze", 0, 1, 0},           {"@M_my_luck", 0, 1, 0},
    {"@M_my_unluck", 0, 1, 0},         {"@M_maj_mode", 0, 1, 4},          {"@M_tatioya", 0, 1, 0},
    {"@M_ba_mawari", 0, 1, 0},         {"@M_ba_kaze", 0, 1, 0},           {"@M_kan_kazu", 0, 1, 0},
    {"@M_dora#", 1, 12, -1},           {"@M_dora_ura#", 1, 12, -1},       {"@M_pi_tumo_nokori", 0, 1, 0},
    {"@M_reach_sel_stat#", 1, 14, 0},  {"@M_last_sute", 0, 1, 0},         {"@M_last_sute_pl", 0, 1, 0},
    {"@M_ba_100ten", 0, 1, 0},         {"@M_ba_1000ten", 0, 1, 0},        {"@O_is_tenho", 0, 1, 0},
    {"@O_is_haitei", 0, 1, 0},         {"@O_is_tumo", 0, 1, 0},           {"@O_is_kan_cyokugo", 0, 1, 0},
    {"@O_is_tumo_not_wait", 0, 1, 0},  {"@O_is_quit", 0, 1, 0},           {"@O_winner", 0, 1, 0},
    {"@O_is_kandora_akero", 0, 1, 0},  {"@M_com_pre_te#", 3, 14, 600},    {"@M_com_naki_flag#", 3, 14, 0},
    {"@M_com_naki_flag2#", 3, 14, 0},  {"@M_com_sute#", 3, 40, -1},       {"@M_com_score#", 1, 3, 250},
    {"@M_com_kaze#", 1, 3, 0},         {"@M_com_is_reach#", 1, 3, 0},     {"@M_com_reach_cyokugo#", 1, 3, 0},
    {"@M_com_is_tenpai#", 1, 3, 0},    {"@M_com_end#", 3, 14, -1},        {"@M_com_endnaki#", 3, 14, 0},
    {"@M_com_end2#", 3, 14, 600},      {"@M_com_endnaki2#", 3, 14, 0},    {"@M_com_do_reach#", 1, 3, 0},
    {"@M_com_do_naki#", 1, 3, 0},      {"@M_com_te_susunda#", 1, 3, 0},   {"@com_lvl#", 1, 3, 1},
    {"@com_tuyosa#", 1, 3, 1},         {"@com_luck#", 1, 3, 0},           {"@com_unluck#", 1, 3, 0},
    {"@M_com_yuusen", 0, 1, 0},        {"@com_id#", 1, 3, 0},             {"@ply_luck_seed#", 1, 3, 0},
    {"@ply_unluck_seed#", 1, 3, 0},    {"#kuitan@CONFIG", 0, 1, 0},       {"#tumopin@CONFIG", 0, 1, 0},
    {"#uradora@CONFIG", 0, 1, 0},      {"#kandora@CONFIG", 0, 1, 0},      {"#akau@CONFIG", 0, 1, 0},
    {"#dobon@CONFIG", 0, 1, 0},        {"#tonnan@CONFIG", 0, 1, 0},       {"#syairi@CONFIG", 0, 1, 0},
    {"#oyanagare@CONFIG", 0, 1, 0},    {"@ConEn", 0, 1, 0},               {"@InSuv", 0, 1, 0},
    {"@M_yaku_no#", 1, 8, 0},          {"@M_yaku_han#", 1, 8, 0},         {"@M_yaku_fu_total", 0, 1, 0},
    {"@M_yaku_han_total", 0, 1, 0},    {"@M_yaku_man_total", 0, 1, 0},    {"@M_yaku_score", 0, 1, 0},
    {"@M_yaku_score_ko", 0, 1, 0},     {"@M_yaku_score_oya", 0, 1, 0},    {"@M_yaku_is_tumo", 0, 1, 0},
    {"@M_yaku_is_reach", 0, 1, 0},     {"@M_yaku_my_kaze", 0, 1, 0},
};

// A negative row gives a single index: ("@M_dora#", -1, 2) is "@M_dora#[2]", while
// ("@M_com_sute#", 1, 4) is "@M_com_sute#[1][4]".
std::string Element(const std::string& var, int row, int i) {
  return var + (row >= 0 ? "[" + std::to_string(row) + "]" : "") + "[" + std::to_string(i) + "]";
}

}  // namespace

// Emits the declarations, then one setup function that assigns each scalar and allocates each
// array; the entry named by missing gets neither.
std::string TableDeclarations(const std::string& missing) {
  std::string decl, setup = "func $mj_setup(int _players) {\n  int _r, _i;\n";
  for (const Var& v : kVars) {
    if (missing == v.name) continue;
    std::string n = v.name, val = std::to_string(v.value);
    if (v.rows == 0) {
      decl += "int " + n + ";\n";
      setup += "  " + n + " = " + val + ";\n";
      continue;
    }
    decl += "int[] " + n + ";\n";
    // Three-row variables are allocated two-dimensional, as "3, 14", and the rest one-dimensional.
    std::string dims = v.rows == 3 ? "3, " + std::to_string(v.size) : std::to_string(v.size);
    setup += "  " + n + " = int_array(" + dims + ");\n";
    // No fill loop is emitted for a value of 0; any other value is written into every element by a
    // loop.
    if (v.value == 0) continue;
    if (v.rows == 3) {
      setup += "  for (_r = 0; _r < 3; _r++) for (_i = 0; _i < " + std::to_string(v.size) + "; _i++) " + n +
               "[_r][_i] = " + val + ";\n";
    } else {
      setup += "  for (_i = 0; _i < " + std::to_string(v.size) + "; _i++) " + n + "[_i] = " + val + ";\n";
    }
  }
  // Set last, so the player count passed to the setup function replaces the table's value of 4.
  setup += "  @M_maj_mode = _players;\n}\n";
  return decl + setup;
}

// One assignment per value on a single line: ("@M_dora#", {5, 7}, -1) gives "@M_dora#[0] = 5;
// @M_dora#[1] = 7; ".
std::string SetArray(const std::string& var, const std::vector<int>& values, int row) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    s += Element(var, row, static_cast<int>(i)) + " = " + std::to_string(values[i]) + "; ";
  }
  return s + "\n";
}

// Writes a debugout call with the tag followed by the first n elements, so the values reach the
// log.
std::string Show(const std::string& tag, const std::string& var, int n, int row) {
  std::string s = "debugout(\"" + tag + "\"";
  for (int i = 0; i < n; ++i) s += ", " + Element(var, row, i);
  return s + ");\n";
}

TableRun RunTable(const std::string& body, const std::string& functions, const std::string& missing) {
  vtest::Game g = vtest::MakeGame("mahjong");
  // The script is the declarations, the test's functions, an empty $init, the body and a closing
  // system_end call.
  std::string source = TableDeclarations(missing) + functions + "\nfunc $init() {}\n" + body + "\nsystem_end();\n";
  TableRun out;
  // A script that fails to compile returns a default TableRun with no lines.
  if (!vtest::Compile(g, "start", source)) return out;
  vtest::Run r = vtest::RunVelnor(g, {}, 20000);
  out.exit_code = r.exit_code;
  out.err = r.err;
  // The log lines the run wrote are returned in order, after the exit code and error text.
  for (const std::string& l : vtest::LogLines(g.dir)) out.lines.push_back(l);
  return out;
}

}  // namespace mjtest
