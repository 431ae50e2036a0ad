// Keyboard at the OS boundary: SDL scancodes become the virtual-key codes the
// runtime works with, and the asynchronous key state and the Caps Lock toggle
// are kept here, fed by every key message (real or scripted), so that a
// scripted key is seen exactly as a real one.
#pragma once
#include <cstdint>

namespace plat {

// The virtual-key code of an SDL scancode (by key position, as on a US
// keyboard); 0 for keys the runtime does not know.
int VkFromScancode(int sdl_scancode);

// The asynchronous key state: true while the key is down. Codes outside
// 0..255 read as up.
bool KeyDown(int vk);
void SetKeyDown(int vk, bool down);
void ClearKeyState();  // every key up (focus loss)

// The Caps Lock toggle. It starts from the system's state when the window is
// created and flips with every Caps Lock press that reaches the window. The
// system's own lock light cannot be switched from here; the runtime's view of
// it is what the input code reads and sets.
bool CapsLockOn();
void SetCapsLock(bool on);

}  // namespace plat
