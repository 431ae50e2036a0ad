// The environment file as the runtime reads it: through the resource file
// system, line by line, with its comment, separator and "|" rules.
#include <gtest/gtest.h>

#include "config/config.h"
#include "fs/fs.h"
#include "game_fixture.h"

namespace {

using vtest::Sjis;

// Loads text as the environment file of a temporary game folder.
class EnvTest : public ::testing::Test {
 protected:
  // Each test starts without a base folder left over from an earlier test.
  void SetUp() override { vfs::ResetFileSystem(); }
  // Clears the loaded keys as well, so the next test starts without them.
  void TearDown() override {
    cfg::EnvReset();
    vfs::ResetFileSystem();
  }
  // Writes the text, points the resource file system at the folder, then loads. The result is
  // EnvLoad's status: 0 when the file was read, -1 when it is missing.
  int Load(const std::string& text) {
    vtest::WriteFile(dir_ / "velnor.env", text);
    vfs::SetBaseFolder(dir_.path.c_str());
    return cfg::EnvLoad("velnor.env");
  }
  // n is passed to EnvString as the buffer size and must stay within the 512 bytes of buf. A key
  // that was not read gives "(default)".
  static std::string Text(const char* key, size_t n = 512) {
    char buf[512];
    return cfg::EnvString(key, buf, n, "(default)");
  }
  vtest::TempDir dir_;
};

// A number ends at its first non-digit, so "900 and a trailing comment" gives 900 and "0x320"
// gives 0. A key without a value keeps the default, and the first CLIENT_WIDTH wins. Lines
// starting with a space, tab or / are skipped, but # and ; begin ordinary keys. Keys are case
// sensitive.
TEST_F(EnvTest, LinesKeysAndValues) {
  std::string text =
      "MUSICVOL 800\n"
      "VOICEVOL\t\t900 and a trailing comment\r\n"
      "SOUNDVOL\n"
      "EFFECTSPEED   \n"
      "TITLEBAR My|Game\n" +
      Sjis("APPNAME ポ|ポ\n") +  // the trail byte of ポ is 0x7C
      "CLIENT_WIDTH 800\n"
      "CLIENT_WIDTH 1024\n"
      " INDENTED 1\n"
      "\tTABBED 1\n"
      "//COMMENT 1\n"
      "/SLASHED 1\n"
      "#HASH 7\n"
      ";SEMI 8\n"
      "GAP99" + std::string(99, ' ') + "yes\n"
      "GAP100" + std::string(100, ' ') + "no\n"
      "HEX 0x320\n"
      "NEG -5\n"
      "PLUS +12x\n";
  ASSERT_EQ(Load(text), 0);
  const struct {
    const char* key;
    int def;
    int want;
  } ints[] = {{"MUSICVOL", 650, 800},  {"VOICEVOL", 1000, 900}, {"SOUNDVOL", 650, 650},
              {"EFFECTSPEED", 1, 1},   {"CLIENT_WIDTH", 640, 800}, {"INDENTED", 0, 0},
              {"TABBED", 0, 0},        {"//COMMENT", 0, 0},     {"/SLASHED", 0, 0},
              {"#HASH", 0, 7},         {";SEMI", 0, 8},         {"HEX", 9, 0},
              {"NEG", 0, -5},          {"PLUS", 0, 12},         {"musicvol", 650, 650}};
  for (const auto& c : ints) EXPECT_EQ(cfg::EnvInt(c.key, c.def), c.want) << c.key;
  EXPECT_EQ(Text("TITLEBAR"), "My Game");
  EXPECT_EQ(Text("APPNAME"), Sjis("ポ ポ"));
  EXPECT_EQ(Text("GAP99"), "yes");
  EXPECT_EQ(Text("GAP100"), "(default)");
  EXPECT_EQ(Text("TITLEBAR", 3), "My");  // at most n - 1 bytes
}

TEST_F(EnvTest, ReadingStopsAtEofMarkOrAfter400Reads) {
  ASSERT_EQ(Load("A 1\n[EOF] anything\nB 2\n"), 0);
  EXPECT_EQ(cfg::EnvInt("A", 0), 1);
  EXPECT_EQ(cfg::EnvInt("B", 0), 0);
  std::string blanks;
  for (int i = 0; i < 399; ++i) blanks += "\n";
  ASSERT_EQ(Load(blanks + "LAST 1\nLATE 2\n"), 0);
  EXPECT_EQ(cfg::EnvInt("LAST", 0), 1);  // the 400th read
  EXPECT_EQ(cfg::EnvInt("LATE", 0), 0);
  // A line longer than 511 bytes is read as two lines (two reads).
  ASSERT_EQ(Load("LONG " + std::string(600, 'x') + " \nNEXT 3\n"), 0);
  // "LONG " takes 5 of the first read's 511 bytes, leaving 506 x's; the other 94 x's form the
  // second read.
  EXPECT_EQ(Text("LONG").size(), 506u);
  EXPECT_EQ(cfg::EnvInt("NEXT", 0), 3);
}

TEST_F(EnvTest, MissingFileGivesDefaults) {
  vfs::SetBaseFolder(dir_.path.c_str());
  EXPECT_EQ(cfg::EnvLoad("velnor.env"), -1);
  EXPECT_EQ(cfg::EnvInt("MUSICVOL", 650), 650);
  EXPECT_EQ(Text("TITLEBAR"), "(default)");
  EXPECT_STREQ(cfg::RegGlobalName(), "VELNOR_SYSTEM");
  EXPECT_STREQ(cfg::RegLocalName(), "VELNOR_RUNTIME");
  // Registry names keep their defaults until REG_GLOBAL and REG_LOCAL are read, and "|" in them
  // becomes a space.
  ASSERT_EQ(Load("REG_GLOBAL Maker\nREG_LOCAL Game|One\n"), 0);
  EXPECT_STREQ(cfg::RegGlobalName(), "Maker");
  EXPECT_STREQ(cfg::RegLocalName(), "Game One");
}

// Atoi skips leading blanks, takes one sign and stops at the first non-digit. It clamps to the int
// range instead of overflowing: 99999999999 gives 2147483647.
TEST(Atoi, AsCDoesWithoutOverflow) {
  const struct {
    const char* text;
    int want;
  } cases[] = {{"42", 42},          {"  -7x", -7},           {"\t+3", 3},           {"x1", 0},
               {"", 0},             {"2147483647", 2147483647}, {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(cfg::Atoi(c.text), c.want) << c.text;
}

}  // namespace
