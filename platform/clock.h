// The monotonic millisecond clock that script time is built on.
#pragma once
#include <cstdint>

namespace plat {

// Milliseconds of a monotonic clock. Starts well above zero so that a deadline
// computed from it is never mistaken for "no deadline" (0).
uint32_t Millis();

// Sleeps the calling thread.
void SleepMs(int ms);

}  // namespace plat
