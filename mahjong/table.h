// The table operations the script asks of the engine: seat winds, sorting and
// dealing a hand, riichi candidates, kans, pon and chi, furiten and waits,
// evaluating a hand into the last-result record, publishing that result,
// and the settlement of an exhaustive draw.
//
// Each works on the staging state; a player index outside 0..3, a tile code
// outside the tables or a hand that cannot hold the meld asked for leaves the
// state as it was and gives 0 (or -1 where the result is a tile).
#pragma once
#include <cstdint>

#include "mahjong/staging.h"

namespace mj {

void SeatWinds(Staging& s);
// Puts the concealed positions (after the meld groups) in ascending order.
void SortHand(HandArrays h);
void Deal(MahjongState& st);
int32_t RiichiCandidates(Staging& s);
int32_t CanKan(Staging& s, int32_t own_turn);
int32_t Kan(Staging& s, int p, int32_t tile);
int32_t Pon(Staging& s, int p, int32_t tile);
int32_t Chi(Staging& s, int p, int32_t tile, int32_t lowest);
int32_t Furiten(Staging& s, int p);
int32_t WaitCount(Staging& s, int p);
// The hand record of player p's hand and situation, indicators included;
// false for a p outside 0..3.
bool BuildRecord(Staging& s, int p, HandRecord* out);
// Evaluates player p's hand into st.last; the ron payment (0: no win).
int32_t Evaluate(MahjongState& st, int p);
void PublishResult(MahjongState& st);
int32_t ExhaustiveDraw(Staging& s);

// The waiting kinds of a hand (position 13 ignored), into waits; the count.
int32_t HandWaits(HandArrays h, HandRecord* scratch);
// Leading positions whose meld kind is not 0.
int MeldPositions(const int32_t* melds);

}  // namespace mj
