// The exit path: exit steps, the out-of-memory end and the headless deadline.
#include "base/exit.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/box.h"
#include "platform/clock.h"
#include "platform/cp932.h"

namespace base {
namespace {

// Exit steps run in registration order. The flag and the deadline are atomic so any thread may end
// the program or check the deadline.
struct ExitState {
  std::vector<void (*)(int)> steps;
  std::atomic<bool> exiting{false};
  std::atomic<uint32_t> quit_deadline{0};  // 0: none
} g_exit;

}  // namespace

void AddExitStep(void (*step)(int)) { g_exit.steps.push_back(step); }

void ExitProgram(int code) {
  // The exchange lets only the first caller run the steps. A step that calls ExitProgram again, or
  // a second thread, goes straight to the flush and _exit.
  if (!g_exit.exiting.exchange(true)) {
    for (auto step : g_exit.steps) step(code);
  }
  std::fflush(nullptr);
  // _exit skips atexit handlers and static destructors; the code is cut to 8 bits, so -1 leaves as
  // 255.
  _exit(code & 0xFF);
}

void OutOfMemory(const char* caption) {
  plat::BoxRequest r;
  r.caption = caption;
  r.text = SJ("メモリ容量が不足しています。処理を中断します。");
  r.buttons = plat::BoxButtons::Ok;
  r.icon = plat::BoxIcon::Error;
  plat::ShowBox(r);
  std::fflush(nullptr);
  _exit(3);  // nothing more can be trusted to run
}

// Zero means no deadline, so a deadline of 0 is stored as 1.
void SetHeadlessQuitDeadline(uint32_t ms) { g_exit.quit_deadline.store(ms ? ms : 1); }

void ExitIfPastHeadlessDeadline() {
  uint32_t deadline = g_exit.quit_deadline.load();
  // The signed difference survives clock wraparound: with deadline 0xFFFFFFF0 and now 0x10 it is
  // 32, so the deadline has passed.
  if (deadline && plat::IsHeadless() && static_cast<int32_t>(plat::Millis() - deadline) >= 0) {
    std::fprintf(stderr, "velnor: the run's time is up while a box waits; ending\n");
    ExitProgram(0);
  }
}

}  // namespace base
