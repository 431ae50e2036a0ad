// The texts of a new game folder: the environment file, the start script and
// the build script. The start script is a whole small game (title, a speaker,
// a two-way choice, music, saving, two endings) on the standard interface.
#pragma once
#include <string>

namespace vnew {

std::string EnvironmentFile(const std::string& title, const std::string& settings_name);
std::string StartScript(const std::string& title);
// bin: the folder of the programs that made the game (the default of VELNOR_BIN).
std::string BuildScript(const std::string& bin);
std::string Readme(const std::string& name);

}  // namespace vnew
