// A game that saves in a loop, killed with SIGKILL at random moments: every
// save left behind still loads at the next start, and that start clears the
// temporary files the killed writes left (only those, only in savedata/).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "game_fixture.h"
#include "platform/file.h"
#include "saving_game.h"

namespace {

// Each start loads slot 1 then slot 2 (logging "one" and "two"), then writes
// both slots, the system file and the read marks until it is killed.
const std::string kSaveLoop = std::string(rel::kPrelude) + R"(
  bcallp save_enable 0
  bcallp snapshot_arm 0
  call "$scene@GLOBAL" 0
  pop
  ret
scene:
  push_s "chapter"
  bcallp save_point 1
  load i eternal "#phase"
  push_i 1
  eq_i
  jt second
  load i eternal "#phase"
  push_i 2
  eq_i
  jt third
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 1
  bcallp load_slot 1
  jmp looping
second:
  push_s "one"
  bcallp debugout 1
  push_i 2
  set_i_pop i eternal "#phase"
  push_i 2
  bcallp load_slot 1
  jmp looping
third:
  push_s "two"
  bcallp debugout 1
looping:
  push_s "looping"
  bcallp debugout 1
again:
  load i eternal "#runs"
  push_i 1
  add_i
  set_i_pop i eternal "#runs"
  push_i 1
  bcallp save_write 1
  push_i 2
  bcallp save_write 1
  jmp again
)";

TEST(Kills, SavesSurviveSigkillAndTheNextStartClearsWhatTheKilledWriteLeft) {
  vtest::Game g = vtest::MakeGame("kill_loop");
  vtest::Assemble(g, "start", kSaveLoop);
  // A foreign file that only looks like ours, in a folder that is not ours: kept.
  vtest::WriteFile(g, "savedata/notes.tmpx", "mine");
  vtest::WriteFile(g, "keep.sav.tmp1", "mine");

  std::mt19937 rng(20);
  std::uniform_int_distribution<int> delay_us(0, 120000);
  int kills = 0, left_temp = 0;
  auto start = [&] { return vtest::StartVelnor(g, {"--headless", "--quit-after-ms=20000"}); };
  for (int round = 0; round < 21; ++round) {
    // A checked start: both slots load (after the first round) and the
    // temporary files of the killed writes are gone.
    std::remove((g.dir + "/debugout.log").c_str());
    int pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(vtest::WaitForLog(g, "looping", 20000)) << vtest::ReadFile(g.dir + "/started.err");
    // The first round waits for the loop to have written both slots once
    // (a slow build may otherwise be killed before slot 2 exists at all).
    for (int ms = 0; round == 0 && ms < 20000 && !vtest::FileExists(g.dir + "/savedata/velnor_0002.sav"); ms += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string log = vtest::ReadLog(g);
    if (round > 0) {
      EXPECT_NE(log.find("one"), std::string::npos) << "slot 1 did not load after a kill\n" << log;
      EXPECT_NE(log.find("two"), std::string::npos) << "slot 2 did not load after a kill\n" << log;
    }
    for (const std::string& n : rel::SaveFolderNames(g)) {
      long owner = 0;
      if (plat::IsAtomicTempName(n, &owner)) {
        EXPECT_EQ(owner, pid) << n << " survived a start";
      }
    }
    kill(pid, SIGKILL);
    vtest::WaitFor(pid);
    ++kills;
    if (round == 20) break;
    // Unchecked kills at random moments of start-up and of the saving loop.
    for (int i = 0; i < 9; ++i) {
      int p = start();
      ASSERT_GT(p, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
      kill(p, SIGKILL);
      vtest::WaitFor(p);
      ++kills;
      left_temp += rel::HasTempFile(g);
    }
  }
  EXPECT_GE(kills, 200);
  EXPECT_GT(left_temp, 0) << "no kill landed inside a write: the test proves nothing";
  EXPECT_EQ(vtest::ReadFile(g.dir + "/savedata/notes.tmpx"), "mine");
  EXPECT_EQ(vtest::ReadFile(g.dir + "/keep.sav.tmp1"), "mine");
  std::printf("kills %d, kills that left a temporary file %d\n", kills, left_temp);
}

}  // namespace
