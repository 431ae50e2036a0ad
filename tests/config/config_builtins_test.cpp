// The registry builtins, run in process: a script object assembled at test
// time writes and reads settings through them and logs what it read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/hash.h"
#include "base/run_mode.h"
#include "base/save_root.h"
#include "config/config.h"
#include "fs/fs.h"
#include "platform/box.h"
#include "runtime/builtin.h"
#include "runtime/object.h"
#include "runtime/vm.h"
#include "game_fixture.h"

namespace {

// Runs the instructions as the initialiser of a start object in the game
// folder (the listing's body, before it returns 0).
void RunInitialiser(const vtest::TempDir& game, const std::string& body) {
  vtest::WriteFile(game / "start.mjo", vtest::AssembleObject(".function \"$init@GLOBAL\" init\ninit:\n" + body +
                                                             "  push_i 0\n  ret\n"));
  vfs::SetBaseFolder(game.path.c_str());
  rt::ResetMachine();
  rt::Object* start = rt::ReadScriptObject("start");
  rt::CodeAddr entry;
  ASSERT_TRUE(rt::LookupFunction(base::NameCrc32("$init@GLOBAL"), start, &entry));
  rt::SetFrameCode(&rt::g_vm.head->frames[0], entry);
  rt::g_vm.initialising = true;
  rt::RunScripts();
  rt::g_vm.initialising = false;
}

TEST(ConfigBuiltins, ScriptsReadAndWriteTheSettingsKey) {
  vtest::TempDir game;
  ::setenv("XDG_CONFIG_HOME", (game / "config").c_str(), 1);
  plat::SetHeadless(true);
  vfs::ResetFileSystem();
  cfg::EnvReset();
  base::SetDevMode(true);
  base::SetSaveRoot(game.path.c_str());
  rt::RegisterRuntimeBuiltins();
  rt::RegisterSettingsBuiltins();
  // Argument 1 is the top cell: arguments are pushed last to first.
  const std::string c =
      "  push_i 42\n  push_s \"Score\"\n  bcall reg_write_int 2\n  pop\n"
      "  push_s \"ソ表\"\n  push_s \"Name\"\n  bcall reg_write_string 2\n  pop\n"
      "  push_s \"SCORE\"\n  bcall reg_read_int 1\n  bcall debugout 1\n  pop\n"
      "  push_s \"Missing\"\n  bcall reg_read_int 1\n  bcall debugout 1\n  pop\n"
      "  push_i 7\n  push_s \"Missing\"\n  bcall reg_read_int 2\n  bcall debugout 1\n  pop\n"
      "  push_s \"name\"\n  bcall reg_read_string 1\n  bcall debugout 1\n  pop\n"
      "  push_s \"fallback\"\n  push_s \"Missing\"\n  bcall reg_read_string 2\n  bcall debugout 1\n  pop\n";
  RunInitialiser(game, c);
  EXPECT_EQ(vtest::LogLines(game.path), (std::vector<std::string>{"42", "0", "7", "ソ表", "fallback"}));
  std::string ini = vtest::ReadFile(game / "config/velnor/VELNOR_SYSTEM/VELNOR_RUNTIME.ini");
  EXPECT_NE(ini.find("Score=42\nName=ソ表\n"), std::string::npos) << ini;
  ::unsetenv("XDG_CONFIG_HOME");
  base::SetSaveRoot("");
  vfs::ResetFileSystem();
}

}  // namespace
