// Start-up, the run loop and shutdown of the program.
#pragma once
#include <string>

namespace host {

struct Options {
  std::string game_dir;
  bool headless = false;
  std::string boxes;
  int quit_after_ms = -1;
  std::string screenshot;
  std::string input;
  std::string debug;  // /DEBUG: argument, passed on to the developer support
};

// Parses the command line. False (with a message on standard error) on a bad option.
bool ParseOptions(int argc, char** argv, Options* out);

// Runs the program; returns the process exit code.
int RunProgram(const Options& options);

}  // namespace host
