// The steps of scoring one reading of a hand, shared by the scorer's source
// files (and by tests that build a reading by hand to reach a rule directly).
//
// An evaluation runs: find the readings (shape.cpp), then for each reading
// ComputeFu, FindYaku (with dora), FinishReading and ComputePayments
// (score.cpp, yaku.cpp).
#pragma once
#include <cstdint>

#include "mahjong/score.h"

namespace mj {

// Per-kind counts of the concealed tiles (meld kind 0) of positions 0..end-1;
// a code below 0 or above 399 ends the counting.
void CountConcealed(const HandRecord& hand, int end, int counts[kKinds]);

// Which Shape the counted tiles form.
int32_t ShapeOfCounts(const int counts[kKinds]);

// Up to kMaxReadings readings of the hand: pair and four sets (called melds
// first, then one split of the concealed tiles per pair candidate), else
// thirteen orphans, then seven pairs when room is left. Each reading starts
// with zero fu, han and payments. Returns how many were found.
int FindReadings(const HandRecord& hand, Decomposition out[kMaxReadings]);

// A set is open when it came from a called meld (source 1..) other than a
// concealed kan; a reading is closed when no set is open.
inline bool IsOpenSet(int32_t source) { return source % kSourceDiscard > 0; }
bool IsClosedReading(const Decomposition& d);

// What the yaku conditions ask about the 14 tiles themselves, the same for
// every reading of a hand; gathered once per evaluation.
struct HandFacts {
  int kinds[kHandTiles];   // the kind at each position
  int count[kKinds];       // all 14 positions per kind
  int suit_tiles[3];       // characters, circles, bamboo
  int honours, winds, dragons, terminals, term_or_honour, simples, greens;
  int kan_tiles;           // positions belonging to a kan
  int char_sum;            // character values, each kan's counted once more
  int win_kind;            // the kind of the tile at position 13
  int seat_kind;           // kind of the seat wind, -1 when out of range
  int round_kind;          // kind of the round wind, -1 when out of range
  bool dealer;             // the seat wind is east
};
HandFacts GatherFacts(const HandRecord& hand);

// The han counters of the reading being scored: yaku han (yaku only) and
// total han (dora included), with the reading's yaku list.
struct Tally {
  YakuLine* lines;  // kYakuLines lines
  int32_t yaku_han = 0;
  int32_t total_han = 0;
};

// Writes a line into the first unused line; with all lines in use the last
// line becomes "その他" and takes the han on top of its own.
void AddYakuLine(YakuLine* lines, const char* name, int32_t han);

void ComputeFu(const HandRecord& hand, const HandFacts& facts, Decomposition& d);
// The yaku of the reading's path, dora included. May change the reading's
// total fu (pinfu).
void FindYaku(const HandRecord& hand, const Rules& rules, const HandFacts& facts,
              Decomposition& d, Tally& tally);
// Counts the dora of the hand (indicators, then red fives) and adds the line.
void AddDora(const HandRecord& hand, const Rules& rules, const HandFacts& facts, Tally& tally);
// Total han from the counters; the no-yaku mark (fu -1); 20 fu becomes 30
// when a single han of yaku is all the hand has.
void FinishReading(const Tally& tally, Decomposition& d);
// Rounds the fu and fills the payments. False for the no-yaku mark.
bool ComputePayments(Decomposition& d, bool dealer);

}  // namespace mj
