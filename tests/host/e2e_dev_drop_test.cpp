// End-to-end runs of the real binary, headless: files dropped on the window
// (the scripted input's "drop PATH"). In development mode a script source is
// compiled by velnor-compile and, once the compiler says it is done, replaces
// the running game; a source that does not compile leaves the game running;
// any other file is only remembered for drop_files_name. Release mode takes
// drops only when the game asks for them, and never compiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "host_e2e.h"

namespace {

using host_e2e::Lines;
using host_e2e::RunWithInput;

// The lines with "@" standing for the game folder.
std::vector<std::string> InGame(std::vector<std::string> lines, const vtest::Game& g) {
  for (std::string& l : lines)
    if (size_t at = l.find('@'); at != std::string::npos) l.replace(at, 1, g.dir);
  return lines;
}

// Says "start", waits while the drop arrives, then names the last dropped
// file and ends.
std::string StartScript(const std::string& before = "") {
  return "func $init() {}\n" + before +
         "debugout(\"start\");\n"
         "wait(1500);\n"
         "debugout(\"name\", drop_files_name());\n"
         "system_end();\n";
}

TEST(DroppedFiles, DevelopmentModeCompilesAndRunsScriptSources) {
  struct Case {
    const char* name;
    const char* file;     // dropped, written into the game folder
    const char* content;
    std::vector<std::string> expected;
  } cases[] = {
      // The game stops at once and the next run starts the dropped script.
      {"mjs", "scene.mjs", "func $init() {}\ndebugout(\"scene\", drop_files_name() != \"\");\nsystem_end();\n",
       {"start", "scene 1"}},
      {"txt_upper", "Other.TXT", "func $init() {}\ndebugout(\"other\");\nsystem_end();\n", {"start", "other"}},
      // The compiler ends without a run: the game goes on as it was.
      {"broken", "broken.mjs", "func $init() {\ndebugout(\n", {"start", "name @/broken.mjs"}},
      // Not a script source: only remembered.
      {"image", "picture.png", "not an image", {"start", "name @/picture.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Game g = vtest::MakeGame(std::string("drop_") + c.name, "TITLEBAR drop\n");
    ASSERT_TRUE(vtest::Compile(g, "start", StartScript()));
    vtest::WriteFile(g, c.file, c.content);
    vtest::Run r = RunWithInput(g, std::string("100 drop ") + g.dir + "/" + c.file + "\n", 20000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(g), InGame(c.expected, g)) << r.err;
  }
}

// Release mode keeps no debug log: the game leaves its marks in the settings
// store instead.
TEST(DroppedFiles, ReleaseModeTakesDropsOnlyWhenAskedAndNeverCompiles) {
  struct Case {
    const char* name;
    const char* before;    // statements before the wait
    const char* dropped;   // the value "Dropped" then holds ("@": the game folder)
  } cases[] = {
      {"not_accepted", "", "Dropped=\n"},
      {"accepted", "drop_files_accept(1);\n", "Dropped=@/scene.mjs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Game g = vtest::MakeGame(std::string("drop_release_") + c.name, "TITLEBAR drop\n", false);
    ASSERT_TRUE(vtest::Compile(g, "start", std::string("func $init() {}\n") + c.before +
                                               "wait(1500);\nreg_write_string(\"Dropped\", drop_files_name());\n"
                                               "system_end();\n"));
    vtest::WriteFile(g, "scene.mjs", "func $init() {}\nreg_write_string(\"Scene\", \"ran\");\nsystem_end();\n");
    vtest::Run r = RunWithInput(g, "100 drop " + g.dir + "/scene.mjs\n", 20000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string ini = vtest::ReadFile(g.dir + "/.config/velnor/VELNOR_SYSTEM/VELNOR_RUNTIME.ini");
    EXPECT_NE(ini.find(InGame({c.dropped}, g)[0]), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Scene"), std::string::npos) << ini;
    EXPECT_FALSE(vtest::FileExists(g.dir + "/scenario/scene.mjo"));
  }
}

}  // namespace
