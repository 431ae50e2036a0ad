/*
 * Counts milliseconds since the first Millis call on the steady clock, offset by 100000, and
 * sleeps or yields the calling thread.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {

uint32_t Millis() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
  // The first call returns 100000; the 32-bit result wraps after about 49.7 days.
  return static_cast<uint32_t>(ms) + 100000u;
}

void SleepMs(int ms) {
  // Zero or a negative count gives up the time slice instead of sleeping.
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace plat
