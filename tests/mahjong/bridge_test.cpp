// The table builtins end to end: compiled table scripts run by the real
// velnor set the variables, call the builtins and log what they read back.
#include <gtest/gtest.h>

#include <map>

#include "table_script.h"

namespace {

using mjtest::RunTable;
using mjtest::SetArray;
using mjtest::Show;

// The tenpai hand of these tests: 1-2-3m 4-5-6p 7-8-9s east x3 and a 2m,
// waiting on the 2m only.
const std::vector<int> kTenpai = {10, 20, 21, 30, 140, 152, 160, 270, 280, 290, 310, 311, 312, 600};

// Checks the exit code here so each test fails on a non-zero exit with stderr attached, yet still
// returns the logged lines so the caller's own comparison also reports what came out.
std::vector<std::string> Lines(const mjtest::TableRun& r) {
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.lines;
}

// Tile values are kind * 10 + copy, so the script counts draws per kind with _t / 10. At three
// players the histogram shows kinds 1 and 9, 11 to 19, 21 to 29 and 31 to 37 with four copies each
// and kinds 2 to 8 absent: 8 + 36 + 36 + 28 = 108 draws before mahjong_draw gives -1.
TEST(MahjongWall, ThreePlayersHoldNoCharactersTwoToEightAndEndAtTheLastTile) {
  std::string body =
      "$mj_setup(3);\nmahjong_new_wall();\ndebugout(\"left\", @M_pi_tumo_nokori);\n"
      "int _seen[40]; int _n = 0; int _t = mahjong_draw();\n"
      "while (_t >= 0) { _seen[_t / 10] += 1; _n++; _t = mahjong_draw(); }\n"
      "debugout(\"drawn\", _n, _t);\n"
      "int _k; string _s = \"\";\n"
      "for (_k = 0; _k < 40; _k++) _s = _s + string_from_int(_seen[_k]);\n"
      "debugout(_s);\n"
      "debugout(\"kind\", mahjong_draw_kind(31), mahjong_draw_kind(0), mahjong_draw_kind(99));\n"
      "mahjong_return_tile(313); int _x = mahjong_draw(); debugout(\"back\", _x, mahjong_draw());\n";
  auto lines = Lines(RunTable(body));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "left 55");
  EXPECT_EQ(lines[1], "drawn 108 -1");
  EXPECT_EQ(lines[2], "0400000004044444444404444444440444444400");
  EXPECT_EQ(lines[3], "kind -1 -1 -1");
  EXPECT_EQ(lines[4], "back 313 -1");
}

// At four players the wall holds 136 tiles. The four copies of kind 35 sum to 350 + 351 + 352 +
// 353 = 1406, and a fifth request gives -1. Returning 352 lets it be drawn once more, and the 132
// left are 136 minus the four kind-35 tiles.
TEST(MahjongWall, DrawKindTakesEveryCopyThenGivesMinusOneAndAReturnedTileComesBack) {
  std::string body =
      "$mj_setup(4);\nmahjong_new_wall();\ndebugout(\"left\", @M_pi_tumo_nokori);\n"
      "int _a = mahjong_draw_kind(35), _b = mahjong_draw_kind(35), _c = mahjong_draw_kind(35), _d = mahjong_draw_kind(35);\n"
      "debugout(\"sum\", _a + _b + _c + _d, mahjong_draw_kind(35));\n"
      "mahjong_return_tile(352);\nint _e = mahjong_draw_kind(35); debugout(\"again\", _e, mahjong_draw_kind(35));\n"
      "int _n = 0; while (mahjong_draw() >= 0) _n++; debugout(\"rest\", _n);\n";
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{"left 70", "sum 1406 -1", "again 352 -1", "rest 132"}));
}

// Each case sets the first dealer (@M_tatioya) and rotations (@M_ba_mawari), then reads three
// computer seats and the player's own. For example, four players with dealer 3 and no rotation
// give 1 2 3 0. Pre-filling every seat with 9 shows which seats the builtin leaves alone; a size
// of 5 leaves all four at 9.
TEST(MahjongTable, SeatWindsFollowTheFirstDealerAndTheRotations) {
  struct Case { int players, dealer, rotations; const char* want; };
  const Case cases[] = {
      {4, 0, 0, "0 1 2 3"}, {4, 3, 0, "1 2 3 0"}, {4, 1, 2, "1 2 3 0"}, {4, 2, -1, "3 0 1 2"},
      {3, 0, 0, "0 1 2 0"}, {3, 3, 0, "1 2 0 0"}, {3, 1, 1, "1 2 0 0"},
      {2, 0, 0, "0 0 0 2"}, {2, 1, 0, "2 0 0 0"}, {2, 0, 1, "2 0 0 0"}, {5, 1, 1, "9 9 9 9"},
  };
  // All cases run in one script, each restarting with $mj_setup, so output line i belongs to
  // cases[i].
  std::string body;
  std::vector<std::string> want;
  for (const Case& c : cases) {
    body += "$mj_setup(" + std::to_string(c.players) + "); @M_tatioya = " + std::to_string(c.dealer) +
            "; @M_ba_mawari = " + std::to_string(c.rotations) +
            "; @M_com_kaze#[0] = 9; @M_com_kaze#[1] = 9; @M_com_kaze#[2] = 9; @M_my_kaze = 9;\n"
            "mahjong_seat_winds();\ndebugout(@M_com_kaze#[0], @M_com_kaze#[1], @M_com_kaze#[2], @M_my_kaze);\n";
    want.push_back(c.want);
  }
  // Winds of seats a table of that size does not have keep their value.
  want[4] = "0 1 9 2"; want[5] = "1 2 9 0"; want[6] = "1 2 9 0";
  // At a table of two, computer seats 1 and 2 keep their 9, so only seat 0 and the player's own
  // wind are written.
  want[7] = "0 9 9 2"; want[8] = "2 9 9 0"; want[9] = "2 9 9 0";
  EXPECT_EQ(Lines(RunTable(body)), want);
}

// The deal leaves slot 13 at 600, the same value kTenpai holds there, with the 13 dealt tiles in
// ascending order. Adding 350 as a fourteenth tile makes slots 1, 2 and 13 the marked discards,
// yet mahjong_riichi_candidates returns 1 rather than 3, so its result is a yes/no, not a count.
TEST(MahjongTable, DealGivesThirteenSortedTilesAndRiichiCandidatesMarkTheDiscardsThatWait) {
  std::vector<int> hand = kTenpai;
  hand[13] = 350;
  std::string body = "$mj_setup(4);\nmahjong_new_wall();\nmahjong_deal();\n"
                     "int _i, _ok = 1; for (_i = 1; _i < 13; _i++) if (@M_my_pre_te#[_i] < @M_my_pre_te#[_i - 1]) _ok = 0;\n"
                     "debugout(\"deal\", _ok, @M_my_pre_te#[13], @M_pi_tumo_nokori);\n" +
                     SetArray("@M_my_pre_te#", hand) + "debugout(\"r\", mahjong_riichi_candidates());\n" +
                     Show("s", "@M_reach_sel_stat#", 14) +
                     // A concealed kan keeps the hand closed; a pon does not.
                     SetArray("@M_my_naki_flag#", {-1, -1, -1}) + "debugout(\"kan\", mahjong_riichi_candidates());\n" +
                     SetArray("@M_my_naki_flag#", {4, 4, 4}) + "debugout(\"pon\", mahjong_riichi_candidates());\n" +
                     Show("s", "@M_reach_sel_stat#", 14) + Show("hand", "@M_my_pre_te#", 14);
  // Calls flagged -1 still allow riichi while flags of 4 return 0 and clear every mark. The final
  // line shows the hand is neither sorted nor changed by the candidate search.
  auto lines = Lines(RunTable(body));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "deal 1 600 70");
  EXPECT_EQ(lines[1], "r 1");
  EXPECT_EQ(lines[2], "s 0 1 1 0 0 0 0 0 0 0 0 0 0 1");
  EXPECT_EQ(lines[3], "kan 1");
  EXPECT_EQ(lines[4], "pon 0");
  EXPECT_EQ(lines[5], "s 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(lines[6], "hand 10 20 21 30 140 152 160 270 280 290 310 311 312 350");
}

// The pon of 12 takes 10 and 11, puts the claimed 12 in the middle of the meld at the front of the
// hand and drops the trailing 600. It flags the three slots 4 and marks slot 1 as claimed. The chi
// flags its meld 1 2 3 and marks slot 0.
TEST(MahjongTable, PonAndChiBuildTheMeldAndMarkTheClaimedTile) {
  std::string body =
      "$mj_setup(4); @M_last_sute_pl = 1;\n" +
      SetArray("@M_my_pre_te#", {10, 11, 20, 30, 40, 50, 60, 70, 80, 90, 310, 320, 330, 600}) +
      "mahjong_pon(3, 12);\n" + Show("pon", "@M_my_pre_te#", 14) + Show("m", "@M_my_naki_flag#", 14) +
      Show("x", "@M_my_naki_flag2#", 14) + "$mj_setup(4);\n" +
      SetArray("@M_my_pre_te#", {20, 30, 50, 60, 70, 80, 90, 110, 120, 130, 310, 320, 330, 600}) +
      "mahjong_chi(3, 12, 1);\n" + Show("chi", "@M_my_pre_te#", 14) + Show("m", "@M_my_naki_flag#", 14) +
      Show("x", "@M_my_naki_flag2#", 14) +
      // A chi that does not hold the claimed tile, or a pon without two tiles, changes nothing.
      "mahjong_chi(3, 12, 5); mahjong_pon(3, 390);\n" + Show("same", "@M_my_pre_te#", 14);
  // The failing chi and pon run after the successful chi without a new setup, so the "same" line
  // must equal the "chi" line.
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "pon 10 12 11 20 30 40 50 60 70 80 90 310 320 330",
                       "m 4 4 4 0 0 0 0 0 0 0 0 0 0 0",
                       "x 0 1 0 0 0 0 0 0 0 0 0 0 0 0",
                       "chi 12 20 30 50 60 70 80 90 110 120 130 310 320 330",
                       "m 1 2 3 0 0 0 0 0 0 0 0 0 0 0",
                       "x 1 0 0 0 0 0 0 0 0 0 0 0 0 0",
                       "same 12 20 30 50 60 70 80 90 110 120 130 310 320 330",
                   }));
}

// Nine slots flagged -1 stand for three earlier concealed kans. Drawing 313 completes kind 31, so
// the player's fourth kan returns 1, sets @M_kan_kazu to -1, replaces 313 by 600 and flags twelve
// slots -1, after which no further kan is offered.
TEST(MahjongTable, KansCountAndTheFourthKanOfOnePlayerEndsKans) {
  const std::vector<int> three_kans = {10, 11, 12, 110, 111, 112, 210, 211, 212, 310, 311, 312, 350, 313};
  std::string body =
      "$mj_setup(4); @M_kan_kazu = 3;\n" + SetArray("@M_my_pre_te#", three_kans) +
      SetArray("@M_my_naki_flag#", {-1, -1, -1, -1, -1, -1, -1, -1, -1}) +
      "debugout(\"can\", mahjong_can_kan(1));\n"
      "int _k = mahjong_kan(3, 313); debugout(\"kan\", _k, @M_kan_kazu, @O_is_kan_cyokugo);\n" +
      Show("hand", "@M_my_pre_te#", 14) + Show("m", "@M_my_naki_flag#", 14) +
      "debugout(\"after\", mahjong_can_kan(1));\n"
      // Someone else's fourth kan: the count goes on to 4.
      "$mj_setup(4); @M_kan_kazu = 3;\n" +
      SetArray("@M_com_pre_te#", {10, 11, 12, 20, 30, 40, 50, 60, 70, 80, 90, 310, 320, 13}, 0) +
      "_k = mahjong_kan(0, 13); debugout(\"com\", _k, @M_kan_kazu);\n" +
      // On the last tile nothing may be called a kan.
      "$mj_setup(4);\n" + SetArray("@M_my_pre_te#", three_kans) + "@O_is_haitei = 1;\n"
      "debugout(\"haitei\", mahjong_can_kan(1));\n"
      // A discard completing three concealed tiles: an open kan.
      "$mj_setup(4); @M_last_sute_pl = 2;\n" +
      SetArray("@M_my_pre_te#", {10, 11, 12, 20, 30, 40, 50, 60, 70, 80, 90, 310, 320, 600}) +
      "@M_my_pre_te#[13] = 13; debugout(\"open\", mahjong_can_kan(0)); @M_my_pre_te#[13] = 600;\n"
      "_k = mahjong_kan(3, 13); debugout(\"kan\", _k, @M_kan_kazu);\n" +
      Show("hand", "@M_my_pre_te#", 14) + Show("m", "@M_my_naki_flag#", 14) + Show("x", "@M_my_naki_flag2#", 14);
  // After its setup, another player's fourth kan goes from 3 to 4, not to -1. The open kan of a
  // discarded 13 returns 0, leaves the hand's tiles as they were, counts 1 from a fresh setup and
  // flags the three held tiles 5.
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "can 1",
                       "kan 1 -1 1",
                       "hand 10 11 12 110 111 112 210 211 212 310 311 312 350 600",
                       "m -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 0 0",
                       "after 0",
                       "com 1 4",
                       "haitei 0",
                       "open 1",
                       "kan 0 1",
                       "hand 10 11 12 20 30 40 50 60 70 80 90 310 320 600",
                       "m 5 5 5 0 0 0 0 0 0 0 0 0 0 0",
                       "x 1 0 0 0 0 0 0 0 0 0 0 0 0 0",
                   }));
}

// kTenpai waits on kind 2 only, so a 23 among the discards makes it furiten. Once slot 1 holds -1,
// the 23 in slot 2 is no longer seen, so the scan of discards stops at the first -1. The
// out-of-range arguments 7 and -1 give 0.
TEST(MahjongTable, FuritenAndWaitCount) {
  std::string body = "$mj_setup(4);\n" + SetArray("@M_my_pre_te#", kTenpai) +
                     "debugout(mahjong_wait_count(3), mahjong_furiten(3));\n"
                     "@M_my_sute#[0] = 350; @M_my_sute#[1] = 23;\n"
                     "debugout(mahjong_wait_count(3), mahjong_furiten(3));\n"
                     "@M_my_sute#[1] = -1; @M_my_sute#[2] = 23;\n"
                     "debugout(mahjong_furiten(3), mahjong_wait_count(7), mahjong_furiten(-1));\n";
  EXPECT_EQ(Lines(RunTable(body)), (std::vector<std::string>{"1 0", "1 1", "0 0 0"}));
}

// From 250 each, two tenpai seats gain 15 and two noten seats lose 15, giving 265 235 235 265.
// With @InSuv set, the noten seats still lose 15 but the tenpai seats stay at 250. In these three
// cases the return value follows whether the player's own hand is tenpai.
TEST(MahjongTable, ExhaustiveDrawPaysTheTenpaiPlayers) {
  std::string deal = "$mj_setup(4); @M_com_is_tenpai#[0] = 1; @M_my_kaze = 0; @M_com_kaze#[0] = 1;\n" +
                     SetArray("@M_my_pre_te#", kTenpai);
  std::string show = "debugout(@M_com_score#[0], @M_com_score#[1], @M_com_score#[2], @M_my_score);\n";
  // The second round repeats the same deal text, so its scores start again from the setup values
  // rather than from the first round's results.
  std::string body = deal + "debugout(mahjong_exhaustive_draw());\n" + show + deal +
                     "@InSuv = 1; debugout(mahjong_exhaustive_draw());\n" + show +
                     "$mj_setup(2); @M_com_is_tenpai#[0] = 1; @M_com_kaze#[0] = 2; debugout(mahjong_exhaustive_draw());\n" + show;
  EXPECT_EQ(Lines(RunTable(body)), (std::vector<std::string>{"1", "265 235 235 265", "1", "250 235 235 250", "0",
                                                             "265 250 250 235"}));
}

// Replacing the 600 with 22 completes the kTenpai wait. Three yaku entries are followed by -1 as
// the end mark. Their han 1 + 2 + 2 make the han total of 5, which reports a man total of 1 and a
// score of 120.
TEST(MahjongResult, PublishedLinesNumberTheYakuAndDoradoraIsNotDora) {
  std::vector<int> win = kTenpai;
  win[13] = 22;
  std::string body = "$mj_setup(4); @M_my_is_reach = 1; @M_dora#[0] = 140; @M_dora#[1] = 150;\n" +
                     SetArray("@M_my_pre_te#", win) + "debugout(\"win\", mahjong_can_win(), mahjong_evaluate(3));\n"
                     "mahjong_publish_result();\n" +
                     Show("no", "@M_yaku_no#", 4) + Show("han", "@M_yaku_han#", 3) +
                     "debugout(\"total\", @M_yaku_fu_total, @M_yaku_han_total, @M_yaku_man_total, @M_yaku_score, "
                     "@M_yaku_score_oya, @M_yaku_score_ko, @M_yaku_is_reach, @M_yaku_my_kaze);\n";
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{"win 1 120", "no 39 42 53 -1", "han 1 2 2", "total 40 5 1 120 40 40 1 0"}));
}

// The 77 pre-set in slot 7 is overwritten by the eighth entry's 0. With all eight slots used no -1
// is written, and the han add up to 10.
TEST(MahjongResult, EightLinesWriteNoEndMark) {
  std::string body = "$mj_setup(4); @M_my_is_reach = 1; @M_my_reach_cyokugo = 1; @O_is_tumo = 1; @O_is_haitei = 1;\n"
                     "@M_my_kaze = 1; @M_dora#[0] = 10; @M_yaku_no#[7] = 77;\n" +
                     SetArray("@M_my_pre_te#", {20, 30, 40, 50, 51, 120, 130, 140, 220, 230, 231, 240, 241, 221}) +
                     "mahjong_evaluate(3); mahjong_publish_result();\n" + Show("no", "@M_yaku_no#", 8) +
                     Show("han", "@M_yaku_han#", 8);
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{"no 39 40 37 31 38 36 34 0", "han 1 1 1 2 1 1 1 2"}));
}

// Each of the three builtin calls that needs the variable raises one box naming it, yet still
// returns the wait count of 1. The float keeps 2.5, so a variable of the wrong kind is neither
// read nor written.
TEST(MahjongBridge, AMissingVariableGivesOneBoxPerCallAndTheCallCompletes) {
  std::string body = "$mj_setup(4);\n" + SetArray("@M_my_pre_te#", kTenpai) +
                     "debugout(mahjong_wait_count(3)); debugout(mahjong_wait_count(3));\n"
                     // A variable of another kind is reported like a missing one and never written through.
                     "@M_ba_1000ten = 2.5; debugout(mahjong_wait_count(3)); debugout(@M_ba_1000ten);\n";
  mjtest::TableRun r = RunTable(body, "float @M_ba_1000ten;\n", "@M_ba_1000ten");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"1", "1", "1", "2.500000"}));
  size_t boxes = 0;
  for (size_t at = r.err.find("item[@M_ba_1000ten@GLOBAL]"); at != std::string::npos;
       at = r.err.find("item[@M_ba_1000ten@GLOBAL]", at + 1))
    ++boxes;
  // The search restarts one past each match, so three counts exactly one box per wait_count call
  // after the declaration.
  EXPECT_EQ(boxes, 3u) << r.err;
  EXPECT_NE(r.err.find("item[@M_ba_1000ten@GLOBAL]が発見できませんでした"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Style 7 at a table of two plans a full 14-kind hand, not yet tenpai, with calls on and no
// riichi. Before tenpai, show_hand writes each planned kind times ten. The tenpai discard returns
// 1 and leaves end2 slot 13 at 600. Seat 1 does not exist at two players, so the "bad" calls with
// seats 1, -1, 5 and 3 all return 0.
TEST(MahjongComputer, PlanCompleteShowAndTenpaiDiscardThroughTheBuiltins) {
  std::string body =
      "$mj_setup(2); @com_lvl#[0] = 7; mahjong_new_wall(); mahjong_com_plan();\n"
      "int _i, _ok = 1;\n"
      "for (_i = 0; _i < 14; _i++) if (@M_com_end#[0][_i] <= 0) _ok = 0;\n"
      "debugout(\"plan\", @M_com_yuusen, _ok, @M_com_is_tenpai#[0], @M_com_te_susunda#[0] >= 4 && @M_com_te_susunda#[0] <= 6, "
      "@M_com_do_naki#[0], @M_com_do_reach#[0]);\n"
      "mahjong_com_show_hand(0); _ok = 1;\n"
      "for (_i = 0; _i < 14; _i++) if (@M_com_pre_te#[0][_i] != @M_com_end#[0][_i] * 10) _ok = 0;\n"
      "debugout(\"shown\", _ok);\n"
      "int _t = mahjong_com_draw(0); int _slot = mahjong_com_discard_slot(0);\n"
      "debugout(\"draw\", _t >= 10 && _t < 380, _slot >= 0 && _slot <= 13);\n"
      "debugout(\"done\", mahjong_com_tenpai_discard(0, _t), @M_com_end2#[0][13]);\n"
      "_ok = 1; for (_i = 0; _i < 13; _i++) if (@M_com_pre_te#[0][_i] != @M_com_end2#[0][_i] || @M_com_end2#[0][_i] / 10 == 0) _ok = 0;\n"
      "debugout(\"realised\", _ok);\n"
      // Once tenpai the shown hand is the realised one, meld kinds and all.
      "@M_com_is_tenpai#[0] = 1; @M_com_pre_te#[0][0] = 0; mahjong_com_show_hand(0);\n"
      "debugout(\"tenpai\", @M_com_pre_te#[0][0] == @M_com_end2#[0][0], mahjong_com_pon(0));\n"
      "debugout(\"bad\", mahjong_com_draw(1), mahjong_com_complete(-1), mahjong_com_pon(5), mahjong_com_chi(3));\n";
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{"plan 0 1 0 1 1 0", "shown 1", "draw 1 1", "done 1 600", "realised 1",
                                             "tenpai 1 0", "bad 0 0 0 0"}));
}

// The first attempt is refused because kind _k is among seat 0's discards. The loop then tries up
// to 40 times, since mahjong_com_pon may decline on a single call. The meld takes three slots
// flagged 4, leads with the claimed tile and is recorded as kind _k with call kind 4 in the plan.
TEST(MahjongComputer, PonTakesThePlannedTripletAndNeverAKindItThrew) {
  // Style 79 always plans a half flush with calls: an honour pair, then a
  // triplet that may be called. Alone at a table of two, computer player 0 is
  // the priority player, so the wall always holds the tiles its pon needs.
  std::string body =
      "$mj_setup(2); @com_lvl#[0] = 79;\n"
      "mahjong_new_wall(); mahjong_com_plan(); mahjong_com_show_hand(0); @M_com_do_naki#[0] = 1;\n"
      "int _k = @M_com_end#[0][2]; @M_last_sute = _k * 10 + 3; @M_last_sute_pl = 3;\n"
      "@M_com_sute#[0][0] = _k * 10; debugout(\"thrown\", mahjong_com_pon(0));\n"
      "@M_com_sute#[0][0] = -1; int _got = 0, _n; for (_n = 0; _n < 40 && !_got; _n++) _got = mahjong_com_pon(0);\n"
      "debugout(\"pon\", _got, @M_com_naki_flag#[0][0], @M_com_naki_flag#[0][1], @M_com_naki_flag#[0][2], "
      "@M_com_naki_flag#[0][3], @M_com_pre_te#[0][0] == _k * 10 + 3, @M_com_pre_te#[0][1] / 10 == _k, "
      "@M_com_end#[0][0] == _k, @M_com_endnaki#[0][0], @M_com_end2#[0][0] == _k * 10 + 3);\n" +
      Show("mark", "@M_com_naki_flag2#", 3, 0);
  auto lines = Lines(RunTable(body));
  // At a table of two the claimed tile's mark goes to the meld's second tile.
  EXPECT_EQ(lines, (std::vector<std::string>{"thrown 0", "pon 1 4 4 4 0 1 1 1 4 1", "mark 0 1 0"}));
}

// With @M_com_do_naki at 0 the chi is never taken; at 2 it is retried up to 60 times. The result
// is three slots flagged 1 2 3, planned kinds in ascending sequence, and exactly one claimed mark
// among the meld's three slots.
TEST(MahjongComputer, ChiBuildsThePlannedSequenceAndMarksTheClaimedTile) {
  // Style 66 always plans a straight (a pair, then the sequences 1-2-3, 4-5-6
  // and 7-8-9 of one suit) with calls. At a table of two the wall holds every
  // tile the priority player plans.
  std::string body =
      "$mj_setup(2); @com_lvl#[0] = 66; mahjong_new_wall(); mahjong_com_plan(); mahjong_com_show_hand(0);\n"
      "debugout(\"on\", @M_com_do_naki#[0]);\n"
      "int _k = @M_com_end#[0][3]; @M_last_sute = _k * 10 + 3; @M_last_sute_pl = 2;\n"
      "@M_com_do_naki#[0] = 0; debugout(\"never\", mahjong_com_chi(0));\n"
      "@M_com_do_naki#[0] = 2; int _got = 0, _n; for (_n = 0; _n < 60 && !_got; _n++) _got = mahjong_com_chi(0);\n"
      "debugout(\"chi\", _got, @M_com_naki_flag#[0][0], @M_com_naki_flag#[0][1], @M_com_naki_flag#[0][2], "
      "@M_com_end#[0][0] + 1 == @M_com_end#[0][1], @M_com_pre_te#[0][0] / 10 == @M_com_end#[0][0], "
      "@M_com_naki_flag2#[0][0] + @M_com_naki_flag2#[0][1] + @M_com_naki_flag2#[0][2]);\n";
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{"on 1", "never 0", "chi 1 1 2 3 1 1 1"}));
}

// The drawn tile is returned while slot 13 of the hand keeps 600. The first mahjong_add_dora fills
// slot 0 of both indicator arrays and leaves slot 1 at -1. Once slots 0 to 5 are filled, another
// call leaves slot 6 at -1.
TEST(MahjongComputer, PlayerDrawAndDoraIndicators) {
  std::string body =
      "$mj_setup(4); mahjong_new_wall(); mahjong_deal(); @M_my_luck = 115;\n"
      "int _t = mahjong_player_draw(); debugout(\"draw\", _t >= 10 && _t < 380, @M_my_pre_te#[13]);\n"
      "mahjong_add_dora(); debugout(\"dora\", @M_dora#[0] > 9, @M_dora_ura#[0] > 9, @M_dora#[1], @M_dora_ura#[1]);\n"
      "int _i; for (_i = 1; _i < 6; _i++) { @M_dora#[_i] = 10; }\n"
      "mahjong_add_dora(); debugout(\"full\", @M_dora#[6], @M_dora_ura#[6]);\n";
  auto lines = Lines(RunTable(body));
  EXPECT_EQ(lines, (std::vector<std::string>{"draw 1 600", "dora 1 1 -1 -1", "full -1 -1"}));
}

}  // namespace
