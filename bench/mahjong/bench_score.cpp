// Scorer throughput on random winning hands: full evaluations, and the wait
// search the computer players run on every discard.
//
// Hands are made from a real tile set: a pair and four sets (sometimes seven
// pairs), some sets called as chi, pon or kan, a random winning tile, random
// situation and one or two dora indicators. The same fixed seed every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mahjong/score.h"

namespace {

// One generated hand and the rule switches it is scored under.
struct Sample {
  mj::HandRecord hand;
  mj::Rules rules;
};

class HandMaker {
 public:
  explicit HandMaker(uint32_t seed) : rng_(seed) {}

  // Fills hand and rules from a fresh tile supply. It returns false when the random picks run out
  // of tiles, and the sample is then thrown away. One call in eight tries seven pairs.
  bool Make(Sample* s) {
    for (int k = 0; k < mj::kKinds; ++k) {
      // left_ counts the tiles still available per kind (4 for valid kinds, 0 otherwise); copies_
      // drives the copy digit handed out by Code.
      left_[k] = mj::kTables.valid[k] ? 4 : 0;
      copies_[k] = 4;
    }
    s->hand = mj::HandRecord{};
    s->rules = mj::Rules{};
    std::vector<int> concealed;
    int pos = 0;
    if (Roll(8) == 0) {
      if (!SevenPairs(&concealed)) return false;
    } else if (!FourSets(s, &pos, &concealed)) {
      return false;
    }
    std::shuffle(concealed.begin(), concealed.end(), rng_);
    // Called tiles already fill the first positions; the shuffled concealed tiles follow them.
    for (int kind : concealed) s->hand.tiles[pos++] = Code(kind);
    // Every hand shape made here fills 14 positions, so closed depends on meld_kinds[0]. Called
    // sets and kans are written first, so a zero there means none were made.
    Situation(s, pos == 14 && s->hand.meld_kinds[0] == 0);
    return true;
  }

 private:
  int Roll(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  int AnyKind() {
    // The 34 tile kinds: three suits of nine, with the tens digit naming the suit, then the seven
    // kinds 31 to 37.
    static const int kAll[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18,
                               19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37};
    return kAll[Roll(34)];
  }
  // A tile code is the kind times ten plus a copy index counting down from 3: the first tile of
  // kind 5 is 53, the next 52.
  int32_t Code(int kind) { return kind * 10 + --copies_[kind]; }
  bool Take(int kind, int n) {
    if (left_[kind] < n) return false;
    left_[kind] -= n;
    return true;
  }

  bool SevenPairs(std::vector<int>* out) {
    for (int i = 0; i < 7; ++i) {
      int k = AnyKind();
      // left_[k] < 4 rejects a kind already used, so a repeated pick fails the whole hand.
      if (left_[k] < 4 || !Take(k, 2)) return false;  // seven different kinds
      out->insert(out->end(), {k, k});
    }
    return true;
  }

  bool FourSets(Sample* s, int* pos, std::vector<int>* concealed) {
    int pair = AnyKind();
    if (!Take(pair, 2)) return false;
    for (int i = 0; i < 4; ++i) {
      int k = AnyKind();
      // A run needs a suit kind ending in 7 or lower, so k+2 stays in the suit (7 gives 7, 8, 9);
      // runs are chosen two times in three.
      bool run = mj::IsSuit(k) && k % 10 <= 7 && Roll(3) != 0;
      if (run ? !(Take(k, 1) && Take(k + 1, 1) && Take(k + 2, 1)) : !Take(k, 3)) return false;
      int call = Roll(6);  // 0, 1: called; 2: a kan when a triplet; else concealed
      int32_t meld = call <= 1 ? (run ? mj::kChi : mj::kPon) : 0;
      // A kan takes a fourth tile; when none is left, the triplet stays concealed.
      if (!run && call == 2 && Take(k, 1)) meld = Roll(2) ? mj::kOpenKan : mj::kConcealedKan;
      if (meld == 0) {
        concealed->insert(concealed->end(), {k, run ? k + 1 : k, run ? k + 2 : k});
        continue;
      }
      for (int j = 0; j < 3; ++j) {
        s->hand.tiles[*pos] = Code(run ? k + j : k);
        // Chi tiles record their place in the run as 1, 2 or 3; tiles of other melds record the
        // meld kind.
        s->hand.meld_kinds[(*pos)++] = meld == mj::kChi ? j + 1 : meld;
      }
    }
    concealed->insert(concealed->end(), {pair, pair});
    return true;
  }

  void Situation(Sample* s, bool closed) {
    mj::HandRecord& h = s->hand;
    h.self_draw = Roll(3) == 0;
    h.riichi = closed && Roll(2) ? 1 : 0;
    h.one_shot = h.riichi && Roll(5) == 0;
    h.seat_wind = Roll(4);
    h.round_wind = Roll(2);
    h.last_tile = Roll(40) == 0;
    int n = 1 + Roll(2);
    // Indicators use copy index 0; the entry after the last one is set to -1.
    for (int i = 0; i < n; ++i) h.dora[i] = AnyKind() * 10;
    h.dora[n] = -1;
    s->rules.in_force = Roll(2);
    s->rules.open_tanyao = Roll(2);
    s->rules.red_fives = Roll(2);
  }

  std::mt19937 rng_;
  int left_[mj::kKinds];
  int copies_[mj::kKinds];
};

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> out;
    HandMaker maker(20240601);
    Sample s;
    while (out.size() < 4096) {
      // Only hands that IsWinningShape accepts are kept, until there are 4096 of them.
      if (maker.Make(&s) && mj::IsWinningShape(s.hand) != mj::kNoShape) out.push_back(s);
    }
    return out;
  }();
  return samples;
}

void BM_EvaluateHand(benchmark::State& state) {
  const std::vector<Sample>& samples = Samples();
  size_t i = 0;
  int64_t paid = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so masking with size minus one cycles through all samples; copying
    // the sample is part of the timed loop.
    Sample s = samples[i++ & (samples.size() - 1)];
    paid += mj::EvaluateHand(s.hand, s.rules);
    benchmark::DoNotOptimize(s.hand);
  }
  benchmark::DoNotOptimize(paid);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateHand);

void BM_WaitingTiles(benchmark::State& state) {
  const std::vector<Sample>& samples = Samples();
  size_t i = 0;
  for (auto _ : state) {
    mj::HandRecord h = samples[i++ & (samples.size() - 1)].hand;
    benchmark::DoNotOptimize(mj::WaitingTiles(h));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaitingTiles);

}  // namespace

BENCHMARK_MAIN();
