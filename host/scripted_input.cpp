/*
 * Reads a text file of timed input events (a time in milliseconds, an event name and its arguments
 * on each line) and replays them as window messages through SendWindowMessage once that much time
 * has passed since the start. ParseInputScript turns the text into InputEvent records sorted by
 * time. LoadInputScript stores them in g_si. StartInputScript takes the start time, and
 * DeliverDueInput, called repeatedly, sends each event that is due. g_si also carries the mouse
 * position and held buttons, because button and wheel events reuse the last mouse_move position.
 */
#include "host/scripted_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/menu.h"
#include "host/presentation.h"
#include "host/window_chain.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace host {
namespace {

using namespace plat;

// State shared by loading, starting and delivery; next is the index of the first event not yet
// sent.
struct ScriptedInput {
  std::vector<InputEvent> events;
  size_t next = 0;
  bool loaded = false;
  bool started = false;
  uint32_t start_ms = 0;
  // Stays 0, 0 until the first mouse_move, so buttons pressed before any move land at the window's
  // origin.
  int x = 0, y = 0;        // last mouse position, window coordinates
  uintptr_t buttons = 0;   // MK_ flags held
} g_si;

// Base 0 accepts "65", "0x41" and octal "0101" alike; trailing characters, an empty string and
// values beyond ±0x7FFFFFFF are rejected.
bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end != '\0' || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL) return false;
  *out = static_cast<int>(v);
  return true;
}

// The result indexes the message tables in Deliver (0 left, 1 right, 2 middle); -1 marks an
// unknown name.
int ButtonIndex(const std::string& s) { return s == "left" ? 0 : s == "right" ? 1 : s == "middle" ? 2 : -1; }

// Named in the message for an unknown event: an author guessing names gets the list at once.
const char kEventNames[] = "key_down, key_up, mouse_move, button_down, button_up, double_click, wheel, menu, close, drop";

// A dropped file's path is the rest of the line (it may hold blanks); a
// relative one is taken from the folder velnor is started in.
bool ParseDrop(std::istringstream& in, InputEvent* e, std::string* why) {
  // Everything after "drop" is the path; only leading and trailing blanks, tabs and carriage
  // returns are trimmed.
  std::string rest;
  std::getline(in, rest);
  size_t first = rest.find_first_not_of(" \t\r"), last = rest.find_last_not_of(" \t\r");
  if (first == std::string::npos) return (*why = "drop needs a file path"), false;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(rest.substr(first, last - first + 1), ec);
  if (ec) return (*why = "bad file path"), false;
  e->kind = InputEvent::Drop;
  e->path = p.lexically_normal().string();
  return true;
}

bool ParseLine(const std::string& line, InputEvent* e, std::string* why) {
  std::istringstream in(line);
  std::string ms, name, a, b, extra;
  in >> ms >> name;
  if (!ParseInt(ms, &e->ms) || e->ms < 0) return (*why = "bad time"), false;
  if (name == "drop") return ParseDrop(in, e, why);
  in >> a >> b >> extra;
  // A missing field stays empty, so this counts the arguments present; extra only detects a third
  // one. For example, "100 mouse_move 10 20" gives 2, and "100 close x" gives 1, which close
  // rejects.
  int args = a.empty() ? 0 : b.empty() ? 1 : extra.empty() ? 2 : 3;
  auto need = [&](int n) {
    if (args != n) *why = "wrong number of arguments for " + name;
    return args == n;
  };
  if (name == "key_down" || name == "key_up") {
    e->kind = name == "key_down" ? InputEvent::KeyDown : InputEvent::KeyUp;
    if (!need(1)) return false;
    // Key codes are limited to 1 to 255.
    if (!ParseInt(a, &e->a) || e->a < 1 || e->a > 255) return (*why = "bad key code"), false;
  } else if (name == "mouse_move") {
    e->kind = InputEvent::MouseMove;
    if (!need(2)) return false;
    if (!ParseInt(a, &e->a) || !ParseInt(b, &e->b)) return (*why = "bad position"), false;
  } else if (name == "button_down" || name == "button_up" || name == "double_click") {
    e->kind = name == "button_down" ? InputEvent::ButtonDown : name == "button_up" ? InputEvent::ButtonUp : InputEvent::DoubleClick;
    if (!need(1)) return false;
    e->a = ButtonIndex(a);
    if (e->a < 0) return (*why = "bad button (left, right or middle)"), false;
  } else if (name == "wheel") {
    e->kind = InputEvent::Wheel;
    if (!need(1)) return false;
    if (!ParseInt(a, &e->a) || e->a == 0 || e->a < -273 || e->a > 273) return (*why = "bad notch count"), false;
  } else if (name == "menu") {
    e->kind = InputEvent::Menu;
    if (!need(1)) return false;
    if (!ParseInt(a, &e->a) || e->a < 1 || e->a > 0xFFFF) return (*why = "bad menu command id"), false;
  } else if (name == "close") {
    e->kind = InputEvent::Close;
    if (!need(0)) return false;
  } else {
    *why = "unknown event '" + name + "'; the events are " + kEventNames + " (velnor --help shows their values)";
    return false;
  }
  return true;
}

void Send(uint32_t msg, uintptr_t wparam, intptr_t lparam) { SendWindowMessage(msg, wparam, lparam); }

void Deliver(const InputEvent& e) {
  // Indexed by ButtonIndex, in the order left, right, middle.
  static const uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const uint32_t kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const uint32_t kDbl[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  static const uintptr_t kFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  switch (e.kind) {
    case InputEvent::KeyDown: {
      // Alt counts when it is already held or is the key itself; such keys, and F10 (VK_F1 + 9),
      // go out as system keys. The lparam has a repeat count of 1 and the previous-down flag when
      // the key is already down.
      bool alt = KeyDown(VK_MENU) || e.a == VK_MENU;
      intptr_t lp = 1 | (KeyDown(e.a) ? kKeyPreviousDown : 0) | (alt ? kKeyAltDown : 0);
      Send(alt || e.a == VK_F1 + 9 ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<uintptr_t>(e.a), lp);
      break;
    }
    case InputEvent::KeyUp: {
      bool alt = KeyDown(VK_MENU);
      // A release always carries the previous-down flag and bit 31 (the transition bit).
      intptr_t lp = 1 | kKeyPreviousDown | (intptr_t{1} << 31) | (alt ? kKeyAltDown : 0);
      Send(alt || e.a == VK_MENU || e.a == VK_F1 + 9 ? WM_SYSKEYUP : WM_KEYUP, static_cast<uintptr_t>(e.a), lp);
      break;
    }
    case InputEvent::MouseMove:
      // Script positions are image coordinates and are converted with the current scale and
      // offsets, so the same script hits the same spot at any display scale.
      g_si.x = ImageToWindowX(e.a);
      g_si.y = ImageToWindowY(e.b);
      Send(WM_MOUSEMOVE, g_si.buttons, MakeLparam(g_si.x, g_si.y));
      break;
    case InputEvent::ButtonDown:
    case InputEvent::DoubleClick:
      // A double click also marks the button as held, as a press does; a button_up clears it.
      g_si.buttons |= kFlag[e.a];
      Send(e.kind == InputEvent::ButtonDown ? kDown[e.a] : kDbl[e.a], g_si.buttons, MakeLparam(g_si.x, g_si.y));
      break;
    case InputEvent::ButtonUp:
      g_si.buttons &= ~kFlag[e.a];
      Send(kUp[e.a], g_si.buttons, MakeLparam(g_si.x, g_si.y));
      break;
    case InputEvent::Menu:
      // Only what the player could choose: the item is in this variant's
      // menu and not greyed.
      if (MenuCommandEnabled(e.a)) Send(WM_COMMAND, static_cast<uintptr_t>(e.a), 0);
      break;
    case InputEvent::Close: Send(WM_CLOSE, 0, 0); break;
    case InputEvent::Drop:
      // The path is passed beside the message, which itself carries no handle.
      SetLastDroppedFile(e.path);
      Send(WM_DROPFILES, 0, 0);
      break;
    case InputEvent::Wheel: {
      // The signed delta goes into the high word of wparam as 16 bits, with the held buttons in
      // the low word.
      uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(e.a * kWheelDelta));
      Send(WM_MOUSEWHEEL, (delta << 16) | g_si.buttons, MakeLparam(g_si.x, g_si.y));
      break;
    }
  }
}

}  // namespace

// A '#' cuts the rest of the line, even inside a drop path. Blank lines are skipped but still
// counted for the line number in the error. On the first bad line, out keeps the events parsed
// before it.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    InputEvent e;
    std::string why;
    if (!ParseLine(line, &e, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    out->push_back(e);
  }
  // Events in time order; lines with the same time keep their order.
  std::stable_sort(out->begin(), out->end(), [](const InputEvent& a, const InputEvent& b) { return a.ms < b.ms; });
  return true;
}

bool LoadInputScript(const std::string& path) {
  std::string text, error;
  if (!ReadWholeFile(path, &text)) {
    std::fprintf(stderr, "velnor: cannot read the input file %s\n", path.c_str());
    return false;
  }
  // On a parse error, loaded stays false, so the events already stored are never played.
  if (!ParseInputScript(text, &g_si.events, &error)) {
    std::fprintf(stderr, "velnor: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  g_si.loaded = true;
  return true;
}

// Only the first call after a successful load takes effect.
void StartInputScript() {
  if (!g_si.loaded || g_si.started) return;
  g_si.started = true;
  g_si.start_ms = Millis();
}

void DeliverDueInput() {
  if (!g_si.started) return;
  // The unsigned subtraction stays correct when Millis wraps around.
  uint32_t elapsed = Millis() - g_si.start_ms;
  // Every event already due goes out in one call, in order, so a late call delivers several at
  // once.
  while (g_si.next < g_si.events.size() && static_cast<uint32_t>(g_si.events[g_si.next].ms) <= elapsed)
    Deliver(g_si.events[g_si.next++]);
}

bool InputScriptLoaded() { return g_si.loaded; }

}  // namespace host
