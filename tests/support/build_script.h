// Runs of a game folder's own build.sh (the examples and the folders
// velnor-new makes), kept apart from game_fixture.h because only the tests
// of those folders use it.
#pragma once
#include <string>
#include <vector>

#include "game_fixture.h"

namespace vtest {

// The game folder's build script as an author runs it from the folder:
// sh DIR/build.sh --headless VELNOR_ARGS... with the game's environment and
// env added (it builds the game, then plays it with those options).
Run RunBuildScript(const Game& g, const std::vector<std::string>& velnor_args,
                   const std::vector<std::string>& env = {});

}  // namespace vtest
