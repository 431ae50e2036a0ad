// The joystick poller: stick and buttons become key presses injected into
// the window's message path, so the joystick drives exactly what the
// keyboard drives.
#include <cstdint>

#include "config/config.h"
#include "host/input.h"
#include "host/window_chain.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/window.h"

namespace host {
namespace {

using namespace plat;

// Bits of one joystick's reading.
enum : uint32_t { kB1 = 1, kB2 = 2, kJUp = 4, kJDown = 8, kJLeft = 16, kJRight = 32 };
constexpr int kBitCount = 6;

struct JoyPoller {
  int use = 0;      // 0 off, 1 first joystick, 2 both
  int mapping = 1;  // 1 or 2
  uint32_t last[2] = {0, 0};  // bits held, per key-map column (joystick)
  uint32_t last_poll = 0;
  JoystickSource source{ReadJoystick, WindowHasFocus};
} g_joy;

// Keys by bit, for mapping 1 (combined) and for mapping 2 per joystick.
const int kMap1[kBitCount] = {VK_ESCAPE, VK_RETURN, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
const int kMap2First[kBitCount] = {'Z', 'X', 'I', 'M', 'J', 'L'};
const int kMap2Second[kBitCount] = {VK_RIGHT, VK_LEFT, VK_NUMPAD8, VK_NUMPAD2, VK_NUMPAD4, VK_NUMPAD6};

uint32_t Bits(const JoyState& s, int mapping, int index) {
  uint32_t b = 0;
  if (s.x < 0x2AAA) b |= kJLeft;
  if (s.x > 0xD554) b |= kJRight;
  if (s.y < 0x2AAA) b |= kJUp;
  if (s.y > 0xD554) b |= kJDown;
  bool b1 = s.buttons & 1u, b2 = s.buttons & 2u, b3 = s.buttons & 4u, b4 = s.buttons & 8u;
  if (b1 || b3) b |= kB1;
  if (b2 || (b4 && (mapping == 1 || index == 0))) b |= kB2;
  return b;
}

void Inject(int vk, bool down) {
  if (down) SendWindowMessage(WM_KEYDOWN, static_cast<uintptr_t>(vk), 1);
  else SendWindowMessage(WM_KEYUP, static_cast<uintptr_t>(vk), 1 | kKeyPreviousDown | (intptr_t{1} << 31));
}

void Apply(int column, uint32_t now, const int* keys, bool allowed) {
  uint32_t changed = now ^ g_joy.last[column];
  for (int i = 0; i < kBitCount; ++i)
    if ((changed & (1u << i)) && allowed) Inject(keys[i], (now & (1u << i)) != 0);
  if (allowed) g_joy.last[column] = now;
}

void ReleaseAll() {
  const int* keys[2] = {g_joy.mapping == 2 ? kMap2First : kMap1, kMap2Second};
  for (int col = 0; col < 2; ++col) {
    for (int i = 0; i < kBitCount; ++i)
      if (g_joy.last[col] & (1u << i)) Inject(keys[col][i], false);
    g_joy.last[col] = 0;
  }
}

}  // namespace

void SetJoystickUse(int mode) {
  if (mode < 0 || mode > 2) mode = 0;
  cfg::SetSettingInt("JoyUse", mode);
  ReleaseAll();
  g_joy.use = mode;
}

int JoystickUse() { return g_joy.use; }

void SetJoystickSource(const JoystickSource& source) {
  g_joy.source = source;
  g_joy.last_poll = 0;
}

void SetJoystickMapping(int mapping) {
  ReleaseAll();
  g_joy.mapping = mapping == 2 ? 2 : 1;
}

void PollJoystick() {
  if (g_joy.use == 0) return;
  uint32_t now = plat::Millis();
  if (now - g_joy.last_poll < 10 && g_joy.last_poll != 0) return;
  g_joy.last_poll = now;
  JoyState s[2];
  if (!g_joy.source.read(0, &s[0]) || (g_joy.use == 2 && !g_joy.source.read(1, &s[1]))) {
    g_joy.use = 0;  // switched off until selected again
    return;
  }
  // Injected keys only while the window has the focus, so the joystick
  // never drives another program.
  bool allowed = g_joy.source.has_focus();
  if (g_joy.mapping == 1) {
    uint32_t bits = Bits(s[0], 1, 0);
    if (g_joy.use == 2) bits |= Bits(s[1], 1, 1);
    Apply(0, bits, kMap1, allowed);
  } else {
    Apply(0, Bits(s[0], 2, 0), kMap2First, allowed);
    if (g_joy.use == 2) Apply(1, Bits(s[1], 2, 1), kMap2Second, allowed);
  }
}

}  // namespace host
