// One hand as a JSON line in, its score as a JSON line out: the core of
// `velnor-mahjong score`, kept apart from main so tests and the fuzz target
// drive exactly what the program runs.
//
// Input fields (only "tiles" is required):
//   "tiles": 14 tile codes (kind * 10 + copy), called melds first, the
//            winning tile last;
//   "meld_kinds": 14 meld kinds (0 concealed; per meld of three positions:
//            1 chi, marked 1,1,1 or 1,2,3; 4 pon; 5 open kan; -1 concealed kan);
//   "self_draw", "after_kan", "one_shot", "first_go_around", "last_tile",
//   "rules_in_force", "open_tanyao", "pinfu_tsumo", "red_fives": true/false or 0/1;
//   "riichi": 0, 1 or 2 (double); "seat_wind", "round_wind": 0 east .. 3 north;
//   "dora_indicators": up to 24 kinds; "players": 2, 3 or 4 (default 4).
// Output: {"shape", "waits", "han", "fu", "ron", "dealer_share",
// "others_share", "yaku": [{"name", "han"}]} with payments in points and
// names in UTF-8, or {"error": "..."} for a line that is not a valid hand.
#pragma once
#include <string>
#include <string_view>

#include "mahjong/score.h"
#include "tools/mahjong/json_reader.h"

namespace mjtool {

constexpr size_t kMaxLineBytes = 64 * 1024;

struct HandInput {
  mj::HandRecord hand{};
  mj::Rules rules{};
};

// Reads and checks a hand. On failure returns false with *error set.
bool ReadHand(const JsonValue& v, HandInput* in, std::string* error);

// Scores the hand and formats the output object (no newline).
std::string FormatScore(const HandInput& in);

// The whole step for one input line: the output line, and *ok false when the
// line was an error.
std::string ScoreLine(std::string_view line, bool* ok);

}  // namespace mjtool
