// The computer players during a hand (draws shaped by luck, discards,
// completing the target, pon and chi toward it), the human player's draws
// shaped by luck, and the dora indicators chosen for a style.
//
// Trial evaluations use a scratch record, so the last evaluation the script
// asked for stays ready for publishing.
#include <algorithm>
#include <cstring>

#include "mahjong/com.h"
#include "mahjong/table.h"
#include "mahjong/wall.h"
#include "runtime/vm.h"

namespace mj {
namespace {

int R() { return rt::NextRandom(); }

// Computer players are indices 0 to Players - 2.
bool IsCom(const Staging& s, int c) { return c >= 0 && c < Players(s) - 1; }

int DiscardCount(const int32_t* sute) {
  // Discards fill slots from the front, and the first -1 ends them.
  int n = 0;
  while (n < kDiscardSlots && sute[n] != -1) ++n;
  return n;
}

bool HasDiscarded(const int32_t* sute, int kind) {
  for (int i = 0; i < kDiscardSlots && sute[i] != -1; ++i)
    if (KindOf(sute[i]) == kind) return true;
  return false;
}

// The ron payment of player p's hand as it stands, in a scratch record.
int32_t TrialEvaluate(Staging& s, int p) {
  HandRecord rec{};
  if (!BuildRecord(s, p, &rec)) return 0;
  return EvaluateHand(rec, RulesOf(s));
}

void ShowRealised(Staging& s, int c) {
  // Shows the realised target (com_end2) and its meld marks in place of the displayed hand. This
  // is the state that TrialEvaluate and HandWaits read.
  std::copy(s.com_end2[c], s.com_end2[c] + kHandTiles, s.com_pre_te[c]);
  std::copy(s.com_endnaki2[c], s.com_endnaki2[c] + kHandTiles, s.com_naki_flag[c]);
}

// Keeps the best of the drawn candidates and returns the others to the wall.
int32_t KeepAndReturn(Wall& w, const int32_t* cand, int n, int keep) {
  // keep -1 returns every candidate and yields -1.
  for (int i = 0; i < n; ++i)
    if (i != keep) ReturnTile(w, cand[i]);
  return keep >= 0 ? cand[keep] : -1;
}

int DrawCandidates(Wall& w, int32_t* cand, int want) {
  int n = 0;
  for (int i = 0; i < want; ++i) {
    int32_t t = DrawNext(w);
    // Failed draws (negative) are dropped, so fewer than want candidates can come back.
    if (t >= 0) cand[n++] = t;
  }
  return n;
}

int32_t TenpaiDraw(MahjongState& st, int c) {
  Staging& s = st.vars;
  int64_t r1 = R() % 400;
  // An unlucky roll first: for example, com_unluck 25 gives 100 >= r1 for 101 of 400 values, and
  // the plain draw follows. Next, luck must pass (com_luck 25 passes for r2 below 100) to try for
  // a winning tile.
  if (4 * static_cast<int64_t>(s.com_unluck[c]) >= r1) return DrawNext(st.wall);
  int64_t r2 = R() % 400;
  if (4 * static_cast<int64_t>(s.com_luck[c]) < r2) return DrawNext(st.wall);
  ShowRealised(s, c);
  int32_t cand[4];
  int n = DrawCandidates(st.wall, cand, 4);
  int keep = -1;
  // The best starts at 1, so only a candidate paying at least 2 is kept. When none pays that much,
  // all four go back and a plain draw follows.
  int32_t best = 1;
  for (int i = 0; i < n; ++i) {
    s.com_pre_te[c][kWinningPos] = cand[i];
    int32_t pay = TrialEvaluate(s, c);
    if (pay > best) {
      best = pay;
      keep = i;
    }
  }
  s.com_pre_te[c][kWinningPos] = kEmptySlot;
  int32_t kept = KeepAndReturn(st.wall, cand, n, keep);
  return keep >= 0 ? kept : DrawNext(st.wall);
}

// Lower is kept, so PlanDraw prefers the candidate least tied to the planned kinds and recent
// discards. Suited tiles score by centrality, own and neighbour counts, and the number of distinct
// numbers held in that suit. For example, kind 15 with cnt[15] 2, cnt[16] 2 and two distinct kinds
// in the suit gives 3 + 4 + 0 + 2 + 2 = 11, plus noise of 0 to 3.
int DrawScore(const Staging& s, const int* cnt, int k) {
  int n = k % 10, score;
  if (Players(s) == 3 && k < 10) {
    // At three-player tables kinds below 10 score 15 per count, less 3.
    score = 15 * cnt[k] - 3;
  } else if (IsSuit(k)) {
    static const int kBase[10] = {0, 0, 1, 2, 3, 3, 3, 2, 1, 0};
    score = kBase[n] + 2 * cnt[k] + (n > 1 ? cnt[k - 1] : 0) + (n != 9 ? cnt[k + 1] : 0);
    int suit = k - n;
    for (int j = 1; j <= 9; ++j) score += cnt[suit + j] != 0;
  } else {
    score = 15 * cnt[k] + (IsDragon(k) ? 1 : 0);
  }
  return score + R() % 4;
}

int32_t PlanDraw(MahjongState& st, int c) {
  Staging& s = st.vars;
  int cnt[kKinds + 1] = {};
  // Each planned position adds 2, so a planned triplet weighs 6. Each of the last three discards
  // adds 1.
  for (int32_t k : s.com_end[c])
    if (k > 0 && k < kKinds) cnt[k] += 2;
  int d = DiscardCount(s.com_sute[c]);
  for (int i = std::max(0, d - 3); i < d; ++i) ++cnt[KindOf(s.com_sute[c][i])];
  int32_t cand[4];
  int n = DrawCandidates(st.wall, cand, 4);
  int keep = -1, best = 0;
  for (int i = 0; i < n; ++i) {
    int score = DrawScore(s, cnt, KindOf(cand[i]));
    if (keep < 0 || score < best) {
      best = score;
      keep = i;
    }
  }
  return KeepAndReturn(st.wall, cand, n, keep);
}

// The target can be realised when the wall still holds every kind the
// concealed positions need.
bool Realisable(const MahjongState& st, int c) {
  int need[kKinds] = {};
  const Staging& s = st.vars;
  for (int i = 0; i < kHandTiles; ++i) {
    // Only concealed positions must still come from the wall; called sets are already in hand.
    // Duplicates are counted, so a planned triplet needs three undrawn copies.
    if (s.com_naki_flag[c][i] != kConcealed) continue;
    int k = s.com_end[c][i];
    if (k <= 0 || k >= kKinds) return false;
    if (++need[k] > st.wall.undrawn[k]) return false;
  }
  return true;
}

void Realise(MahjongState& st, int c) {
  Staging& s = st.vars;
  for (int i = 0; i < kHandTiles; ++i) {
    // Reserved copies are taken first. This follows Realisable, which has confirmed that enough
    // undrawn copies exist.
    if (s.com_naki_flag[c][i] == kConcealed) s.com_end2[c][i] = DrawKindPreferReserved(st.wall, s.com_end[c][i]);
  }
}

void SortShown(Staging& s, int c) { SortHand({s.com_pre_te[c], s.com_naki_flag[c], s.com_naki_flag2[c]}); }

// Waits after giving up position x, less ten for each reason the wait is bad.
int TrialScore(Staging& s, int c, int x, int kind_t) {
  // This leaves the displayed hand in the trial state. ComTenpaiDiscard overwrites it at the end.
  ShowRealised(s, c);
  s.com_pre_te[c][x] = kEmptySlot;
  SortShown(s, c);
  HandRecord rec;
  int n = HandWaits({s.com_pre_te[c], s.com_naki_flag[c], s.com_naki_flag2[c]}, &rec);
  bool on_t = std::find(rec.waits, rec.waits + n, kind_t) != rec.waits + n;
  return n - 10 * (Furiten(s, c) + (on_t ? 1 : 0));
}

int TileLeft(const MahjongState& st, int c, int kind) {
  if (kind <= 0 || kind >= kKinds) return 0;
  // The priority player may use reserved copies, so it counts every undrawn copy. The others count
  // free copies only.
  return st.vars.com_yuusen == c ? st.wall.undrawn[kind] : st.wall.free_count[kind];
}

int32_t DrawForCall(MahjongState& st, int c, int kind) {
  return st.vars.com_yuusen == c ? DrawKindPreferReserved(st.wall, kind) : DrawKindFree(st.wall, kind);
}

// Moves the planned set at from..from+2 to m..m+2, the entries between
// moving back by three.
void MovePlannedSet(Staging& s, int c, int from, int m) {
  if (from <= m || from + 2 >= kHandTiles) return;
  // The rotate brings the three entries at from to m and pushes m..from-1 up by three. For
  // example, from 6 and m 0 move entries 0 to 5 to positions 3 to 8.
  std::rotate(s.com_end[c] + m, s.com_end[c] + from, s.com_end[c] + from + 3);
  std::rotate(s.com_endnaki[c] + m, s.com_endnaki[c] + from, s.com_endnaki[c] + from + 3);
}

int MarkOffset(int players, int c, int d) {
  // By computer player and discarder (0, 1, 2, the human); -1: no mark.
  static const int k3[2][4] = {{-1, 2, -1, 0}, {0, -1, -1, 2}};
  // For example, at a four-player table computer player 0 calling a discard from player 1 marks
  // the third meld position (offset 2).
  static const int k4[3][4] = {{-1, 2, 1, 0}, {0, -1, 2, 1}, {1, 0, -1, 2}};
  if (d < 0 || d > 3) return -1;
  if (players == 3 && c < 2) return k3[c][d];
  if (players == 4 && c < 3) return k4[c][d];
  return -1;
}

// The kind of the last discard when computer player c may call it at all:
// never while tenpai, never a kind it has thrown itself; else 0.
int ClaimableKind(const Staging& s, int c) {
  if (!IsCom(s, c)) return 0;
  int k = KindOf(s.last_sute);
  if (k == 0 || s.com_is_tenpai[c] != 0 || HasDiscarded(s.com_sute[c], k)) return 0;
  return k;
}

void RaiseProgress(Staging& s, int c) {
  // The addition happens half the time, in unsigned arithmetic, so the largest value wraps instead
  // of overflowing a signed int.
  if (R() % 2 == 1) s.com_te_susunda[c] = static_cast<int32_t>(static_cast<uint32_t>(s.com_te_susunda[c]) + 1u);
}

}  // namespace

int32_t ComDraw(MahjongState& st, int c) {
  if (!IsCom(st.vars, c)) return 0;
  return st.vars.com_is_tenpai[c] != 0 ? TenpaiDraw(st, c) : PlanDraw(st, c);
}

int32_t ComDiscardSlot(MahjongState& st, int c) {
  if (!IsCom(st.vars, c)) return 0;
  int d = DiscardCount(st.vars.com_sute[c]);
  // The chance of discarding a random one of the first 13 positions rather than the drawn tile
  // falls as discards accumulate. For example, five discards give 70 percent. The second random
  // value is drawn only when that chance succeeds.
  int p = d <= 3 ? 100 : d <= 6 ? 70 : d <= 13 ? 55 : d <= 17 ? 40 : 30;
  if (R() % 100 < p) return R() % 13;
  return kWinningPos;
}

int32_t ComComplete(MahjongState& st, int c) {
  if (!IsCom(st.vars, c) || !Realisable(st, c)) return 0;
  Realise(st, c);
  std::copy(st.vars.com_end2[c], st.vars.com_end2[c] + kHandTiles, st.vars.com_pre_te[c]);
  return 1;
}

int32_t ComTenpaiDiscard(MahjongState& st, int c, int32_t tile) {
  Staging& s = st.vars;
  if (!IsCom(s, c) || !Realisable(st, c)) return 0;
  Realise(st, c);
  int e = kWinningPos;
  // Style 62 throws the first position planned as concealed. Style 6 always throws the drawn tile.
  // Every other style tries two random positions.
  if (s.com_lvl[c] == 62) {
    for (int i = 0; i < kWinningPos; ++i) {
      if (s.com_endnaki[c][i] == 0) {
        e = i;
        break;
      }
    }
  } else if (s.com_lvl[c] != 6) {
    int m = std::min(MeldPositions(s.com_naki_flag[c]), kWinningPos);
    int best = 0;
    for (int trial = 0; trial < 2; ++trial) {
      // Positions run from the first one after the melds to the last. x can be the winning
      // position itself, and then the drawn tile goes back.
      int x = m + R() % (kHandTiles - m);
      int score = TrialScore(s, c, x, KindOf(tile));
      // The first trial is always taken, and the second replaces it only with a strictly higher
      // score.
      if (trial == 0 || score > best) {
        best = score;
        e = x;
      }
    }
  }
  if (e != kWinningPos) {
    // The discarded tile returns to the wall, and the drawn tile takes its place.
    ReturnTile(st.wall, s.com_end2[c][e]);
    s.com_end2[c][e] = s.com_end2[c][kWinningPos];
  } else {
    ReturnTile(st.wall, s.com_end2[c][kWinningPos]);
  }
  s.com_end2[c][kWinningPos] = kEmptySlot;
  std::copy(s.com_end2[c], s.com_end2[c] + kHandTiles, s.com_pre_te[c]);
  return 1;
}

void ComShowHand(Staging& s, int c) {
  if (!IsCom(s, c)) return;
  if (s.com_is_tenpai[c] != 0) {
    ShowRealised(s, c);
    return;
  }
  for (int i = 0; i < kHandTiles; ++i) {
    if (s.com_naki_flag[c][i] != kConcealed) continue;
    int k = s.com_end[c][i];
    // Planned kinds are shown as tile codes kind * 10. For example, kind 15 becomes 150.
    s.com_pre_te[c][i] = k > 0 && k < kKinds ? k * 10 : kEmptySlot;
  }
}

int32_t ComPon(MahjongState& st, int c) {
  Staging& s = st.vars;
  int32_t t = s.last_sute;
  int k = ClaimableKind(s, c);
  if (k == 0) return 0;
  int found = -1;
  for (int i = 0; i < kHandTiles && found < 0; ++i) {
    if (s.com_naki_flag[c][i] == kConcealed && s.com_endnaki[c][i] == kPon && s.com_end[c][i] == k) found = i;
  }
  if (found < 0) return 0;
  // Calls must be allowed by the plan. Position 11 must still be concealed, because melds fill
  // from the front.
  if (s.com_do_naki[c] == 0 || s.com_naki_flag[c][11] != kConcealed) return 0;
  // Progress may rise here even when a later test refuses the pon.
  RaiseProgress(s, c);
  // Two more copies must be drawable to complete the triplet beside the called tile.
  if (TileLeft(st, c, k) <= 1) return 0;
  int m = MeldPositions(s.com_naki_flag[c]);
  if (m + 3 > kWinningPos) return 0;
  // m 9 means three melds already exist, so this fourth call sets progress to 15.
  if (m == 9) s.com_te_susunda[c] = 15;
  for (int j = 0; j < 3; ++j) s.com_naki_flag[c][m + j] = kPon;
  s.com_pre_te[c][m] = t;
  for (int j = 1; j < 3; ++j) s.com_pre_te[c][m + j] = DrawForCall(st, c, k);
  for (int i = m; i + 2 < kHandTiles; ++i) {
    if (s.com_end[c][i] == k && s.com_endnaki[c][i] == kPon) {
      MovePlannedSet(s, c, i, m);
      break;
    }
  }
  // The realised prefix up to the new meld is kept in step with the displayed hand.
  std::copy(s.com_pre_te[c], s.com_pre_te[c] + m + 3, s.com_end2[c]);
  std::copy(s.com_naki_flag[c], s.com_naki_flag[c] + m + 3, s.com_endnaki2[c]);
  int players = Players(s);
  int j = players == 2 ? 1 : MarkOffset(players, c, s.last_sute_pl);
  if (j >= 0) s.com_naki_flag2[c][m + j] = 1;
  return 1;
}

int32_t ComChi(MahjongState& st, int c) {
  Staging& s = st.vars;
  int32_t t = s.last_sute;
  int k = ClaimableKind(s, c);
  if (k == 0) return 0;
  int found = -1;
  for (int i = 0; i < kHandTiles; ++i) {
    if (s.com_naki_flag[c][i] != kConcealed || s.com_end[c][i] != k) continue;
    int plan = s.com_endnaki[c][i];
    // A position planned as the middle of its sequence (plan 2) wins outright. Otherwise the first
    // one planned as the low or high end (1 or 3) is used.
    if (plan == 2) {
      found = i;
      break;
    }
    if ((plan == 1 || plan == 3) && found < 0) found = i;
  }
  if (found < 0) return 0;
  if (s.com_do_naki[c] == 0 || s.com_naki_flag[c][11] != kConcealed) return 0;
  RaiseProgress(s, c);
  int plan = s.com_endnaki[c][found];
  // The plan value minus 1 is the offset within the sequence. For example, kind 14 planned at
  // offset 3 gives low 12 (12-13-14), starting two positions earlier.
  int start = found - (plan - 1);
  int low = k - (plan - 1);
  for (int j = 0; j < 3; ++j) {
    if (low + j != k && TileLeft(st, c, low + j) < 1) return 0;
  }
  int r = R();
  // com_do_naki 2 calls half the time, and other nonzero values one time in four.
  if (!(s.com_do_naki[c] == 2 ? r % 2 == 0 : r % 4 == 0)) return 0;
  int m = MeldPositions(s.com_naki_flag[c]);
  if (m + 3 > kWinningPos || start < m || start + 2 >= kHandTiles) return 0;
  if (m == 9) s.com_te_susunda[c] = 15;
  MovePlannedSet(s, c, start, m);
  for (int j = 0; j < 3; ++j) {
    s.com_naki_flag[c][m + j] = s.com_endnaki2[c][m + j] = kChi + j;
    if (s.com_end[c][m + j] == k) {
      s.com_pre_te[c][m + j] = s.com_end2[c][m + j] = t;
      s.com_naki_flag2[c][m + j] = 1;
    } else {
      s.com_pre_te[c][m + j] = s.com_end2[c][m + j] = DrawForCall(st, c, s.com_end[c][m + j]);
    }
  }
  return 1;
}

int32_t Usefulness(MahjongState& st, int32_t x) {
  Staging& s = st.vars;
  s.my_pre_te[kWinningPos] = x;
  int32_t pay = TrialEvaluate(s, kHuman);
  s.my_pre_te[kWinningPos] = kEmptySlot;
  // A winning tile is raised by 1000, above any non-winning score.
  if (pay > 0) return pay + 1000;
  int cnt[kKinds + 4] = {};
  for (int i = 0; i < kHandTiles; ++i) {
    int32_t code = s.my_pre_te[i];
    // Codes 1 to 379 map to kinds by code / 10. Other values, such as empty slots, are skipped.
    if (code >= 1 && code <= 379) ++cnt[code / 10];
  }
  int k = KindOf(x), n = k % 10;
  if (!IsSuit(k)) {
    int orphans = 0;
    // Honours score 5 per copy held, plus the number of distinct orphan kinds in hand.
    for (int o = 0; o < kKinds; ++o) orphans += kTables.orphan[o] && cnt[o] != 0;
    return 5 * cnt[k] + orphans;
  }
  int v = 2 * cnt[k] + (n > 1 ? 2 * cnt[k - 1] : 0) + (n != 9 ? 2 * cnt[k + 1] : 0) +
          (n > 2 ? 2 * cnt[k - 2] : 0) + (n < 8 ? 2 * cnt[k + 2] : 0) + (n > 3 ? cnt[k - 3] : 0) +
          (n < 7 ? cnt[k + 3] : 0);
  // Filling a gap scores 5 more. For example, holding 14 and 16 but not 15 adds 5 for 15.
  if (cnt[k] == 0 && n > 1 && n < 9 && cnt[k - 1] != 0 && cnt[k + 1] != 0) v += 5;
  // The loop counts how many odd-numbered kinds of the same suit are held, once each.
  for (int odd = 1; odd <= 9; odd += 2) v += cnt[k - n + odd] != 0;
  return v;
}

int32_t PlayerDraw(MahjongState& st) {
  Staging& s = st.vars;
  int most = 0;  // 1: keep the most useful, -1: the least useful
  // The luck test comes first. For example, my_luck 50 passes when R() % 460 < 200. The unlucky
  // test draws a fresh value only when luck fails.
  if (R() % 460 < 4 * static_cast<int64_t>(s.my_luck)) {
    most = 1;
  } else if (R() % 460 < 4 * static_cast<int64_t>(s.my_unluck)) {
    most = -1;
  }
  if (most == 0) return DrawNext(st.wall);
  int32_t cand[5];
  int n = DrawCandidates(st.wall, cand, 5);
  int keep = -1;
  int32_t best = 0;
  for (int i = 0; i < n; ++i) {
    int32_t u = Usefulness(st, cand[i]);
    // Ties keep the earlier candidate. Usefulness runs a trial evaluation for every candidate.
    if (keep < 0 || (most > 0 ? u > best : u < best)) {
      best = u;
      keep = i;
    }
  }
  return KeepAndReturn(st.wall, cand, n, keep);
}

namespace {

int DoraValue(const Staging& s, int c, int32_t indicator) {
  // A planned tile counts when its kind is one above the indicator's kind.
  int k = KindOf(indicator) + 1;
  int v = 0;
  for (int32_t t : s.com_end[c]) v += t == k;
  return v;
}

int32_t ChooseIndicator(MahjongState& st) {
  Staging& s = st.vars;
  int players = Players(s);
  int coms = std::max(0, players - 1);
  // At four-player tables the search starts at a random computer player.
  int first = players == 4 ? R() % 3 : 0;
  int chosen = -1, tries = 0;
  bool maximise = true;
  for (int n = 0; n < coms; ++n) {
    int c = (first + n) % coms;
    int style = s.com_lvl[c], t = 0;
    bool stop = true, max = true;
    switch (style) {
      case 73: t = 4; break;
      case 82: t = 4; max = false; break;
      case 65: case 90: t = 9; break;
      case 96: t = 10; break;
      case 33: t = 9; stop = false; break;
      case 41: t = 4; stop = false; break;
      case 24: t = 6; stop = false; break;
      default: continue;
    }
    chosen = c;
    tries = t;
    maximise = max;
    // Styles 33, 41 and 24 keep searching, so a later listed style replaces them. The other listed
    // styles end the search at once.
    if (stop) break;
  }
  int32_t v = DrawNext(st.wall);
  if (chosen < 0 || v < 0) return v;
  int value = DoraValue(s, chosen, v);
  for (int i = 0; i < tries; ++i) {
    int32_t b = DrawNext(st.wall);
    if (b < 0) break;
    int vb = DoraValue(s, chosen, b);
    // The comparison is strict, so a tie keeps the earlier indicator. Rejected tiles go back to
    // the wall, and style 82 looks for the fewest matches.
    if (maximise ? vb > value : vb < value) {
      ReturnTile(st.wall, v);
      v = b;
      value = vb;
    } else {
      ReturnTile(st.wall, b);
    }
  }
  return v;
}

}  // namespace

void AddDora(MahjongState& st) {
  Staging& s = st.vars;
  int n = 0;
  while (n < kDoraIndicators && s.dora[n] != -1) ++n;
  // Six indicators at most. Each new slot gets a dora and an ura indicator, both chosen by
  // ChooseIndicator.
  if (n >= 6) return;
  s.dora[n] = ChooseIndicator(st);
  s.dora_ura[n] = ChooseIndicator(st);
}

}  // namespace mj
