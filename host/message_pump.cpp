// The message pump the interpreter runs once per pass: SDL events and the
// scripted input become window messages, the orderly end after
// --quit-after-ms is checked, and what is out of date is painted.
#include "host/debugger_link.h"
#include "host/menu_strip.h"
#include "host/presentation.h"
#include "host/script_drop.h"
#include "host/scripted_input.h"
#include "host/startup.h"
#include "host/window_chain.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace host {

namespace {
struct PumpState {
  int quit_after_ms = -1;
  uint32_t started_ms = 0;
} g_pump;
}  // namespace

void StartQuitTimer(int quit_after_ms) {
  g_pump.quit_after_ms = quit_after_ms;
  g_pump.started_ms = plat::Millis();
}

bool PumpMessages() {
  if (g_pump.quit_after_ms >= 0 && plat::Millis() - g_pump.started_ms >= static_cast<uint32_t>(g_pump.quit_after_ms))
    RequestSystemEnd();
  plat::PollMessages([](const plat::Msg& m) { SendWindowMessage(m); });
  PumpDebuggerLink();
  PumpCompilerMessages();
  DeliverDueInput();
  DrawMenuStrip();
  Paint();
  return !QuitPosted();
}

}  // namespace host
