// Shared by the host's end-to-end tests: the game's log lines without the
// empty ones, and a run of the real binary fed with scripted input.
#pragma once
#include <string>
#include <vector>

#include "game_fixture.h"

namespace host_e2e {

inline std::vector<std::string> Lines(const vtest::Game& g) {
  std::vector<std::string> out;
  for (const std::string& line : vtest::LogLines(g.dir))
    if (!line.empty()) out.push_back(line);
  return out;
}

// Writes the events to the game's input.txt and runs the game with them
// (--input first, then the other options).
inline vtest::Run RunWithInput(const vtest::Game& g, const std::string& events, int quit_after_ms,
                               const std::vector<std::string>& more = {}) {
  vtest::WriteFile(g, "input.txt", events);
  std::vector<std::string> args{"--input=" + g.dir + "/input.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return vtest::RunVelnor(g, args, quit_after_ms);
}

}  // namespace host_e2e
