// The builtin table: an open-addressed map from hash to handler, filled from
// the one builtin list, and the builtin-call instruction.
#include "runtime/builtin.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/bytes.h"
#include "platform/cp932.h"
#include "runtime/error.h"

namespace rt {
namespace {

// Each VELNOR_BUILTIN line of the included list becomes one entry, with the subsystem argument
// turned into a string.
const BuiltinListEntry kList[] = {
#define VELNOR_BUILTIN(hash, name, sub) {hash, name, #sub},
#include "builtin_list.inc"
#undef VELNOR_BUILTIN
};
constexpr int kListCount = static_cast<int>(sizeof kList / sizeof kList[0]);

// 1024 slots for 479 hashes; CRCs spread well, so probes stay short.
constexpr uint32_t kSlots = 1024;
struct Slot {
  uint32_t hash;
  BuiltinFn fn;
};
// A slot whose fn is null counts as empty, whatever its hash field holds.
Slot g_table[kSlots];

Slot* Probe(uint32_t hash) {
  // Linear probing starts at the hash's low 10 bits. A hash of 0x12345678 starts at slot 632 and
  // moves one slot at a time, wrapping from 1023 to 0. The search ends only at an empty slot or
  // the matching hash.
  for (uint32_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    if (g_table[i].fn == nullptr || g_table[i].hash == hash) return &g_table[i];
  }
}

BuiltinStatus Nothing(Args&) { return Done(0); }

}  // namespace

int32_t Args::Int(int k, int32_t def) const {
  if (!has(k)) return def;
  const Cell& c = cell(k);
  // A float argument is converted through FloatToInt. Strings, arrays and other kinds give def.
  if (c.kind == kInt) return c.i;
  if (c.kind == kFloat) return FloatToInt(c.f);
  return def;
}

float Args::Float(int k, float def) const {
  if (!has(k)) return def;
  const Cell& c = cell(k);
  if (c.kind == kFloat) return c.f;
  if (c.kind == kInt) return static_cast<float>(c.i);
  return def;
}

int32_t Args::Raw(int k, int32_t def) const {
  if (!has(k)) return def;
  const Cell& c = cell(k);
  // The i field is returned for every kind that is not a reference kind.
  return IsRefKind(c.kind) ? def : c.i;
}

const char* Args::Text(int k, const char* def) const {
  if (!has(k)) return def;
  const Cell& c = cell(k);
  return c.kind == kString && c.s ? c.s->text : def;
}

Str* Args::StrRef(int k) const {
  if (!has(k)) return nullptr;
  const Cell& c = cell(k);
  return c.kind == kString ? c.s : nullptr;
}

Arr* Args::ArrRef(int k, int kind) const {
  if (!has(k)) return nullptr;
  const Cell& c = cell(k);
  return c.kind == kind ? c.a : nullptr;
}

// The list's hashes by name, built on first registration.
const std::unordered_multimap<std::string_view, uint32_t>& HashesByName() {
  // The map is built once, on first use. Its string_view keys point at the list's static names, so
  // they stay valid.
  static const std::unordered_multimap<std::string_view, uint32_t> map = [] {
    std::unordered_multimap<std::string_view, uint32_t> m;
    for (const BuiltinListEntry& e : kList) m.emplace(e.name, e.hash);
    return m;
  }();
  return map;
}

void RegisterBuiltin(const char* name, BuiltinFn fn) {
  // One name may have several list entries, and each of their hashes gets the handler. Registering
  // again replaces the earlier handler. A name not in the list is reported and nothing is
  // registered.
  auto range = HashesByName().equal_range(name);
  if (range.first == range.second) std::fprintf(stderr, "velnor: builtin '%s' is not in the builtin list\n", name);
  for (auto it = range.first; it != range.second; ++it) {
    Slot* s = Probe(it->second);
    s->hash = it->second;
    s->fn = fn;
  }
}

BuiltinFn FindBuiltin(uint32_t hash) {
  Slot* s = Probe(hash);
  // An unknown hash ends at an empty slot, so the result is null.
  return s->fn;
}

const char* BuiltinName(uint32_t hash) {
  for (const BuiltinListEntry& e : kList)
    if (e.hash == hash) return e.name;
  return nullptr;
}

const char* BuiltinSubsystem(uint32_t hash) {
  for (const BuiltinListEntry& e : kList)
    if (e.hash == hash) return e.subsystem;
  return nullptr;
}

const BuiltinListEntry* BuiltinList(int* count) {
  *count = kListCount;
  return kList;
}

void CallBuiltin(bool discard) {
  Thread* t = CurThread();
  Frame* f = CurFrame();
  // The operands start two bytes into the instruction: a 4-byte hash, then a 2-byte argument
  // count.
  const uint8_t* o = InstructionStart(*f) + 2;  // u32 hash, u16 argc
  uint32_t hash = base::GetU32(o);
  int argc = base::GetU16(o + 4);
  // The arguments are the top argc cells of the current frame's stack.
  Args a{argc, discard, f->top - argc};
  BuiltinFn fn = FindBuiltin(hash);
  BuiltinStatus status;
  if (!fn) {
    ScriptError(SJ("組み込み関数[%08X]は定義されていません"), hash);
    // An unknown builtin is reported and then completes as if it returned 0.
    PushInt(0);
    status = kDone;
  } else {
    status = fn(a);
  }
  // With kSelf the handler has already arranged the stack itself.
  if (status == kSelf) return;
  // If the thread ended or another thread became current during the handler, this thread's stack
  // is left alone.
  if (!IsLiveThread(t) || g_vm.cur != t) return;
  if (status == kWait) {
    // The instruction runs again on a later slice, and this slice ends at once.
    RunAgain(f);  // the frame that holds the call, even if the handler opened another
    g_vm.slice = kSliceYield;
    return;
  }
  // Complete: the result replaces the arguments (or nothing, when discarded).
  if (f->top <= a.base + argc) PushInt(0);  // a handler that forgot its result
  // The frame record is re-read from the thread after the handler ran, so the cleanup works on the
  // thread's current frames.
  f = &t->frames[t->depth];
  int32_t O = a.base;
  if (discard) {
    for (int32_t k = f->top - 1; k >= O; --k) ReleaseCell(t->stack[k]);
    f->top = O;
  } else {
    Cell result = t->stack[f->top - 1];
    // The result moves down onto the first argument's cell. With base 10, argc 2 and the result at
    // 12 (top 13), cells 11 and 10 are released, stack[10] takes the result, and top becomes 11.
    for (int32_t k = f->top - 2; k >= O; --k) ReleaseCell(t->stack[k]);
    t->stack[O] = result;
    f->top = O + 1;
  }
}

void RegisterUnnamedBuiltins() {
  for (const BuiltinListEntry& e : kList) {
    // Only entries named "-" are handled here. Each gets the handler that completes with 0.
    if (std::strcmp(e.name, "-") != 0) continue;
    Slot* s = Probe(e.hash);
    s->hash = e.hash;
    s->fn = Nothing;
  }
}

}  // namespace rt
