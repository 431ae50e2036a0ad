// The command line of velnor: the options a player, an author or a test
// gives, their parsing, and the usage text that --help prints.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

struct Options {
  std::string game_dir;  // absolute after parsing (the starting folder when none was given)
  bool headless = false;
  std::string boxes;
  int quit_after_ms = -1;
  std::string screenshot;
  std::string screenshot_window;  // the window as presented, movie included
  std::string input;
  bool seed_given = false;  // --seed=N: the random generator's first state, for a reproducible run
  uint32_t seed = 0;
  std::string debugger;  // /DEBUG:PATH, the debugger's socket
  bool dialogs_given = false;  // --dialogs=LIST: answers for the runtime's dialogs
  std::string dialogs;
  bool help = false;     // --help: print the usage and end
  bool version = false;  // --version: print the version and end
};

// Parses the command line. False (with a message on standard error) on a bad option.
// Relative paths in the options are made absolute against the folder velnor
// was started from, before the program changes into the game folder, so that
// every option means what it meant in the shell that typed it.
bool ParseOptions(int argc, char** argv, Options* out);

// One English line on standard error for a file the start-up looked for and
// did not find: "velnor: cannot find velnor.env (the environment file) in
// WHERE". Without WHERE, the current folder.
void ReportMissingFile(const char* name, const char* what, const std::string& where = "");

// "velnor <version>", the version of the build.
const char* VersionLine();
// Every option and the scripted-input grammar.
void PrintUsage(std::FILE* out);

}  // namespace host
