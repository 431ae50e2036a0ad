// The settings store: values kept byte for byte in readable files, names
// without case, damaged files read as absent values, atomic writes, deletion
// of the settings key, and the machine-wide file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/config.h"
#include "config/settings_file.h"
#include "platform/file.h"
#include "game_fixture.h"

namespace {

using vtest::Sjis;

class SettingsTest : public ::testing::Test {
 protected:
  // The variable is set before cfg::EnvReset is called, so the reset sees this test's own
  // temporary folder rather than the user's real configuration folder.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.path.c_str(), 1);
    cfg::EnvReset();
  }
  void TearDown() override {
    // Turning the failure switch off here means a test that stops early with it still on cannot
    // make the next test's writes fail.
    plat::SetAtomicWriteFailureForTest(false);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Reads a file below dir_/velnor; for example, File("Maker/Game.ini") reads
  // dir_/velnor/Maker/Game.ini.
  std::string File(const std::string& rel) { return vtest::ReadFile(dir_ / ("velnor/" + rel)); }
  // Puts the result code and the buffer text into one string, so a single comparison checks both.
  // n may be smaller than buf, to test truncation, but must not exceed 512.
  static std::string ReadString(const char* name, const char* def = "(default)", size_t n = 512) {
    char buf[512];
    // A result of 0 means the value was found. When it is absent, the buffer still receives the
    // default, cut to n-1 bytes in the same way, as the last check in LongTextsAndSmallBuffers
    // shows.
    int r = cfg::RegReadString("Maker", "Game", name, def, buf, n);
    return (r == 0 ? "found:" : "absent:") + std::string(buf);
  }
  vtest::TempDir dir_;
};

TEST_F(SettingsTest, ValuesComeBackByteForByte) {
  // Raw byte sequences that may not be valid text are included, so the store must not reinterpret
  // or drop any byte.
  const std::string values[] = {
      "", " leading and trailing ", Sjis("ソ表示"),  // trail bytes 0x5C
      "C:\\path\\file", "a=b;c[d]", "tab\there\r\nline", Sjis("ｶﾀｶﾅ"), std::string("\x81\x20\xFD\xFF", 4),
      std::string("\x85\x40", 2)};  // a lead byte without a character
  int i = 0;
  for (const std::string& v : values) {
    std::string name = "Value" + std::to_string(i++);
    EXPECT_EQ(cfg::RegWriteString("Maker", "Game", name.c_str(), v.c_str()), 0);
  }
  // The counter restarts so that the read loop pairs Value0..Value8 with the same values the write
  // loop stored.
  i = 0;
  for (const std::string& v : values) {
    std::string name = "Value" + std::to_string(i++);
    EXPECT_EQ(ReadString(name.c_str()), "found:" + v) << name;
  }
  // Names of any bytes too, and the file is text a person can read.
  std::string odd = Sjis("=;[名前]\\");
  EXPECT_EQ(cfg::RegWriteString("Maker", "Game", odd.c_str(), "x"), 0);
  EXPECT_EQ(ReadString(odd.c_str()), "found:x");
  EXPECT_EQ(cfg::RegWriteInt("Maker", "Game", "MusicVolume", -800), 0);
  std::string text = File("Maker/Game.ini");
  // rfind with position 0 succeeds only at the start, so this checks that the header line is the
  // file's first line.
  EXPECT_EQ(text.rfind("; velnor settings\n", 0), 0u);
  EXPECT_NE(text.find("MusicVolume=-800\n"), std::string::npos) << text;
  // The Shift-JIS value appears as readable text in the file, not as the raw bytes that were
  // passed in.
  EXPECT_NE(text.find("Value2=ソ表示\n"), std::string::npos) << text;
  // Backslashes are doubled on disk: C:\path\file is stored as C:\\path\\file and undone on read.
  EXPECT_NE(text.find("Value3=C:\\\\path\\\\file\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, IntegersDefaultsAndNamesWithoutCase) {
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "MusicVolume", 650), 650);
  EXPECT_EQ(cfg::RegWriteInt("Maker", "Game", "MusicVolume", 800), 0);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "MUSICVOLUME", 650), 800);
  EXPECT_EQ(cfg::RegWriteInt("Maker", "Game", "musicvolume", 300), 0);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "MusicVolume", 650), 300);
  std::string text = File("Maker/Game.ini");
  // Writing through "musicvolume" updates the existing entry in place, so the spelling of the
  // first write is kept.
  EXPECT_NE(text.find("MusicVolume=300\n"), std::string::npos) << text;  // the first spelling stays
  EXPECT_EQ(text.find("musicvolume"), std::string::npos) << text;
  // Text read as an integer: atoi.
  cfg::RegWriteString("Maker", "Game", "Word", "12abc");
  // Only the leading digits count: "12abc" reads as 12, not as the default 5.
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Word", 5), 12);
  // Another key is another file.
  EXPECT_EQ(cfg::RegReadInt("Maker", "Other", "MusicVolume", 650), 650);
}

TEST_F(SettingsTest, LongTextsAndSmallBuffers) {
  // 511 characters plus the terminator fill the 512-byte buffer exactly; 512 characters do not
  // fit.
  std::string max(511, 'a'), over(512, 'b');
  cfg::RegWriteString("Maker", "Game", "Max", max.c_str());
  cfg::RegWriteString("Maker", "Game", "Over", over.c_str());
  EXPECT_EQ(ReadString("Max"), "found:" + max);
  // A value too long for the buffer is reported as absent with the default, never as a cut-off
  // value.
  EXPECT_EQ(ReadString("Over"), "absent:(default)");  // cannot be read
  // With n=4, three bytes and the terminator are copied: "aaa".
  EXPECT_EQ(ReadString("Max", "(default)", 4), "found:aaa");
  EXPECT_EQ(ReadString("None", "(default)", 4), "absent:(de");
}

TEST_F(SettingsTest, DamagedAndForeignFilesReadAsAbsentValues) {
  // The first write creates the folder that the raw file is then written into.
  cfg::RegWriteInt("Maker", "Game", "Kept", 1);
  const std::string path = dir_ / "velnor/Maker/Game.ini";
  // Bad lines (a bad escape, no '=', or invalid UTF-8) are skipped one at a time; the good lines
  // around them still read.
  vtest::WriteFile(path, "; velnor settings\nGood=1\nBad=\\q\nNoEquals\nBadUtf8=\xC3\x28\nAlso=2\n");
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Good", 0), 1);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Also", 0), 2);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Bad", 9), 9);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "BadUtf8", 9), 9);
  // Without the "; velnor settings" first line, the whole file is ignored and every value reads as
  // its default.
  vtest::WriteFile(path, "Good=1\n");  // no magic: some other program's file
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Good", 0), 0);
  vtest::WriteFile(path, std::string("\0\xFF\xFE", 3));
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Good", 0), 0);
  // Writing to a damaged file succeeds and replaces it with a valid one.
  EXPECT_EQ(cfg::RegWriteInt("Maker", "Game", "Good", 5), 0);  // replaced by a good file
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Good", 0), 5);
}

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFile) {
  EXPECT_EQ(cfg::RegWriteStringFlushed("Maker", "Game", "AbnormalTerminateFlg", "1"), 0);
  // While atomic writes are forced to fail, both flushed and plain writes return -1.
  plat::SetAtomicWriteFailureForTest(true);
  EXPECT_EQ(cfg::RegWriteStringFlushed("Maker", "Game", "AbnormalTerminateFlg", "0"), -1);
  EXPECT_EQ(cfg::RegWriteInt("Maker", "Game", "Other", 3), -1);
  plat::SetAtomicWriteFailureForTest(false);
  // The earlier value 1 survives the failed write, and Other was never stored.
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "AbnormalTerminateFlg", 0), 1);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "Other", 0), 0);
}

TEST_F(SettingsTest, KeyNamesCannotLeaveTheSettingsFolder) {
  // Each level of the key is percent-encoded ('.' as %2E, '/' as %2F), so "../../escape" becomes
  // %2E%2E%2F%2E%2E%2Fescape.ini inside velnor.
  EXPECT_EQ(cfg::RegWriteInt("..", "../../escape", "X", 1), 0);
  EXPECT_FALSE(vtest::FileExists(dir_ / "escape.ini"));
  EXPECT_TRUE(vtest::FileExists(dir_ / "velnor/%2E%2E/%2E%2E%2F%2E%2E%2Fescape.ini"));
  // Reading with the same names maps to the same encoded file.
  EXPECT_EQ(cfg::RegReadInt("..", "../../escape", "X", 0), 1);
  // A "\" in a name nests the key, as in the registry; an empty level fails.
  EXPECT_EQ(cfg::RegWriteInt("A\\B", "C", "X", 1), 0);
  EXPECT_TRUE(vtest::FileExists(dir_ / "velnor/A/B/C.ini"));
  EXPECT_EQ(cfg::RegWriteInt("", "C", "X", 1), -1);
}

TEST_F(SettingsTest, DeletingTheSettingsKey) {
  cfg::RegWriteInt("Maker", "Game", "A", 1);
  cfg::RegWriteInt("Maker", "Sequel", "A", 2);
  // Only Game.ini is removed; the Sequel key stays readable.
  EXPECT_EQ(cfg::RegDeleteSettings(cfg::kCurrentUser, "Maker", "Game"), 0);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Game", "A", 0), 0);
  EXPECT_EQ(cfg::RegReadInt("Maker", "Sequel", "A", 0), 2);
  // The Maker folder remains while Sequel.ini is still in it.
  EXPECT_TRUE(vtest::FileExists(dir_ / "velnor/Maker"));
  EXPECT_EQ(cfg::RegDeleteSettings(cfg::kCurrentUser, "Maker", "Sequel"), 0);
  EXPECT_FALSE(vtest::FileExists(dir_ / "velnor/Maker"));  // nothing left under it
  // Deleting a key that no longer exists returns -1.
  EXPECT_EQ(cfg::RegDeleteSettings(cfg::kCurrentUser, "Maker", "Sequel"), -1);
  EXPECT_EQ(cfg::RegDeleteSettings(cfg::kLocalMachine, "Maker", "Game"), -1);
}

TEST_F(SettingsTest, MachineWideKeysLiveBesideTheSettingsFile) {
  const char* mci = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
  char buf[512];
  EXPECT_EQ(cfg::SystemRegReadString(cfg::kLocalMachine, mci, "mpg", "", buf, sizeof buf), -1);
  EXPECT_EQ(cfg::SystemRegWriteString(cfg::kLocalMachine, mci, "mpg", "MPEGVideo", true), 0);
  // Value names are matched without case in the machine-wide file too.
  EXPECT_EQ(cfg::SystemRegReadString(cfg::kLocalMachine, mci, "MPG", "", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "MPEGVideo");
  std::string text = File("VELNOR_SYSTEM/VELNOR_RUNTIME.machine.ini");
  // The machine-wide file is one INI file with a section per registry path, and the backslashes in
  // the section name are doubled.
  EXPECT_NE(text.find(std::string("[") + "SOFTWARE\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\MCI Extensions]\nmpg=MPEGVideo\n"),
            std::string::npos)
      << text;
  // The user's key of the same path is another store.
  EXPECT_EQ(cfg::SystemRegReadString(cfg::kCurrentUser, mci, "mpg", "", buf, sizeof buf), -1);
  // Machine-wide settings keys are deleted from that file.
  EXPECT_EQ(cfg::SystemRegWriteString(cfg::kLocalMachine, "Software\\Maker\\Game", "A", "1", false), 0);
  // Only the Software\Maker\Game section is removed; the MCI section still reads, as the last
  // check shows.
  EXPECT_EQ(cfg::RegDeleteSettings(cfg::kLocalMachine, "Maker", "Game"), 0);
  EXPECT_EQ(cfg::SystemRegReadString(cfg::kLocalMachine, "Software\\Maker\\Game", "A", "", buf, sizeof buf), -1);
  EXPECT_EQ(cfg::SystemRegReadString(cfg::kLocalMachine, mci, "mpg", "", buf, sizeof buf), 0);
}

TEST(SettingsFile, SerialisedDocumentsParseBack) {
  cfg::SettingsDoc doc;
  // A ']' and a '\' in a section name survive serialisation.
  cfg::SettingsDoc::SetValue(doc.FindOrAdd("Sect]ion\\x"), "n", "v");
  // The "" section holds values written before any section header.
  cfg::SettingsDoc::SetValue(doc.FindOrAdd(""), "top", "1");
  // A section with no values is still written out and parsed back.
  doc.FindOrAdd("Empty");
  cfg::SettingsDoc back;
  ASSERT_TRUE(cfg::ParseSettings(cfg::SerializeSettings(doc), &back));
  ASSERT_NE(back.Find(""), nullptr);
  EXPECT_EQ(cfg::SettingsDoc::FindValue(*back.Find(""), "TOP")->value, "1");
  // Section lookup ignores case.
  ASSERT_NE(back.Find("sect]ion\\X"), nullptr);
  EXPECT_EQ(cfg::SettingsDoc::FindValue(*back.Find("Sect]ion\\x"), "n")->value, "v");
  EXPECT_NE(back.Find("empty"), nullptr);
}

}  // namespace
