// The table operations on the staging state (see table.h): winds, hands,
// calls, waits, evaluation, publishing and the exhaustive draw.
#include "mahjong/table.h"

#include <algorithm>
#include <cstring>

#include "mahjong/wall.h"
#include "mahjong/yaku_names.h"

namespace mj {
namespace {

// Script values wrap around as the interpreter's arithmetic does.
int32_t AddWrapped(int32_t a, int32_t b) {
  // Adding as unsigned keeps overflow defined: 2147483647 plus 1 comes back as -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// C++ % keeps the dividend's sign, so a negative remainder is moved up by n; Mod(-3, 4) is -3 + 4
// = 1, always in 0..n-1.
int32_t Mod(int64_t a, int n) {
  int64_t r = a % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

void CopyHand(HandArrays h, HandRecord* rec) {
  // Only tiles and meld kinds go into the record, as many as its arrays hold; the marks stay
  // behind.
  std::memcpy(rec->tiles, h.tiles, sizeof rec->tiles);
  std::memcpy(rec->meld_kinds, h.melds, sizeof rec->meld_kinds);
}

// Kans shown among the five meld groups.
int ShownKans(const int32_t* melds) {
  int n = 0;
  // Groups start at multiples of three, so positions 0, 3, 6, 9 and 12 are read.
  for (int g = 0; g < 5; ++g) n += melds[3 * g] == kConcealedKan || melds[3 * g] == kOpenKan;
  return n;
}

void SortFrom(HandArrays h, int from) {
  if (from < kHandTiles) std::sort(h.tiles + from, h.tiles + kHandTiles);
}

// Where the mark of a tile claimed from discarder d goes in a meld at m..m+2,
// and whether the claimed tile (at m + 2) swaps into that place first; -1
// when the position would fall outside the meld.
int MarkPosition(int players, int m, int32_t d) {
  // players is the table's maj_mode and d the last discarder; with four players d 0, 1 and 2 give
  // m + 2, m + 1 and m.
  switch (players) {
    case 2: return m + 1;
    case 3: return d != 0 ? m : m + 2;
    case 4: return d >= 0 && d <= 2 ? m + 2 - d : -1;
    default: return -1;
  }
}

void MarkClaimed(const Staging& s, HandArrays h, int m, bool swap) {
  int at = MarkPosition(s.maj_mode, m, s.last_sute_pl);
  // This also rejects MarkPosition's -1, so a bad mode or discarder leaves the hand unmarked.
  if (at < m || at > m + 2 || at >= kHandTiles) return;
  if (swap) std::swap(h.tiles[at], h.tiles[m + 2]);
  h.marks[at] = 1;
}

int CountKind(const int32_t* tiles, int from, int to, int kind) {
  int n = 0;
  for (int i = from; i <= to; ++i) n += KindOf(tiles[i]) == kind;
  return n;
}

// Swaps the first tile of the kind found in from..13 into position from.
bool PullKind(int32_t* tiles, int from, int kind) {
  for (int i = from; i < kHandTiles; ++i) {
    if (KindOf(tiles[i]) == kind) {
      std::swap(tiles[i], tiles[from]);
      return true;
    }
  }
  return false;
}

int32_t* DiscardsOf(Staging& s, int p) { return p == kHuman ? s.my_sute : s.com_sute[p]; }

bool SameWaits(const HandRecord& a, int na, const HandRecord& b, int nb) {
  return na == nb && std::equal(a.waits, a.waits + na, b.waits);
}

// The riichi kan test: the hand waits on the same kinds after three tiles of
// the kind have become a concealed kan.
int32_t KanKeepsWaits(HandArrays h, int kind) {
  HandRecord before{}, after{};
  int32_t n1 = HandWaits(h, &before);
  int m = MeldPositions(h.melds);
  CopyHand(h, &after);
  int out = m + 3, taken = 0;
  // Three concealed tiles of the kind from m..12 fill m..m+2 as a concealed kan, the other
  // concealed tiles close up from m + 3, and position 13 keeps what CopyHand put there.
  for (int i = m; i < kWinningPos && out <= kWinningPos; ++i) {
    if (taken < 3 && h.melds[i] == kConcealed && KindOf(h.tiles[i]) == kind) {
      after.tiles[m + taken] = h.tiles[i];
      after.meld_kinds[m + taken] = kConcealedKan;
      ++taken;
    } else if (out < kWinningPos) {
      after.tiles[out] = h.tiles[i];
      after.meld_kinds[out++] = h.melds[i];
    }
  }
  if (taken != 3) return 0;
  int32_t n2 = WaitingTiles(after);
  return SameWaits(before, n1, after, n2) ? 1 : 0;
}

}  // namespace

// Counting stops at the first concealed (0) position, so concealed kans (-1) count as meld
// positions; 14 when none is concealed.
int MeldPositions(const int32_t* melds) {
  int m = 0;
  while (m < kHandTiles && melds[m] != kConcealed) ++m;
  return m;
}

int32_t HandWaits(HandArrays h, HandRecord* scratch) {
  *scratch = HandRecord{};
  CopyHand(h, scratch);
  scratch->dora[0] = -1;
  return WaitingTiles(*scratch);
}

void SeatWinds(Staging& s) {
  // Widened to 64 bits so script values cannot overflow the subtractions; wind 0 is the one
  // ExhaustiveDraw and PublishResult treat as the dealer's.
  int64_t t = s.tatioya, r = s.ba_mawari;
  switch (s.maj_mode) {
    case 2: {
      // The shift is always even, so only winds 0 and 2 occur; tatioya 1, ba_mawari 0 gives shift
      // 2, computer 0 wind 2 and the human wind 0.
      int64_t shift = (t != 0 ? 2 : 0) + 2 * r;
      s.com_kaze[0] = Mod(0 - shift, 4);
      s.my_kaze = Mod(2 - shift, 4);
      break;
    }
    case 3:
      // tatioya 3 counts as 2, which with ba_mawari 0 gives the human wind 0.
      if (t == 3) t = 2;
      for (int q = 0; q < 2; ++q) s.com_kaze[q] = Mod(q - t - r, 3);
      s.my_kaze = Mod(2 - t - r, 3);
      break;
    case 4:
      // tatioya 1, ba_mawari 0 gives computers 3, 0, 1 and the human 2.
      for (int q = 0; q < 3; ++q) s.com_kaze[q] = Mod(q - t - r, 4);
      s.my_kaze = Mod(3 - t - r, 4);
      break;
    default: break;
  }
}

void SortHand(HandArrays h) {
  int groups = 0;
  while (3 * groups + 2 < kHandTiles && h.melds[3 * groups] != kConcealed) ++groups;
  SortFrom(h, 3 * groups);
}

void Deal(MahjongState& st) {
  HandArrays h{};
  HandOf(st.vars, kHuman, &h);
  // Thirteen draws fill 0..12; the empty code in position 13 keeps the winning slot after them
  // when sorted.
  for (int i = 0; i < kWinningPos; ++i) h.tiles[i] = DrawNext(st.wall);
  h.tiles[kWinningPos] = kEmptySlot;
  SortHand(h);
}

int32_t RiichiCandidates(Staging& s) {
  // Cleared first, so every refusal below leaves no candidate marked.
  std::fill(std::begin(s.reach_sel_stat), std::end(s.reach_sel_stat), 0);
  HandArrays h{};
  HandOf(s, kHuman, &h);
  for (int i = 0; i < kHandTiles; ++i) {
    // Meld kinds above 0 are chi, pon and open kan; a concealed kan (-1) does not block riichi.
    if (h.melds[i] > 0) return 0;
  }
  if (s.my_is_reach != 0) return 0;
  int32_t any = 0;
  for (int i = 0; i < kHandTiles; ++i) {
    if (h.melds[i] != kConcealed) continue;
    HandRecord rec{};
    // For each concealed position, the other thirteen tiles are packed into 0..12 with an empty
    // winning slot and no indicators; any wait makes that discard a candidate.
    for (int j = 0, out = 0; j < kHandTiles; ++j) {
      if (j == i) continue;
      rec.tiles[out] = h.tiles[j];
      rec.meld_kinds[out++] = h.melds[j];
    }
    rec.tiles[kWinningPos] = kEmptySlot;
    rec.dora[0] = -1;
    if (WaitingTiles(rec) > 0) s.reach_sel_stat[i] = any = 1;
  }
  return any;
}

int32_t CanKan(Staging& s, int32_t own_turn) {
  // kan_kazu -1 is what Kan sets after a fourth kan, so no further kan is offered.
  if (s.is_haitei != 0 || s.kan_kazu == -1) return 0;
  HandArrays h{};
  HandOf(s, kHuman, &h);
  // Pon positions count too, so a pon plus the fourth copy reaches four.
  auto counted = [&](int i) { return h.melds[i] == kConcealed || h.melds[i] == kPon; };
  int k = KindOf(h.tiles[kWinningPos]);
  auto held = [&](int kind, int last) {
    int n = 0;
    for (int i = 0; i <= last; ++i) n += counted(i) && KindOf(h.tiles[i]) == kind;
    return n;
  };
  if (s.my_is_reach != 0) {
    // In riichi only the drawn kind, held three times, is offered, and only when the waits stay
    // the same.
    if (!IsTileKind(k) || held(k, kWinningPos - 1) != 3) return 0;
    return KanKeepsWaits(h, k);
  }
  if (own_turn != 0) {
    for (int kind = 1; kind < kKinds; ++kind) {
      if (IsTileKind(kind) && held(kind, kWinningPos) == 4) return 1;
    }
    return 0;
  }
  return IsTileKind(k) && held(k, kWinningPos - 1) == 3 ? 1 : 0;
}

int32_t Kan(Staging& s, int p, int32_t tile) {
  HandArrays h{};
  int k = KindOf(tile);
  if (!HandOf(s, p, &h) || !IsTileKind(k)) return 0;
  int m = MeldPositions(h.melds);
  // An empty winning slot means the kan is on a discard, which goes into that slot.
  bool on_discard = h.tiles[kWinningPos] == kEmptySlot;
  int32_t tiles[kHandTiles];
  std::memcpy(tiles, h.tiles, sizeof tiles);
  if (on_discard) tiles[kWinningPos] = tile;
  int pon_of_k = 0, concealed_k = 0;
  for (int i = 0; i < kHandTiles; ++i) {
    if (KindOf(tiles[i]) != k) continue;
    if (h.melds[i] == kPon) ++pon_of_k;
    if (h.melds[i] == kConcealed && i >= m) ++concealed_k;
  }
  // An added kan needs a pon of the kind plus a concealed copy; otherwise four concealed copies
  // and room for a group at m..m+2 are needed.
  bool added = pon_of_k == 3 && concealed_k >= 1;
  // A kan the hand cannot hold changes nothing.
  if (!added && (concealed_k < 4 || m + 3 > kWinningPos)) return 0;

  int32_t n = s.kan_kazu;
  s.kan_kazu = AddWrapped(n, 1);
  s.is_kan_cyokugo = 1;
  // The counter was 3 and the hand already shows three kans, so -1 stops CanKan.
  if (n == 3 && ShownKans(h.melds) == 3) s.kan_kazu = -1;
  std::memcpy(h.tiles, tiles, sizeof tiles);
  // 1 only for a concealed kan from the player's own tiles.
  int32_t result = on_discard || added ? 0 : 1;

  if (added) {
    // Every tile of the kind is emptied; the first pon group of the kind becomes codes k*10+0..2
    // of kind open kan and the loop steps past it, so four tiles end as three positions.
    bool placed = false;
    for (int i = 0; i < kHandTiles; ++i) {
      if (KindOf(h.tiles[i]) != k) continue;
      h.tiles[i] = kEmptySlot;
      if (!placed && i % 3 == 0 && i < m && h.melds[i] == kPon) {
        for (int j = 0; j < 3; ++j) {
          h.tiles[i + j] = k * 10 + j;
          h.melds[i + j] = kOpenKan;
        }
        placed = true;
        i += 2;
      }
    }
    SortHand(h);
    return result;
  }

  int32_t rest[kHandTiles];
  int nrest = 0, taken = 0;
  for (int i = m; i < kHandTiles; ++i) {
    if (h.melds[i] != kConcealed) continue;
    if (taken < 4 && KindOf(h.tiles[i]) == k) {
      ++taken;
      continue;
    }
    rest[nrest++] = h.tiles[i];
  }
  // With m 0 and four copies among fourteen concealed tiles, the kan fills 0..2, the ten others
  // fill 3..12 and 13 is emptied.
  for (int j = 0; j < 3; ++j) {
    h.tiles[m + j] = k * 10 + j;
    h.melds[m + j] = on_discard ? kOpenKan : kConcealedKan;
  }
  for (int i = m + 3; i < kHandTiles; ++i) {
    int r = i - m - 3;
    h.tiles[i] = r < nrest ? rest[r] : kEmptySlot;
    h.melds[i] = kConcealed;
  }
  // Those positions now hold other tiles, so old marks go before the claimed tile is marked in
  // place.
  for (int i = m; i < kHandTiles; ++i) h.marks[i] = 0;
  if (on_discard) MarkClaimed(s, h, m, false);
  SortHand(h);
  return result;
}

int32_t Pon(Staging& s, int p, int32_t tile) {
  HandArrays h{};
  int k = KindOf(tile);
  if (!HandOf(s, p, &h) || !IsTileKind(k)) return 0;
  int m = MeldPositions(h.melds);
  if (m + 3 > kWinningPos) return 0;
  int32_t tiles[kHandTiles];
  std::memcpy(tiles, h.tiles, sizeof tiles);
  // The discard takes the winning slot; three copies among m..13 are then needed.
  tiles[kWinningPos] = tile;
  if (CountKind(tiles, m, kWinningPos, k) < 3) return 0;
  std::memcpy(h.tiles, tiles, sizeof tiles);
  for (int j = 0; j < 3; ++j) {
    h.melds[m + j] = kPon;
    PullKind(h.tiles, m + j, k);
  }
  MarkClaimed(s, h, m, true);
  SortFrom(h, m + 3);
  return 0;
}

int32_t Chi(Staging& s, int p, int32_t tile, int32_t lowest) {
  HandArrays h{};
  int k = KindOf(tile);
  if (!HandOf(s, p, &h) || !IsTileKind(k)) return 0;
  // lowest must be a suit kind 1..7 of its suit with the claimed kind within lowest..lowest+2;
  // lowest 18 is refused.
  if (!IsSuit(lowest) || lowest % 10 > 7 || k < lowest || k > lowest + 2) return 0;
  int m = MeldPositions(h.melds);
  if (m + 3 > kWinningPos) return 0;
  int32_t tiles[kHandTiles];
  std::memcpy(tiles, h.tiles, sizeof tiles);
  // The claimed tile takes position m and the tile there moves to the winning slot; work is on a
  // copy, so a missing kind returns 0 with the hand unchanged.
  tiles[kWinningPos] = tiles[m];
  tiles[m] = tile;
  for (int j = 0; j < 3; ++j) {
    if (!PullKind(tiles, m + j, lowest + j)) return 0;
  }
  std::memcpy(h.tiles, tiles, sizeof tiles);
  for (int j = 0; j < 3; ++j) {
    h.melds[m + j] = kChi + j;
    // Claiming kind 14 with lowest 13 gives kinds 13, 14, 15 at m..m+2, meld kinds 1, 2, 3 and the
    // mark on m + 1.
    if (lowest + j == k) h.marks[m + j] = 1;
  }
  SortFrom(h, m + 3);
  return 0;
}

int32_t Furiten(Staging& s, int p) {
  HandArrays h{};
  if (!HandOf(s, p, &h)) return 0;
  HandRecord rec;
  int32_t n = HandWaits(h, &rec);
  const int32_t* sute = DiscardsOf(s, p);
  // Discards are read until -1 or the last slot; any discarded kind among the waits gives 1.
  for (int i = 0; i < kDiscardSlots && sute[i] != -1; ++i) {
    if (std::find(rec.waits, rec.waits + n, KindOf(sute[i])) != rec.waits + n) return 1;
  }
  return 0;
}

int32_t WaitCount(Staging& s, int p) {
  HandArrays h{};
  if (!HandOf(s, p, &h)) return 0;
  HandRecord rec;
  return HandWaits(h, &rec);
}

bool BuildRecord(Staging& s, int p, HandRecord* rec) {
  HandArrays h{};
  if (!HandOf(s, p, &h)) return false;
  CopyHand(h, rec);
  bool human = p == kHuman;
  rec->riichi = human ? s.my_is_reach : s.com_is_reach[p];
  rec->one_shot = human ? s.my_reach_cyokugo : s.com_reach_cyokugo[p];
  rec->seat_wind = human ? s.my_kaze : s.com_kaze[p];
  rec->first_go_around = s.is_tenho;
  rec->after_kan = s.is_kan_cyokugo;
  rec->round_wind = s.ba_kaze;
  rec->last_tile = s.is_haitei;
  rec->self_draw = s.is_tumo;
  int n = 0;
  for (int i = 0; i < kDoraIndicators && s.dora[i] != -1; ++i) rec->dora[n++] = s.dora[i];
  // Off means only the first indicator stays; ura indicators are added only in riichi, and not
  // when con_en is set with uradora off.
  bool kan_dora_off = s.con_en != 0 && s.kandora == 0;
  if (kan_dora_off) n = std::min(n, 1);
  if (rec->riichi != 0 && (s.con_en == 0 || s.uradora != 0)) {
    for (int i = 0; i < kDoraIndicators && s.dora_ura[i] != -1 && n < kDoraSlots; ++i) rec->dora[n++] = s.dora_ura[i];
  }
  // With three indicators and three ura, riichi, con_en 1, kandora 0, uradora 1: n is cut to 1,
  // raised by the ura, then cut to at most 2, keeping the first of each.
  if (rec->riichi != 0 && kan_dora_off) n = std::min(n, 2);
  rec->dora[n] = -1;
  return true;
}

int32_t Evaluate(MahjongState& st, int p) {
  if (!BuildRecord(st.vars, p, &st.last)) return 0;
  return EvaluateHand(st.last, RulesOf(st.vars));
}

namespace {

int YakuNumber(const char* line) {
  for (int id = 0; id < kYakuCount; ++id) {
    const char* name = YakuName(id);
    size_t len = std::strlen(name);
    // The first id whose non-empty name starts the line wins; no match gives kOther.
    if (len > 0 && std::strncmp(line, name, len) == 0) return id;
  }
  return kOther;
}

int32_t LimitClass(int32_t b) {
  static const int32_t kBounds[] = {40, 60, 80, 120, 160, 320, 480};
  int32_t c = 0;
  while (c < 7 && b >= kBounds[c]) ++c;
  return c;
}

}  // namespace

void PublishResult(MahjongState& st) {
  Staging& s = st.vars;
  const HandRecord& r = st.last;
  int lines = 0;
  while (lines < kYakuLines && r.yaku[lines].name[0] != '\0') {
    char name[kYakuNameBytes];
    // Copied and terminated so the prefix match always sees an ended string.
    std::memcpy(name, r.yaku[lines].name, sizeof name);
    name[kYakuNameBytes - 1] = '\0';
    s.yaku_no[lines] = YakuNumber(name);
    s.yaku_han[lines] = r.yaku[lines].han;
    ++lines;
  }
  if (lines < kYakuLines) s.yaku_no[lines] = -1;
  s.yaku_fu_total = r.fu;
  s.yaku_han_total = r.han;
  s.yaku_score = r.ron;
  s.yaku_score_ko = r.others_share;
  s.yaku_score_oya = r.dealer_share;
  s.yaku_is_tumo = r.self_draw;
  s.yaku_is_reach = r.riichi;
  s.yaku_my_kaze = r.seat_wind;
  // Ron is divided by 3 for seat wind 0, else by 2; a non-dealer ron of 240 gives 120, class 4.
  s.yaku_man_total = LimitClass(r.seat_wind == 0 ? r.ron / 3 : r.ron / 2);
}

int32_t ExhaustiveDraw(Staging& s) {
  int n = Players(s);
  if (n == 0) return 0;
  bool tenpai[4] = {};
  int c = 0;
  // Computers 0..n-2 use their tenpai flags; the human's sits at index 3 and comes from the hand's
  // own waits.
  for (int i = 0; i < n - 1; ++i) c += tenpai[i] = s.com_is_tenpai[i] != 0;
  HandArrays h{};
  HandOf(s, kHuman, &h);
  HandRecord rec;
  c += tenpai[kHuman] = HandWaits(h, &rec) > 0;
  if (c == 0) return 0;
  // Hundreds of points by players (2..4) and tenpai count (1..3).
  static const int32_t kPay[3][3] = {{15, 0, 0}, {15, 30, 0}, {10, 15, 30}};
  static const int32_t kReceive[3][3] = {{15, 0, 0}, {30, 15, 0}, {30, 15, 10}};
  // Rows are player counts 2..4, columns tenpai counts; with everyone tenpai nothing moves, and
  // in_suv stops the receiving but not the paying.
  int32_t pay = c < n ? kPay[n - 2][c - 1] : 0;
  int32_t receive = c < n && s.in_suv == 0 ? kReceive[n - 2][c - 1] : 0;
  int32_t dealer_tenpai = 0;
  auto settle = [&](int32_t& score, bool is_tenpai, int32_t wind) {
    score = AddWrapped(score, is_tenpai ? receive : -pay);
    if (is_tenpai && wind == 0) dealer_tenpai = 1;
  };
  // Four players, one tenpai: that player gains 30, each other loses 10; the result is 1 when a
  // tenpai player holds wind 0.
  for (int i = 0; i < n - 1; ++i) settle(s.com_score[i], tenpai[i], s.com_kaze[i]);
  settle(s.my_score, tenpai[kHuman], s.my_kaze);
  return dealer_tenpai;
}

}  // namespace mj
