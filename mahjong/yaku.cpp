// The yaku of one reading, and the dora.
//
// A reading takes one of three paths by its type. Pair and four sets: the
// yakuman first, and only when none was found the ordinary yaku in their
// fixed order, then dora. Seven pairs: all honours, else its short list of
// ordinary yaku and dora. Thirteen orphans: the first go-around yakuman and
// its own. The order matters: it is the order of the yaku list, and two rules
// look back at it (mixed terminals takes an outside-hand line back out).
#include <algorithm>
#include <cstring>

#include "mahjong/reading.h"
#include "mahjong/yaku_names.h"

namespace mj {
namespace {

// The sets of a reading, counted the ways the conditions ask.
struct SetFacts {
  int sequences = 0, triplets = 0;
  int concealed_triplets = 0;  // source 0 or -2 (a discard-completed one is 99)
  int seq_at[kKinds] = {};     // sequences by lowest kind
  int closed_seq_at[kKinds] = {};
  int triplet_at[kKinds] = {};
  int lowest_kind = kKinds;  // of all four sets
  bool closed = true;
};

SetFacts GatherSets(const Decomposition& d) {
  SetFacts s;
  for (int i = 0; i < kSets; ++i) {
    int k = d.set_kind[i];
    if (k < 0 || k >= kKinds) continue;  // never made by FindReadings
    bool open = IsOpenSet(d.set_source[i]);
    s.closed = s.closed && !open;
    s.lowest_kind = std::min(s.lowest_kind, k);
    if (d.set_type[i] == 1) {
      ++s.sequences;
      ++s.seq_at[k];
      if (!open) ++s.closed_seq_at[k];
    } else {
      ++s.triplets;
      ++s.triplet_at[k];
      if (d.set_source[i] == 0 || d.set_source[i] == kSourceConcealedKan) ++s.concealed_triplets;
    }
  }
  return s;
}

void Yaku(Tally& t, int id, int32_t han) {
  AddYakuLine(t.lines, YakuName(id), han);
  t.yaku_han += han;
  t.total_han += han;
}

int SuitsUsed(const HandFacts& f) {
  return (f.suit_tiles[0] > 0) + (f.suit_tiles[1] > 0) + (f.suit_tiles[2] > 0);
}

void FlushYaku(const HandFacts& f, bool closed, Tally& t) {
  if (SuitsUsed(f) != 1) return;
  if (f.honours > 0) {
    Yaku(t, kHonitsu, closed ? 3 : 2);
  } else {
    Yaku(t, kChinitsu, closed ? 6 : 5);
  }
}

void FirstGoAroundYaku(const HandRecord& h, const HandFacts& f, Tally& t) {
  if (!h.first_go_around) return;
  if (f.dealer && h.self_draw) Yaku(t, kTenhou, 100);
  if (!f.dealer && h.self_draw) Yaku(t, kChiihou, 100);
  if (!f.dealer && !h.self_draw) Yaku(t, kRenhou, 100);
}

void RiichiYaku(const HandRecord& h, Tally& t) {
  if (h.riichi == 1) Yaku(t, kRiichi, 1);
  if (h.riichi == 2) Yaku(t, kDoubleRiichi, 2);
  if (h.riichi != 0 && h.one_shot) Yaku(t, kIppatsu, 1);
}

bool IsNineGates(const HandFacts& f, bool closed) {
  if (!closed) return false;
  for (int suit = 0; suit < 3; ++suit) {
    if (f.suit_tiles[suit] != kHandTiles) continue;
    const int* c = f.count + suit * 10;
    if (c[1] < 3 || c[9] < 3) return false;
    for (int n = 2; n <= 8; ++n) {
      if (c[n] < 1) return false;
    }
    return true;
  }
  return false;
}

void YakumanOfFourSets(const HandRecord& h, const HandFacts& f, const Decomposition& d,
                       const SetFacts& s, Tally& t) {
  FirstGoAroundYaku(h, f, t);
  if (f.honours == kHandTiles) Yaku(t, kTsuuiisou, 100);
  if (s.triplet_at[35] && s.triplet_at[36] && s.triplet_at[37]) Yaku(t, kDaisangen, 100);
  if (s.concealed_triplets == kSets) {
    if (f.win_kind == d.pair_kind) {
      Yaku(t, kSuuankouTanki, 200);
    } else {
      Yaku(t, kSuuankou, 100);
    }
  }
  int low = s.lowest_kind;
  if (s.triplets == kSets && low <= 26 && s.triplet_at[low + 1] && s.triplet_at[low + 2] &&
      s.triplet_at[low + 3]) {
    Yaku(t, kSuurenkou, 100);
  }
  if (f.kan_tiles == 12) Yaku(t, kSuukantsu, 100);
  if (f.winds == 12) Yaku(t, kDaisuushii, 200);
  if (f.winds == 11) Yaku(t, kShousuushii, 100);
  if (f.terminals == kHandTiles) Yaku(t, kChinroutou, 100);
  if (f.greens == kHandTiles) Yaku(t, kRyuuiisou, 100);
  if (d.pair_kind == 12 && s.closed_seq_at[13] == 2 && s.closed_seq_at[16] == 2) {
    Yaku(t, kDaisharin, 100);
  }
  if (IsNineGates(f, s.closed)) Yaku(t, kChuuren, 100);
  if (f.suit_tiles[0] == kHandTiles && f.char_sum >= 100) Yaku(t, kHyakumangoku, 100);
}

// Two-sided wait: the winning kind is the low end of a run that does not
// start at a 7, or the high end of a run that does not start at a 1.
bool IsTwoSidedWait(const Decomposition& d, int w) {
  for (int i = 0; i < kSets; ++i) {
    if (d.set_type[i] != 1) continue;
    int s = d.set_kind[i];
    if ((w == s && s % 10 != 7) || (w == s + 2 && s % 10 != 1)) return true;
  }
  return false;
}

void PinfuYaku(const HandRecord& h, const Rules& r, const HandFacts& f, const SetFacts& s,
               Decomposition& d, Tally& t) {
  if (!s.closed || d.pair_fu != 0 || s.sequences != kSets) return;
  if (!IsTwoSidedWait(d, f.win_kind)) return;
  if (h.self_draw && r.in_force && !r.pinfu_tsumo) return;
  Yaku(t, kPinfu, 1);
  d.total_fu = h.self_draw ? 20 : 30;
}

void SetPatternYaku(const SetFacts& s, Tally& t) {
  for (int n = 1; n <= 9; ++n) {
    if (s.triplet_at[n] && s.triplet_at[n + 10] && s.triplet_at[n + 20]) {
      Yaku(t, kSanshokuDoukou, 2);
      break;
    }
  }
  for (int n = 1; n <= 7; ++n) {
    if (s.seq_at[n] && s.seq_at[n + 10] && s.seq_at[n + 20]) {
      Yaku(t, kSanshokuDoujun, s.closed ? 2 : 1);
      break;
    }
  }
  for (int k = 1; k <= 27; ++k) {
    if (IsSuit(k) && k % 10 <= 7 && s.triplet_at[k] && s.triplet_at[k + 1] && s.triplet_at[k + 2]) {
      Yaku(t, kSanrenkou, 2);
      break;
    }
  }
  if (s.concealed_triplets == 3) Yaku(t, kSanankou, 2);
}

// Pure double runs: count, over the runs, those that share their start with
// exactly one other closed run. Two such runs are one double run, four are
// two; three identical runs give neither.
void DoubleRunYaku(const Decomposition& d, const SetFacts& s, Tally& t) {
  if (!s.closed) return;
  int paired = 0;
  for (int i = 0; i < kSets; ++i) {
    if (d.set_type[i] == 1 && s.closed_seq_at[d.set_kind[i]] == 2) ++paired;
  }
  if (paired == 2) Yaku(t, kIipeikou, 1);
  if (paired == 4) Yaku(t, kRyanpeikou, 3);
}

void StraightYaku(const SetFacts& s, Tally& t) {
  for (int suit = 0; suit < 30; suit += 10) {
    if (s.seq_at[suit + 1] && s.seq_at[suit + 4] && s.seq_at[suit + 7]) {
      Yaku(t, kIttsuu, s.closed ? 2 : 1);
      return;
    }
  }
}

// Outside hands: the pair and every set hold a terminal or an honour.
void OutsideYaku(const Decomposition& d, const SetFacts& s, Tally& t) {
  int pair_class = kTables.outside_class[d.pair_kind];
  if (pair_class < 2) return;
  bool honour = pair_class == 3;
  for (int i = 0; i < kSets; ++i) {
    int cls = kTables.outside_class[d.set_kind[i]];
    bool ok = d.set_type[i] == 1 ? (cls == 1 || cls == 2) : cls >= 2;
    if (!ok) return;
    honour = honour || cls == 3;
  }
  if (honour) {
    Yaku(t, kChanta, s.closed ? 2 : 1);
  } else {
    Yaku(t, kJunchan, s.closed ? 3 : 2);
  }
}

// Mixed terminals replaces an outside-hand line found before it: the line is
// emptied first, so that this yaku takes its place and the list keeps no gap.
// The han leave the total only; the yaku han counter keeps them.
void MixedTerminalsYaku(const HandFacts& f, Tally& t) {
  if (f.term_or_honour != kHandTiles) return;
  const char* chanta = YakuName(kChanta);
  for (int i = 0; i < kYakuLines; ++i) {
    if (std::strcmp(t.lines[i].name, chanta) == 0) {
      t.total_han -= t.lines[i].han;
      t.lines[i].name[0] = '\0';
      t.lines[i].han = 0;
      break;
    }
  }
  Yaku(t, kHonroutou, 2);
}

void HonourTripletYaku(const HandFacts& f, const SetFacts& s, Tally& t) {
  if (f.seat_kind >= 0 && f.seat_kind == f.round_kind) {
    if (s.triplet_at[f.seat_kind]) Yaku(t, kDoubleEast + (f.seat_kind - kFirstWind), 2);
  } else {
    // The lower-numbered wind first, then the higher one.
    int a = std::min(f.seat_kind, f.round_kind), b = std::max(f.seat_kind, f.round_kind);
    for (int wind : {a, b}) {
      if (wind >= 0 && s.triplet_at[wind]) Yaku(t, kEast + (wind - kFirstWind), 1);
    }
  }
  for (int k = kFirstDragon; k <= 37; ++k) {
    if (s.triplet_at[k]) Yaku(t, kHaku + (k - kFirstDragon), 1);
  }
}

void OrdinaryYakuOfFourSets(const HandRecord& h, const Rules& r, const HandFacts& f,
                            Decomposition& d, const SetFacts& s, Tally& t) {
  RiichiYaku(h, t);
  PinfuYaku(h, r, f, s, d, t);
  if (f.dragons == 8) Yaku(t, kShousangen, 2);
  FlushYaku(f, s.closed, t);
  if (f.kan_tiles == 9) Yaku(t, kSankantsu, 2);
  SetPatternYaku(s, t);
  DoubleRunYaku(d, s, t);
  if (s.triplets == kSets) Yaku(t, kToitoi, 2);
  StraightYaku(s, t);
  OutsideYaku(d, s, t);
  MixedTerminalsYaku(f, t);
  bool tanyao_allowed = s.closed || !r.in_force || r.open_tanyao;
  if (f.simples == kHandTiles && tanyao_allowed) Yaku(t, kTanyao, 1);
  if (h.last_tile) Yaku(t, kHaitei, 1);
  if (h.self_draw && h.after_kan) Yaku(t, kRinshan, 1);
  if (h.self_draw && s.closed) Yaku(t, kTsumo, 1);
  HonourTripletYaku(f, s, t);
}

void FourSetsYaku(const HandRecord& h, const Rules& r, const HandFacts& f, Decomposition& d,
                  Tally& t) {
  SetFacts s = GatherSets(d);
  YakumanOfFourSets(h, f, d, s, t);
  if (t.yaku_han != 0) return;
  OrdinaryYakuOfFourSets(h, r, f, d, s, t);
  AddDora(h, r, f, t);
}

// Seven pairs never meets the first go-around yakuman, and counts a flush as
// closed (it always is).
void SevenPairsYaku(const HandRecord& h, const Rules& r, const HandFacts& f, Tally& t) {
  if (f.honours == kHandTiles) Yaku(t, kTsuuiisou, 100);
  if (t.yaku_han != 0) return;
  RiichiYaku(h, t);
  FlushYaku(f, true, t);
  if (f.term_or_honour == kHandTiles) Yaku(t, kHonroutou, 2);
  Yaku(t, kChiitoitsu, 2);
  if (h.last_tile) Yaku(t, kHaitei, 1);
  if (f.simples == kHandTiles) Yaku(t, kTanyao, 1);
  if (h.self_draw) Yaku(t, kTsumo, 1);
  AddDora(h, r, f, t);
}

bool HasValidKinds(const Decomposition& d) {
  auto ok = [](int k) { return k >= 0 && k < kKinds; };
  if (!ok(d.pair_kind)) return false;
  for (int i = 0; i < kSets; ++i) {
    if (!ok(d.set_kind[i])) return false;
  }
  return true;
}

bool IsKanStart(const HandRecord& h, int pos) {
  return pos % 3 == 0 &&
         (h.meld_kinds[pos] == kConcealedKan || h.meld_kinds[pos] == kOpenKan);
}

}  // namespace

void AddYakuLine(YakuLine* lines, const char* name, int32_t han) {
  YakuLine* line = &lines[kYakuLines - 1];
  bool overflow = true;
  for (int i = 0; i < kYakuLines; ++i) {
    if (lines[i].name[0] == '\0') {
      line = &lines[i];
      overflow = false;
      break;
    }
  }
  if (overflow) {
    name = YakuName(kOther);
    han += line->han;
  }
  std::strncpy(line->name, name, kYakuNameBytes - 1);
  line->name[kYakuNameBytes - 1] = '\0';
  line->han = han;
}

void AddDora(const HandRecord& h, const Rules& r, const HandFacts& f, Tally& t) {
  int n = 0;
  // Each indicator points at the next tile; a kan's first position stands
  // for its two unshown copies' worth (the kan is four tiles shown as three).
  for (int j = 0; j <= kDoraSlots && h.dora[j] != -1; ++j) {
    int target = kTables.next_tile[KindOf(h.dora[j])];
    if (target == 0) continue;  // an indicator of no valid kind points nowhere
    for (int pos = 0; pos < kHandTiles; ++pos) {
      if (f.kinds[pos] == target) n += IsKanStart(h, pos) ? 2 : 1;
    }
  }
  if (r.players == 2 || (r.in_force && r.red_fives)) {
    for (int pos = 0; pos < kHandTiles; ++pos) {
      n += h.tiles[pos] == kRedFiveA || h.tiles[pos] == kRedFiveB;
    }
  }
  if (n <= 0) return;
  static constexpr int kLine[5] = {0, kDora1, kDora2, kDora3, kDora4};
  int id = n <= 4 ? kLine[n] : kDoraBomb;
  int32_t han = std::min(n, 13);
  AddYakuLine(t.lines, YakuName(id), han);
  t.total_han += han;
}

void FindYaku(const HandRecord& h, const Rules& r, const HandFacts& f, Decomposition& d,
              Tally& t) {
  if (!HasValidKinds(d)) return;  // only a reading built by hand can fail this
  switch (d.type) {
    case kReadingFourSets: FourSetsYaku(h, r, f, d, t); break;
    case kReadingSevenPairs: SevenPairsYaku(h, r, f, t); break;
    case kReadingOrphans:
      FirstGoAroundYaku(h, f, t);
      Yaku(t, kKokushi, 100);
      break;
    default: break;
  }
}

}  // namespace mj
