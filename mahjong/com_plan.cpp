// Planning the computer players' target hands: the kind classes, the
// building blocks (pair, triplet, sequence), the recipes, the styles that
// choose them, and the plan builtin's order, progress counters and
// reservations.
//
// Every "draw until" loop is bounded: a recipe that cannot be built with the
// tiles this table has (the three-colour hands with three players, whose
// characters 2 to 8 are missing) is given up and the all-sequences hand is
// planned instead, so planning always ends and never plans a missing kind.
#include <algorithm>
#include <cstring>

#include "mahjong/com.h"
#include "mahjong/wall.h"
#include "runtime/vm.h"

namespace mj {
namespace {

// The draw loops give up after this many picks and mark the plan failed; ComPlan then replaces it
// with the all-sequences hand.
constexpr int kMaxDraws = 1000;  // a loop that has not found a kind by then never will

// Every helper below takes its random values through this one call, so adding, removing or
// reordering a call changes every later outcome of the same plan and of the plans after it.
int R() { return rt::NextRandom(); }

// Class bits of the kinds: for triplets, for sequences (by their lowest
// kind) and for pairs.
struct ClassBits {
  uint8_t triplet[kKinds];
  uint8_t sequence[kKinds];
  uint8_t pair[kKinds];
};

// Bits shared by all three tables: 1 is set on every kind that can be chosen at all, and 4, 8 and
// 16 mark the three suits. For triplets, 2 marks simples, 128 marks terminals and honours, and 64
// marks dragons. For pairs, 2 marks simples, 64 marks terminals and honours, and 128 marks
// dragons. A class c selects kinds through the mask 1 << c.
constexpr ClassBits MakeClassBits() {
  ClassBits b{};
  for (int suit = 0; suit < 3; ++suit) {
    for (int n = 1; n <= 9; ++n) {
      int k = suit * 10 + n;
      // 4 << suit gives 4, 8 or 16, which are the masks of classes 2, 3 and 4 (SuitClass).
      uint8_t suit_bit = static_cast<uint8_t>(4 << suit);
      bool end = n == 1 || n == 9;
      b.triplet[k] = static_cast<uint8_t>(1 | (end ? 128 : 2) | suit_bit);
      b.pair[k] = static_cast<uint8_t>(1 | (end ? 64 : 2) | suit_bit);
      // A sequence is indexed by its lowest kind, so only numbers 1 to 7 get bits. Starts 2 to 6
      // are all simples (bit 2). Starts 1 and 7 contain a terminal (64|128). For example, start 4
      // of suit 1 gives 1|8|2 = 11.
      if (n <= 7) b.sequence[k] = static_cast<uint8_t>(1 | suit_bit | (n >= 2 && n <= 6 ? 2 : 0) | (n == 1 || n == 7 ? 192 : 0));
    }
  }
  // Honours are kinds 31 to 37, and 35 to 37 are the dragons. They never get sequence bits, so a
  // sequence draw never lands on them.
  for (int k = 31; k <= 37; ++k) {
    bool dragon = k >= 35;
    b.triplet[k] = static_cast<uint8_t>(1 | 32 | 128 | (dragon ? 64 : 0));
    b.pair[k] = static_cast<uint8_t>(1 | 32 | 64 | (dragon ? 128 : 0));
  }
  return b;
}

constexpr ClassBits kBits = MakeClassBits();

// The workspace of one plan.
struct Plan {
  // Copies of each kind still free for this plan (pool). Target kind per hand position, with -1
  // meaning empty. How each position is to be obtained (naki: 0 concealed, kPon, or kChi plus the
  // offset within the sequence).
  int players;
  int seat_wind;  // the first computer player's wind, for class 7 triplets
  int pool[kKinds];
  int target[kHandTiles];
  int naki[kHandTiles];
  int riichi, calls;
  bool failed;

  // Positions fill from the front, so the first -1 is also the count of planned tiles. A full plan
  // returns kHandTiles, which ComPlan requires.
  int Free() const {
    for (int i = 0; i < kHandTiles; ++i)
      if (target[i] == -1) return i;
    return kHandTiles;
  }
  // A set appended past the end of the hand marks the plan failed rather than writing out of
  // range.
  void Append(int kind, int plan) {
    int at = Free();
    if (at >= kHandTiles) {
      failed = true;
      return;
    }
    target[at] = kind;
    naki[at] = plan;
    --pool[kind];
  }
  bool Allowed(int kind) const {
    // Kind 34 is excluded at three-player tables, and so is any kind whose pool is empty.
    return kind > 0 && kind < kKinds && pool[kind] > 0 && !(players == 3 && kind == 34);
  }
};

void ResetPlan(Plan& p, int players, int seat_wind) {
  p.players = players;
  p.seat_wind = seat_wind;
  // The pool starts as this table's full set of each kind, per plan. Plans of different computer
  // players therefore never subtract from each other.
  for (int k = 0; k < kKinds; ++k) p.pool[k] = TileSetCount(players, k);
  std::fill(std::begin(p.target), std::end(p.target), -1);
  std::fill(std::begin(p.naki), std::end(p.naki), 0);
  p.riichi = p.calls = 0;
  p.failed = false;
}

// With three players the characters class stands for every kind.
int Effective(const Plan& p, int cls) { return p.players == 3 && cls == 2 ? 0 : cls; }

// Class 8 selects bit 128 (terminal and honour triplets). Classes above 6 otherwise clamp to 64,
// so TripletMask(7) selects dragons, though AddTriplet resolves class 7 before this.
int TripletMask(int cls) { return cls == 8 ? 128 : 1 << std::clamp(cls, 0, 6); }
// Classes 7 and up, and negative classes, select every sequence. Class 6 selects sequences that
// hold a terminal.
int SequenceMask(int cls) { return cls >= 7 || cls < 0 ? 1 : 1 << cls; }
// Class 7 clamps to bit 128, which for pairs means dragon pairs.
int PairMask(int cls) { return 1 << std::clamp(cls, 0, 7); }

// Draws until pick(tries) succeeds; the plan fails when kMaxDraws draws
// found nothing. A plan that has failed already draws nothing more.
template <typename Pick>
void DrawUntil(Plan& p, Pick pick) {
  if (p.failed) return;
  // pick receives the try count. AddTriplet and AddSequence use it to fall back to class 0 (any
  // kind) after 99 misses, so a class with nothing left still yields a set.
  for (int tries = 0; tries < kMaxDraws; ++tries)
    if (pick(tries)) return;
  p.failed = true;
}

void AddPair(Plan& p, int cls) {
  int mask = PairMask(Effective(p, cls));
  DrawUntil(p, [&](int) {
    // The draw ranges over 0 to 39. Kinds without class bits (0, 10, 20, 30, 38, 39) are simply
    // rejected.
    int k = R() % 40;
    if (!(kBits.pair[k] & mask) || !p.Allowed(k) || p.pool[k] < 2) return false;
    p.Append(k, 0);
    p.Append(k, 0);
    return true;
  });
}

void Triplet(Plan& p, int k) {
  for (int j = 0; j < 3; ++j) p.Append(k, kPon);
}

void AddTriplet(Plan& p, int cls) {
  if (p.failed) return;
  cls = Effective(p, cls);
  // Class 7 means the first computer player's own wind. It is used only when three copies are
  // still free; otherwise it falls back to class 5 (any honour).
  if (cls == 7) {
    int wind = kFirstWind + p.seat_wind;
    if (p.seat_wind >= 0 && p.seat_wind <= 3 && p.Allowed(wind) && p.pool[wind] >= 3) {
      Triplet(p, wind);
      return;
    }
    cls = 5;
  }
  DrawUntil(p, [&](int tries) {
    int mask = TripletMask(tries >= 99 ? 0 : cls);
    int k = R() % 40;
    if (!(kBits.triplet[k] & mask) || !p.Allowed(k) || p.pool[k] < 3) return false;
    Triplet(p, k);
    return true;
  });
}

bool SequenceFits(const Plan& p, int s, int copies) {
  for (int j = 0; j < 3; ++j)
    if (!p.Allowed(s + j) || p.pool[s + j] < copies) return false;
  return true;
}

void Sequence(Plan& p, int s) {
  for (int j = 0; j < 3; ++j) p.Append(s + j, kChi + j);
}

void AddSequence(Plan& p, int cls) {
  cls = Effective(p, cls);
  DrawUntil(p, [&](int tries) {
    int mask = SequenceMask(tries >= 99 ? 0 : cls);
    // Starts 0 to 26 cover the three suits. Starts 0, 10 and 20 and starts 8 and 9 of each suit
    // have no bits and are redrawn.
    int s = R() % 27;
    if (!(kBits.sequence[s] & mask) || !SequenceFits(p, s, 1)) return false;
    Sequence(p, s);
    return true;
  });
}

void ASet(Plan& p, int cls) {
  // Two times in three a sequence, one time in three a triplet. EvenSet below makes it an even
  // split.
  if (R() % 3 != 0) AddSequence(p, cls); else AddTriplet(p, cls);
}

void EvenSet(Plan& p, int cls) {
  if (R() % 2 == 1) AddSequence(p, cls); else AddTriplet(p, cls);
}

// One of classes 2, 3 and 4, that is, one suit.
int SuitClass() { return 2 + R() % 3; }

// Sequences at the given starts; the plan fails when a kind is missing.
void FixedSequences(Plan& p, std::initializer_list<int> starts, bool check) {
  if (p.failed) return;
  // Every start is checked before any sequence is appended.
  for (int s : starts) {
    if (!SequenceFits(p, s, 1)) {
      if (check || p.players == 3) p.failed = true;
      if (p.failed) return;
    }
  }
  for (int s : starts) Sequence(p, s);
}

// --- recipes ---

void HalfFlushFlags(Plan& p) {
  p.riichi = R() % 2;
  // Calls are possible only when riichi was not chosen, and then one time in three. The second
  // random value is drawn only in that case.
  if (p.riichi == 0) p.calls = R() % 3 == 0;
}

void HalfFlushWith(Plan& p, int s) {
  HalfFlushFlags(p);
  // A pair of honours (class 5). Then a triplet of the suit one time in three, otherwise of
  // honours. The rest of the hand is sets of suit s.
  AddPair(p, 5);
  if (R() % 3 == 1) AddTriplet(p, s); else AddTriplet(p, 5);
  AddSequence(p, s);
  ASet(p, s);
  ASet(p, s);
}

void HalfFlush(Plan& p) { HalfFlushWith(p, SuitClass()); }

void RiichiSequences(Plan& p) {
  p.riichi = 1;
  p.calls = 0;
  AddPair(p, 0);
  AddSequence(p, 0);
  AddSequence(p, 6);
  EvenSet(p, 0);
  EvenSet(p, 0);
}

void Tanyao(Plan& p) {
  p.riichi = 0;
  p.calls = R() % 3 == 0;
  AddPair(p, 1);
  AddSequence(p, 1);
  AddSequence(p, 1);
  EvenSet(p, 1);
  EvenSet(p, 1);
}

void Flush(Plan& p) {
  int s = SuitClass();
  HalfFlushFlags(p);
  // With three players the characters class has no pair kinds, so the pair is drawn from any kind
  // instead.
  AddPair(p, p.players == 3 && s == 2 ? 0 : s);
  AddTriplet(p, s);
  AddSequence(p, s);
  ASet(p, s);
  ASet(p, s);
}

void ThirteenOrphans(Plan& p) {
  static const int kOrphans[13] = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37};
  p.riichi = 1;
  p.calls = 0;
  // A fixed list, not a drawn kind: north belongs to it at every table.
  for (int k : kOrphans) {
    if (p.pool[k] < 1) {
      p.failed = true;
      return;
    }
    p.Append(k, 0);
  }
  // The fourteenth tile duplicates one of the thirteen, picked at random.
  int k = kOrphans[R() % 13];
  if (p.pool[k] < 1) p.failed = true; else p.Append(k, 0);
}

void AllSequences(Plan& p) {
  p.riichi = 1;
  p.calls = 0;
  AddPair(p, 0);
  for (int i = 0; i < 4; ++i) AddSequence(p, 0);
}

void DoubleSequence(Plan& p) {
  p.riichi = 1;
  p.calls = 0;
  AddPair(p, 0);
  // Both copies of the sequence must fit, so each of its three kinds needs at least two copies
  // left in the pool.
  DrawUntil(p, [&](int) {
    int suit = R() % 3;
    int s = suit * 10 + 1 + R() % 7;
    if (!SequenceFits(p, s, 2)) return false;
    Sequence(p, s);
    Sequence(p, s);
    return true;
  });
  AddSequence(p, 0);
  AddTriplet(p, 0);
}

void SevenPairs(Plan& p) {
  p.riichi = 1;
  p.calls = 0;
  for (int pair = 0; pair < 7; ++pair) {
    DrawUntil(p, [&](int) {
      int k;
      if (R() % 4 == 0) {
        int suit = R() % 3;
        k = suit * 10 + 1 + R() % 9;
      } else {
        k = 31 + R() % 7;
      }
      if (!p.Allowed(k) || p.pool[k] < 3) return false;
      p.Append(k, 0);
      p.Append(k, 0);
      return true;
    });
  }
}

void ThreeColourCalls(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  int t = 1 + R() % 7;
  // The same starting number in all three suits. With check false the plan fails here only at
  // three-player tables.
  FixedSequences(p, {t, t + 10, t + 20}, false);
  AddTriplet(p, 0);
  AddPair(p, 0);
}

void Triplets(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  AddPair(p, 0);
  for (int i = 0; i < 4; ++i) AddTriplet(p, 0);
}

void ValueTiles(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  AddPair(p, 0);
  AddTriplet(p, 6);
  AddTriplet(p, 5);
  AddSequence(p, 0);
  AddSequence(p, 0);
}

void ThreeColour(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  AddPair(p, 0);
  DrawUntil(p, [&](int) {
    int t = 1 + R() % 7;
    // All three sequences are tested before FixedSequences is called, so the check there cannot
    // fail. A start without room is just redrawn.
    if (!SequenceFits(p, t, 1) || !SequenceFits(p, t + 10, 1) || !SequenceFits(p, t + 20, 1)) return false;
    FixedSequences(p, {t, t + 10, t + 20}, true);
    return true;
  });
  AddTriplet(p, 0);
}

void MixedRiichi(Plan& p) {
  if (R() % 3 != 0) RiichiSequences(p); else HalfFlushWith(p, 3);
}

void Straight(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  AddPair(p, 0);
  DrawUntil(p, [&](int) {
    int s = (R() % 3) * 10;
    // Starts 1, 4 and 7 of one suit make the 1-to-9 run.
    if (!SequenceFits(p, s + 1, 1) || !SequenceFits(p, s + 4, 1) || !SequenceFits(p, s + 7, 1)) return false;
    FixedSequences(p, {s + 1, s + 4, s + 7}, true);
    return true;
  });
  AddTriplet(p, 0);
}

void TanyaoOrHalfFlush(Plan& p) {
  if (R() % 2 == 1) Tanyao(p); else HalfFlush(p);
  // Whatever the chosen recipe set, calls are forced on and riichi is redrawn with a coin flip.
  p.calls = 1;
  p.riichi = R() % 2;
}

void ChosenKinds(Plan& p) {
  static const int kSetKinds[] = {11, 12, 13, 14, 16, 17, 18, 21, 22, 23, 24, 26, 28, 31, 32, 33, 34, 35, 36};
  static const int kStarts[] = {11, 12, 13, 14, 16, 21, 22, 23, 24, 25, 26};
  constexpr int nk = sizeof kSetKinds / sizeof kSetKinds[0];
  constexpr int ns = sizeof kStarts / sizeof kStarts[0];
  p.riichi = 0;
  p.calls = 0;
  // k keeps the last kind drawn even when DrawUntil gives up, so callers test failed before using
  // it.
  auto pick = [&](int need) {
    int k = 0;
    DrawUntil(p, [&](int) {
      k = kSetKinds[R() % nk];
      return p.Allowed(k) && p.pool[k] >= need;
    });
    return k;
  };
  int k = pick(2);
  if (p.failed) return;
  p.Append(k, 0);
  p.Append(k, 0);
  for (int i = 0; i < 2 && !p.failed; ++i) {
    k = pick(3);
    if (!p.failed) Triplet(p, k);
  }
  // These draws need no failed test: DrawUntil returns at once on a failed plan.
  for (int i = 0; i < 2; ++i) {
    DrawUntil(p, [&](int) {
      int s = kStarts[R() % ns];
      if (!SequenceFits(p, s, 1)) return false;
      Sequence(p, s);
      return true;
    });
  }
}

using Recipe = void (*)(Plan&);

// The recipes a style of its own draws from, and the common recipe's weights.
const Recipe kOwnRecipes[12] = {RiichiSequences, Tanyao,     HalfFlush, ValueTiles, AllSequences, DoubleSequence,
                                Triplets,        ThreeColour, Straight, Flush,      SevenPairs,   MixedRiichi};

// style % 12 picks the recipe. For example, style 60 gives index 0 (RiichiSequences) and style 70
// gives index 10 (SevenPairs).
void OwnRecipe(Plan& p, int style) { kOwnRecipes[(style == 70 ? 58 : style) % 12](p); }

void CommonRecipe(Plan& p) {
  static const Recipe kCommon[10] = {RiichiSequences, RiichiSequences, RiichiSequences, Tanyao, Tanyao,
                                     ValueTiles,      ValueTiles,      HalfFlush,       AllSequences, Triplets};
  // The weights: riichi sequences 3 in 10, tanyao and value tiles 2 each, and half flush, all
  // sequences and triplets 1 each.
  kCommon[R() % 10](p);
}

void TwoSuits(int* a, int* b) {
  *a = SuitClass();
  // The second suit is redrawn until it differs, so the number of random values consumed varies.
  do *b = SuitClass(); while (*b == *a);
}

void Style14(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  AddPair(p, 0);
  // All three sequences start at the same end, 1 (1-2-3) or 7 (7-8-9).
  int g = R() % 2 == 0 ? 1 : 7;
  int circles = g + 10;
  // The second random value is drawn only when the first is even, so the circles sequence moves
  // one step inward (1 to 2, or 7 to 6) one time in four. For example, g = 1 shifted gives start
  // 12, that is, 12-13-14.
  if (R() % 2 != 1 && R() % 2 == 1) circles += g == 1 ? 1 : -1;
  FixedSequences(p, {g, circles, g + 20}, true);
  AddTriplet(p, 5);
}

void Style21(Plan& p) {
  p.riichi = 0;
  p.calls = 1;
  DrawUntil(p, [&](int) {
    // One of the three dragons. The pool alone decides, without Allowed.
    int k = 35 + R() % 3;
    if (p.pool[k] < 3) return false;
    Triplet(p, k);
    return true;
  });
  if (p.failed) return;  // the last set's choice below is not drawn either
  AddPair(p, 0);
  AddTriplet(p, 0);
  AddTriplet(p, 0);
  switch (R() % 3) {
    case 0: AddTriplet(p, 0); break;
    case 1: AddSequence(p, 0); break;
    default: AddTriplet(p, 5); break;
  }
}

void Style23(Plan& p) {
  if (R() % 2 == 1) {
    HalfFlushFlags(p);
    AddPair(p, 2);
    AddTriplet(p, 2);
  } else {
    HalfFlushFlags(p);
    p.calls = 0;
    AddPair(p, 5);
    AddTriplet(p, R() % 3 == 1 ? 2 : 5);
  }
  AddSequence(p, 2);
  ASet(p, 2);
  ASet(p, 2);
}

void ThreeWay(Plan& p, Recipe zero, Recipe one, Recipe two) {
  switch (R() % 3) {
    case 0: zero(p); break;
    case 1: one(p); break;
    default: two(p); break;
  }
}

void TwoWay(Plan& p, Recipe a, Recipe b) {
  if (R() % 2 == 0) a(p); else b(p);
}

void StyleRecipe(Plan& p, int style) {
  switch (style) {
    case 1: case 4: RiichiSequences(p); return;
    case 2: ValueTiles(p); return;
    case 3: ThreeColour(p); return;
    case 5: MixedRiichi(p); return;
    case 6: SevenPairs(p); return;
    case 7: Triplets(p); return;
    case 8: case 9: case 11: {
      p.riichi = style == 11;
      p.calls = style == 9;
      // Style 8 uses any kinds, and styles 9 and 11 use simples only. Style 11 adds riichi and
      // style 9 allows calls.
      int cls = style == 8 ? 0 : 1;
      AddPair(p, cls);
      for (int i = 0; i < 4; ++i) AddSequence(p, cls);
      return;
    }
    case 10:
      p.riichi = 0;
      p.calls = 1;
      // Class 6 here means a terminal or honour pair and sequences that hold a terminal, finished
      // by an honour triplet.
      AddPair(p, 6);
      for (int i = 0; i < 3; ++i) AddSequence(p, 6);
      AddTriplet(p, 5);
      return;
    case 12:
      if (R() % 2 == 1) {
        p.riichi = 0;
        p.calls = 1;
        AddPair(p, 0);
        for (int i = 0; i < 3; ++i) AddTriplet(p, 0);
        AddSequence(p, 0);
      } else {
        Triplets(p);
      }
      return;
    case 13: HalfFlush(p); return;
    case 14: Style14(p); return;
    case 15: ThreeWay(p, Tanyao, RiichiSequences, DoubleSequence); p.calls = 0; return;
    case 16: Straight(p); return;
    case 17: TwoWay(p, DoubleSequence, ThreeColourCalls); return;
    case 18:
      if (R() % 3 != 0) {
        p.riichi = 0;
        p.calls = 1;
        AddPair(p, 6);
        for (int i = 0; i < 4; ++i) AddSequence(p, 6);
      } else {
        Flush(p);
      }
      return;
    case 19: {
      int i, j;
      TwoSuits(&i, &j);
      p.riichi = 1;
      p.calls = 0;
      AddPair(p, i);
      for (int n = 0; n < 3; ++n) AddSequence(p, j);
      AddTriplet(p, i);
      return;
    }
    case 20: case 24: case 33: case 41: ThreeWay(p, HalfFlush, RiichiSequences, Tanyao); return;
    case 21: Style21(p); return;
    case 22: ThreeColourCalls(p); return;
    case 23: Style23(p); return;
    case 25: case 32: TwoWay(p, RiichiSequences, Tanyao); return;
    // TanyaoOrHalfFlush has already set both flags. The extra riichi flip consumes one more random
    // value than style 37 does.
    case 26: case 28: TanyaoOrHalfFlush(p); p.calls = 1; p.riichi = R() % 2; return;
    case 27: ThirteenOrphans(p); return;
    case 29: ChosenKinds(p); return;
    case 30: {
      int m, h;
      TwoSuits(&m, &h);
      p.riichi = 0;
      p.calls = 0;
      AddPair(p, m);
      AddTriplet(p, 5);
      AddTriplet(p, 5);
      AddSequence(p, h);
      AddSequence(p, h);
      return;
    }
    // The calls and riichi flags are overwritten after the recipe, so any flag draws made inside
    // it only advance the generator.
    case 31: case 79: HalfFlush(p); p.calls = 1; p.riichi = 0; return;
    case 34: ThreeWay(p, HalfFlush, Flush, Tanyao); p.calls = 0; p.riichi = 0; return;
    case 35: ThreeWay(p, HalfFlush, RiichiSequences, Tanyao); p.calls = 0; p.riichi = 0; return;
    case 36:
      p.riichi = 1;
      p.calls = 0;
      AddPair(p, 0);
      for (int i = 0; i < 3; ++i) AddTriplet(p, 0);
      EvenSet(p, 0);
      return;
    case 37: TanyaoOrHalfFlush(p); return;
    case 42: TwoWay(p, Triplets, SevenPairs); return;
    case 62: case 64: case 65: OwnRecipe(p, 60); p.calls = 0; p.riichi = 1; return;
    case 66: Straight(p); p.riichi = 1; p.calls = 1; return;
    case 81: case 99: Tanyao(p); p.calls = 1; p.riichi = 0; return;
    case 86: case 103: case 105: case 106: CommonRecipe(p); return;
    default: break;
  }
  // Styles outside 1 to 106 pick among four fallback recipes. Unlisted styles inside that range
  // fall through to OwnRecipe by style % 12.
  if (style < 1 || style > 106) {
    static const Recipe kFallback[4] = {ValueTiles, AllSequences, RiichiSequences, DoubleSequence};
    kFallback[R() % 4](p);
    return;
  }
  OwnRecipe(p, style);
}

bool AlwaysStyle(int style) {
  // Styles inside these inclusive ranges always take their own recipe. Any other style is
  // overridden half the time (see ChooseRecipe).
  static const int kRanges[][2] = {{35, 35}, {39, 39}, {48, 51}, {53, 53}, {55, 59}, {61, 63}, {66, 67},
                                   {69, 80}, {82, 82}, {85, 89}, {91, 93}, {97, 106}};
  for (const auto& r : kRanges)
    if (style >= r[0] && style <= r[1]) return true;
  return false;
}

void ChooseRecipe(Plan& p, int style) {
  if (AlwaysStyle(style)) {
    StyleRecipe(p, style);
    return;
  }
  // One time in four value tiles, one time in four three colours, otherwise the style's own
  // recipe.
  switch (R() % 4) {
    case 0: ValueTiles(p); return;
    case 1: ThreeColour(p); return;
    default: StyleRecipe(p, style); return;
  }
}

// The planned progress count. Its bounds are: 4 to 6 or 5 to 7 (two thirds and one third of the
// time) when in_suv is set; 4 to 6 at a two-player table; otherwise 4 to 6 plus an offset from
// difficulty 0 to 4. For example, difficulty 4 gives 9 to 11.
int Progress(const Staging& s, int style, int players, int difficulty) {
  static const int kD[5] = {0, 1, 2, 3, 5};
  int v;
  if (s.in_suv != 0) {
    int r = R();
    v = (r % 3 != 0 ? 4 : 5) + R() % 3;
  } else if (players == 2) {
    v = 4 + R() % 3;
  } else {
    v = kD[std::clamp(difficulty, 0, 4)] + 4 + R() % 3;
  }
  // Style 59 is fixed at 12, but its random values are still drawn, which keeps the sequence of
  // draws the same for the plans that follow.
  return style == 59 ? 12 : v;
}

}  // namespace

void ComPlan(MahjongState& st, int difficulty) {
  Staging& s = st.vars;
  int players = Players(s);
  if (players == 0) return;
  int coms = players - 1;
  int order[kComs] = {0, 1, 2};
  int key[kComs] = {};
  for (int i = 0; i < coms; ++i) {
    // Each computer player's priority key is a draw below 4 * com_tuyosa + 4. For example,
    // com_tuyosa 2 gives 0 to 11. A modulus that is not positive gives key 0, but the random value
    // is drawn anyway.
    int64_t m = 4 * static_cast<int64_t>(s.com_tuyosa[i]) + 4;
    int r = R();
    key[i] = m > 0 ? static_cast<int>(r % m) : 0;
  }
  // Higher keys plan first. stable_sort keeps index order among equal keys. The winner becomes
  // com_yuusen.
  std::stable_sort(order, order + coms, [&](int a, int b) { return key[a] > key[b]; });
  s.com_yuusen = order[0];
  for (int n = 0; n < coms; ++n) {
    int c = order[n];
    Plan p;
    ResetPlan(p, players, s.com_kaze[0]);
    int style = s.com_lvl[c];
    int progress = Progress(s, style, players, difficulty);
    ChooseRecipe(p, style);
    // A failed or underfilled plan is rebuilt from a fresh pool as all sequences.
    if (p.failed || p.Free() != kHandTiles) {
      ResetPlan(p, players, s.com_kaze[0]);
      AllSequences(p);
    }
    // Only the priority player's kinds are reserved in the wall. TileLeft and DrawForCall let that
    // player draw reserved copies, while the others see only free ones.
    if (n == 0) {
      for (int k : p.target)
        if (k > 0) ReserveKind(st.wall, k);
    }
    std::copy(p.target, p.target + kHandTiles, s.com_end[c]);
    std::copy(p.naki, p.naki + kHandTiles, s.com_endnaki[c]);
    s.com_do_reach[c] = p.riichi;
    s.com_do_naki[c] = p.calls;
    s.com_te_susunda[c] = progress;
    // Every plan starts out of tenpai, so ComDraw uses PlanDraw until the script marks the player
    // tenpai.
    s.com_is_tenpai[c] = 0;
  }
}

}  // namespace mj
