// Small helpers the text builtins share.
#pragma once
#include <cstdint>

#include "runtime/builtin.h"

namespace txt {

// Completes the builtin call by hand: its arguments are released and its
// result pushed (unless the call discards it). A builtin that raises an
// event on its own thread calls this first and returns kSelf, so the
// handler's frame opens above a finished call.
rt::BuiltinStatus FinishCall(rt::Args& a, int32_t result);

// A number from a cell: an int as it is, a float truncated, others 0.
int32_t CellInt(const rt::Cell& c);

}  // namespace txt
