// Scripted input (--input=FILE) for tests and demos: one event per line,
// "MS EVENT ARGS", MS being milliseconds of real time after the run loop
// first starts the main script; "#" starts a comment. Events travel the same
// message path as real input:
//   key_down VK, key_up VK            virtual-key code, decimal or 0x..
//   mouse_move X Y                    game coordinates (may lie outside it)
//   button_down B, button_up B        B: left, right or middle, at the last
//   double_click B                    mouse position
//   wheel N                           notches; positive: away from the user
//   menu ID                           a menu command the menu shows enabled
//   close                             the window's close box
//   drop PATH                         a file dropped on the window (the rest
//                                     of the line; relative: from the folder
//                                     velnor is started in)
#pragma once
#include <string>
#include <vector>

#include "platform/winmsg.h"

namespace host {

struct InputEvent {
  int ms = 0;
  enum Kind { KeyDown, KeyUp, MouseMove, ButtonDown, ButtonUp, DoubleClick, Wheel, Menu, Close, Drop } kind = KeyDown;
  int a = 0, b = 0;  // key code; x, y; button (0 left, 1 right, 2 middle); notches
  std::string path;  // drop: the file (UTF-8, absolute)
};

// Parses the file's text. False with a message naming the line on error.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* out, std::string* error);

// Loads the file (false with a message on standard error).
bool LoadInputScript(const std::string& path);
// The clock starts when the run loop first starts the main script.
void StartInputScript();
// Sends every event that is due now.
void DeliverDueInput();
bool InputScriptLoaded();

}  // namespace host
