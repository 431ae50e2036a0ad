// Joysticks at the OS boundary: the first two SDL joysticks, read as a stick
// position (0..0xFFFF per axis, centre 0x8000) and a button mask.
#pragma once
#include <cstdint>

namespace plat {

struct JoyState {
  uint32_t x = 0x8000, y = 0x8000;
  uint32_t buttons = 0;  // bit 0 is button 1
};

// Reads joystick 0 or 1. False when it is not present or cannot be read.
bool ReadJoystick(int index, JoyState* out);
void CloseJoysticks();

}  // namespace plat
