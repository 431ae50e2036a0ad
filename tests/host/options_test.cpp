// The program introducing itself, through the real binary: --help lists
// every option and the scripted-input events and ends with 0, --version
// names the build's version, an unknown option is refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_fixture.h"  // not the folder's own fixture of the same name

namespace {

struct Output {
  int code = -1;
  std::string out, err;
};

Output Velnor(const std::string& arg) {
  Output o;
  o.code = vtest::RunProgram({vtest::VelnorBinary(), arg}, &o.out, &o.err);
  return o;
}

TEST(Options, HelpListsEveryOptionAndInputEvent) {
  Output o = Velnor("--help");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out.rfind("usage: velnor [OPTIONS] [GAME_DIR]\n", 0), 0u) << o.out;
  for (const char* word : {"--headless", "--boxes=LIST", "--quit-after-ms=N", "--screenshot=FILE", "--input=FILE",
                           "MS EVENT ARGS", "--help", "--version", "MS key_down VK", "MS key_up VK",
                           "MS mouse_move X Y", "MS button_down B", "MS button_up B", "MS double_click B",
                           "MS wheel N"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
}

TEST(Options, VersionNamesTheBuild) {
  Output o = Velnor("--version");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "velnor " VELNOR_VERSION "\n");
}

TEST(Options, UnknownOptionIsRefused) {
  Output o = Velnor("--no-such-option");
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "velnor: unknown option --no-such-option\n");
}

}  // namespace
