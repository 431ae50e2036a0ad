// Development mode: a script object whose source changed is recompiled
// before it is loaded; hooks made by the initialiser live for the run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "game_fixture.h"

namespace {

void CompileTo(const vtest::Game& g, const std::string& source, const std::string& out) {
  std::string err;
  ASSERT_EQ(vtest::RunProgram({vtest::ToolBinary("velnor-compile"), "-o", out, g.dir + "/" + source}, nullptr, &err), 0)
      << err;
}

void SetTime(const std::string& path, time_t t) {
  struct utimbuf times{t, t};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

TEST(DeveloperSupport, ChangedSourceIsRecompiledBeforeLoading) {
  vtest::Game g = vtest::MakeGame("recompile");
  std::filesystem::create_directories(g.dir + "/scenario");
  vtest::WriteFile(g, "start.mjs", "func $init() {}\ndebugout(\"old\");\nsystem_end();\n");
  CompileTo(g, "start.mjs", g.dir + "/scenario/start.mjo");
  SetTime(g.dir + "/start.mjs", 1000000000);
  SetTime(g.dir + "/scenario/start.mjo", 1000000100);

  // The object is newer than its source: it runs as it is.
  EXPECT_EQ(vtest::RunVelnor(g).log, "old \n");

  // A newer source is compiled first, and the new object runs.
  vtest::WriteFile(g, "start.mjs", "func $init() {}\ndebugout(\"new\");\nsystem_end();\n");
  SetTime(g.dir + "/start.mjs", 1000000200);
  ::unlink((g.dir + "/debugout.log").c_str());
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.log, "new \n") << r.err;
}

TEST(DeveloperSupport, MissingObjectIsCompiledFromItsSource) {
  vtest::Game g = vtest::MakeGame("compile-missing");
  vtest::WriteFile(g, "start.mjs", "func $init() {}\ndebugout(\"compiled\");\nsystem_end();\n");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.log, "compiled \n") << r.err;
  EXPECT_TRUE(vtest::FileExists(g.dir + "/scenario/start.mjo"));
}

TEST(DeveloperSupport, HooksMadeByTheInitialiserFireLater) {
  vtest::Game g = vtest::MakeGame("inithooks");
  vtest::Assemble(g, "start", R"ASM(
.entry main
.function "$init@GLOBAL" init
.function "$hook@GLOBAL" hook
init:
  push_i "$hook@GLOBAL"
  push_s "ev"
  bcall hook_add_last 2
  ret
hook:
  push_s "hooked"
  bcall debugout 1
  ret
main:
  push_s "ev"
  bcallp hook_call 1
  bcall system_end 0
  ret
)ASM");
  EXPECT_EQ(vtest::RunVelnor(g).log, "hooked \n");
}

}  // namespace
