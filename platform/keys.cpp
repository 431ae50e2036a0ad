/*
 * Translates SDL scancodes to virtual-key codes and holds the runtime's key-down table and Caps
 * Lock flag in g_keys. VkFromScancode maps contiguous scancode ranges arithmetically and falls
 * back to the kNamed table. The setters are fed by key messages, and the getters read the same
 * g_keys without locking.
 */
#include "platform/keys.h"

#include <SDL.h>

#include <array>

#include "platform/winmsg.h"

namespace plat {
namespace {

struct KeyState {
  // Indexed by virtual-key code and zero-initialised, so every key starts up.
  std::array<bool, 256> down{};
  bool caps = false;
} g_keys;

struct ScanVk {
  SDL_Scancode sc;
  int vk;
};

// Covers keys outside the arithmetic ranges and is searched linearly. Left and right modifiers
// share one code, and keypad Enter maps to VK_RETURN like the main Enter.
const ScanVk kNamed[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},     {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},        {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},       {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},      {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},          {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},   {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},        {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},      {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},          {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},              {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},          {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, VK_INSERT},      {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_HELP, VK_HELP},          {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},          {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},  {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},  {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
};

}  // namespace

int VkFromScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 0x41 + (sc - SDL_SCANCODE_A);
  // SDL orders the digit row 1..9 then 0, so 0 is handled apart; SDL_SCANCODE_3 gives 0x33.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 0x31 + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return 0x30;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  // F13..F24 continue after F12, so F13 gives VK_F1 + 12.
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
  // Keypad digits work the same way: KP_1 gives VK_NUMPAD0 + 1.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
  if (sc == SDL_SCANCODE_KP_0) return VK_NUMPAD0;
  for (const ScanVk& e : kNamed)
    if (e.sc == sc) return e.vk;
  return 0;
}

bool KeyDown(int vk) { return vk >= 0 && vk < 256 && g_keys.down[static_cast<size_t>(vk)]; }

void SetKeyDown(int vk, bool down) {
  // Codes outside 0..255 are ignored rather than written out of range.
  if (vk >= 0 && vk < 256) g_keys.down[static_cast<size_t>(vk)] = down;
}

void ClearKeyState() { g_keys.down.fill(false); }

bool CapsLockOn() { return g_keys.caps; }

void SetCapsLock(bool on) {
  g_keys.caps = on;
  // Keeps SDL's own modifier state in step with the flag, but only once SDL's video is
  // initialised; before that only the runtime's flag changes.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    int mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_CAPS) : (mod & ~KMOD_CAPS)));
  }
}

}  // namespace plat
