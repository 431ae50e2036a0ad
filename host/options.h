// The command line of velnor: the options a player, an author or a test
// gives, their parsing, and the usage text that --help prints.
#pragma once
#include <cstdio>
#include <string>

namespace host {

struct Options {
  std::string game_dir;
  bool headless = false;
  std::string boxes;
  int quit_after_ms = -1;
  std::string screenshot;
  std::string input;
  bool dialogs_given = false;  // --dialogs=LIST: answers for the runtime's dialogs
  std::string dialogs;
  bool help = false;     // --help: print the usage and end
  bool version = false;  // --version: print the version and end
};

// Parses the command line. False (with a message on standard error) on a bad option.
bool ParseOptions(int argc, char** argv, Options* out);

// "velnor <version>", the version of the build.
const char* VersionLine();
// Every option and the scripted-input grammar.
void PrintUsage(std::FILE* out);

}  // namespace host
