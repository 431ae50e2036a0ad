// Builtins: engine functions that scripts call by the CRC-32 of their name.
// Each subsystem registers its handlers by name; the names and hashes come
// from one list (builtins.tsv) that the compiler reads too.
//
// A handler reads its arguments through Args (argument 1 is the top cell) and
// either completes by pushing exactly one result (return Done), or waits
// (return Wait: the stack is left as it is and the same call runs again on
// the next pass), or manages the stack itself (return Self).
#pragma once
#include <cstdint>

#include "runtime/value.h"
#include "runtime/vm.h"

namespace rt {

enum BuiltinStatus { kDone = 0, kWait = 1, kSelf = 2 };

struct Args {
  int argc;
  bool discard;
  int32_t base;  // stack index of the last argument

  bool has(int k) const { return k >= 1 && k <= argc; }
  Cell& cell(int k) const { return CurThread()->stack[base + argc - k]; }
  // An int argument: an int as it is, a float truncated; others give def.
  int32_t Int(int k, int32_t def = 0) const;
  // A float argument: a float as it is, an int converted.
  float Float(int k, float def = 0.0f) const;
  // The payload as it is, whatever the kind.
  int32_t Raw(int k, int32_t def = 0) const;
  // The text of a string argument; def when absent or not a string.
  const char* Text(int k, const char* def = "") const;
  Str* StrRef(int k) const;  // the string object or null
  Arr* ArrRef(int k, int kind) const;  // the array object of that kind or null
};

using BuiltinFn = BuiltinStatus (*)(Args& a);

// Registers fn under every hash the list gives for the name. A name missing
// from the list is a programming error (reported on standard error).
void RegisterBuiltin(const char* name, BuiltinFn fn);
BuiltinFn FindBuiltin(uint32_t hash);
// The name the list gives for a hash ("-" or null when unknown).
const char* BuiltinName(uint32_t hash);
// Subsystem of a listed builtin, and a count of registered handlers per
// subsystem (for the coverage report of the tests).
const char* BuiltinSubsystem(uint32_t hash);
struct BuiltinListEntry {
  uint32_t hash;
  const char* name;
  const char* subsystem;
};
const BuiltinListEntry* BuiltinList(int* count);

// Executes 0x834 / 0x835 whose opcode has just been read.
void CallBuiltin(bool discard);

// Completing helpers.
inline BuiltinStatus Done(int32_t v) { PushInt(v); return kDone; }
inline BuiltinStatus DoneFloat(float v) { PushFloat(v); return kDone; }
inline BuiltinStatus DoneText(const char* s) { PushString(s); return kDone; }

// The handlers that every list hash without a name of its own maps to.
void RegisterCoreBuiltins();     // core, threads and waits
void RegisterRuntimeBuiltins();  // every runtime builtin
// reg_read_int, reg_write_int, reg_read_string and reg_write_string (kept
// apart: the host registers them with the other subsystems' builtins).
void RegisterSettingsBuiltins();

}  // namespace rt
