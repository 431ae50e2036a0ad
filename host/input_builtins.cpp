// The input builtins: mouse position and buttons, keyboard and Caps Lock,
// the input lock, the joystick and the cursor.
#include "config/config.h"
#include "host/hot_areas.h"
#include "host/input.h"
#include "host/presentation.h"
#include "host/system_requests.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "runtime/builtin.h"
#include "runtime/vm.h"

namespace host {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

// Game coordinates from the snapshot, or the logical position while one is set.
BuiltinStatus mouse_x(Args&) { return Done(MouseX()); }
BuiltinStatus mouse_y(Args&) { return Done(MouseY()); }

// Result bits: 1 decide, 2 cancel, 4 skip, 8 page up, 16 page down.
BuiltinStatus input_held(Args&) {
  int bits = 0;
  if (InputHeld(kDecide)) bits |= 1;
  if (InputHeld(kCancel)) bits |= 2;
  if (InputHeld(kSkip)) bits |= 4;
  if (InputHeld(kPageUp)) bits |= 8;
  if (InputHeld(kPageDown)) bits |= 16;
  return Done(bits);
}

// Decide, cancel and skip come from the current thread's latches. Page up, page down (bits 8 and
// 16) and hide window (32) come from InputEdge, which consumes them.
BuiltinStatus input_clicks(Args&) {
  rt::Thread* t = rt::CurThread();
  int bits = 0;
  if (t->latch[rt::kLatchDecide]) bits |= 1;
  if (t->latch[rt::kLatchCancel]) bits |= 2;
  if (t->latch[rt::kLatchSkip]) bits |= 4;
  if (InputEdge(kPageUp)) bits |= 8;
  if (InputEdge(kPageDown)) bits |= 16;
  if (InputEdge(kHideWindow)) bits |= 32;
  return Done(bits);
}

// Reports 1 when auto play is on or when Caps Lock is on with CAPSMODE 1.
BuiltinStatus is_auto(Args&) { return Done(rt::g_vm.skip.auto_play || CapsAutoInput() ? 1 : 0); }

// Sets only the logical position; the real cursor stays where it is.
BuiltinStatus mouse_set(Args& a) {
  SetLogicalMouse(a.Int(1), a.Int(2));
  return Done(0);
}

BuiltinStatus mouse_move(Args& a) {
  int x = a.Int(1), y = a.Int(2);
  SetLogicalMouse(x, y);
  // Also warps the real cursor, converted to window coordinates. With -10000 the logical position
  // is dropped and the cursor is not moved.
  if (x != -10000) plat::WarpMouse(ImageToWindowX(x), ImageToWindowY(y));
  return Done(0);
}

BuiltinStatus mouse_inside(Args&) { return Done(MouseInside() ? 1 : 0); }

BuiltinStatus joystick_use(Args& a) {
  int mode = a.Int(1);
  SetJoystickUse(mode);
  // Returns the argument as given, even when SetJoystickUse replaced an out-of-range value with 0.
  return Done(mode);
}

// Reads the stored JoyUse setting, not the poller's mode, so it still reports the chosen mode
// after the poller has switched itself off.
BuiltinStatus joystick_use_get(Args&) { return Done(cfg::SettingInt("JoyUse", 0)); }

BuiltinStatus joystick_mapping(Args& a) {
  int m = a.Int(1);
  SetJoystickMapping(m);
  return Done(m);
}

// Returns 1 when the keyboard was on before this call.
BuiltinStatus keyboard_off(Args&) { return Done(SetKeyboardOff(true) ? 1 : 0); }

BuiltinStatus keyboard_on(Args&) {
  SetKeyboardOff(false);
  // Turning the keyboard back on also resets all input state, clearing slots and snapshots.
  InputReset();
  return Done(0);
}

// The asynchronous key state as the system reports it: a 16-bit value with
// bit 15 set while the key is down, widened with its sign.
BuiltinStatus key_async(Args& a) {
  // The key code is clamped to the range 0 to 127.
  int vk = a.Int(1);
  if (vk <= 0) vk = 0;
  if (vk >= 127) vk = 127;
  return Done(plat::KeyDown(vk) ? -32768 : 0);
}

BuiltinStatus input_count(Args&) { return Done(EventCount()); }
BuiltinStatus capslock_get(Args&) { return Done(plat::CapsLockOn() ? 1 : 0); }

BuiltinStatus capslock_set(Args& a) {
  bool on = a.Int(1) != 0;
  if (on != plat::CapsLockOn()) ToggleCapsLock();
  return Done(0);
}

BuiltinStatus input_lock(Args&) {
  bool was = InputLockSet();
  SetInputLock(true);
  // Returns 0 when the lock was already set and -1 when this call set it.
  return Done(was ? 0 : -1);
}

BuiltinStatus input_unlock(Args&) {
  SetInputLock(false);
  return Done(0);
}

// Skips to the choice nextsel_mark marked (skip mode 6), when there is one.
BuiltinStatus skip_to_next(Args&) {
  if (NextChoiceMarked()) {
    ClearPendingSkipClick();
    rt::SetSkipMode(6);
  }
  return Done(0);
}

BuiltinStatus cursor_show(Args& a) { return Done(ShowCursor(a.Int(1) != 0) ? 1 : 0); }

}  // namespace

void RegisterInputBuiltins() {
  rt::RegisterBuiltin("mouse_x", mouse_x);
  rt::RegisterBuiltin("mouse_y", mouse_y);
  rt::RegisterBuiltin("input_held", input_held);
  rt::RegisterBuiltin("input_clicks", input_clicks);
  rt::RegisterBuiltin("is_auto", is_auto);
  rt::RegisterBuiltin("mouse_set", mouse_set);
  rt::RegisterBuiltin("mouse_move", mouse_move);
  rt::RegisterBuiltin("mouse_inside", mouse_inside);
  rt::RegisterBuiltin("joystick_use", joystick_use);
  rt::RegisterBuiltin("joystick_use_get", joystick_use_get);
  rt::RegisterBuiltin("joystick_mapping", joystick_mapping);
  rt::RegisterBuiltin("keyboard_off", keyboard_off);
  rt::RegisterBuiltin("keyboard_on", keyboard_on);
  rt::RegisterBuiltin("key_async", key_async);
  rt::RegisterBuiltin("input_count", input_count);
  rt::RegisterBuiltin("capslock_get", capslock_get);
  rt::RegisterBuiltin("capslock_set", capslock_set);
  rt::RegisterBuiltin("input_lock", input_lock);
  rt::RegisterBuiltin("input_unlock", input_unlock);
  rt::RegisterBuiltin("skip_to_next", skip_to_next);
  rt::RegisterBuiltin("cursor_show", cursor_show);
  // The hot-area builtins are registered along with the input builtins.
  RegisterHotAreaBuiltins();
}

}  // namespace host
