// Self-play over the mahjong engine: whole hands played headless with the
// runtime's random generator seeded, the computer players driven by their
// builtins' operations and the human seat by a simple waiting-maximising
// player. Every turn checks that the tiles are conserved, and every win is
// scored through the bridge (evaluate, then publish) and compared with the
// scorer's own result on the same hand.
//
// Shared by the self-play test and the benchmark.
#pragma once
#include <cstdint>
#include <string>

namespace selfplay {

struct Options {
  uint32_t seed = 1;
  int hands = 1000;
  int players = 4;
  int style = 1;       // every computer player's style
  int com0_luck = 0;   // luck of computer player 0 (the others have none)
  int difficulty = 1;
};

struct Tally {
  int hands = 0;
  int wins[4] = {};  // by player: computer players 0..2, the human 3
  int draws = 0;     // exhaustive draws
  int calls = 0;     // pon and chi by computer players
  int tenpai = 0;    // computer players that reached tenpai
  int conservation_faults = 0;
  int score_mismatches = 0;
  std::string first_fault;  // what went wrong first, for the report
};

Tally Play(const Options& o);

}  // namespace selfplay
