// The bridge between the script's variables and the staging state: one table
// of every variable by its full name, with its place in the staging record,
// its size and the directions it is copied in.
#include "mahjong/staging.h"

#include <algorithm>
#include <cstring>

#include "base/boxes.h"
#include "base/hash.h"
#include "platform/cp932.h"
#include "runtime/vm.h"

namespace mj {
namespace {

MahjongState g_state;

// Slots tagged kLoadOnly are only copied from the script into the state (the rule settings),
// kStoreOnly only from the state back to the script (the score results), and kBoth go both ways.
enum Direction { kBoth, kLoadOnly, kStoreOnly };

struct VarSlot {
  const char* name;  // the full name the script declares it by
  int32_t* data;
  int size;          // 1 for a scalar
  bool array;        // arrays live in the game scope, always
  Direction dir;
  // Zero until the first Find, which hashes the name once and keeps the result here.
  uint32_t hash;
};

#define MJ_S(name, field) {name, &g_state.vars.field, 1, false, kBoth, 0}
// The size is the field's element count, taken from its byte size, so a field that changes length
// in the staging record changes the slot with it.
#define MJ_A(name, field) {name, &g_state.vars.field[0], static_cast<int>(sizeof g_state.vars.field / sizeof(int32_t)), true, kBoth, 0}
// A two-dimensional field is treated as one flat run of ints starting at its first element, so all
// rows are copied as one block.
#define MJ_A2(name, field) {name, &g_state.vars.field[0][0], static_cast<int>(sizeof g_state.vars.field / sizeof(int32_t)), true, kBoth, 0}
#define MJ_RULE(name, field) {name, &g_state.vars.field, 1, false, kLoadOnly, 0}
#define MJ_RS(name, field) {name, &g_state.vars.field, 1, false, kStoreOnly, 0}
// The yaku result arrays always copy kYakuLines elements, one per yaku line.
#define MJ_RA(name, field) {name, &g_state.vars.field[0], kYakuLines, true, kStoreOnly, 0}

// Load and Store walk this table in order, and BridgeVariableAt indexes it, so a slot's position
// here is its bridge index.
VarSlot g_slots[] = {
    MJ_S("@M_my_score@GLOBAL", my_score),
    MJ_A("@M_my_pre_te#@GLOBAL", my_pre_te),
    MJ_A("@M_my_naki_flag#@GLOBAL", my_naki_flag),
    MJ_A("@M_my_naki_flag2#@GLOBAL", my_naki_flag2),
    MJ_A("@M_my_sute#@GLOBAL", my_sute),
    MJ_S("@M_my_is_reach@GLOBAL", my_is_reach),
    MJ_S("@M_my_reach_cyokugo@GLOBAL", my_reach_cyokugo),
    MJ_S("@M_my_kaze@GLOBAL", my_kaze),
    MJ_S("@M_my_luck@GLOBAL", my_luck),
    MJ_S("@M_my_unluck@GLOBAL", my_unluck),
    MJ_S("@M_maj_mode@GLOBAL", maj_mode),
    MJ_S("@M_tatioya@GLOBAL", tatioya),
    MJ_S("@M_ba_mawari@GLOBAL", ba_mawari),
    MJ_S("@M_ba_kaze@GLOBAL", ba_kaze),
    MJ_S("@M_kan_kazu@GLOBAL", kan_kazu),
    MJ_A("@M_dora#@GLOBAL", dora),
    MJ_A("@M_dora_ura#@GLOBAL", dora_ura),
    MJ_S("@M_pi_tumo_nokori@GLOBAL", pi_tumo_nokori),
    MJ_A("@M_reach_sel_stat#@GLOBAL", reach_sel_stat),
    MJ_S("@M_last_sute@GLOBAL", last_sute),
    MJ_S("@M_last_sute_pl@GLOBAL", last_sute_pl),
    MJ_S("@M_ba_100ten@GLOBAL", ba_100ten),
    MJ_S("@M_ba_1000ten@GLOBAL", ba_1000ten),
    MJ_S("@O_is_tenho@GLOBAL", is_tenho),
    MJ_S("@O_is_haitei@GLOBAL", is_haitei),
    MJ_S("@O_is_tumo@GLOBAL", is_tumo),
    MJ_S("@O_is_kan_cyokugo@GLOBAL", is_kan_cyokugo),
    MJ_S("@O_is_tumo_not_wait@GLOBAL", is_tumo_not_wait),
    MJ_S("@O_is_quit@GLOBAL", is_quit),
    MJ_S("@O_winner@GLOBAL", winner),
    MJ_S("@O_is_kandora_akero@GLOBAL", is_kandora_akero),
    MJ_A2("@M_com_pre_te#@GLOBAL", com_pre_te),
    MJ_A2("@M_com_naki_flag#@GLOBAL", com_naki_flag),
    MJ_A2("@M_com_naki_flag2#@GLOBAL", com_naki_flag2),
    MJ_A2("@M_com_sute#@GLOBAL", com_sute),
    MJ_A("@M_com_score#@GLOBAL", com_score),
    MJ_A("@M_com_kaze#@GLOBAL", com_kaze),
    MJ_A("@M_com_is_reach#@GLOBAL", com_is_reach),
    MJ_A("@M_com_reach_cyokugo#@GLOBAL", com_reach_cyokugo),
    MJ_A("@M_com_is_tenpai#@GLOBAL", com_is_tenpai),
    MJ_A2("@M_com_end#@GLOBAL", com_end),
    MJ_A2("@M_com_endnaki#@GLOBAL", com_endnaki),
    MJ_A2("@M_com_end2#@GLOBAL", com_end2),
    MJ_A2("@M_com_endnaki2#@GLOBAL", com_endnaki2),
    MJ_A("@M_com_do_reach#@GLOBAL", com_do_reach),
    MJ_A("@M_com_do_naki#@GLOBAL", com_do_naki),
    MJ_A("@M_com_te_susunda#@GLOBAL", com_te_susunda),
    MJ_A("@com_lvl#@GLOBAL", com_lvl),
    MJ_A("@com_tuyosa#@GLOBAL", com_tuyosa),
    MJ_A("@com_luck#@GLOBAL", com_luck),
    MJ_A("@com_unluck#@GLOBAL", com_unluck),
    MJ_S("@M_com_yuusen@GLOBAL", com_yuusen),
    MJ_A("@com_id#@GLOBAL", com_id),
    MJ_A("@ply_luck_seed#@GLOBAL", ply_luck_seed),
    MJ_A("@ply_unluck_seed#@GLOBAL", ply_unluck_seed),
    MJ_RULE("#kuitan@CONFIG", kuitan),
    MJ_RULE("#tumopin@CONFIG", tumopin),
    MJ_RULE("#uradora@CONFIG", uradora),
    MJ_RULE("#kandora@CONFIG", kandora),
    MJ_RULE("#akau@CONFIG", akau),
    MJ_RULE("#dobon@CONFIG", dobon),
    MJ_RULE("#tonnan@CONFIG", tonnan),
    MJ_RULE("#syairi@CONFIG", syairi),
    MJ_RULE("#oyanagare@CONFIG", oyanagare),
    MJ_RULE("@ConEn@GLOBAL", con_en),
    MJ_RULE("@InSuv@GLOBAL", in_suv),
    MJ_RA("@M_yaku_no#@GLOBAL", yaku_no),
    MJ_RA("@M_yaku_han#@GLOBAL", yaku_han),
    MJ_RS("@M_yaku_fu_total@GLOBAL", yaku_fu_total),
    MJ_RS("@M_yaku_han_total@GLOBAL", yaku_han_total),
    MJ_RS("@M_yaku_man_total@GLOBAL", yaku_man_total),
    MJ_RS("@M_yaku_score@GLOBAL", yaku_score),
    MJ_RS("@M_yaku_score_ko@GLOBAL", yaku_score_ko),
    MJ_RS("@M_yaku_score_oya@GLOBAL", yaku_score_oya),
    MJ_RS("@M_yaku_is_tumo@GLOBAL", yaku_is_tumo),
    MJ_RS("@M_yaku_is_reach@GLOBAL", yaku_is_reach),
    MJ_RS("@M_yaku_my_kaze@GLOBAL", yaku_my_kaze),
};

#undef MJ_S
#undef MJ_A
#undef MJ_A2
#undef MJ_RULE
#undef MJ_RS
#undef MJ_RA

// A scalar whose name begins with "@" is a game variable, any other an
// eternal one; arrays are game variables.
int ScopeOf(const VarSlot& v) { return v.array || v.name[0] == '@' ? rt::kGame : rt::kEternal; }

// The script's variable when it exists with the kind the table expects.
rt::Cell* Find(VarSlot& v) {
  if (v.hash == 0) v.hash = base::NameCrc32(v.name);
  rt::Cell* c = rt::FindVariable(v.hash, ScopeOf(v), nullptr);
  if (!c) return nullptr;
  // A variable of the wrong kind, or an array without storage, counts as absent: Load then reports
  // it and Store skips it.
  if (v.array) return c->kind == rt::kIntArray && c->a && c->a->ints ? c : nullptr;
  return c->kind == rt::kInt ? c : nullptr;
}

// Elements both sides hold: the script's array never grows or shrinks here.
int Shared(const VarSlot& v, const rt::Arr* a) {
  // The product is taken in 64 bits so that large dimensions cannot overflow. For example, with
  // dim_b 1, dim_c 20, a count of 20 and a slot size of 14, 14 elements are shared.
  int64_t inner = static_cast<int64_t>(a->dim_b) * a->dim_c;
  int64_t n = std::min<int64_t>({inner, a->count(), v.size});
  return n > 0 ? static_cast<int>(n) : 0;
}

}  // namespace

MahjongState& State() { return g_state; }

int BridgeVariableCount() { return static_cast<int>(sizeof g_slots / sizeof g_slots[0]); }

BridgeVariable BridgeVariableAt(int i) {
  // An out-of-range index is clamped: -1 reads slot 0, and anything past the end reads the last
  // slot.
  const VarSlot& v = g_slots[std::clamp(i, 0, BridgeVariableCount() - 1)];
  // The final flag marks store-only slots, the result variables the script only receives.
  return {v.name, v.size, v.array, ScopeOf(v) == rt::kEternal, v.dir == kStoreOnly};
}

// Zeroes the whole staging state, the wall included.
void ResetMahjongState() { std::memset(static_cast<void*>(&g_state), 0, sizeof g_state); }

void LoadMahjongState() {
  for (VarSlot& v : g_slots) {
    if (v.dir == kStoreOnly) continue;
    rt::Cell* c = Find(v);
    // A missing variable raises a fatal box naming it; if the box returns, the remaining slots are
    // still loaded and this slot keeps its old value.
    if (!c) {
      base::FatalBox(SJ("item[%s]が発見できませんでした"), v.name);
      continue;
    }
    if (v.array) {
      // Only the shared elements are overwritten, so any staging elements beyond the script
      // array's length keep their previous values.
      std::memcpy(v.data, c->a->ints, sizeof(int32_t) * static_cast<size_t>(Shared(v, c->a)));
    } else {
      *v.data = c->i;
    }
  }
}

void StoreMahjongState() {
  for (VarSlot& v : g_slots) {
    if (v.dir == kLoadOnly) continue;
    // Unlike Load, a variable that is missing here is passed over without a message.
    rt::Cell* c = Find(v);
    if (!c) continue;
    if (v.array) {
      std::memcpy(c->a->ints, v.data, sizeof(int32_t) * static_cast<size_t>(Shared(v, c->a)));
    } else {
      c->i = *v.data;
    }
  }
}

// Player kHuman maps to the my_ arrays, and 0..kComs-1 map to that computer player's row; any
// other value returns false and leaves *out untouched.
bool HandOf(Staging& s, int p, HandArrays* out) {
  if (p == kHuman) {
    *out = {s.my_pre_te, s.my_naki_flag, s.my_naki_flag2};
    return true;
  }
  if (p < 0 || p >= kComs) return false;
  *out = {s.com_pre_te[p], s.com_naki_flag[p], s.com_naki_flag2[p]};
  return true;
}

// With con_en at zero the scorer uses its own defaults, whatever the other settings hold. The
// player count is copied from maj_mode unchecked.
Rules RulesOf(const Staging& s) {
  Rules r;
  r.in_force = s.con_en;
  r.open_tanyao = s.kuitan;
  r.pinfu_tsumo = s.tumopin;
  r.red_fives = s.akau;
  r.players = s.maj_mode;
  return r;
}

// Gives 0 for any mode outside 2..4, so callers can tell that no table size is set.
int Players(const Staging& s) { return s.maj_mode >= 2 && s.maj_mode <= 4 ? s.maj_mode : 0; }

}  // namespace mj
