// The author's commands of development mode: the C key copies the text log,
// F11 and a script error open the editor at the current line (on by
// default), and the log opens with the desktop's handler. Headless runs start
// nothing and say on standard error what they would do.
#include <gtest/gtest.h>

#include "base/save_root.h"
#include "game_fixture.h"
#include "host/dev_commands.h"
#include "platform/box.h"

namespace {

// The line of standard error that starts with prefix, or "".
std::string LineStarting(const std::string& err, const std::string& prefix) {
  size_t at = err.find(prefix);
  if (at == std::string::npos) return "";
  return err.substr(at, err.find('\n', at) - at);
}

const char kStory[] =
    "func $init() {}\n"                         // 1
    "int _w = page_create(600, 140);\n"         // 2
    "console_set(_w, 20, 20, 560, 100);\n"      // 3
    "message_font(\"\", 24);\n"                 // 4
    "こんにちは\n"                               // 5
    "wait(1500);\n"                             // 6
    "system_end();\n";                          // 7

// The source in the game folder, its object in scenario/ (the editor finds
// the source in the parent folder of the object's folder).
void CompileToScenario(const vtest::Game& g, const std::string& source) {
  vtest::WriteFile(g, "start.mjs", source);
  vtest::Run r = vtest::RunTool("velnor-compile", {"-o", g.dir + "/scenario/start.mjo", g.dir + "/start.mjs"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

void SetEditor(const vtest::Game& g, const std::string& extra = "") {
  vtest::WriteFile(g.dir + "/.config/velnor/VELNOR_SYSTEM/VELNOR_RUNTIME.ini", "; velnor settings\nEditor=myedit %fn% %line%\n" + extra);
}

TEST(DevCommands, KeyCCopiesTheTextLogInDevelopmentModeOnly) {
  for (bool dev : {true, false}) {
    vtest::Game g = vtest::MakeGame(dev ? "key-c-dev" : "key-c-release", "", dev);
    ASSERT_TRUE(vtest::Compile(g, "start", kStory));
    vtest::WriteFile(g.dir + "/input.txt", "300 key_down 0x43\n320 key_up 0x43\n");
    vtest::Run r = vtest::RunVelnor(g, {"--input=" + g.dir + "/input.txt"});
    std::string copied = LineStarting(r.err, "velnor: clipboard ");
    if (dev) {
      EXPECT_NE(copied.find("こんにちは"), std::string::npos) << r.err;
      EXPECT_EQ(copied.substr(copied.size() - 8), "\\r\\n\\r\\n") << copied;
    } else {
      EXPECT_EQ(copied, "") << r.err;
    }
  }
}

TEST(DevCommands, F11OpensTheEditorAtTheCurrentLine) {
  vtest::Game g = vtest::MakeGame("key-f11");
  CompileToScenario(g, kStory);
  SetEditor(g);
  vtest::WriteFile(g.dir + "/input.txt", "300 key_down 0x7A\n320 key_up 0x7A\n");
  vtest::Run r = vtest::RunVelnor(g, {"--input=" + g.dir + "/input.txt"});
  EXPECT_EQ(LineStarting(r.err, "velnor: editor"), "velnor: editor myedit " + g.dir + "/start.mjs 6") << r.err;
}

TEST(DevCommands, AScriptErrorOpensTheEditorUnlessSwitchedOff) {
  struct Case {
    std::string setting;
    bool opens;
  };
  for (const Case& c : {Case{"", true}, Case{"AutoOpenErrorLine=0\n", false}}) {
    vtest::Game g = vtest::MakeGame(c.opens ? "error-editor" : "error-no-editor");
    CompileToScenario(g, "func $init() {}\nint _a = 1;\nsprite_move(12345, 0, 0);\nsystem_end();\n");
    SetEditor(g, c.setting);
    vtest::Run r = vtest::RunVelnor(g);
    EXPECT_NE(r.log.find("sprite_move"), std::string::npos) << r.log;
    EXPECT_EQ(LineStarting(r.err, "velnor: editor"), c.opens ? "velnor: editor myedit " + g.dir + "/start.mjs 3" : "")
        << r.err;
  }
}

TEST(DevCommands, OpenLogFileNamesTheLogWhenHeadless) {
  plat::SetHeadless(true);
  base::SetSaveRoot("/games/x");
  testing::internal::CaptureStderr();
  host::OpenLogFile();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velnor: open /games/x/debugout.log\n");
  base::SetSaveRoot("");
  plat::SetHeadless(false);
}

}  // namespace
