// Input state: keyboard, mouse and joystick folded into key slots and logical
// buttons with press times, the frame snapshot that queries read, the skip
// keys, click suppression, the Caps Lock state, the mouse position in game
// coordinates, and the joystick poller. The input handler sits in the window
// handler chain; the interpreter reads the state through its seams.
#pragma once
#include <cstdint>

#include "platform/joystick.h"

namespace host {

// Logical buttons (they share the index space of the virtual keys).
enum Button : int {
  kPageUp = 33,
  kPageDown = 34,
  kNext = 128,
  kPrevious = 129,
  kDecide = 130,
  kCancel = 131,
  kUp = 132,
  kDown = 133,
  kRight = 134,
  kLeft = 135,
  kSkip = 136,
  kHideWindow = 147,
};

// Clears all slots and both snapshots, registers the input handler if
// needed, manages Caps Lock again and selects joystick mapping 1.
void InputReset();
// Installs the interpreter's input seams and the handler (start-up).
void InitInput();
void InputSnapshot();
int32_t InputEdge(int slot);  // press time (nonzero) when pressed within 60 ms; consumed
bool InputHeld(int slot);
bool InputLocked();

// The input handler of the window handler chain.
int InputWindowHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Click suppression: arm with a button mask (1 decide, 2 cancel, 4 skip).
void ArmClickSuppression(int mask);
// The menu's auto and skip commands: consume a pending skip press, clear the
// skip slot.
void ClearPendingSkipClick();

// Caps Lock: switched off at start-up and reset while managed.
void CapsLockOff();
// Presses and releases Caps Lock through the message path (while managed).
void ToggleCapsLock();
bool CapsSkipInput();  // CAPSMODE 0 and Caps Lock on
bool CapsAutoInput();  // CAPSMODE 1 and Caps Lock on

// Space stops acting as decide (ERASEONSPACE).
void SetSpaceErases(bool on);

// The input lock (input_lock / input_unlock); the system-request code tells
// whether a request is being processed.
void SetInputLock(bool on);
bool InputLockSet();
void SetRequestInProgressQuery(bool (*query)());

// Mouse, in game coordinates from the snapshot (or the logical position a
// script or keyboard navigation set). The logical position is dropped when
// the real mouse moves inside the game area.
int MouseX();
int MouseY();
void SetLogicalMouse(int x, int y);  // x = -10000: back to the real position
bool MouseInside();
bool MouseMode();
void SetMouseMode(bool on);
int LastKey();  // the last key code pressed (0 none)
void ForgetLastKey();
int EventCount();
void ConsumeEdge(int slot);

// Raw mouse button record for the mouse callbacks: 0 left, 1 right.
struct MouseButtonRecord {
  bool down = false;
  bool pressed = false;       // a press not yet seen by the callbacks
  bool released = false;      // a release not yet seen
  bool double_click = false;  // a double click not yet seen
  int32_t press_time = 0;
  int press_x = 0, press_y = 0;  // game coordinates
  int drag = 0;                  // 0 none, 1 double click, 2 dragging
};
MouseButtonRecord* MouseButton(int index);
// While set, button presses capture the mouse and clip it to the game area.
void SetMouseCapture(bool on);

// Keyboard off (keyboard_off / keyboard_on).
bool SetKeyboardOff(bool off);  // returns the previous "on" state

// Cursor (cursor_show): returns whether it was visible.
bool ShowCursor(bool visible);

// Joystick.
void SetJoystickUse(int mode);
int JoystickUse();
void SetJoystickMapping(int mapping);
void PollJoystick();
// Where the poller reads the sticks and asks for the window's focus (tests
// give their own).
struct JoystickSource {
  bool (*read)(int index, plat::JoyState* out);
  bool (*has_focus)();
};
void SetJoystickSource(const JoystickSource& source);

void RegisterInputBuiltins();

}  // namespace host
