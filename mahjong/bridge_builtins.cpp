// The mahjong builtins: each copies the table's variables into the staging
// state, runs one table, wall or computer-player operation on it, and copies
// everything back before it pushes its result.
#include "mahjong/mahjong.h"
#include "mahjong/com.h"
#include "mahjong/staging.h"
#include "mahjong/table.h"
#include "mahjong/wall.h"
#include "runtime/builtin.h"

namespace mj {
namespace {

using rt::Args;
using rt::BuiltinStatus;

// Null until SetDifficultySource installs a source; Difficulty then falls back to 1.
int (*g_difficulty_source)() = nullptr;

// The frame every builtin shares: load, work, store, push.
template <typename Work>
BuiltinStatus Bridged(Work work) {
  // The staging state is loaded fresh for each call, so work sees the table's variables as they
  // stand now, not as a previous builtin left them.
  LoadMahjongState();
  int32_t result = work(State());
  // The store runs whatever work returned, so operations that only report a value still write back
  // any staging they touched, and the script sees both the stored variables and the pushed result
  // together.
  StoreMahjongState();
  return rt::Done(result);
}

BuiltinStatus mahjong_seat_winds(Args&) {
  return Bridged([](MahjongState& st) { SeatWinds(st.vars); return 0; });
}

BuiltinStatus mahjong_sort_hand(Args& a) {
  // Arguments are read from Args before entering Bridged and captured by value, so they are fixed
  // before the state is loaded.
  int p = a.Int(1);
  return Bridged([p](MahjongState& st) {
    // Zero-initialised so that a failed HandOf leaves nothing half-filled; in that case no sort
    // happens and the builtin still returns 0.
    HandArrays h{};
    if (HandOf(st.vars, p, &h)) SortHand(h);
    return 0;
  });
}

BuiltinStatus mahjong_deal(Args&) {
  return Bridged([](MahjongState& st) { Deal(st); return 0; });
}

BuiltinStatus mahjong_riichi_candidates(Args&) {
  // The builtin returns whatever RiichiCandidates returns, passed through unchanged as the
  // script's result.
  return Bridged([](MahjongState& st) { return RiichiCandidates(st.vars); });
}

BuiltinStatus mahjong_can_kan(Args& a) {
  int32_t own = a.Int(1);
  return Bridged([own](MahjongState& st) { return CanKan(st.vars, own); });
}

BuiltinStatus mahjong_kan(Args& a) {
  int p = a.Int(1);
  int32_t tile = a.Int(2);
  return Bridged([p, tile](MahjongState& st) { return Kan(st.vars, p, tile); });
}

BuiltinStatus mahjong_pon(Args& a) {
  int p = a.Int(1);
  int32_t tile = a.Int(2);
  return Bridged([p, tile](MahjongState& st) { return Pon(st.vars, p, tile); });
}

BuiltinStatus mahjong_chi(Args& a) {
  int p = a.Int(1);
  int32_t tile = a.Int(2), lowest = a.Int(3);
  return Bridged([p, tile, lowest](MahjongState& st) { return Chi(st.vars, p, tile, lowest); });
}

BuiltinStatus mahjong_furiten(Args& a) {
  int p = a.Int(1);
  return Bridged([p](MahjongState& st) { return Furiten(st.vars, p); });
}

BuiltinStatus mahjong_wait_count(Args& a) {
  int p = a.Int(1);
  return Bridged([p](MahjongState& st) { return WaitCount(st.vars, p); });
}

BuiltinStatus mahjong_can_win(Args&) {
  // Only the kHuman seat is evaluated, and any positive score is collapsed to 1 and anything else
  // to 0; mahjong_evaluate returns the raw value for any seat.
  return Bridged([](MahjongState& st) { return Evaluate(st, kHuman) > 0 ? 1 : 0; });
}

BuiltinStatus mahjong_evaluate(Args& a) {
  int p = a.Int(1);
  return Bridged([p](MahjongState& st) { return Evaluate(st, p); });
}

BuiltinStatus mahjong_publish_result(Args&) {
  return Bridged([](MahjongState& st) { PublishResult(st); return 0; });
}

BuiltinStatus mahjong_exhaustive_draw(Args&) {
  return Bridged([](MahjongState& st) { return ExhaustiveDraw(st.vars); });
}

BuiltinStatus mahjong_new_wall(Args&) {
  return Bridged([](MahjongState& st) {
    // The wall is built for the mode held in maj_mode.
    int n = st.vars.maj_mode;
    // The tiles-left variable changes only when NewWall reports success; on failure it keeps its
    // old value and the builtin still returns 0.
    if (NewWall(st.wall, n)) st.vars.pi_tumo_nokori = TilesLeftAfterNewWall(n);
    return 0;
  });
}

BuiltinStatus mahjong_draw(Args&) {
  return Bridged([](MahjongState& st) { return DrawNext(st.wall); });
}

BuiltinStatus mahjong_draw_kind(Args& a) {
  int32_t kind = a.Int(1);
  // The kind comes from the first argument and is handed to DrawKindPreferReserved unchanged; the
  // drawn value becomes the result.
  return Bridged([kind](MahjongState& st) { return DrawKindPreferReserved(st.wall, kind); });
}

BuiltinStatus mahjong_return_tile(Args& a) {
  int32_t tile = a.Int(1);
  // A void operation, so the builtin always reports 0 after the state is stored.
  return Bridged([tile](MahjongState& st) { ReturnTile(st.wall, tile); return 0; });
}

BuiltinStatus mahjong_com_plan(Args&) {
  // Difficulty() is read inside the frame, after the load, and is already clamped to 0..4.
  return Bridged([](MahjongState& st) { ComPlan(st, Difficulty()); return 0; });
}

BuiltinStatus mahjong_com_draw(Args& a) {
  int c = a.Int(1);
  return Bridged([c](MahjongState& st) { return ComDraw(st, c); });
}

BuiltinStatus mahjong_com_discard_slot(Args& a) {
  int c = a.Int(1);
  return Bridged([c](MahjongState& st) { return ComDiscardSlot(st, c); });
}

BuiltinStatus mahjong_com_complete(Args& a) {
  int c = a.Int(1);
  return Bridged([c](MahjongState& st) { return ComComplete(st, c); });
}

BuiltinStatus mahjong_com_tenpai_discard(Args& a) {
  int c = a.Int(1);
  int32_t tile = a.Int(2);
  return Bridged([c, tile](MahjongState& st) { return ComTenpaiDiscard(st, c, tile); });
}

BuiltinStatus mahjong_com_show_hand(Args& a) {
  int c = a.Int(1);
  // Only the table's variables are passed, not the whole staging state; the result is always 0.
  return Bridged([c](MahjongState& st) { ComShowHand(st.vars, c); return 0; });
}

BuiltinStatus mahjong_com_pon(Args& a) {
  int c = a.Int(1);
  return Bridged([c](MahjongState& st) { return ComPon(st, c); });
}

BuiltinStatus mahjong_com_chi(Args& a) {
  int c = a.Int(1);
  return Bridged([c](MahjongState& st) { return ComChi(st, c); });
}

BuiltinStatus mahjong_player_draw(Args&) {
  // The player draw works on the whole staging state and its return value is pushed as the result.
  return Bridged([](MahjongState& st) { return PlayerDraw(st); });
}

BuiltinStatus mahjong_add_dora(Args&) {
  return Bridged([](MahjongState& st) { AddDora(st); return 0; });
}

}  // namespace

// Passing null removes the source, and Difficulty returns 1 again.
void SetDifficultySource(int (*source)()) { g_difficulty_source = source; }

int Difficulty() {
  // Without a source the default is 1, which lies inside the range and passes through the clamp
  // unchanged.
  int d = g_difficulty_source ? g_difficulty_source() : 1;
  // Clamped to 0..4: a source returning 7 gives 4, one returning -2 gives 0, and 3 stays 3.
  return d < 0 ? 0 : d > 4 ? 4 : d;
}

// Registers every builtin defined above under the name a script calls it by; until this runs, none
// of them can be called from a script.
void RegisterBuiltins() {
  using rt::RegisterBuiltin;
  RegisterBuiltin("mahjong_seat_winds", mahjong_seat_winds);
  RegisterBuiltin("mahjong_sort_hand", mahjong_sort_hand);
  RegisterBuiltin("mahjong_deal", mahjong_deal);
  RegisterBuiltin("mahjong_riichi_candidates", mahjong_riichi_candidates);
  RegisterBuiltin("mahjong_can_kan", mahjong_can_kan);
  RegisterBuiltin("mahjong_kan", mahjong_kan);
  RegisterBuiltin("mahjong_pon", mahjong_pon);
  RegisterBuiltin("mahjong_chi", mahjong_chi);
  RegisterBuiltin("mahjong_furiten", mahjong_furiten);
  RegisterBuiltin("mahjong_wait_count", mahjong_wait_count);
  RegisterBuiltin("mahjong_can_win", mahjong_can_win);
  RegisterBuiltin("mahjong_evaluate", mahjong_evaluate);
  RegisterBuiltin("mahjong_publish_result", mahjong_publish_result);
  RegisterBuiltin("mahjong_exhaustive_draw", mahjong_exhaustive_draw);
  RegisterBuiltin("mahjong_new_wall", mahjong_new_wall);
  RegisterBuiltin("mahjong_draw", mahjong_draw);
  RegisterBuiltin("mahjong_draw_kind", mahjong_draw_kind);
  RegisterBuiltin("mahjong_return_tile", mahjong_return_tile);
  RegisterBuiltin("mahjong_com_plan", mahjong_com_plan);
  RegisterBuiltin("mahjong_com_draw", mahjong_com_draw);
  RegisterBuiltin("mahjong_com_discard_slot", mahjong_com_discard_slot);
  RegisterBuiltin("mahjong_com_complete", mahjong_com_complete);
  RegisterBuiltin("mahjong_com_tenpai_discard", mahjong_com_tenpai_discard);
  RegisterBuiltin("mahjong_com_show_hand", mahjong_com_show_hand);
  RegisterBuiltin("mahjong_com_pon", mahjong_com_pon);
  RegisterBuiltin("mahjong_com_chi", mahjong_com_chi);
  RegisterBuiltin("mahjong_player_draw", mahjong_player_draw);
  RegisterBuiltin("mahjong_add_dora", mahjong_add_dora);
}

}  // namespace mj
