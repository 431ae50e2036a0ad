// velnor [options] [GAME_DIR]: plays the game in GAME_DIR (default: the
// current folder).
#include <cstdio>

#include "host/options.h"
#include "host/startup.h"

int main(int argc, char** argv) {
  host::Options options;
  if (!host::ParseOptions(argc, argv, &options)) return 2;
  if (options.help) {
    host::PrintUsage(stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", host::VersionLine());
    return 0;
  }
  return host::RunProgram(options);
}
