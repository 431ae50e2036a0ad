// Winning shapes, waits and the readings of a hand.
//
// Everything here works on per-kind counts. The pair-and-four-sets test tries
// each pair in turn and then splits the rest with one greedy scan from the
// lowest kind up: the count left at a kind decides what is taken there (one
// or two sequences, a triplet, or a triplet and a sequence), which is enough
// to decide the shape. Readings come from the same scan, so a pair gives at
// most one reading (111222333 reads as three triplets, never as three runs).
#include <algorithm>
#include <cstring>

#include "mahjong/reading.h"

namespace mj {
namespace {

// Sets found by one split, appended after the called melds of a reading.
struct SetSink {
  Decomposition* d;  // null: only test the shape
  int used;          // sets already in the reading
};

bool TakeSet(SetSink& sink, int kind, bool sequence) {
  if (!sink.d) return true;
  // A reading holds four sets; a hand whose meld marks disagree with its
  // tiles could ask for more, and such a split is no reading at all.
  if (sink.used >= kSets) return false;
  int i = sink.used++;
  sink.d->set_kind[i] = kind;
  sink.d->set_type[i] = sequence ? 1 : 0;
  sink.d->set_source[i] = 0;
  sink.d->set_fu[i] = sequence ? 0 : kTables.triplet_fu[kind] * 2;
  return true;
}

bool TakeSequence(int c[kKinds], SetSink& sink, int kind, int n) {
  if (c[kind + 1] < n || c[kind + 2] < n) return false;
  c[kind] -= n;
  c[kind + 1] -= n;
  c[kind + 2] -= n;
  for (int i = 0; i < n; ++i) {
    if (!TakeSet(sink, kind, true)) return false;
  }
  return true;
}

bool TakeTriplet(int c[kKinds], SetSink& sink, int kind) {
  c[kind] -= 3;
  return TakeSet(sink, kind, false);
}

// Splits the counts (pair already taken away) into sets, consuming c.
bool SplitSets(int c[kKinds], SetSink& sink) {
  for (int k = 1; k <= 29; ++k) {
    bool ok = true;
    switch (c[k]) {
      case 0: break;
      case 1: ok = TakeSequence(c, sink, k, 1); break;
      case 2: ok = TakeSequence(c, sink, k, 2); break;
      case 3: ok = TakeTriplet(c, sink, k); break;
      case 4: ok = TakeTriplet(c, sink, k) && TakeSequence(c, sink, k, 1); break;
      default: ok = false;  // five or more of a kind: tiles would be left over
    }
    if (!ok) return false;
  }
  for (int k = 31; k <= 37; ++k) {
    if (c[k] == 3) {
      if (!TakeTriplet(c, sink, k)) return false;
    } else if (c[k] != 0) {
      return false;
    }
  }
  return true;
}

bool IsThirteenOrphans(const int counts[kKinds]) {
  int held = 0;
  for (int k = 0; k < kKinds; ++k) {
    if (!kTables.orphan[k]) continue;
    if (counts[k] == 0) return false;
    held += counts[k];
  }
  return held == kHandTiles;
}

bool IsSevenPairs(const int counts[kKinds]) {
  int pairs = 0;
  for (int k = 0; k < kKinds; ++k) pairs += counts[k] >= 2;
  return pairs >= 7;
}

bool HasFourSets(const int counts[kKinds]) {
  for (int pair = 0; pair < kKinds; ++pair) {
    if (counts[pair] < 2) continue;
    int c[kKinds];
    std::memcpy(c, counts, sizeof c);
    c[pair] -= 2;
    SetSink sink{nullptr, 0};
    if (SplitSets(c, sink)) return true;
  }
  return false;
}

// The called melds as the first sets of every reading. Returns how many.
int TakeMelds(const HandRecord& hand, Decomposition& d) {
  int sets = 0, number = 0;
  for (int g = 0; g < kHandTiles && sets < kSets; g += 3) {
    int32_t mk = hand.meld_kinds[g];
    if (mk != kChi && mk != kPon && mk != kOpenKan && mk != kConcealedKan) continue;
    ++number;
    int kind = KindOf(hand.tiles[g]);
    int fu = kTables.triplet_fu[kind];
    d.set_kind[sets] = kind;
    d.set_type[sets] = 0;
    d.set_source[sets] = number;
    if (mk == kChi) {
      // A sequence goes by its lowest kind, whatever order its tiles were given in.
      for (int i = g + 1; i < std::min(g + 3, kHandTiles); ++i) {
        d.set_kind[sets] = std::min(d.set_kind[sets], KindOf(hand.tiles[i]));
      }
      d.set_type[sets] = 1;
      fu = 0;
    } else if (mk == kOpenKan) {
      fu *= 4;
    } else if (mk == kConcealedKan) {
      d.set_source[sets] = kSourceConcealedKan;
      fu *= 8;
    }
    d.set_fu[sets] = fu;
    ++sets;
  }
  return sets;
}

}  // namespace

void CountConcealed(const HandRecord& hand, int end, int counts[kKinds]) {
  std::fill(counts, counts + kKinds, 0);
  for (int i = 0; i < end; ++i) {
    int32_t code = hand.tiles[i];
    if (code < 0 || code > 399) break;
    if (hand.meld_kinds[i] == kConcealed) ++counts[code / 10];
  }
}

int32_t ShapeOfCounts(const int counts[kKinds]) {
  if (IsThirteenOrphans(counts)) return kThirteenOrphans;
  if (IsSevenPairs(counts)) return kSevenPairs;
  return HasFourSets(counts) ? kFourSets : kNoShape;
}

int32_t IsWinningShape(const HandRecord& hand) {
  int counts[kKinds];
  CountConcealed(hand, kHandTiles, counts);
  return ShapeOfCounts(counts);
}

int32_t WaitingTiles(HandRecord& hand) {
  int counts[kKinds];
  CountConcealed(hand, kWinningPos, counts);  // the tile at 13 counts as absent
  int n = 0;
  for (int k = 0; k < kKinds; ++k) {
    if (!kTables.valid[k] || counts[k] >= 4) continue;
    ++counts[k];
    if (ShapeOfCounts(counts) != kNoShape) hand.waits[n++] = k;
    --counts[k];
  }
  hand.waits[n] = -1;
  return n;
}

bool IsClosedReading(const Decomposition& d) {
  for (int i = 0; i < kSets; ++i) {
    if (IsOpenSet(d.set_source[i])) return false;
  }
  return true;
}

int FindReadings(const HandRecord& hand, Decomposition out[kMaxReadings]) {
  Decomposition base{};
  int melds = TakeMelds(hand, base);
  int counts[kKinds];
  CountConcealed(hand, kHandTiles, counts);

  int n = 0;
  for (int pair = 0; pair < kKinds && n < kMaxReadings; ++pair) {
    if (counts[pair] < 2) continue;
    int c[kKinds];
    std::memcpy(c, counts, sizeof c);
    c[pair] -= 2;
    Decomposition d = base;
    d.type = kReadingFourSets;
    d.pair_kind = pair;
    SetSink sink{&d, melds};
    // Tiles of kinds the scan never visits (0, 30, 38, 39: only garbage
    // codes have them) can leave a split short of four sets; such a split
    // is no reading, rather than one with a phantom set.
    if (SplitSets(c, sink) && sink.used == kSets) out[n++] = d;
  }
  if (n == 0 && IsThirteenOrphans(counts)) {
    out[n] = Decomposition{};
    out[n++].type = kReadingOrphans;
  }
  if (n < kMaxReadings && IsSevenPairs(counts)) {
    out[n] = Decomposition{};
    out[n++].type = kReadingSevenPairs;
  }
  return n;
}

}  // namespace mj
