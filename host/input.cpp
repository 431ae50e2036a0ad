// Key slots, the key table, the frame snapshot, the skip keys, click
// suppression, Caps Lock and the mouse position: everything the input
// handler keeps up to date from window messages.
#include "host/input.h"

#include <cstring>

#include "config/config.h"
#include "host/presentation.h"
#include "host/window_chain.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "runtime/vm.h"

namespace host {
namespace {

using namespace plat;

// Key-table bits.
enum : uint16_t {
  // kOwnSlot marks the key's own slot (its virtual-key index) when it is pressed. Each other bit
  // also presses one logical button from input.h, so a single key can drive several slots at once.
  kOwnSlot = 0x01,
  kBitDecide = 0x02,
  kBitCancel = 0x04,
  kBitUp = 0x08,
  kBitDown = 0x10,
  kBitRight = 0x20,
  kBitLeft = 0x40,
  kBitSkip = 0x80,
  kBitHide = 0x100,
};

// One held flag and one press time per index from 0 to 255, which virtual keys and logical buttons
// share. A time of 0 means no press was recorded.
struct Slots {
  uint8_t held[256];
  int32_t time[256];
};

// The handler writes only live. InputSnapshot copies it into snap, which the queries read, so one
// frame sees one consistent state. InputEdge reads snap but clears live.
struct InputState {
  Slots live;
  Slots snap;
  uint16_t table[256];
  // Keys whose press leaves mouse mode on; any other key switches it off.
  bool keeps_mouse_mode[256];
  int mouse_x = 0, mouse_y = 0;  // window coordinates
  int snap_x = 0, snap_y = 0;
  bool logical = false;  // a script or the keyboard set the position
  int logical_x = 0, logical_y = 0;  // game coordinates
  bool inside = false;
  bool mouse_mode = false;
  int event_count = 0;
  int last_key = 0;
  bool caps_snap = false;
  bool caps_managed = true;
  int caps_mode = 0;
  bool lock = false;
  bool keyboard_off = false;
  // The auto-play state when a skip key went down, restored when Shift or Control is released.
  bool remembered_auto = false;
  // The suppression mask uses bit 1 for decide, 2 for cancel and 4 for skip. supp_count counts
  // presses down and supp_last is the time of the last check.
  int supp_mask = 0;
  int supp_count = 0;
  int32_t supp_last = 0;
  bool space_erases = false;
  MouseButtonRecord buttons[2];
  bool capture = false;
  // When this returns true, the input lock is ignored (see InputLocked).
  bool (*request_in_progress)() = nullptr;
} g_in;

// Maps a VM time of 0 to 1, so a press made at time 0 still reads as a press.
int32_t Now() {
  int32_t t = rt::VmNow();
  return t != 0 ? t : 1;  // 0 means "no press"
}

// Builds the table from scratch. The Space entry depends on space_erases, so that flag must
// already hold its final value, as InputReset ensures.
void BuildTables() {
  uint16_t* t = g_in.table;
  std::memset(t, 0, sizeof g_in.table);
  const int own[] = {0x05, VK_TAB, 0x0C, 0x17, VK_PRIOR, VK_NEXT, VK_HOME, 0x2F, 0x40, VK_NUMPAD0 + 1,
                     VK_NUMPAD0 + 3, VK_NUMPAD0 + 5, VK_NUMPAD0 + 7, VK_NUMPAD0 + 9, VK_NUMLOCK, VK_SCROLL};
  for (int k : own) t[k] = kOwnSlot;
  for (int k = 0x30; k <= 0x38; ++k) t[k] = kOwnSlot;
  for (int k = 0x41; k <= 0x59; ++k) t[k] = kOwnSlot;
  for (int k = 0x6A; k <= 0x6F; ++k) t[k] = kOwnSlot;
  // Return and X also press decide besides their own slots.
  t[VK_RETURN] = t[int{'X'}] = kOwnSlot | kBitDecide;
  t[VK_SPACE] = g_in.space_erases ? (kOwnSlot | kBitHide) : (kOwnSlot | kBitDecide);
  for (int k : {+VK_ESCAPE, +VK_END, +VK_INSERT, +VK_DELETE, int{'Z'}, +VK_NUMPAD0}) t[k] = kOwnSlot | kBitCancel;
  // Shift, Control and Caps Lock also press the logical skip button, separately from the skip
  // modes SkipKeyDown sets.
  for (int k : {VK_SHIFT, VK_CONTROL, VK_CAPITAL}) t[k] = kOwnSlot | kBitSkip;
  t[VK_UP] = t[VK_NUMPAD8] = kOwnSlot | kBitUp;
  t[VK_DOWN] = t[VK_NUMPAD2] = kOwnSlot | kBitDown;
  t[VK_RIGHT] = t[VK_NUMPAD4] = kOwnSlot | kBitRight;  // the pad's 4 and 6 are crossed, as the table has them
  t[VK_LEFT] = t[VK_NUMPAD6] = kOwnSlot | kBitLeft;
  std::memset(g_in.keeps_mouse_mode, 0, sizeof g_in.keeps_mouse_mode);
  for (int k : {VK_SHIFT, VK_CONTROL, VK_SPACE}) g_in.keeps_mouse_mode[k] = true;
  for (int k = VK_F1; k <= VK_F24; ++k) g_in.keeps_mouse_mode[k] = true;
}

bool SkipLocked() { return rt::g_vm.skip.suppress != 0; }

void Press(int slot) {
  g_in.live.held[slot] = 1;
  g_in.live.time[slot] = Now();
  ++g_in.event_count;
}

void ReleaseSlot(int slot) { g_in.live.held[slot] = 0; }

// Maps decide, cancel and skip to the ArmClickSuppression mask bits; every other slot gives 0 and
// is never suppressed.
int SuppressionBit(int slot) { return slot == kDecide ? 1 : slot == kCancel ? 2 : slot == kSkip ? 4 : 0; }

// True when click suppression swallows this press.
bool Swallowed(int slot) {
  int bit = SuppressionBit(slot);
  if (!(g_in.supp_mask & bit)) return false;
  int32_t now = Now();
  bool quick = now - g_in.supp_last < 350;
  g_in.supp_last = now;
  if (quick && --g_in.supp_count > 1) return true;
  g_in.supp_mask = 0;
  return false;
}

// A press of decide, cancel or skip: suppression first; decide and cancel
// stop skipping and auto play.
void PressButton(int slot) {
  // A swallowed press leaves the slots and the event count untouched.
  if (Swallowed(slot)) return;
  Press(slot);
  // Decide and cancel drop skip mode to 0 unless skip changes are suppressed.
  if ((slot == kDecide || slot == kCancel) && !SkipLocked()) rt::SetSkipMode(0);
}

// Shift sets mode 2, except when Caps Lock is on and input is unlocked. Caps Lock sets mode 0.
// Control sets mode 1 when CTRLKEYDEF is nonzero and 4 otherwise. Auto-repeats of Shift and
// Control keep the auto state saved by the first press.
void SkipKeyDown(int vk, bool repeat) {
  if (SkipLocked()) return;
  bool auto_on = rt::g_vm.skip.auto_play;
  if (vk == VK_SHIFT) {
    if (CapsLockOn() && !InputLocked()) return;
    if (!repeat) g_in.remembered_auto = auto_on;
    rt::SetSkipMode(2);
  } else if (vk == VK_CAPITAL) {
    g_in.remembered_auto = auto_on;
    rt::SetSkipMode(0);
  } else if (vk == VK_CONTROL) {
    if (!repeat) g_in.remembered_auto = auto_on;
    rt::SetSkipMode(cfg::EnvInt("CTRLKEYDEF", 0) != 0 ? 1 : 4);
  }
}

// The last key, the skip modes and the mouse-mode switch are handled even while the keyboard is
// off. Only slot presses are blocked.
void KeyDownMessage(int vk, bool repeat) {
  g_in.last_key = vk;
  SkipKeyDown(vk, repeat);
  if (!g_in.keeps_mouse_mode[vk]) g_in.mouse_mode = false;
  if (g_in.keyboard_off) return;
  // Tab presses next and left; Shift+Tab presses previous and right.
  if (vk == VK_TAB) {
    bool shift = KeyDown(VK_SHIFT);
    Press(shift ? kPrevious : kNext);
    Press(shift ? kRight : kLeft);
  }
  uint16_t e = g_in.table[vk];
  // An auto-repeat presses the key's own slot even when the table gives it none.
  if ((e & kOwnSlot) || repeat) {
    // A key whose code equals decide, cancel or skip goes through click suppression like the
    // logical button.
    if (SuppressionBit(vk)) PressButton(vk);
    else Press(vk);
  }
  if (e & kBitDecide) PressButton(kDecide);
  if (e & kBitCancel) PressButton(kCancel);
  if (e & kBitSkip) {
    if (!Swallowed(kSkip)) Press(kSkip);
  }
  if (e & kBitUp) Press(kUp);
  if (e & kBitDown) Press(kDown);
  if (e & kBitRight) Press(kRight);
  if (e & kBitLeft) Press(kLeft);
  if (e & kBitHide) Press(kHideWindow);
}

void KeyUpMessage(int vk) {
  // Releasing Shift or Control returns to mode 3 if auto play was on when the key went down, and
  // to 0 otherwise.
  if (vk == VK_SHIFT || vk == VK_CONTROL) {
    if (!SkipLocked()) rt::SetSkipMode(g_in.remembered_auto ? 3 : 0);
    g_in.remembered_auto = false;
  } else if (vk == VK_CAPITAL) {
    g_in.remembered_auto = rt::g_vm.skip.auto_play;
    if (!SkipLocked()) rt::SetSkipMode(0);
  }
  if (g_in.keyboard_off) return;
  // The own slot is released whatever the table says, which matches the repeat case in
  // KeyDownMessage.
  ReleaseSlot(vk);
  uint16_t e = g_in.table[vk];
  if (e & kBitDecide) ReleaseSlot(kDecide);
  if (e & kBitCancel) ReleaseSlot(kCancel);
  if (e & kBitSkip) ReleaseSlot(kSkip);
  if (e & kBitUp) ReleaseSlot(kUp);
  if (e & kBitDown) ReleaseSlot(kDown);
  if (e & kBitRight) ReleaseSlot(kRight);
  if (e & kBitLeft) ReleaseSlot(kLeft);
  if (e & kBitHide) ReleaseSlot(kHideWindow);
  // All four Tab slots are released, because Shift may have changed between the press and the
  // release.
  if (vk == VK_TAB)
    for (int s : {kNext, kPrevious, kRight, kLeft}) ReleaseSlot(s);
}

// Only held flags are cleared; press times stay, so an edge not yet read still counts.
void ClearHeld() { std::memset(g_in.live.held, 0, sizeof g_in.live.held); }

// Mouse position of a mouse message; false (after releasing the buttons)
// when it lies outside the displayed game area.
bool TrackMouse(intptr_t lparam) {
  int x = LoWordSigned(lparam), y = HiWordSigned(lparam);
  if (!InsideImage(x, y)) {
    ReleaseSlot(kDecide);
    ReleaseSlot(kSkip);
    ReleaseSlot(kCancel);
    g_in.inside = false;
    return false;
  }
  bool moved = x != g_in.mouse_x || y != g_in.mouse_y;
  if (!g_in.mouse_mode && moved) g_in.mouse_mode = true;
  // Real movement drops the logical position a script or keyboard navigation set.
  if (moved) g_in.logical = false;
  g_in.inside = true;
  g_in.mouse_x = x;
  g_in.mouse_y = y;
  return true;
}

// Index -1 (the middle button) presses only the slot and has no record. The press position uses
// the mouse position TrackMouse has just updated.
void ButtonDown(int index, int slot, bool double_click) {
  CaptureMouse(true);
  if (g_in.capture) {
    // The clip rectangle is the presented game area in window coordinates.
    plat::Rect r{ImageToWindowX(0), ImageToWindowY(0), PresentedWidth(), PresentedHeight()};
    ClipCursor(&r);
  }
  PressButton(slot);
  if (index < 0) return;
  MouseButtonRecord& b = g_in.buttons[index];
  b.down = true;
  b.pressed = true;
  b.press_time = Now();
  b.press_x = WindowToImageX(g_in.mouse_x);
  b.press_y = WindowToImageY(g_in.mouse_y);
  if (double_click) b.double_click = true;
}

// The capture and clip are always released, whether or not capture was set.
void ButtonUp(int index, int slot) {
  CaptureMouse(false);
  ClipCursor(nullptr);
  ReleaseSlot(slot);
  if (index < 0) return;
  g_in.buttons[index].down = false;
  g_in.buttons[index].released = true;
}

// Mouse-button messages after the position check.
bool MouseButtonMessage(uint32_t msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: ButtonDown(0, kDecide, false); return true;
    case WM_LBUTTONDBLCLK: ButtonDown(0, kDecide, true); return true;
    case WM_LBUTTONUP: ButtonUp(0, kDecide); return true;
    case WM_RBUTTONDOWN: ButtonDown(1, kCancel, false); return true;
    case WM_RBUTTONDBLCLK: ButtonDown(1, kCancel, true); return true;
    case WM_RBUTTONUP: ButtonUp(1, kCancel); return true;
    // A middle double click counts as a plain skip press.
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: ButtonDown(-1, kSkip, false); return true;
    case WM_MBUTTONUP: ButtonUp(-1, kSkip); return true;
    default: return false;
  }
}

// Relies on the system's mouse message numbers running without gaps from move to middle double
// click.
bool IsMouseMessage(uint32_t msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }

// The wheel delta is the signed high word of wparam. Only a press time is set, never held, so
// InputHeld sees it for 15 ms and InputEdge for 60 ms.
void Wheel(uintptr_t wparam) {
  int delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
  if (delta == 0) return;
  g_in.live.time[delta > 0 ? kPageUp : kPageDown] = Now();
  ++g_in.event_count;
}

}  // namespace

// Always returns 0 except for the swallowed Alt. The 0-to-255 check keeps vk inside the tables.
// The previous-down bit of lparam marks an auto-repeat.
int InputWindowHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  int vk = static_cast<int>(wparam);
  switch (msg) {
    case WM_KEYDOWN:
      if (vk >= 0 && vk <= 255) KeyDownMessage(vk, (lparam & kKeyPreviousDown) != 0);
      return 0;
    case WM_KEYUP:
      if (vk >= 0 && vk <= 255) KeyUpMessage(vk);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt alone is swallowed while the keyboard is off (no menu access).
      return g_in.keyboard_off && vk == VK_MENU ? 1 : 0;
    case WM_SETFOCUS:
    // A focus change in either direction clears held keys, so keys released in another window do
    // not stay held.
    case WM_KILLFOCUS: ClearHeld(); return 0;
    case WM_MOUSELEAVE: g_in.inside = false; return 0;
    case WM_MOUSEWHEEL: Wheel(wparam); return 0;
    default: break;
  }
  if (!IsMouseMessage(msg)) return 0;
  // TrackMouse runs for every mouse message, so the inside flag and the position stay current even
  // when nothing more is done.
  bool inside = TrackMouse(lparam);
  // A release always ends the capture and the button's record, wherever it
  // happens; presses and moves outside the game area do nothing more.
  bool release = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  if (inside || release) MouseButtonMessage(msg);
  return 0;
}

// Keeps the CAPSMODE value, the Space setting, the lock, the keyboard-off flag, the request query,
// the mouse position and the capture flag. Everything else is zeroed: slots, snapshots,
// suppression, button records, last key, event count and the logical position.
void InputReset() {
  int caps_mode = g_in.caps_mode;
  bool space = g_in.space_erases;
  bool lock = g_in.lock, keyboard_off = g_in.keyboard_off;
  auto query = g_in.request_in_progress;
  int mx = g_in.mouse_x, my = g_in.mouse_y;
  bool inside = g_in.inside, capture = g_in.capture;
  g_in = InputState{};
  g_in.caps_mode = caps_mode;
  g_in.space_erases = space;
  g_in.request_in_progress = query;
  g_in.mouse_x = g_in.snap_x = mx;
  g_in.mouse_y = g_in.snap_y = my;
  g_in.inside = inside;
  g_in.capture = capture;
  BuildTables();
  g_in.lock = lock;
  g_in.keyboard_off = keyboard_off;
  AddWindowHandler(InputWindowHandler);  // nothing when it is in the chain
  g_in.caps_managed = true;
  // CapsLockOff works only while caps_managed is true, which the line above guarantees.
  CapsLockOff();
  SetJoystickMapping(1);
}

// CAPSMODE is read only here; later resets keep the value.
void InitInput() {
  g_in.caps_mode = cfg::EnvInt("CAPSMODE", 0);
  InputReset();
}

// The mouse position is copied even when locked. A locked snapshot is all zero, so every query
// sees nothing pressed.
void InputSnapshot() {
  g_in.snap_x = g_in.mouse_x;
  g_in.snap_y = g_in.mouse_y;
  if (InputLocked()) {
    std::memset(&g_in.snap, 0, sizeof g_in.snap);
    g_in.caps_snap = false;
    return;
  }
  g_in.snap = g_in.live;
  g_in.caps_snap = CapsLockOn();
}

// For example, with a press at 1000, a call at 1040 returns 1000 and one at 1070 returns 0.
// Clearing live means the next snapshot loses the press, but a second call in the same frame still
// reads it from snap.
int32_t InputEdge(int slot) {
  if (slot < 0 || slot > 255 || InputLocked()) return 0;
  int32_t t = g_in.snap.time[slot];
  g_in.live.time[slot] = 0;
  if (t != 0 && Now() - t < 60) return t;
  return 0;
}

// Counts as held when held in the snapshot, or when pressed within the last 15 ms. A press
// released between two snapshots therefore still reads as held for a moment.
bool InputHeld(int slot) {
  if (slot < 0 || slot > 255 || InputLocked()) return false;
  int32_t t = g_in.snap.time[slot];
  return g_in.snap.held[slot] != 0 || (t != 0 && Now() - t < 15);
}

// The lock has no effect while the query reports that a system request is in progress.
bool InputLocked() { return g_in.lock && !(g_in.request_in_progress && g_in.request_in_progress()); }

void ArmClickSuppression(int mask) {
  // Only the three low bits of the mask are kept. A count of 3 lets exactly one quick press be
  // swallowed (see Swallowed).
  g_in.supp_mask = mask & 7;
  g_in.supp_count = 3;
  g_in.supp_last = Now();
}

void ClearPendingSkipClick() {
  // Runs the suppression check for skip, so any armed skip suppression counts down or clears,
  // before the slot is emptied.
  Swallowed(kSkip);
  g_in.live.held[kSkip] = 0;
  g_in.live.time[kSkip] = 0;
}

// The toggle goes through the window message path, so the handler treats it as a real Caps Lock
// press and release; the key-down sets skip mode 0.
void ToggleCapsLock() {
  if (!g_in.caps_managed) return;
  SendWindowMessage(WM_KEYDOWN, VK_CAPITAL, 1);
  SendWindowMessage(WM_KEYUP, VK_CAPITAL, 1 | kKeyPreviousDown);
}

void CapsLockOff() {
  if (CapsLockOn()) ToggleCapsLock();
}

// Both read the Caps Lock state from the snapshot, not the live state.
bool CapsSkipInput() { return g_in.caps_mode == 0 && g_in.caps_snap; }
bool CapsAutoInput() { return g_in.caps_mode == 1 && g_in.caps_snap; }

void SetSpaceErases(bool on) {
  g_in.space_erases = on;
  // Patches the Space entry directly, so the table does not need rebuilding.
  g_in.table[VK_SPACE] = on ? (kOwnSlot | kBitHide) : (kOwnSlot | kBitDecide);
}

void SetInputLock(bool on) { g_in.lock = on; }
bool InputLockSet() { return g_in.lock; }
void SetRequestInProgressQuery(bool (*query)()) { g_in.request_in_progress = query; }

// The logical position wins. Otherwise the snapshot's window coordinates are converted to game
// coordinates.
int MouseX() { return g_in.logical ? g_in.logical_x : WindowToImageX(g_in.snap_x); }
int MouseY() { return g_in.logical ? g_in.logical_y : WindowToImageY(g_in.snap_y); }

void SetLogicalMouse(int x, int y) {
  // An x of -10000 means: go back to the real mouse position; y is ignored.
  if (x == -10000) {
    g_in.logical = false;
    return;
  }
  g_in.logical = true;
  g_in.logical_x = x;
  g_in.logical_y = y;
}

bool MouseInside() { return g_in.inside; }
bool MouseMode() { return g_in.mouse_mode; }
void SetMouseMode(bool on) { g_in.mouse_mode = on; }
int LastKey() { return g_in.last_key; }
void ForgetLastKey() { g_in.last_key = 0; }
int EventCount() { return g_in.event_count; }
// Drops a pending edge in live without reading it.
void ConsumeEdge(int slot) {
  if (slot >= 0 && slot <= 255) g_in.live.time[slot] = 0;
}

// Returns null for any index other than 0 or 1; the middle button has no record.
MouseButtonRecord* MouseButton(int index) { return index == 0 || index == 1 ? &g_in.buttons[index] : nullptr; }

// Switching on takes effect at the next button press. Switching off also releases any current
// capture and clip.
void SetMouseCapture(bool on) {
  g_in.capture = on;
  if (!on) {
    CaptureMouse(false);
    ClipCursor(nullptr);
  }
}

bool SetKeyboardOff(bool off) {
  bool was_on = !g_in.keyboard_off;
  g_in.keyboard_off = off;
  return was_on;
}

bool ShowCursor(bool visible) { return SetCursorVisible(visible); }

}  // namespace host
