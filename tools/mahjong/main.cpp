// velnor-mahjong: command-line front end of the mahjong scorer.
//
//   velnor-mahjong score  < hands.jsonl
//
// Reads one hand per line as a JSON object and writes one JSON object per
// line: the score, or {"error": "..."} for a line that is not a valid hand.
// Blank lines are skipped. Exit status: 0 when every hand was scored, 1 when
// some line was an error, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mahjong/hand_json.h"

namespace {

const char kUsage[] =
    "usage: velnor-mahjong score < HANDS\n"
    "\n"
    "Scores mahjong hands, one JSON object per input line, for example\n"
    "  {\"tiles\": [20,30,40, 110,120,130, 240,250,260, 270,280,290, 350, 351],\n"
    "   \"riichi\": 1, \"seat_wind\": 1, \"dora_indicators\": [1]}\n"
    "\n"
    "Input fields (only \"tiles\" is required):\n"
    "  tiles            14 tile codes (kind*10 + copy 0..3): called melds first,\n"
    "                   the winning tile last. Kinds: 1-9 characters, 11-19\n"
    "                   circles, 21-29 bamboo, 31-34 east..north, 35-37 white,\n"
    "                   green, red; codes 150 and 151 are the red fives\n"
    "  meld_kinds       14 entries: 0 concealed; per meld of three positions\n"
    "                   1 chi (1,1,1 or 1,2,3), 4 pon, 5 open kan, -1 concealed kan\n"
    "  self_draw after_kan one_shot first_go_around last_tile   true/false\n"
    "  riichi           0, 1, or 2 for double riichi\n"
    "  seat_wind round_wind   0 east .. 3 north (seat 0 is the dealer)\n"
    "  dora_indicators  up to 24 tile kinds\n"
    "  rules_in_force open_tanyao pinfu_tsumo red_fives   true/false\n"
    "  players          2, 3 or 4 (default 4)\n"
    "\n"
    "Output per line: {\"shape\", \"waits\" (kinds completing the first 13 tiles),\n"
    "\"han\", \"fu\", \"ron\", \"dealer_share\", \"others_share\" (points),\n"
    "\"yaku\": [{\"name\", \"han\"}]} or {\"error\": \"...\"}.\n";

// Reads one line of at most max bytes (without its newline). A longer line
// is read to its end and discarded; *too_long tells. False at end of input.
bool ReadLine(FILE* in, size_t max, std::string* line, bool* too_long) {
  line->clear();
  *too_long = false;
  int ch;
  bool any = false;
  while ((ch = std::fgetc(in)) != EOF) {
    any = true;
    if (ch == '\n') break;
    if (line->size() < max) {
      line->push_back(static_cast<char>(ch));
    } else {
      *too_long = true;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

bool IsBlank(const std::string& s) {
  return s.find_first_not_of(" \t") == std::string::npos;
}

int Score() {
  std::string line;
  bool too_long = false, all_ok = true;
  while (ReadLine(stdin, mjtool::kMaxLineBytes, &line, &too_long)) {
    if (!too_long && IsBlank(line)) continue;
    bool ok = false;
    std::string out;
    if (too_long) {
      out = "{\"error\":\"line longer than " + std::to_string(mjtool::kMaxLineBytes) + " bytes\"}";
    } else {
      out = mjtool::ScoreLine(line, &ok);
    }
    all_ok = all_ok && ok;
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A program driving the scorer line by line waits for each answer.
    std::fflush(stdout);
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "velnor-mahjong: cannot write the output\n");
    return 2;
  }
  return all_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "score") == 0) return Score();
  bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  std::fputs(kUsage, help ? stdout : stderr);
  return help ? 0 : 2;
}
