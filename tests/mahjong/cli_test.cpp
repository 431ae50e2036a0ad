// velnor-mahjong: the JSON line reader's checks, and end-to-end runs of the
// real program on standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/mahjong/hand_json.h"

namespace {

// 234m 567m 345p 99s 78s, won on the 6s.
const std::string kTiles = "[20,30,40,50,60,70,130,140,152,290,291,270,280,260]";

// Builds one input line: the fixed 14 tiles, then `extra` as further fields after ", ". With an
// empty `extra` the object holds only "tiles". For example, Hand("\"riichi\": 1") gives {"tiles":
// [...], "riichi": 1}.
std::string Hand(const std::string& extra) {
  return "{\"tiles\": " + kTiles + (extra.empty() ? "" : ", " + extra) + "}";
}

// Every line here must fail. Only the start of the error text is compared, so the program may add
// detail after it, as the 385 case in the end-to-end run does with its parenthesised hint.
TEST(ScoreLine, RejectsBadLinesWithAClearMessage) {
  struct Case {
    std::string line;
    std::string message;  // expected at the start of the error text
  };
  // Pads a bad first entry out to 14 entries, so the count check passes and the first entry's own
  // check is the one that fails.
  const std::string zeros13 = "0,0,0,0,0,0,0,0,0,0,0,0,0";
  // Byte offsets count from the start of the line. "{\"tiles\": [10," is 14 bytes, so it ends at
  // byte 14. In "{\"tiles\" [10]}" bytes 0..7 are the key and byte 8 a space, so byte 9 ('[') is
  // where ':' was expected. The chi over 80,90,110 has kinds 8, 9, 11, which are consecutive
  // numbers across the man/pin boundary and are still refused. The kan of codes 10,11,12 implies a
  // fourth 1m, and with 13 concealed that makes five. Quotes inside error text arrive escaped,
  // hence the \\\" in the field messages.
  const Case cases[] = {
      {"", "malformed JSON: unexpected end at byte 0"},
      {"{\"tiles\": [10,", "malformed JSON: unexpected end at byte 14"},
      {"{\"tiles\" [10]}", "malformed JSON: expected ':' at byte 9"},
      {Hand("") + " x", "malformed JSON: text after the value"},
      {"{\"tiles\": tru}", "malformed JSON: unknown word"},
      {"{\"t\\x\": 1}", "malformed JSON: bad escape"},
      {"{\"t\xff\": 1}", "malformed JSON: string is not UTF-8"},
      {"{\"t\\ud800\": 1}", "malformed JSON: lone high surrogate"},
      {std::string(200, '[') + std::string(200, ']'), "malformed JSON: nested too deeply"},
      {"[]", "expected a JSON object"},
      {"{}", "tiles: missing"},
      {"{\"tiles\": [10, 11]}", "tiles: expected 14 entries, got 2"},
      {"{\"tiles\": 10}", "tiles: expected an array"},
      {"{\"tiles\": [10.5," + zeros13 + "]}", "tiles[0]: expected an integer in 0..399"},
      {"{\"tiles\": [1e999," + zeros13 + "]}", "tiles[0]: expected an integer in 0..399"},
      {"{\"tiles\": [20,30,40,54,60,70,130,140,152,290,291,270,280,260]}",
       "tiles[3]: 54 is not a tile code"},
      {"{\"tiles\": [20,30,40,100,60,70,130,140,152,290,291,270,280,260]}",
       "tiles[3]: 100 is not a tile code"},
      {"{\"tiles\": [20,30,40,50,60,70,130,140,152,290,291,270,280,20]}",
       "tiles: code 20 is given twice"},
      {Hand("\"meld_kinds\": [4,4,0,0,0,0,0,0,0,0,0,0,0,0]"),
       "meld_kinds: meld at positions 0..2 mixes meld kinds"},
      {Hand("\"meld_kinds\": [0,0,0,1,2,3,0,0,0,0,0,0,0,0]"),
       "meld_kinds: melds come first, in groups of three, at most four; position 3 must be 0"},
      {Hand("\"meld_kinds\": [1,2,3,1,2,3,1,2,3,0,0,0,1,2]"),
       "meld_kinds: melds come first, in groups of three, at most four; position 12 must be 0"},
      {Hand("\"meld_kinds\": [0,0,0,0,0,0,0,0,0,0,0,0,0,7]"),
       "meld_kinds[13]: expected an integer in -1..5"},
      {Hand("\"meld_kinds\": [2,1,3,0,0,0,0,0,0,0,0,0,0,0]"),
       "meld_kinds: meld at positions 0..2 must start with 1, 4, 5 or -1"},
      {"{\"tiles\": [20,30,50,40,60,70,130,140,152,290,291,270,280,260],"
       "\"meld_kinds\": [1,2,3,0,0,0,0,0,0,0,0,0,0,0]}",
       "meld at positions 0..2: a chi needs three consecutive tiles of one suit"},
      {"{\"tiles\": [80,90,110,40,50,60,130,140,152,290,291,270,280,260],"
       "\"meld_kinds\": [1,1,1,0,0,0,0,0,0,0,0,0,0,0]}",
       "meld at positions 0..2: a chi needs three consecutive tiles of one suit"},
      {Hand("\"meld_kinds\": [4,4,4,0,0,0,0,0,0,0,0,0,0,0]"),
       "meld at positions 0..2: a pon or kan needs three tiles of one kind"},
      {"{\"tiles\": [10,11,12,13,50,60,130,140,152,290,291,270,280,260],"
       "\"meld_kinds\": [5,5,5,0,0,0,0,0,0,0,0,0,0,0]}", "tiles: more than four tiles of kind 1"},
      {Hand("\"riichi\": 3"), "riichi: expected true, false or an integer in 0..2"},
      {Hand("\"seat_wind\": true"), "seat_wind: expected an integer in 0..3"},
      {Hand("\"players\": 5"), "players: expected an integer in 2..4"},
      {Hand("\"self_draw\": \"yes\""), "self_draw: expected true, false or an integer in 0..1"},
      {Hand("\"dora_indicators\": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]"),
       "dora_indicators: expected at most 24 entries, got 25"},
      {Hand("\"dora_indicators\": [10]"), "dora_indicators[0]: 10 is not a tile kind"},
      {Hand("\"bogus\": 1"), "unknown field \\\"bogus\\\""},
      {Hand("\"riichi\": 1, \"riichi\": 1"), "field \\\"riichi\\\" given twice"},
      {std::string(mjtool::kMaxLineBytes + 1, ' '), "line longer than 65536 bytes"},
  };
  // `ok` starts true, so EXPECT_FALSE shows that ScoreLine itself clears it. Every error must come
  // back as a JSON object {"error":"..."} ending in '}'. Failure output shows only the first 80
  // bytes because some lines are 400 or 65537 bytes long.
  for (const Case& c : cases) {
    bool ok = true;
    std::string out = mjtool::ScoreLine(c.line, &ok);
    EXPECT_FALSE(ok) << c.line.substr(0, 80);
    std::string want = "{\"error\":\"" + c.message;
    EXPECT_EQ(out.substr(0, want.size()), want) << c.line.substr(0, 80);
    EXPECT_EQ(out.back(), '}');
  }
}

// The flags accept true and 1 alike, and both give byte-identical output. The 自摸 yaku line shows
// that self_draw actually took effect rather than being ignored.
TEST(ScoreLine, AcceptsBooleansOrNumbersForFlags) {
  bool ok_a = false, ok_b = false;
  std::string a = mjtool::ScoreLine(Hand("\"riichi\": true, \"self_draw\": true"), &ok_a);
  std::string b = mjtool::ScoreLine(Hand("\"riichi\": 1, \"self_draw\": 1"), &ok_b);
  EXPECT_TRUE(ok_a && ok_b);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("\"name\":\"自摸\""), std::string::npos) << a;
}

// --- end-to-end ---

struct ToolRun {
  // Stays -1 when the program did not exit normally, for example when killed by a signal.
  int status = -1;
  std::string out, err;
};

// Reads the whole file as raw bytes, so CR characters and UTF-8 names in the output reach the
// comparison unchanged.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the built program through the shell, whose path comes from the build as VELNOR_MAHJONG_BIN.
// Standard input, output and error are redirected to files in a fresh temporary directory, which
// is deleted afterwards. Paths are single-quoted, but `args` is inserted as is, so the shell
// splits it into words.
ToolRun RunTool(const std::string& args, const std::string& input) {
  char pattern[] = "/tmp/velnor_mahjong_XXXXXX";
  const char* dir = mkdtemp(pattern);
  EXPECT_NE(dir, nullptr);
  std::filesystem::path d(dir ? dir : "/tmp");
  std::ofstream(d / "in.jsonl", std::ios::binary) << input;
  std::string cmd = std::string("'") + VELNOR_MAHJONG_BIN + "' " + args + " < '" +
                    (d / "in.jsonl").string() + "' > '" + (d / "out").string() + "' 2> '" +
                    (d / "err").string() + "'";
  ToolRun r;
  int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code; WEXITSTATUS is only meaningful when
  // WIFEXITED holds.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(d / "out");
  r.err = ReadAll(d / "err");
  std::filesystem::remove_all(d);
  return r;
}

// There are seven input lines and six output lines. The empty line produces nothing, the CRLF line
// is read without its CR, and the last line is scored although no newline follows it. The "[10,"
// line still ends at byte 14, which shows that each line is parsed on its own.
TEST(Program, ScoresEachLineAndReportsBadOnes) {
  const std::string input =
      Hand("\"riichi\": 1, \"seat_wind\": 1") + "\n" +
      // k1111m k2222p a3333s 77z 45s, won on the 6s; the 9m indicator makes
      // the kan of 1m four dora. The seat wind defaults to east: the dealer.
      "{\"tiles\": [10,11,12, 120,121,122, 230,231,232, 370,371, 240,250,260],"
      " \"meld_kinds\": [5,5,5, 5,5,5, -1,-1,-1, 0,0, 0,0,0], \"dora_indicators\": [9]}\n"
      "{\"tiles\": [10, 11]}\n"
      "{\"tiles\": [10,\n"
      "\n"
      "{\"tiles\": [20,30,40,385,60,70,130,140,152,290,291,270,280,260]}\r\n"
      "{\"tiles\": [10,20,30,40,50,60,70,80,90,110,120,250,290,310]}";  // no newline at the end
  ToolRun r = RunTool("score", input);
  // Exit status 1 means at least one line failed. Errors are written to standard output as JSON,
  // so standard error stays empty.
  EXPECT_EQ(r.status, 1);  // some lines were errors
  EXPECT_EQ(r.err, "");
  // The first hand is a non-dealer's riichi pinfu: 2 han 30 fu, 2000 on a discard, and on a
  // self-draw the dealer pays 1000 and each other player 500. Its 78s wait gives kinds 26 and 29.
  // The kan hand is the dealer's, so both shares are 6000 and the discard pays 18000. A hand with
  // no winning shape is not an error: it reports shape "none" with all zeros.
  const std::string expected =
      "{\"shape\":\"four_sets\",\"waits\":[26,29],\"han\":2,\"fu\":30,\"ron\":2000,"
      "\"dealer_share\":1000,\"others_share\":500,"
      "\"yaku\":[{\"name\":\"立直\",\"han\":1},{\"name\":\"平和\",\"han\":1}]}\n"
      "{\"shape\":\"four_sets\",\"waits\":[23,26],\"han\":6,\"fu\":70,\"ron\":18000,"
      "\"dealer_share\":6000,\"others_share\":6000,"
      "\"yaku\":[{\"name\":\"三槓子\",\"han\":2},{\"name\":\"ドラ４\",\"han\":4}]}\n"
      "{\"error\":\"tiles: expected 14 entries, got 2\"}\n"
      "{\"error\":\"malformed JSON: unexpected end at byte 14\"}\n"
      "{\"error\":\"tiles[3]: 385 is not a tile code (kind * 10 + copy 0..3; kinds 1-9, "
      "11-19, 21-29, 31-37)\"}\n"
      "{\"shape\":\"none\",\"waits\":[],\"han\":0,\"fu\":0,\"ron\":0,\"dealer_share\":0,"
      "\"others_share\":0,\"yaku\":[]}\n";
  EXPECT_EQ(r.out, expected);
}

// The status is 0 only when no line failed. The dealer's 20 fu 2 han pinfu self-draw costs each
// other player 700.
TEST(Program, ExitsZeroWhenEveryHandScores) {
  ToolRun r = RunTool("score", Hand("\"seat_wind\": 0, \"self_draw\": true") + "\n");
  EXPECT_EQ(r.status, 0);
  // The dealer's pinfu self-draw: 20 fu 2 han, 700 from each player.
  EXPECT_NE(r.out.find("\"han\":2,\"fu\":20,\"ron\":2000,\"dealer_share\":700,"
                       "\"others_share\":700"),
            std::string::npos)
      << r.out;
}

// A winning shape with no yaku scores zero however many dora it holds.
TEST(Program, DoraAloneScoreNothing) {
  // c123m 456p 789s 234p 9m9m, won on the second 9m: open, no yaku; the 8m
  // indicator makes the pair two dora, which count for nothing without a yaku.
  ToolRun r = RunTool("score",
                      "{\"tiles\": [10,20,30, 140,152,160,270,280,290,120,130,141,90, 91],"
                      " \"meld_kinds\": [1,2,3, 0,0,0,0,0,0,0,0,0,0,0], \"dora_indicators\": [8]}\n");
  EXPECT_NE(r.out.find("\"han\":0,\"fu\":0,\"ron\":0,\"dealer_share\":0,\"others_share\":0,\"yaku\":[]}"),
            std::string::npos)
      << r.out;
}

// With no command the usage text goes to standard error with status 2. With --help it goes to
// standard output with status 0.
TEST(Program, UsageErrors) {
  ToolRun none = RunTool("", "");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage: velnor-mahjong score"), std::string::npos);
  ToolRun help = RunTool("--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: velnor-mahjong score"), std::string::npos);
}

}  // namespace
