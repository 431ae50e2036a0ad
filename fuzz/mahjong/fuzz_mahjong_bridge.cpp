// The mahjong bridge takes whatever a script left in its variables: any
// contents, arrays of any size, variables missing or of another kind. The
// input gives the table size, the generator's seed and a list of builtin
// calls with their arguments, then the form and contents of the bridge
// variables (those the input does not reach keep an empty table's values);
// every call must complete without reading or writing outside a buffer.
//
//   u8 players (2 + n % 3), u32 seed, u8 calls (n % 32),
//   calls x { u8 builtin, i16 x 3 arguments },
//   per variable: u8 form (0-4 as the table expects it, 5 missing, 6 a
//                 float, 7 an array of another size), then for an array
//                 u8 size (form 7), and the elements as i16 each
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/hash.h"
#include "mahjong/staging.h"
#include "runtime/vm.h"
#include "table_vm.h"

namespace {

const char* const kBuiltins[] = {
    "mahjong_seat_winds",  "mahjong_sort_hand",         "mahjong_deal",          "mahjong_riichi_candidates",
    "mahjong_can_kan",     "mahjong_kan",               "mahjong_pon",           "mahjong_chi",
    "mahjong_furiten",     "mahjong_wait_count",        "mahjong_can_win",       "mahjong_evaluate",
    "mahjong_publish_result", "mahjong_exhaustive_draw", "mahjong_new_wall",     "mahjong_draw",
    "mahjong_draw_kind",   "mahjong_return_tile",       "mahjong_com_plan",      "mahjong_com_draw",
    "mahjong_com_discard_slot", "mahjong_com_complete", "mahjong_com_tenpai_discard", "mahjong_com_show_hand",
    "mahjong_com_pon",     "mahjong_com_chi",           "mahjong_player_draw",   "mahjong_add_dora",
};
constexpr int kBuiltinCount = sizeof kBuiltins / sizeof kBuiltins[0];

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t U8() { return n ? (--n, *p++) : 0; }
  int16_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return static_cast<uint32_t>(I16() & 0xFFFF) | (static_cast<uint32_t>(I16() & 0xFFFF) << 16); }
};

void Shape(Reader& in) {
  for (int i = 0; i < mj::BridgeVariableCount() && in.n > 0; ++i) {
    mj::BridgeVariable v = mj::BridgeVariableAt(i);
    rt::Cell* c = mjvm::Var(v.name);
    int form = in.U8() % 8;
    if (form == 5) {  // missing: a variable of another name takes its place
      c->hash = base::NameCrc32("@fuzz_missing") + static_cast<uint32_t>(i);
      continue;
    }
    if (form == 6) {
      rt::ReleaseCell(*c);
      c->kind = rt::kFloat;
      c->f = 1.5f;
      continue;
    }
    if (!v.array) {
      if (std::strcmp(v.name, "@M_maj_mode@GLOBAL") != 0 || form == 4) c->i = in.I16();
      continue;
    }
    if (form == 7) {
      int size = 1 + in.U8() % 64;
      rt::Release(c->a);
      c->a = rt::NewArr(rt::kIntArray, 1, 1, size);
    }
    for (int32_t k = 0; k < c->a->count() && in.n > 0; ++k) c->a->ints[k] = in.I16();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  mjvm::MakeTable(2 + in.U8() % 3);
  rt::SeedRandom(in.U32());
  struct CallArgs { int builtin; int32_t a1, a2, a3; };
  std::vector<CallArgs> calls(in.U8() % 32);
  for (CallArgs& c : calls) {
    c.builtin = in.U8() % kBuiltinCount;
    c.a1 = in.I16();
    c.a2 = in.I16();
    c.a3 = in.I16();
  }
  Shape(in);
  for (const CallArgs& c : calls) mjvm::Call(kBuiltins[c.builtin], {c.a1, c.a2, c.a3});
  return 0;
}
