// The staging state: the engine's copy of every script variable a mahjong
// table keeps (hands, discards, scores, winds, rule options, the computer
// players' plans, the published result), the tile wall that lives only in the
// engine, and the hand record of the last evaluation.
//
// Every mahjong builtin copies the variables in (LoadMahjongState), works on
// this record, and copies them back (StoreMahjongState). The record outlives
// builtin calls and script restarts; the variables stay the saved truth.
#pragma once
#include <cstdint>

#include "mahjong/score.h"

namespace mj {

constexpr int kComs = 3;          // computer players 0..2; the human is player 3
constexpr int kHuman = 3;
constexpr int kDiscardSlots = 40;  // a discard list, ended by -1
constexpr int kDoraIndicators = 12;
constexpr int32_t kEmptySlot = 600;  // an empty hand position; sorts last
constexpr int kWallSlots = 150;

// One hand as the script keeps it: tile codes, meld kinds, and the mark on
// the tile taken from another player's discard.
struct HandArrays {
  int32_t* tiles;
  int32_t* melds;
  int32_t* marks;
};

struct Wall {
  int32_t tiles[kWallSlots];
  int32_t reserved[kWallSlots];  // 1: held back for the priority computer player's target
  int32_t count;                 // tiles in this wall (136 or 108), 0 before the first wall
  int32_t pos;                   // next entry to draw; entries before it are gone
  int32_t free_count[kKinds];    // per kind: undrawn and not reserved
  int32_t undrawn[kKinds];       // per kind: undrawn, reserved or not
};

struct Staging {
  // The human player.
  int32_t my_score, my_is_reach, my_reach_cyokugo, my_kaze, my_luck, my_unluck;
  int32_t my_pre_te[kHandTiles], my_naki_flag[kHandTiles], my_naki_flag2[kHandTiles];
  int32_t my_sute[kDiscardSlots];
  // The table.
  int32_t maj_mode, tatioya, ba_mawari, ba_kaze, kan_kazu, pi_tumo_nokori;
  int32_t last_sute, last_sute_pl, ba_100ten, ba_1000ten;
  int32_t dora[kDoraIndicators], dora_ura[kDoraIndicators];
  int32_t reach_sel_stat[kHandTiles];
  // The situation of the current win.
  int32_t is_tenho, is_haitei, is_tumo, is_kan_cyokugo;
  int32_t is_tumo_not_wait, is_quit, winner, is_kandora_akero;
  // The computer players, one row each.
  int32_t com_pre_te[kComs][kHandTiles], com_naki_flag[kComs][kHandTiles], com_naki_flag2[kComs][kHandTiles];
  int32_t com_sute[kComs][kDiscardSlots];
  int32_t com_score[kComs], com_kaze[kComs], com_is_reach[kComs], com_reach_cyokugo[kComs];
  int32_t com_is_tenpai[kComs];
  int32_t com_end[kComs][kHandTiles], com_endnaki[kComs][kHandTiles];
  int32_t com_end2[kComs][kHandTiles], com_endnaki2[kComs][kHandTiles];
  int32_t com_do_reach[kComs], com_do_naki[kComs], com_te_susunda[kComs];
  int32_t com_lvl[kComs], com_tuyosa[kComs], com_luck[kComs], com_unluck[kComs];
  int32_t com_yuusen;
  int32_t com_id[kComs], ply_luck_seed[kComs], ply_unluck_seed[kComs];
  // Rule options (read, never written back).
  int32_t kuitan, tumopin, uradora, kandora, akau, dobon, tonnan, syairi, oyanagare;
  int32_t con_en, in_suv;
  // Results (written back, never read).
  int32_t yaku_no[kYakuLines], yaku_han[kYakuLines];
  int32_t yaku_fu_total, yaku_han_total, yaku_man_total, yaku_score, yaku_score_ko, yaku_score_oya;
  int32_t yaku_is_tumo, yaku_is_reach, yaku_my_kaze;
};

struct MahjongState {
  Staging vars;
  Wall wall;
  HandRecord last;  // the record of the last evaluation, for publishing
};

// The process's one state (module-level, as the script thread is the only user).
MahjongState& State();
// Everything back to a fresh process: zeroed variables, no wall, no result.
void ResetMahjongState();

// The bridge. Load reports each missing or wrongly kinded variable with the
// fatal box (one per name per call) and goes on with the rest; Store skips
// such variables silently and never writes through a variable of another kind.
void LoadMahjongState();
void StoreMahjongState();

// The variables the bridge copies, by their full names, for tools that
// make a table without a script (fuzzing, benchmarks). size is 1 for a
// scalar; an array's size counts every row.
struct BridgeVariable {
  const char* name;
  int size;
  bool array;
  bool eternal;
  bool result;  // written back only
};
int BridgeVariableCount();
BridgeVariable BridgeVariableAt(int i);

// The hand arrays of player p (0..2 a computer player, 3 the human); false
// for any other p.
bool HandOf(Staging& s, int p, HandArrays* out);

// The rules the scorer applies, from the rule options.
Rules RulesOf(const Staging& s);

// The players at this table (2, 3 or 4), 0 for any other setting.
int Players(const Staging& s);

}  // namespace mj
