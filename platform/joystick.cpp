/*
 * Reads joysticks 0 and 1 through SDL as a stick position and a button mask: ReadJoystick updates
 * SDL's state, Open keeps the handles in g_joy current, and Axis scales each axis.
 */
#include "platform/joystick.h"

#include <SDL.h>

namespace plat {
namespace {
SDL_Joystick* g_joy[2] = {nullptr, nullptr};

// Returns the cached handle for index. One whose device was unplugged is closed and reopened if
// SDL still lists that many joysticks. Null without the joystick subsystem.
SDL_Joystick* Open(int index) {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return nullptr;
  SDL_Joystick*& j = g_joy[index];
  if (j && !SDL_JoystickGetAttached(j)) {
    SDL_JoystickClose(j);
    j = nullptr;
  }
  if (!j && index < SDL_NumJoysticks()) j = SDL_JoystickOpen(index);
  return j;
}

uint32_t Axis(SDL_Joystick* j, int axis) {
  if (axis >= SDL_JoystickNumAxes(j)) return 0x8000;
  // Shifts SDL's -32768..32767 up: -32768 gives 0 and 0 gives 0x8000. A missing axis reads as
  // centred.
  return static_cast<uint32_t>(SDL_JoystickGetAxis(j, axis) + 32768);
}
}  // namespace

bool ReadJoystick(int index, JoyState* out) {
  if (index < 0 || index > 1) return false;
  SDL_JoystickUpdate();
  SDL_Joystick* j = Open(index);
  if (!j) return false;
  out->x = Axis(j, 0);
  out->y = Axis(j, 1);
  out->buttons = 0;
  int n = SDL_JoystickNumButtons(j);
  for (int b = 0; b < n && b < 32; ++b)
    if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
  // A hat counts as the stick when the stick rests.
  if (SDL_JoystickNumHats(j) > 0 && out->x == 0x8000 && out->y == 0x8000) {
    Uint8 hat = SDL_JoystickGetHat(j, 0);
    if (hat & SDL_HAT_LEFT) out->x = 0;
    if (hat & SDL_HAT_RIGHT) out->x = 0xFFFF;
    if (hat & SDL_HAT_UP) out->y = 0;
    if (hat & SDL_HAT_DOWN) out->y = 0xFFFF;
  }
  return true;
}

void CloseJoysticks() {
  for (SDL_Joystick*& j : g_joy) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
}

}  // namespace plat
