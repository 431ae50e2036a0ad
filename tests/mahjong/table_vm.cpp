// A mahjong table without a script (see table_vm.h).
#include "table_vm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/hash.h"
#include "mahjong/mahjong.h"
#include "mahjong/staging.h"
#include "platform/box.h"
#include "runtime/builtin.h"
#include "runtime/vm.h"

namespace mjvm {

// Registers the builtins and turns on headless mode only on the first call, then resets the
// machine, the eternal table, the current thread and the mahjong state before making each bridge
// variable again.
void MakeTable(int players) {
  static bool registered = false;
  if (!registered) {
    plat::SetHeadless(true);
    mj::RegisterBuiltins();
    registered = true;
  }
  rt::ResetMachine();
  rt::ClearVarTable(&rt::g_vm.eternal);
  rt::g_vm.cur = rt::FindThread(0);
  mj::ResetMahjongState();
  for (int i = 0; i < mj::BridgeVariableCount(); ++i) {
    mj::BridgeVariable v = mj::BridgeVariableAt(i);
    rt::Cell c = rt::IntCell(0);
    c.hash = base::NameCrc32(v.name);
    c.scope = v.eternal ? rt::kEternal : rt::kGame;
    if (v.array) {
      c.kind = rt::kIntArray;
      c.a = rt::NewArr(rt::kIntArray, 1, 1, v.size);
      int32_t fill = 0;
      // Names with pre_te or end2# start as empty slots, and names with sute#, dora or _end# start
      // at -1. A name that matches both groups ends at -1, because the second test runs later.
      // Every other array starts at 0.
      if (std::strstr(v.name, "pre_te") || std::strstr(v.name, "end2#")) fill = mj::kEmptySlot;
      if (std::strstr(v.name, "sute#") || std::strstr(v.name, "dora") || std::strstr(v.name, "_end#")) fill = -1;
      std::fill(c.a->ints, c.a->ints + v.size, fill);
    }
    rt::AppendVariable(v.eternal ? &rt::g_vm.eternal : &rt::g_vm.game, c);
  }
  Var("@M_maj_mode@GLOBAL")->i = players;
  for (int c = 0; c < 3; ++c) {
    Var("@com_lvl#@GLOBAL")->a->ints[c] = 1;
    Var("@com_tuyosa#@GLOBAL")->a->ints[c] = 1;
  }
}

// Looks a variable up by the CRC32 of its full name, such as "@M_maj_mode@GLOBAL".
rt::Cell* Var(const char* full_name) { return rt::FindVariableAnyScope(base::NameCrc32(full_name)); }

namespace {

// Matches the name by a linear scan of the registered list, then resolves the handler through that
// entry's hash.
rt::BuiltinFn Handler(const char* name) {
  int count = 0;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, name) == 0) return rt::FindBuiltin(list[i].hash);
  return nullptr;
}

}  // namespace

int32_t Call(const char* name, std::initializer_list<int32_t> args) {
  rt::BuiltinFn fn = Handler(name);
  if (!fn) std::abort();  // a name this table does not know is a mistake in the caller
  std::vector<int32_t> list(args);
  // Pushes the last argument first, so argument 1 ends up on top. For {5, 7}, 7 is pushed and then
  // 5.
  for (auto it = list.rbegin(); it != list.rend(); ++it) rt::PushInt(*it);
  rt::Frame* f = rt::CurFrame();
  rt::Args a{static_cast<int>(list.size()), false, f->top - static_cast<int32_t>(list.size())};
  fn(a);
  // The result is read off the top, then the stack is popped back to the height it had before the
  // arguments, so repeated calls do not grow it.
  int32_t result = rt::TopCell()->i;
  while (rt::CurFrame()->top > a.base) rt::PopCell();
  return result;
}

}  // namespace mjvm
