// The mahjong table as scripts see it: the bridge builtins over the staging
// state and the wall, and the computer players' builtins.
//
// Where host/startup.cpp calls in:
//   start-up:   RegisterBuiltins();  SetDifficultySource(...);
// The staging state and the wall live for the whole process (they survive
// script restarts and loads; the script's variables are the saved truth).
#pragma once

namespace mj {

// --- life cycle ---
void RegisterBuiltins();
// Where the mahjong difficulty (0..4, the shell setting the menu changes)
// comes from; without a source the difficulty is 1, the setting's default.
void SetDifficultySource(int (*source)());
int Difficulty();

}  // namespace mj
