// The registry builtins, run in process: a script object made at test time
// writes and reads settings through them and logs what it read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/config.h"
#include "fs/fs.h"
#include "host/save_root.h"
#include "platform/box.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/hash.h"
#include "runtime/object.h"
#include "runtime/vm.h"
#include "tests/fs/fixture.h"

namespace {

using fixture::Code;

// Runs code as the initialiser of a start object in the game folder.
void RunInitialiser(const fixture::TempDir& game, const Code& code) {
  Code init = code;
  init.PushInt(0).Ret();
  rt::ObjectImage image;
  image.code = init.bytes;
  image.functions.push_back({rt::NameCrc32("$init@GLOBAL"), 0});
  std::vector<uint8_t> bytes = rt::WriteObject(image);
  fixture::WriteFile(game / "start.mjo", std::string(bytes.begin(), bytes.end()));
  vfs::SetBaseFolder(game.path.c_str());
  rt::ResetMachine();
  rt::Object* start = rt::ReadScriptObject("start");
  rt::CodeAddr entry;
  ASSERT_TRUE(rt::LookupFunction(rt::NameCrc32("$init@GLOBAL"), start, &entry));
  rt::SetFrameCode(&rt::g_vm.head->frames[0], entry);
  rt::g_vm.initialising = true;
  rt::RunScripts();
  rt::g_vm.initialising = false;
}

TEST(ConfigBuiltins, ScriptsReadAndWriteTheSettingsKey) {
  fixture::TempDir game;
  ::setenv("XDG_CONFIG_HOME", (game / "config").c_str(), 1);
  plat::SetHeadless(true);
  vfs::ResetFileSystem();
  cfg::EnvReset();
  rt::SetDevMode(true);
  host::SetSaveRoot(game.path.c_str());
  rt::RegisterRuntimeBuiltins();
  cfg::RegisterBuiltins();
  // Argument 1 is the top cell: arguments are pushed last to first.
  Code c;
  c.PushInt(42).PushText("Score").Builtin("reg_write_int", 2).Pop();
  c.PushText(fixture::Sjis("ソ表")).PushText("Name").Builtin("reg_write_string", 2).Pop();
  c.PushText("SCORE").Builtin("reg_read_int", 1).Builtin("debugout", 1).Pop();
  c.PushText("Missing").Builtin("reg_read_int", 1).Builtin("debugout", 1).Pop();
  c.PushInt(7).PushText("Missing").Builtin("reg_read_int", 2).Builtin("debugout", 1).Pop();
  c.PushText("name").Builtin("reg_read_string", 1).Builtin("debugout", 1).Pop();
  c.PushText("fallback").PushText("Missing").Builtin("reg_read_string", 2).Builtin("debugout", 1).Pop();
  RunInitialiser(game, c);
  EXPECT_EQ(fixture::LogLines(game.path), (std::vector<std::string>{"42", "0", "7", "ソ表", "fallback"}));
  std::string ini = fixture::ReadFile(game / "config/velnor/VELNOR_SYSTEM/VELNOR_RUNTIME.ini");
  EXPECT_NE(ini.find("Score=42\nName=ソ表\n"), std::string::npos) << ini;
  ::unsetenv("XDG_CONFIG_HOME");
  host::SetSaveRoot("");
  vfs::ResetFileSystem();
}

}  // namespace
