// The program introducing itself, through the real binary: --help lists
// every option and the scripted-input events and ends with 0, --version
// names the build's version, an unknown option is refused, an unknown input
// event lists the valid ones, relative paths are the starting folder's, and
// a missing start-up file is named on standard error.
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

// A start object that ends at once; its initialiser does nothing.
const char kStart[] =
    ".entry main\n"
    ".function \"$init@GLOBAL\" init\n"
    "init:\n"
    "  push_i 0\n"
    "  ret\n"
    "main:\n"
    "  bcallp system_end 0\n";

TEST(Options, UnknownInputEventListsTheValidOnes) {
  vtest::Game g = vtest::MakeGame("badevent");
  vtest::Assemble(g, "start", kStart);
  vtest::WriteFile(g, "input.txt", "# a click\n100 click\n");
  vtest::Run r = vtest::RunVelnor(g, {"--input=" + g.dir + "/input.txt"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("unknown event 'click'; the events are key_down, key_up, mouse_move, button_down, button_up, "
                       "double_click, wheel"),
            std::string::npos)
      << r.err;
}

// velnor changes into the game folder; the options still mean the files the
// shell that started it sees.
TEST(Options, RelativePathsAreTheStartingFolders) {
  vtest::Game g = vtest::MakeGame("relative");
  vtest::Assemble(g, "start", kStart);
  vtest::TempDir here;
  vtest::WriteFile(here / "in.txt", "# nothing happens\n");
  std::string out, err;
  int code = vtest::RunProgram({vtest::VelnorBinary(), "--headless", "--quit-after-ms=5000", "--screenshot=shot.png",
                                "--screenshot-window=window.png", "--input=in.txt", g.dir},
                               &out, &err, here.path, 60000, vtest::GameEnvironment(g));
  EXPECT_EQ(code, 0) << err;
  for (const char* name : {"shot.png", "window.png"}) {
    vtest::Pixels shot;
    EXPECT_TRUE(vtest::ReadPng(here / name, &shot)) << name << "\n" << err;
    EXPECT_FALSE(vtest::FileExists(g.dir + "/" + name)) << name;
  }
}

TEST(Options, MissingStartFilesAreNamedWithTheirFolder) {
  vtest::Game g = vtest::MakeGame("nostart");
  vtest::Run r = vtest::RunVelnor(g, {"--boxes=cancel"});
  EXPECT_NE(r.err.find("velnor: cannot find start.mjo (the compiled start script; velnor-compile start.mjs) in " +
                       g.dir + "\n"),
            std::string::npos)
      << r.err;

  vtest::TempDir empty;
  vtest::Game bare{empty.path};
  r = vtest::RunVelnor(bare, {"--boxes=ok"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.err.find("起動に必要なファイルが不足しています。"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("velnor: cannot find velnor.env (the environment file) in " + empty.path + " nor in "),
            std::string::npos)
      << r.err;
}

}  // namespace
