// The main window: where it opens (the saved position checked against the
// screens), its creation with the caption and the development-mode status
// strip, and the caption itself.
#pragma once
#include <string>

#include "platform/window.h"

namespace host {

struct Placement {
  int x = plat::kPosDefault, y = plat::kPosDefault;  // kPosDefault: the system places it
  bool restore_screen_mode = true;  // false: the saved full-screen state is not restored
};

// The window position rules: a saved left edge more than four fifths of the
// window off the virtual screen (or -9999, never saved) gives the system's
// choice and drops the saved screen mode; the top is kept on the screens.
// W, H: the game size; primary and virtual: the screens.
Placement ChooseWindowPlacement(int saved_x, int saved_y, int W, int H, const plat::Rect& virtual_screen,
                                const plat::Rect& primary, bool save_screenpos);

// Creates the main window for the game size (plus the status strip in
// development mode). False when no window could be made.
bool CreateMainWindowAt(const Placement& p, int W, int H);

// The window caption (CP932): the game's title, or a step name while the
// development-mode shutdown shows its progress.
void SetCaption(const char* cp932);
const char* Caption();

}  // namespace host
