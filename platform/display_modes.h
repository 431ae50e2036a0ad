// The display modes the primary display offers, for the screen settings'
// list of full-screen choices.
#pragma once
#include <vector>

namespace plat {

struct DisplayMode {
  int width = 0, height = 0;
  int bits = 0;     // colour depth
  int refresh = 0;  // Hz; 0 unknown
};

std::vector<DisplayMode> ListDisplayModes();

}  // namespace plat
