// velnor-dbg's terminal interface and batch mode: one command a line, one
// line of output per answer.
#pragma once
#include <string>
#include <vector>

namespace dbg {

// Starts the game and runs commands from the batch file, or from standard
// input ("" file). The exit code of velnor-dbg.
int RunCommands(const std::vector<std::string>& velnor_args, const std::string& batch_file);

}  // namespace dbg
