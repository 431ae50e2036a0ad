// velnor-arc: packing with the runtime's folder rules, listing, extracting
// and verifying.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// The tests run velnor-arc through RunArc and check its exit code, stdout and stderr. Each test
// builds an input folder in a temporary directory, packs it, and then lists, extracts or verifies
// the archive. The expected exit codes are 0 on success, 1 when the tool refuses or fails, and 2
// for an unknown command.
vtest::Run RunArc(const std::vector<std::string>& args) { return vtest::RunTool("velnor-arc", args); }

using vtest::WriteFile;

TEST(ArcTool, PackListExtractVerify) {
  // The same round trip is repeated for each of the three formats.
  for (const char* format : {"v1", "v2", "v3"}) {
    SCOPED_TRACE(format);
    vtest::TempDir dir;
    WriteFile(dir / "in/bg01.png", "picture");
    WriteFile(dir / "in/voice/日本語.ogg", "sound");
    // The dot file, the .exe and the file under backup/ are written so that the list step can show
    // that packing left them out.
    WriteFile(dir / "in/.hidden", "x");
    WriteFile(dir / "in/tool.exe", "x");
    WriteFile(dir / "in/backup/old.png", "x");
    vtest::Run r = RunArc({"pack", std::string("--format=") + format, dir / "a.arc", dir / "in"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = RunArc({"verify", dir / "a.arc"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The names are looked up in a different case than they were packed, so BG01.PNG has to find
    // bg01.png.
    r = RunArc({"list", dir / "a.arc", "BG01.PNG", "日本語.ogg", "tool.exe", "old.png", ".hidden"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"present  BG01.PNG", "present  日本語.ogg", "absent   tool.exe", "absent   old.png",
                             "absent   .hidden"})
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    r = RunArc({"extract", dir / "a.arc", "--output=" + dir / "out", "bg01.png", "日本語.ogg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(vtest::ReadFile(dir / "out/bg01.png"), "picture");
    EXPECT_EQ(vtest::ReadFile(dir / "out/日本語.ogg"), "sound");
    // Asking for a name that is not in the archive makes extract exit with 1.
    r = RunArc({"extract", dir / "a.arc", "--output=" + dir / "out", "none.png"});
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST(ArcTool, RefusesTwoFilesWithTheSameHashNamingBoth) {
  vtest::TempDir dir;
  WriteFile(dir / "in/a/x.png", "1");
  WriteFile(dir / "in/b/X.PNG", "2");
  // The two names sit in different folders, yet the test expects them to collide, and it expects
  // the refusal to name both paths and leave no archive behind.
  vtest::Run r = RunArc({"pack", dir / "a.arc", dir / "in"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("in/a/x.png"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("in/b/X.PNG"), std::string::npos) << r.err;
  EXPECT_FALSE(vtest::FileExists(dir / "a.arc"));
}

TEST(ArcTool, VerifyReportsDamage) {
  vtest::TempDir dir;
  WriteFile(dir / "in/a.png", "1");
  ASSERT_EQ(RunArc({"pack", "--format=v2", dir / "a.arc", dir / "in"}).exit_code, 0);
  std::string bytes = vtest::ReadFile(dir / "a.arc");
  // A single extra byte at the end is enough for verify to report damage.
  WriteFile(dir / "a.arc", bytes + "x");
  vtest::Run r = RunArc({"verify", dir / "a.arc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  EXPECT_EQ(RunArc({"--help"}).exit_code, 0);
  // An unknown command exits with 2, unlike --help, which exits with 0.
  EXPECT_EQ(RunArc({"frobnicate"}).exit_code, 2);
}

}  // namespace
