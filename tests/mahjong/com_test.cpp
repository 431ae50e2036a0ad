// The computer players over the engine, where a rule is a distribution or a
// bound over many plans: progress counters by difficulty and style, the
// discard rate late in a hand, three-player plans, the calls a computer
// player never makes, the priority player's reservations and the human
// player's luck.
#include <gtest/gtest.h>

#include <algorithm>

#include "mahjong/com.h"
#include "mahjong/staging.h"
#include "mahjong/table.h"
#include "mahjong/wall.h"
#include "runtime/vm.h"

namespace {

using namespace mj;

// Resets the shared mahjong state and sets the player count. For every computer player it sets the
// given style and a strength of 1, empties the planned hand and the discards, then clears the dora
// and builds a new wall for that player count. The returned reference is State().vars itself, so a
// later call overwrites what an earlier one returned.
Staging& Table(int players, int style) {
  ResetMahjongState();
  Staging& s = State().vars;
  s.maj_mode = players;
  for (int c = 0; c < kComs; ++c) {
    s.com_lvl[c] = style;
    s.com_tuyosa[c] = 1;
    std::fill(s.com_pre_te[c], s.com_pre_te[c] + kHandTiles, kEmptySlot);
    std::fill(s.com_sute[c], s.com_sute[c] + kDiscardSlots, -1);
  }
  std::fill(std::begin(s.dora), std::end(s.dora), -1);
  NewWall(State().wall, players);
  return s;
}

// Over 300 seeded plans with second argument 4, style 1 gives counters of 9..11 at a four-player
// table but 4..6 at a two-player one. Style 59 gives exactly 12 even with argument 0.
TEST(MahjongCom, ProgressCountersFollowDifficultyAndStyle) {
  rt::SeedRandom(5);
  int low = 99, high = 0;
  for (int i = 0; i < 300; ++i) {
    Staging& s = Table(4, 1);
    ComPlan(State(), 4);
    for (int c = 0; c < 3; ++c) {
      low = std::min(low, s.com_te_susunda[c]);
      high = std::max(high, s.com_te_susunda[c]);
    }
  }
  EXPECT_EQ(low, 9);
  EXPECT_EQ(high, 11);
  low = 99, high = 0;
  for (int i = 0; i < 300; ++i) {
    Staging& s = Table(2, 1);
    ComPlan(State(), 4);
    low = std::min(low, s.com_te_susunda[0]);
    high = std::max(high, s.com_te_susunda[0]);
  }
  EXPECT_EQ(low, 4);
  EXPECT_EQ(high, 6);
  Staging& s = Table(4, 59);
  ComPlan(State(), 0);
  EXPECT_EQ(s.com_te_susunda[0], 12);
}

// With 18 discards already recorded, ComDiscardSlot picks a slot other than the winning slot in
// about 30% of 20000 calls, within ±0.02.
TEST(MahjongCom, ThrowsFromTheHandThirtyPercentOfTheTimeAfterEighteenDiscards) {
  rt::SeedRandom(7);
  Staging& s = Table(4, 1);
  for (int i = 0; i < 18; ++i) s.com_sute[0][i] = 10;
  int from_hand = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) from_hand += ComDiscardSlot(State(), 0) != kWinningPos;
  EXPECT_NEAR(static_cast<double>(from_hand) / n, 0.30, 0.02);
}

// Runs every style from -1 to 108 at every table size. Only the players - 1 computer players are
// checked. No planned kind may be 0 or out of range, or appear more often than the table's tile
// set holds.
TEST(MahjongCom, EveryStyleEndsAndPlansOnlyKindsTheTableHas) {
  rt::SeedRandom(9);
  for (int players = 2; players <= 4; ++players) {
    for (int style = -1; style <= 108; ++style) {
      for (int round = 0; round < 4; ++round) {
        Staging& s = Table(players, style);
        ComPlan(State(), 2);
        for (int c = 0; c < players - 1; ++c) {
          int kinds[kKinds] = {};
          for (int k : s.com_end[c]) {
            ASSERT_GT(k, 0) << "style " << style << ", " << players << " players";
            ASSERT_LT(k, kKinds);
            ++kinds[k];
          }
          for (int k = 0; k < kKinds; ++k)
            ASSERT_LE(kinds[k], TileSetCount(players, k)) << "kind " << k << ", style " << style << ", " << players << " players";
        }
      }
    }
  }
}

// Counts the plans whose target holds all thirteen terminal and honour kinds, north (34) included,
// at a three-player table. More than 10 of 40 rounds must qualify.
TEST(MahjongCom, ThirteenOrphansHoldNorthWithThreePlayers) {
  // Style 27 plans thirteen orphans half of the time (its own choice).
  rt::SeedRandom(2);
  int orphans = 0;
  for (int round = 0; round < 40; ++round) {
    Staging& s = Table(3, 27);
    ComPlan(State(), 1);
    bool all = true;
    for (int k : {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37})
      all = all && std::count(s.com_end[0], s.com_end[0] + kHandTiles, k) >= 1;
    orphans += all;
  }
  EXPECT_GT(orphans, 10);
}

// After planning, the priority player is computer player 0, and exactly 14 wall entries are marked
// reserved with 1. Reserved tiles still count as undrawn but no longer as free, so the two totals
// differ by 14.
TEST(MahjongCom, ThePriorityPlayerReservesItsTarget) {
  rt::SeedRandom(3);
  Staging& s = Table(2, 1);
  ComPlan(State(), 1);
  EXPECT_EQ(s.com_yuusen, 0);
  const Wall& w = State().wall;
  EXPECT_EQ(std::count(w.reserved, w.reserved + w.count, 1), 14);
  int free_total = 0, undrawn_total = 0;
  for (int k = 0; k < kKinds; ++k) {
    free_total += w.free_count[k];
    undrawn_total += w.undrawn[k];
  }
  EXPECT_EQ(undrawn_total - free_total, 14);
}

// Code k * 10 + 3 is copy 3 of a kind in player 0's own plan, thrown by player 3. The first ComPon
// is refused because the player is tenpai. The next pon and chi are refused because position 11
// marks a called fourth meld.
TEST(MahjongCom, NoCallOnAThrownKindWhileTenpaiOrAfterTheFourthMeld) {
  rt::SeedRandom(4);
  Staging& s = Table(4, 7);
  ComPlan(State(), 1);
  ComShowHand(s, 0);
  s.com_do_naki[0] = 1;
  int k = s.com_end[0][2];
  s.last_sute = k * 10 + 3;
  s.last_sute_pl = 3;
  s.com_is_tenpai[0] = 1;
  EXPECT_EQ(ComPon(State(), 0), 0);
  s.com_is_tenpai[0] = 0;
  s.com_naki_flag[0][11] = kPon;
  EXPECT_EQ(ComPon(State(), 0), 0);
  EXPECT_EQ(ComChi(State(), 0), 0);
}

// Positions 0..8 marked kPon stand for three called melds. Calling 351, which is kind 35, copy 1,
// from player 1 completes the fourth meld at positions 9..11. That stores the called code at
// position 9 and its source in naki_flag2 at position 11, and lifts the counter from 12 to 15.
TEST(MahjongCom, AFourthCallSetsTheProgressCounterTo15) {
  rt::SeedRandom(6);
  Staging& s = Table(4, 59);
  ComPlan(State(), 1);
  EXPECT_EQ(s.com_te_susunda[0], 12);
  const int32_t target[kHandTiles] = {11, 11, 11, 12, 12, 12, 13, 13, 13, 35, 35, 35, 31, 31};
  const int32_t plan[kHandTiles] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0};
  std::copy(target, target + kHandTiles, s.com_end[0]);
  std::copy(plan, plan + kHandTiles, s.com_endnaki[0]);
  for (int i = 0; i < 9; ++i) s.com_naki_flag[0][i] = kPon;
  s.com_do_naki[0] = 1;
  s.com_yuusen = 0;
  s.last_sute = 351;
  s.last_sute_pl = 1;
  ASSERT_EQ(ComPon(State(), 0), 1);
  EXPECT_EQ(s.com_te_susunda[0], 15);
  EXPECT_EQ(s.com_naki_flag[0][9], kPon);
  EXPECT_EQ(s.com_pre_te[0][9], 351);
  EXPECT_EQ(s.com_naki_flag2[0][11], 1);  // from computer player 1: the third tile
}

// The 2m (kind 2) completes this hand, so its usefulness must exceed 1000 and beat copy 3 of every
// other valid kind. Usefulness must also leave the winning slot as kEmptySlot afterwards.
TEST(MahjongCom, AWinningTileIsMoreUsefulThanAnyOther) {
  ResetMahjongState();
  Staging& s = State().vars;
  s.maj_mode = 4;
  const int32_t hand[kHandTiles] = {10, 20, 21, 30, 140, 152, 160, 270, 280, 290, 310, 311, 312, 600};
  std::copy(hand, hand + kHandTiles, s.my_pre_te);
  std::fill(std::begin(s.dora), std::end(s.dora), -1);
  int32_t win = Usefulness(State(), 22);
  EXPECT_GT(win, 1000);
  for (int k = 1; k < kKinds; ++k) {
    if (k == 2 || !kTables.valid[k]) continue;
    EXPECT_LT(Usefulness(State(), k * 10 + 3), win) << k;
  }
  EXPECT_EQ(s.my_pre_te[kWinningPos], kEmptySlot);
}

// Replays each draw: it restores the random state and the wall, spends one random number on the
// luck roll, then draws five candidates. Ties keep the first candidate because the comparison is
// strict, and PlayerDraw must agree with that choice.
TEST(MahjongCom, AHumanWithLuckGetsTheMostUsefulOfFiveTiles) {
  rt::SeedRandom(8);
  for (int round = 0; round < 50; ++round) {
    Staging& s = Table(4, 1);
    Deal(State());
    s.my_luck = 115;
    // Replay the same draw by hand: the same five candidates, the best kept.
    uint32_t state = rt::g_vm.rand_state;
    Wall before = State().wall;
    int32_t got = PlayerDraw(State());
    rt::g_vm.rand_state = state;
    State().wall = before;
    rt::NextRandom();  // the luck roll
    int32_t best = -1, best_value = -1;
    for (int i = 0; i < 5; ++i) {
      int32_t t = DrawNext(State().wall);
      int32_t v = Usefulness(State(), t);
      if (v > best_value) {
        best_value = v;
        best = t;
      }
    }
    EXPECT_EQ(got, best);
  }
}

}  // namespace
