// The mahjong scorer: winning shapes, waits, and the scoring of a complete
// hand (readings, fu, yaku, dora, payments, the choice of the best reading).
//
// This is the whole public interface the script bridge and the computer
// player call. It works on one hand record at a time and keeps no state
// between calls: the working storage of an evaluation lives on the caller's
// stack (or in the Evaluation the caller passes to look at it).
//
// Points are in hundreds throughout (a ron payment of 77 is 7700 points).
// Yaku names are CP932 text, as scripts see them.
#pragma once
#include <cstdint>

#include "mahjong/tiles.h"

namespace mj {

constexpr int kYakuLines = 8;
constexpr int kYakuNameBytes = 64;  // up to 63 bytes and a terminating zero
constexpr int kDoraSlots = 24;      // indicators; the field has one more for the -1
constexpr int kWaitSlots = 40;      // every kind could wait, and the -1

struct YakuLine {
  char name[kYakuNameBytes];  // empty: the line is unused
  int32_t han;
};

// One hand in and its score out. The order of the fields is the record's
// documented layout; the bridge copies script variables into it field by field.
struct HandRecord {
  // Results of EvaluateHand.
  YakuLine yaku[kYakuLines];  // the yaku of the chosen reading, in order
  int32_t fu;                 // rounded as for scoring (25 stays 25)
  int32_t han;                // dora included; a yakuman counts 100
  int32_t ron;                // ron payment
  int32_t dealer_share;       // what the dealer pays on a self-draw (each
                              // player's share when the dealer wins)
  int32_t others_share;       // what each non-dealer pays on a non-dealer's self-draw
  // The situation.
  int32_t self_draw;        // the winning tile was drawn
  int32_t riichi;           // 0 none, 1 riichi, 2 double riichi
  int32_t seat_wind;        // 0 east (the dealer) .. 3 north
  int32_t round_wind;       // 0 east .. 3 north
  int32_t after_kan;        // won on the replacement draw after a kan
  int32_t one_shot;         // riichi declared within the last go-around
  int32_t first_go_around;  // no call yet and the player's first turn
  int32_t last_tile;        // the last tile of the wall or its last discard
  int32_t dora[kDoraSlots + 1];  // indicator tile codes, ended by -1
  // The tiles: called melds first, three codes per meld (a kan shows three,
  // its fourth tile implied), then the concealed tiles; position 13 holds
  // the winning tile.
  int32_t tiles[kHandTiles];
  int32_t meld_kinds[kHandTiles];  // kConcealed, kChi (1, 2, 3), kPon, kOpenKan, kConcealedKan
  // Result of WaitingTiles: kinds, ended by -1.
  int32_t waits[kWaitSlots];
};

// Rule options, passed in explicitly. With in_force 0 the scorer applies its
// defaults: open tanyao and pinfu on a self-draw count, red fives do not
// (except with two players, where they always count).
struct Rules {
  int32_t in_force = 0;
  int32_t open_tanyao = 0;
  int32_t pinfu_tsumo = 0;
  int32_t red_fives = 0;
  int32_t players = 4;  // 2, 3 or 4
};

enum Shape : int32_t { kNoShape = 0, kFourSets = 1, kSevenPairs = 2, kThirteenOrphans = 3 };
enum ReadingType : int32_t { kReadingFourSets = 0, kReadingSevenPairs = 1, kReadingOrphans = 2 };

constexpr int kSets = 4;
constexpr int kMaxReadings = 3;
constexpr int32_t kSourceDiscard = 99;        // a concealed triplet completed by a discard
constexpr int32_t kSourceConcealedKan = -2;

// One way of reading a hand, with its score: 24 words in the documented order.
struct Decomposition {
  int32_t type;       // ReadingType
  int32_t pair_kind;  // type 0 only
  int32_t pair_fu;
  int32_t set_kind[kSets];    // a sequence by its lowest kind
  int32_t set_type[kSets];    // 1 sequence, 0 triplet or kan
  int32_t set_source[kSets];  // meld number 1.., 0 concealed, -2 concealed kan,
                              // 99 concealed triplet completed by a discard
  int32_t set_fu[kSets];
  int32_t total_fu;  // -1 while the reading has no yaku; rounded by the payments
  int32_t total_han;
  int32_t ron;
  int32_t dealer_share;
  int32_t others_share;
};
static_assert(sizeof(Decomposition) == 24 * sizeof(int32_t));

// The working state of one evaluation, for callers and tests that want to
// see every reading and not only the chosen one.
struct Evaluation {
  Decomposition readings[kMaxReadings];
  YakuLine yaku[kMaxReadings][kYakuLines];
  int count = 0;     // readings found
  int chosen = -1;   // index of the chosen reading, -1 when none
};

// Which winning shape the concealed tiles form (meld kind 0 only; a code
// below 0 or above 399 ends the counting): a Shape.
int32_t IsWinningShape(const HandRecord& hand);

// The kinds that would complete the hand with the tile at position 13
// treated as absent; written to hand.waits (ended by -1). Returns how many.
int32_t WaitingTiles(HandRecord& hand);

// Scores the hand. Returns the ron payment of the chosen reading, or 0 when
// the tiles form no winning shape (the result fields are then left as they
// were) or no reading has a yaku. Otherwise the result fields are cleared and
// filled from the chosen reading. When work is given it receives every reading.
int32_t EvaluateHand(HandRecord& hand, const Rules& rules, Evaluation* work = nullptr);

}  // namespace mj
