// The game the reliability tests play: each run counts itself in an eternal
// variable, saves slot 1 holding that count, marks a line read, then loads
// slot 1 back and logs what the save held. Every writer of a run (the save,
// the system file, the read marks) is reached in one short run.
#pragma once
#include <dirent.h>

#include <string>
#include <vector>

#include "game_fixture.h"

namespace rel {

// The start both games share: an initialiser, and a main that marks a line
// read and clears the eternal phase a load resumes by.
inline const char kPrelude[] = R"(
.entry main
.lines 10
.function "$init@GLOBAL" init
.function "$scene@GLOBAL" scene
init:
  push_i 0
  ret
main:
  line 4
  push_i 0
  set_i_pop i eternal "#phase"
)";

inline const std::string kSavingGame = std::string(kPrelude) + R"(
  load i eternal "#runs"
  push_i 1
  add_i
  set_i_pop i eternal "#runs"
  load i eternal "#runs"
  set_i_pop i game "@v"
  load i eternal "#runs"
  push_s "run"
  bcallp debugout 2
  bcallp save_enable 0
  bcallp snapshot_arm 0
  call "$scene@GLOBAL" 0
  pop
  bcallp system_end 0
  ret
scene:
  push_s "chapter"
  bcallp save_point 1
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 1
  bcallp save_write 1
  push_i 1
  bcallp load_slot 1
  push_s "notloaded"
  bcallp debugout 1
  push_i 0
  ret
resumed:
  load i game "@v"
  push_s "resumed"
  bcallp debugout 2
  push_i 0
  ret
)";

// The names in DIR/savedata.
inline std::vector<std::string> SaveFolderNames(const vtest::Game& g) {
  std::vector<std::string> names;
  if (DIR* d = opendir((g.dir + "/savedata").c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

inline bool HasTempFile(const vtest::Game& g) {
  for (const std::string& n : SaveFolderNames(g))
    if (n.find(".tmp") != std::string::npos) return true;
  return false;
}

}  // namespace rel
