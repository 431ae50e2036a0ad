#include "host/window_chain.h"

#include "platform/keys.h"

namespace host {
namespace {

struct ChainState {
  WindowHandler handlers[kMaxWindowHandlers] = {};
  int count = 0;
  intptr_t result = 0;  // the one result slot, cleared before each message
  bool quit = false;
  WindowHandler modal = nullptr;
} g_chain;

using namespace plat;

// The asynchronous key state follows every key and button message that
// reaches the window, real or scripted.
void TrackKeyState(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  int vk = static_cast<int>(wparam & 0xFF);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (vk == VK_CAPITAL && !(lparam & kKeyPreviousDown)) SetCapsLock(!CapsLockOn());
      SetKeyDown(vk, true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetKeyDown(vk, false); break;
    case WM_KILLFOCUS: ClearKeyState(); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetKeyDown(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKeyDown(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: SetKeyDown(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKeyDown(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: SetKeyDown(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetKeyDown(VK_MBUTTON, false); break;
    default: break;
  }
}

// What the system's default procedure would do with the messages the
// runtime leaves to it.
intptr_t DefaultProcedure(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    case WM_CLOSE: SendWindowMessage(WM_DESTROY); return 0;
    case WM_SYSKEYDOWN:
      if (static_cast<int>(wparam) == VK_F1 + 3 && (lparam & kKeyAltDown)) SendWindowMessage(WM_CLOSE);
      return 0;
    default: return 0;
  }
}

}  // namespace

bool AddWindowHandler(WindowHandler handler) {
  if (!handler) return false;
  for (int i = 0; i < g_chain.count; ++i)
    if (g_chain.handlers[i] == handler) return true;
  if (g_chain.count >= kMaxWindowHandlers) return false;
  g_chain.handlers[g_chain.count++] = handler;
  return true;
}

void RemoveWindowHandler(WindowHandler handler) {
  for (int i = 0; i < g_chain.count; ++i) {
    if (g_chain.handlers[i] != handler) continue;
    for (int k = i + 1; k < g_chain.count; ++k) g_chain.handlers[k - 1] = g_chain.handlers[k];
    g_chain.handlers[--g_chain.count] = nullptr;
    return;
  }
}

void SetWindowResult(intptr_t value) { g_chain.result = value; }

intptr_t SendWindowMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  TrackKeyState(msg, wparam, lparam);
  if (g_chain.modal && g_chain.modal(msg, wparam, lparam) != 0) return 0;
  intptr_t saved = g_chain.result;  // a handler may send messages of its own
  g_chain.result = 0;
  bool handled = false;
  // A handler may add or remove handlers while it runs: walk a copy.
  WindowHandler list[kMaxWindowHandlers];
  int n = g_chain.count;
  for (int i = 0; i < n; ++i) list[i] = g_chain.handlers[i];
  for (int i = 0; i < n; ++i)
    if (list[i](msg, wparam, lparam) != 0) handled = true;
  intptr_t result = handled ? g_chain.result : DefaultProcedure(msg, wparam, lparam);
  if (msg == WM_DESTROY) PostQuitMessage();
  g_chain.result = saved;
  return result;
}

void SetModalFilter(WindowHandler filter) { g_chain.modal = filter; }

void PostQuitMessage() { g_chain.quit = true; }
bool QuitPosted() { return g_chain.quit; }

void ResetWindowChain() { g_chain = ChainState{}; }

}  // namespace host
