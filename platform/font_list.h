// The installed font families a player can choose for the message text:
// scalable faces that cover Japanese, found through fontconfig, with whether
// each is fixed pitch and the file of its regular face (to paint a sample).
#pragma once
#include <string>
#include <vector>

namespace plat {

struct FontFamily {
  std::string name;   // UTF-8 family name (the first one fontconfig gives)
  std::string file;   // a file of the family
  bool fixed_pitch = false;
};

// Sorted by name, each family once.
std::vector<FontFamily> JapaneseFontFamilies();

}  // namespace plat
