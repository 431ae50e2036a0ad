// Every builtin of the list has a handler.
//
// The handlers are registered by the program's own start-up: a game that
// ends at once runs in this process, so the table checked is the one a game
// meets, whatever start-up wires in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "host/startup.h"
#include "runtime/builtin.h"

namespace {

// Runs a game whose entry ends the program, through the program's start-up
// and shutdown; the builtin table stays filled afterwards.
void RegisterAsTheProgramDoes() {
  vtest::Game g = vtest::MakeGame("coverage");
  vtest::Assemble(g, "start",
                  ".entry main\n.function \"$init@GLOBAL\" init\n"
                  "init:\n  push_i 0\n  ret\n"
                  "main:\n  bcall system_end 0\n  ret\n");
  for (const std::string& entry : vtest::GameEnvironment(g)) {
    const size_t eq = entry.find('=');
    ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
  host::Options options;
  options.game_dir = g.dir;
  options.headless = true;
  options.quit_after_ms = 30000;
  ASSERT_EQ(host::RunProgram(options), 0);
}

TEST(BuiltinCoverage, EveryBuiltinHasAHandler) {
  RegisterAsTheProgramDoes();
  int count = 0;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    const rt::BuiltinListEntry& e = list[i];
    EXPECT_NE(rt::FindBuiltin(e.hash), nullptr) << e.name << " (" << e.subsystem << ") has no handler";
  }
}

}  // namespace
