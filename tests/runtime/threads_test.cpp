// Script threads, waits and event hooks, run by the real binary.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// In the shared functions, a and b each log one line, and again sets $a@GLOBAL as its restart
// function before logging. forever waits with -1 and logs its line only if that wait ever returns.
const char* kPrologue = R"(
.entry main
.function "$init@GLOBAL" init
.function "$a@GLOBAL" a
.function "$b@GLOBAL" b
.function "$again@GLOBAL" again
.function "$forever@GLOBAL" forever
init:
  push_i 0
  ret
a:
  push_s "a runs"
  bcall debugout 1
  ret
b:
  push_s "b runs"
  bcall debugout 1
  ret
again:                      ; restarts once at $a@GLOBAL
  push_i "$a@GLOBAL"
  bcall thread_set_restart 1
  pop
  push_s "again runs"
  bcall debugout 1
  ret
forever:
  push_i -1
  bcall wait 1
  pop
  push_s "forever unwound"
  bcall debugout 1
  ret
)";

// Wraps the body in the prologue, a main label and a closing system_end, so each test gives only
// the body of main.
vtest::Run RunMain(const std::string& main_code, const std::vector<std::string>& args = {}) {
  vtest::Game g = vtest::MakeGame("threads");
  vtest::Assemble(g, "start", std::string(kPrologue) + "main:\n" + main_code + "\n  bcall system_end 0\n  ret\n");
  return vtest::RunVelnor(g, args);
}

TEST(Threads, NewerThreadsRunFirstAndEndWhenTheyReturn) {
  vtest::Run r = RunMain(R"(
  push_i "$a@GLOBAL"
  bcall thread_create 1
  set_i_pop i game "@ta@GLOBAL"
  push_i "$b@GLOBAL"
  bcall thread_create 1
  pop
  push_i 30
  bcall wait 1
  pop
  load i game "@ta@GLOBAL"
  bcall thread_exists 1
  push_s "a exists"
  bcall debugout 2
  pop
)");
  // b was created after a but logs first. After the 30 ms wait a has returned, so thread_exists on
  // its stored handle gives 0.
  EXPECT_EQ(r.log, "b runs \na runs \na exists 0 \n");
}

TEST(Threads, RestartFunctionRunsOnce) {
  vtest::Run r = RunMain(R"(
  push_i "$again@GLOBAL"
  bcall thread_create 1
  pop
  push_i 50
  bcall wait 1
  pop
)");
  // again logs once and a logs once, so the restart function takes the place of the thread's end a
  // single time, not on every return.
  EXPECT_EQ(r.log, "again runs \na runs \n");
}

TEST(Threads, EndingAWaitingThreadUnwindsIt) {
  vtest::Run r = RunMain(R"(
  line 9
  push_i "$forever@GLOBAL"
  bcall thread_create 1
  set_i_pop i game "@t@GLOBAL"
  push_i 30
  bcall wait 1
  pop
  load i game "@t@GLOBAL"
  bcall thread_end 1
  pop
  push_i 0
  bcall thread_end 1
  pop
  push_i 30
  bcall wait 1
  pop
  load i game "@t@GLOBAL"
  bcall thread_exists 1
  push_s "exists"
  bcall debugout 2
  pop
)");
  EXPECT_EQ(r.log,
            "START.MJO(9) : thread(0)の終了には$system_end()を使用してください\n"
            "exists 0 \n");
}

TEST(Threads, ForcedSkipEndsWaitsOfTheMainThreadOnly) {
  vtest::Run r = RunMain(R"(
  bcall skip_mode_4 0
  pop
  push_i "$forever@GLOBAL"
  bcall thread_create 1
  pop
  push_i 100000
  bcall wait 1
  pop
  bcall is_skipping 0
  push_s "main waited, skipping"
  bcall debugout 2
  pop
  bcall skip_mode_0 0
  pop
)");
  EXPECT_EQ(r.exit_code, 0);
  // The 100000 ms wait ends well within the default 5000 ms quit limit with skipping still on,
  // while forever's wait is left alone and logs nothing.
  EXPECT_EQ(r.log, "main waited, skipping 1 \n");
}

TEST(Threads, EndingTheMainThreadEndsTheOthers) {
  vtest::Game g = vtest::MakeGame("mainend");
  vtest::Assemble(g, "start", std::string(kPrologue) + R"(
main:
  push_s "@runs@GLOBAL"
  bcall find_variable 1
  jt second_time
  push_i 1
  push_s "@runs@GLOBAL"
  bcall set_variable 2
  pop
  push_i "$forever@GLOBAL"
  bcall thread_create 1
  pop
  push_i 20
  bcall wait 1
  pop
  push_s "main ends"
  bcall debugout 1
  ret
second_time:
  push_s "restarted"
  bcall debugout 1
  bcall system_end 0
  ret
)");
  // Unlike thread_end, returning from main lets forever's wait return, so its line is logged after
  // main's.
  vtest::Run r = vtest::RunVelnor(g);
  // The game table is emptied at the restart, so main runs its first part again.
  EXPECT_NE(r.log.find("main ends \nforever unwound \n"), std::string::npos) << r.log;
}

TEST(Threads, WaitUntilGivesADriftFreeBeat) {
  vtest::Run r = RunMain(R"(
  bcall get_time 0
  set_i_pop i game "@t0@GLOBAL"
  push_i 20
  load i game "@t0@GLOBAL"
  bcall wait_until 2
  push_i 20
  push_i 3
  pick:
  pop
  pop
  push_i 20
  load i game "@t0@GLOBAL"
  bcall wait_until 2
  push_i 20
  load i game "@t0@GLOBAL"
  bcall wait_until 2
  pop
  pop
  load i game "@t0@GLOBAL"
  sub_i
  push_s "beat"
  bcall debugout 2
  pop
)");
  // The first wait_until result stays under the later pushes and pops and then has t0 subtracted.
  // It must therefore be exactly t0 + 20, with no delay from the wait added.
  EXPECT_EQ(r.log, "beat 20 \n");
}

}  // namespace
