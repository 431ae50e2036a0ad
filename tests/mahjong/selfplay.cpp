// Self-play over the mahjong engine (see selfplay.h). The turn loop is what a
// table script does with the builtins: new wall, seat winds, deal, plan, one
// dora; then turns of draw and discard with the computer players' draws,
// tenpai discards, pon and chi, wins checked on every draw and discard, and
// the exhaustive draw when the script's count of tiles runs out.
#include "selfplay.h"

#include <algorithm>
#include <cstring>

#include "mahjong/com.h"
#include "mahjong/staging.h"
#include "mahjong/table.h"
#include "mahjong/wall.h"
#include "mahjong/yaku_names.h"
#include "runtime/vm.h"

namespace selfplay {
namespace {

using namespace mj;

// Shared handles for one run: the options and tally of the caller, the engine state and its
// staging variables; seats equals the player count and bounds every walk over order.
struct Game {
  const Options& o;
  Tally& tally;
  MahjongState& st;
  Staging& s;
  int order[4];  // turn order: computer players 0.., the human (3) last
  int seats;
};

// Every fault raises its own counter, but only the first fault's text is kept, so the report names
// the earliest failure.
void Fault(Game& g, int* counter, const std::string& what) {
  ++*counter;
  if (g.tally.first_fault.empty()) g.tally.first_fault = what;
}

void FillHand(int32_t* tiles, int32_t* melds, int32_t* marks) {
  std::fill(tiles, tiles + kHandTiles, kEmptySlot);
  std::fill(melds, melds + kHandTiles, 0);
  std::fill(marks, marks + kHandTiles, 0);
}

// The order matters: staging is cleared and refilled first, then the wall is built, the count of
// tiles left is set from it, winds are seated, hands dealt, computer plans made and one dora
// added; the hand number rotates ba_mawari, so hand 5 with 4 players gives 1.
void NewHand(Game& g, int hand) {
  Staging& s = g.s;
  ResetMahjongState();
  s.maj_mode = g.o.players;
  s.ba_mawari = hand % g.o.players;
  s.my_score = 250;
  FillHand(s.my_pre_te, s.my_naki_flag, s.my_naki_flag2);
  std::fill(std::begin(s.my_sute), std::end(s.my_sute), -1);
  std::fill(std::begin(s.dora), std::end(s.dora), -1);
  std::fill(std::begin(s.dora_ura), std::end(s.dora_ura), -1);
  for (int c = 0; c < kComs; ++c) {
    FillHand(s.com_pre_te[c], s.com_naki_flag[c], s.com_naki_flag2[c]);
    std::fill(s.com_end2[c], s.com_end2[c] + kHandTiles, kEmptySlot);
    std::fill(s.com_sute[c], s.com_sute[c] + kDiscardSlots, -1);
    s.com_score[c] = 250;
    s.com_lvl[c] = g.o.style;
    s.com_tuyosa[c] = 1;
    // Only computer player 0 gets luck, which is what the luck test compares against.
    s.com_luck[c] = c == 0 ? g.o.com0_luck : 0;
  }
  NewWall(g.st.wall, g.o.players);
  s.pi_tumo_nokori = TilesLeftAfterNewWall(g.o.players);
  SeatWinds(s);
  Deal(g.st);
  ComPlan(g.st, g.o.difficulty);
  AddDora(g.st);
  for (int c = 0; c < g.o.players - 1; ++c) ComShowHand(s, c);
}

// Adds one to cnt for every code in 0..379 and skips anything outside that range; lists ended by
// -1 pass stop_at_end so the scan stops at the terminator.
void Count(int* cnt, const int32_t* codes, int n, bool stop_at_end) {
  for (int i = 0; i < n; ++i) {
    if (stop_at_end && codes[i] == -1) break;
    if (codes[i] >= 0 && codes[i] < 380) ++cnt[codes[i]];
  }
}

// Wall + hands + melds + discards + indicators hold the tile set exactly once.
void CheckConservation(Game& g, const char* when) {
  const Staging& s = g.s;
  const Wall& w = g.st.wall;
  int cnt[380] = {};
  // Only the undrawn part of the wall is counted, from pos up to count.
  Count(cnt, w.tiles + w.pos, w.count - w.pos, false);
  Count(cnt, s.my_pre_te, kHandTiles, false);
  Count(cnt, s.my_sute, kDiscardSlots, true);
  Count(cnt, s.dora, kDoraIndicators, true);
  Count(cnt, s.dora_ura, kDoraIndicators, true);
  for (int c = 0; c < g.o.players - 1; ++c) {
    Count(cnt, s.com_sute[c], kDiscardSlots, true);
    // A tenpai computer player is counted from com_end2, any other from the first MeldPositions
    // slots of com_pre_te.
    if (s.com_is_tenpai[c]) Count(cnt, s.com_end2[c], kHandTiles, false);
    else Count(cnt, s.com_pre_te[c], MeldPositions(s.com_naki_flag[c]), false);
  }
  for (int code = 0; code < 380; ++code) {
    // A code is kind times ten plus copy, and each existing copy must appear once: code 123 is
    // copy 3 of kind 12, expected once only if 3 < TileSetCount(players, 12), otherwise never.
    int want = code % 10 < TileSetCount(g.o.players, code / 10) ? 1 : 0;
    if (cnt[code] != want) {
      Fault(g, &g.tally.conservation_faults,
            std::string(when) + ": tile " + std::to_string(code) + " counted " + std::to_string(cnt[code]));
      // Stops at the first wrong code, so one check adds at most one fault.
      return;
    }
  }
}

HandArrays Hand(Game& g, int p) {
  HandArrays h{};
  HandOf(g.s, p, &h);
  return h;
}

// Scores the win through the bridge and through the scorer directly.
void Win(Game& g, int p, bool self_draw) {
  Staging& s = g.s;
  s.is_tumo = self_draw;
  // Evaluate and PublishResult fill the yaku_* staging values; a separate HandRecord built from
  // the same hand is then scored by EvaluateHand, and the two results are compared.
  int32_t ron = Evaluate(g.st, p);
  PublishResult(g.st);
  HandArrays h = Hand(g, p);
  HandRecord rec{};
  std::memcpy(rec.tiles, h.tiles, sizeof rec.tiles);
  std::memcpy(rec.meld_kinds, h.melds, sizeof rec.meld_kinds);
  rec.self_draw = self_draw;
  rec.seat_wind = p == kHuman ? s.my_kaze : s.com_kaze[p];
  int n = 0;
  for (int i = 0; i < kDoraIndicators && s.dora[i] != -1; ++i) rec.dora[n++] = s.dora[i];
  rec.dora[n] = -1;
  Rules rules;
  rules.players = g.o.players;
  int32_t want = EvaluateHand(rec, rules);
  // Score, fu and han must all agree; then each yaku line is compared until the scorer's first
  // empty name, matching the staged yaku's name as a prefix and its han exactly.
  bool same = want == ron && ron == s.yaku_score && rec.fu == s.yaku_fu_total && rec.han == s.yaku_han_total;
  for (int i = 0; same && i < kYakuLines && rec.yaku[i].name[0]; ++i) {
    const char* name = YakuName(s.yaku_no[i]);
    same = std::strncmp(rec.yaku[i].name, name, std::strlen(name)) == 0 && rec.yaku[i].han == s.yaku_han[i];
  }
  if (!same) Fault(g, &g.tally.score_mismatches, "win of player " + std::to_string(p) + " scored differently");
  // The win is counted even when the scores differ.
  ++g.tally.wins[p];
}

bool TryWin(Game& g, int p, int32_t tile, bool self_draw) {
  HandArrays h = Hand(g, p);
  if (p != kHuman) {
    // A computer player who is not tenpai never wins, so the scorer is not consulted for it.
    if (!g.s.com_is_tenpai[p]) return false;
    ComShowHand(g.s, p);
  }
  h.tiles[kWinningPos] = tile;
  g.s.is_tumo = self_draw;
  HandRecord rec{};
  BuildRecord(g.s, p, &rec);
  // Any positive score from EvaluateHand counts as a win and is then scored again through Win.
  bool won = EvaluateHand(rec, RulesOf(g.s)) > 0;
  if (won) Win(g, p, self_draw);
  h.tiles[kWinningPos] = kEmptySlot;
  return won;
}

int32_t* DiscardsOf(Game& g, int p) { return p == kHuman ? g.s.my_sute : g.s.com_sute[p]; }

int DiscardCount(Game& g, int p) {
  const int32_t* sute = DiscardsOf(g, p);
  int n = 0;
  while (n < kDiscardSlots && sute[n] != -1) ++n;
  return n;
}

// The list keeps its last slot for the -1 that ends it.
void Discard(Game& g, int p, int32_t tile) {
  // The index is capped at kDiscardSlots - 1, so once the list reaches that length every further
  // discard writes the same last slot.
  DiscardsOf(g, p)[std::min(DiscardCount(g, p), kDiscardSlots - 1)] = tile;
  g.s.last_sute = tile;
  g.s.last_sute_pl = p;
}

void TakeBackLastDiscard(Game& g, int p) {
  int n = DiscardCount(g, p);
  // Removes the newest discard when a call takes it; an empty list is left alone.
  if (n > 0) DiscardsOf(g, p)[n - 1] = -1;
}

// The human seat: keeps a waiting hand by throwing the drawn tile, else
// throws the tile with the fewest neighbours.
int HumanDiscardPosition(Game& g) {
  HandArrays h = Hand(g, kHuman);
  HandRecord rec{};
  if (HandWaits(h, &rec) > 0) return kWinningPos;
  // Ties keep the earlier position, because only a strictly smaller count replaces best.
  int best = kWinningPos, fewest = 1000;
  for (int i = 0; i < kHandTiles; ++i) {
    int k = KindOf(h.tiles[i]), near = 0;
    for (int j = 0; j < kHandTiles; ++j) {
      int d = KindOf(h.tiles[j]) - k;
      // Another tile of the same kind adds 3 and a suited tile one or two kinds away adds 1;
      // honours only match their own kind, so a 3m beside another 3m and a 4m scores 4.
      if (j != i && d >= -2 && d <= 2 && (IsSuit(k) || d == 0)) near += d == 0 ? 3 : 1;
    }
    if (near < fewest) {
      fewest = near;
      best = i;
    }
  }
  return best;
}

// One turn; false when the hand ends.
bool Turn(Game& g, int p, int* next) {
  Staging& s = g.s;
  // The tile count is taken before the draw, so a hand ends once the script's count reaches zero,
  // even with tiles left in the wall.
  if (s.pi_tumo_nokori <= 0) return false;
  --s.pi_tumo_nokori;
  int32_t t;
  if (p == kHuman) {
    t = PlayerDraw(g.st);
    if (t < 0) return false;
    if (TryWin(g, p, t, true)) return false;
    HandArrays h = Hand(g, p);
    h.tiles[kWinningPos] = t;
    // The chosen position's tile becomes the discard and the drawn tile takes its place before the
    // hand is sorted.
    int i = HumanDiscardPosition(g);
    int32_t d = h.tiles[i];
    h.tiles[i] = t;
    h.tiles[kWinningPos] = kEmptySlot;
    SortHand(h);
    t = d;
  } else {
    t = ComDraw(g.st, p);
    if (t < 0) return false;
    if (TryWin(g, p, t, true)) return false;
    // A computer player may declare tenpai only after at least com_te_susunda discards, and only
    // if ComTenpaiDiscard accepts the drawn tile.
    if (!s.com_is_tenpai[p] && DiscardCount(g, p) >= s.com_te_susunda[p] && ComTenpaiDiscard(g.st, p, t)) {
      s.com_is_tenpai[p] = 1;
      ++g.tally.tenpai;
      ComShowHand(s, p);
    }
    ComDiscardSlot(g.st, p);
  }
  Discard(g, p, t);
  CheckConservation(g, "after a discard");
  int at = 0;
  while (g.order[at] != p) ++at;
  // Ron is offered to the other seats in turn order from the discarder; the first to win ends the
  // hand.
  for (int k = 1; k < g.seats; ++k) {
    int q = g.order[(at + k) % g.seats];
    if (TryWin(g, q, t, false)) return false;
  }
  *next = g.order[(at + 1) % g.seats];
  for (int k = 1; k < g.seats; ++k) {
    int q = g.order[(at + k) % g.seats];
    if (q == kHuman) continue;
    // Pon may come from any computer player, chi only from the next seat; the human never calls,
    // and at most one call is taken per discard.
    bool called = ComPon(g.st, q) || (k == 1 && ComChi(g.st, q));
    if (!called) continue;
    ++g.tally.calls;
    // The called tile leaves the discarder's list, the caller draws and discards at once, and play
    // moves to the seat after the caller.
    TakeBackLastDiscard(g, p);
    int32_t t2 = ComDraw(g.st, q);
    if (t2 < 0) return false;
    Discard(g, q, t2);
    CheckConservation(g, "after a call");
    int qa = 0;
    while (g.order[qa] != q) ++qa;
    *next = g.order[(qa + 1) % g.seats];
    break;
  }
  return true;
}

void PlayHand(Game& g, int hand) {
  NewHand(g, hand);
  CheckConservation(g, "after the deal");
  int p = g.order[0];
  for (int i = 0; i < g.seats; ++i) {
    int q = g.order[i];
    int wind = q == kHuman ? g.s.my_kaze : g.s.com_kaze[q];
    // The player whose wind is 0 starts; if none matches, order[0] does.
    if (wind == 0) p = q;
  }
  while (Turn(g, p, &p)) {
  }
  ++g.tally.hands;
}

}  // namespace

Tally Play(const Options& o) {
  Tally tally;
  rt::SeedRandom(o.seed);
  Game g{o, tally, State(), State().vars, {0, 1, 2, kHuman}, o.players};
  // Overwrites the initial order: computer players 0..players-2, then the human last; with 2
  // players that is {0, kHuman}.
  for (int i = 0; i < o.players - 1; ++i) g.order[i] = i;
  g.order[o.players - 1] = kHuman;
  for (int h = 0; h < o.hands; ++h) {
    int before = tally.wins[0] + tally.wins[1] + tally.wins[2] + tally.wins[3];
    PlayHand(g, h);
    // A hand in which no win was counted is an exhaustive draw, so wins plus draws equals hands.
    if (tally.wins[0] + tally.wins[1] + tally.wins[2] + tally.wins[3] == before) {
      ++tally.draws;
      ExhaustiveDraw(g.s);
    }
  }
  // Leaves the engine state reset after the last hand.
  ResetMahjongState();
  return tally;
}

}  // namespace selfplay
