// Builtins that run script functions (the hot-area and mouse callbacks): the
// calls are inserted into the calling thread as frames above the builtin's
// own, so they run as ordinary script calls; the builtin's instruction runs
// again when the last of them returns and then completes.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/builtin.h"

namespace host {

struct ScriptCall {
  uint32_t func = 0;  // function name hash; 0 calls nothing
  int argc = 0;
  int32_t args[5] = {};  // argument 1 first
};

inline ScriptCall Call2(uint32_t func, int a, int b) {
  ScriptCall c;
  c.func = func;
  c.argc = 2;
  c.args[0] = a;
  c.args[1] = b;
  return c;
}

// The poll protocol shared by hotarea_poll and mouse_events: the first call
// runs the algorithm (run_once) and either inserts its calls or yields for
// one pass; the repeated call completes with 0.
rt::BuiltinStatus PollOnce(rt::Args& a, const char* name, void (*run_once)(std::vector<ScriptCall>* calls));

}  // namespace host
