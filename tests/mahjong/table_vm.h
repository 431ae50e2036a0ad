// A mahjong table without a script, for the benchmark and the fuzz target:
// every bridge variable made in the machine's variable tables, and builtins
// called through their registered handlers exactly as the interpreter calls
// them (arguments on the current thread's stack, the result taken off it).
#pragma once
#include <cstdint>
#include <initializer_list>

#include "runtime/value.h"

namespace mjvm {

// A fresh machine with the mahjong builtins registered and every bridge
// variable made: an empty table for the given number of players.
void MakeTable(int players);
// The variable by its full name; null when it does not exist.
rt::Cell* Var(const char* full_name);
// Calls a builtin by name with int arguments (argument 1 first); its result.
int32_t Call(const char* name, std::initializer_list<int32_t> args = {});

}  // namespace mjvm
