// File-system fixtures made at test time on top of the test-support library:
// archives of each format, and start objects that log lines through debugout.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game_fixture.h"

namespace fixture {

// An archive of the given format with members {CP932 name, bytes}.
std::string ArchiveBytes(int format, const std::vector<std::pair<std::string, std::string>>& members);

// The usual start object: logs each line (UTF-8), then ends the program.
std::string LoggingStart(const std::vector<std::string>& lines);

}  // namespace fixture
