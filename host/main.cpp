// velnor [options] [GAME_DIR]: plays the game in GAME_DIR (default: the
// current folder).
#include "host/startup.h"

int main(int argc, char** argv) {
  host::Options options;
  if (!host::ParseOptions(argc, argv, &options)) return 2;
  return host::RunProgram(options);
}
