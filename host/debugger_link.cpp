/*
 * Links the debugger to the window handler chain. ConnectDebugger puts DebuggerHandler in the
 * chain before connecting. PumpDebuggerLink sends each received packet through the chain and
 * replies with the chain's result, in the order the packets arrive.
 */
#include "host/debugger_link.h"

#include "host/window_chain.h"
#include "runtime/debugger.h"

namespace host {
namespace {

int DebuggerHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  int32_t result = 0;
  // Messages the runtime does not claim return 0, so the chain counts them as unhandled.
  if (!rt::DebuggerMessage(msg, wparam, lparam, &result)) return 0;
  SetWindowResult(result);
  return 1;
}

bool g_pumping = false;  // a handler that pumps again must not answer out of order

}  // namespace

void ConnectDebugger(const std::string& path) {
  if (path.empty() || path == "0") return;
  AddWindowHandler(DebuggerHandler);
  rt::DebuggerConnect(path.c_str());
}

void PumpDebuggerLink() {
  if (g_pumping || !rt::DebuggerAttached()) return;
  g_pumping = true;
  rt::DebuggerPacket p;
  while (rt::DebuggerReceive(&p)) {
    intptr_t result = SendWindowMessage(p.msg, p.wparam, p.lparam);
    rt::DebuggerReply(p.msg, static_cast<int32_t>(result));
  }
  g_pumping = false;
}

}  // namespace host
