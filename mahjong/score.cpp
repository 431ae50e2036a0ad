// Scoring a hand: fu of each reading, finishing (the no-yaku mark, the
// 20 -> 30 fu rule), payments with the limit table, and the choice of the
// reading that goes to the hand record.
#include <algorithm>
#include <cstring>

#include "mahjong/reading.h"

namespace mj {
namespace {

bool HasSequenceAt(const Decomposition& d, int kind) {
  for (int i = 0; i < kSets; ++i) {
    if (d.set_type[i] == 1 && d.set_kind[i] == kind) return true;
  }
  return false;
}

bool HasTripletOf(const Decomposition& d, int kind) {
  for (int i = 0; i < kSets; ++i) {
    if (d.set_type[i] == 0 && d.set_kind[i] == kind) return true;
  }
  return false;
}

bool InsideSequence(const Decomposition& d, int kind) {
  for (int i = 0; i < kSets; ++i) {
    if (d.set_type[i] == 1 && kind >= d.set_kind[i] && kind <= d.set_kind[i] + 2) return true;
  }
  return false;
}

int PairFu(const HandFacts& f, int pair) {
  int fu = 0;
  if (f.seat_kind >= 0 && pair == f.seat_kind) fu += 2;
  if (f.round_kind >= 0 && pair == f.round_kind && f.round_kind != f.seat_kind) fu += 2;
  if (IsDragon(pair)) fu += 2;
  return fu;
}

// Edge, closed and single waits, and (as this scorer counts it) a wait on
// either of two pairs: 2 fu each, at most once.
int WaitFu(const Decomposition& d, int w) {
  bool edge = IsSuit(w) && ((w % 10 == 3 && HasSequenceAt(d, w - 2)) ||
                            (w % 10 == 7 && HasSequenceAt(d, w)));
  if (edge) return 2;
  if (HasSequenceAt(d, w - 1) || w == d.pair_kind) return 2;
  return HasTripletOf(d, w) ? 2 : 0;
}

// The base points of a limit hand (6 han and more).
int32_t LimitBase(int32_t han) {
  if (han >= 300) return 480;
  if (han >= 200) return 320;
  if (han >= 13) return 160;
  if (han >= 11) return 120;
  if (han >= 8) return 80;
  return 60;
}

int32_t Hundreds(int32_t points) { return (points + 99) / 100; }

void ClearResults(HandRecord& h) {
  std::memset(h.yaku, 0, sizeof h.yaku);
  h.fu = h.han = h.ron = h.dealer_share = h.others_share = 0;
}

}  // namespace

HandFacts GatherFacts(const HandRecord& h) {
  HandFacts f{};
  const KindTables& t = kTables;
  for (int pos = 0; pos < kHandTiles; ++pos) {
    int k = KindOf(h.tiles[pos]);
    f.kinds[pos] = k;
    ++f.count[k];
    if (IsSuit(k)) ++f.suit_tiles[k / 10];
    f.honours += IsHonour(k);
    f.winds += IsWind(k);
    f.dragons += IsDragon(k);
    f.terminals += t.terminal[k];
    f.term_or_honour += t.terminal_or_honour[k];
    f.simples += t.simple[k];
    f.greens += t.green[k];
    f.char_sum += t.char_value[k];
    bool kan = h.meld_kinds[pos] == kConcealedKan || h.meld_kinds[pos] == kOpenKan;
    f.kan_tiles += kan;
    if (kan && pos % 3 == 0) f.char_sum += t.char_value[k];  // the unshown fourth tile
  }
  f.win_kind = f.kinds[kWinningPos];
  f.seat_kind = h.seat_wind >= 0 && h.seat_wind <= 3 ? kFirstWind + h.seat_wind : -1;
  f.round_kind = h.round_wind >= 0 && h.round_wind <= 3 ? kFirstWind + h.round_wind : -1;
  f.dealer = h.seat_wind == 0;
  return f;
}

void ComputeFu(const HandRecord& h, const HandFacts& f, Decomposition& d) {
  if (d.type == kReadingSevenPairs) {
    d.total_fu = 25;
    return;
  }
  if (d.type == kReadingOrphans) {
    d.total_fu = 30;
    return;
  }
  int fu = h.self_draw ? 22 : IsClosedReading(d) ? 30 : 20;
  d.pair_fu = PairFu(f, d.pair_kind);
  fu += d.pair_fu;
  int w = f.win_kind;
  fu += WaitFu(d, w);
  // A concealed triplet finished by someone else's discard is scored as an
  // open one, and no longer counts as concealed (source 99).
  if (!h.self_draw && w != d.pair_kind && !InsideSequence(d, w)) {
    for (int i = 0; i < kSets; ++i) {
      if (d.set_type[i] == 0 && d.set_kind[i] == w) {
        d.set_source[i] = kSourceDiscard;
        d.set_fu[i] /= 2;
      }
    }
  }
  for (int i = 0; i < kSets; ++i) fu += d.set_fu[i];
  d.total_fu = fu;
}

void FinishReading(const Tally& t, Decomposition& d) {
  d.total_han = t.total_han;
  if (t.yaku_han == 0) {
    d.total_fu = -1;
  } else if (t.yaku_han == 1 && d.total_fu == 20) {
    d.total_fu = 30;
  }
}

bool ComputePayments(Decomposition& d, bool dealer) {
  if (d.total_fu != 25) d.total_fu = (d.total_fu + 9) / 10 * 10;
  if (d.total_fu <= 0) return false;
  int32_t han = std::max(d.total_han, 0);
  if (han >= 6) {
    int32_t b = LimitBase(han);
    d.ron = dealer ? 3 * b : 2 * b;
    d.dealer_share = b;
    d.others_share = dealer ? b : b / 2;
    return true;
  }
  int32_t c = std::min(kHanMultiplier[han] * d.total_fu, 2000);
  d.ron = Hundreds((dealer ? 6 : 4) * c);
  d.dealer_share = Hundreds(2 * c);
  d.others_share = dealer ? Hundreds(2 * c) : Hundreds(c);
  return true;
}

int32_t EvaluateHand(HandRecord& hand, const Rules& rules, Evaluation* work) {
  if (IsWinningShape(hand) == kNoShape) return 0;
  ClearResults(hand);
  Evaluation local;
  Evaluation& ev = work ? *work : local;
  ev = Evaluation{};
  ev.count = FindReadings(hand, ev.readings);
  HandFacts facts = GatherFacts(hand);

  // Every reading is scored. A reading without yaku (fu -1, rounded to 0)
  // pays nothing and so cannot beat one that has yaku; it does not stop the
  // readings after it, which may well have yaku of their own.
  for (int i = 0; i < ev.count; ++i) {
    Decomposition& d = ev.readings[i];
    Tally tally{ev.yaku[i]};
    ComputeFu(hand, facts, d);
    FindYaku(hand, rules, facts, d, tally);
    FinishReading(tally, d);
    ComputePayments(d, facts.dealer);
  }

  // A reading replaces the best so far when it pays at least as much and has
  // at least as many han: among equal ones the later wins. A reading without
  // yaku is no win at all, however many dora it holds, so it is never chosen
  // and the result fields stay cleared.
  int32_t best_ron = 0, best_han = 0;
  for (int i = 0; i < ev.count; ++i) {
    const Decomposition& d = ev.readings[i];
    if (d.total_fu <= 0) continue;
    if (d.ron >= best_ron && d.total_han >= best_han) {
      ev.chosen = i;
      best_ron = d.ron;
      best_han = d.total_han;
    }
  }
  if (ev.chosen < 0) return 0;
  const Decomposition& d = ev.readings[ev.chosen];
  std::memcpy(hand.yaku, ev.yaku[ev.chosen], sizeof hand.yaku);
  hand.fu = d.total_fu;
  hand.han = d.total_han;
  hand.ron = d.ron;
  hand.dealer_share = d.dealer_share;
  hand.others_share = d.others_share;
  return hand.ron;
}

}  // namespace mj
