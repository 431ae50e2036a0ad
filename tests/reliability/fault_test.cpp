// Failures injected at every step of every write a run makes (open, write,
// a short write that fills the disk, no space, fsync, close, rename, the
// folder sync), through the real binary: the save that was there stays
// whole and loads, nothing half-written is left beside it, and a failed save
// says so in its box while the system file and read marks fail silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game_fixture.h"
#include "platform/file.h"
#include "saving_game.h"

namespace {

const char kWriteErrorBox[] = "ファイルの書き込みでエラーが発生しました";

// The value the last run's log gives after a tag ("run 3" -> 3), or -1.
int Logged(const std::vector<std::string>& lines, const std::string& tag) {
  int value = -1;
  for (const std::string& l : lines)
    if (l.rfind(tag + " ", 0) == 0) value = std::atoi(l.c_str() + tag.size() + 1);
  return value;
}

vtest::Run PlayWithFault(const vtest::Game& g, const std::string& fault) {
  std::remove((g.dir + "/debugout.log").c_str());
  vtest::Launch l;
  l.env = vtest::GameEnvironment(g);
  l.env.push_back(fault.empty() ? "VELNOR_FAULT" : "VELNOR_FAULT=" + fault);
  return vtest::Play(g, l);
}

TEST(FaultInjection, EveryStepOfEveryWriteLeavesTheOldSaveWholeAndSaysWhatFailed) {
  vtest::Game g = vtest::MakeGame("fault_every_step");
  vtest::Assemble(g, "start", rel::kSavingGame);
  vtest::Run first = PlayWithFault(g, "");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_EQ(Logged(vtest::LogLines(g.dir), "resumed"), 1) << first.log;

  const plat::WriteStep steps[] = {plat::WriteStep::kOpen,  plat::WriteStep::kWrite,  plat::WriteStep::kShortWrite,
                                   plat::WriteStep::kNoSpace, plat::WriteStep::kFsync, plat::WriteStep::kClose,
                                   plat::WriteStep::kRename, plat::WriteStep::kFolderSync};
  int boxes = 0;
  for (plat::WriteStep step : steps) {
    // A run writes settings and glyph caches, then the save, then the system
    // file and the read marks: every call up to the save's and three past it.
    int save_call = 0;
    for (int n = 1; n <= 24 && (save_call == 0 || n <= save_call + 3); ++n) {
      std::string fault = std::string(plat::WriteStepName(step)) + ":" + std::to_string(n);
      SCOPED_TRACE(fault);
      vtest::Run r = PlayWithFault(g, fault);
      std::vector<std::string> lines = vtest::LogLines(g.dir);
      int run = Logged(lines, "run"), held = Logged(lines, "resumed");
      bool box = r.err.find(kWriteErrorBox) != std::string::npos;
      boxes += box;
      if (box) save_call = n;
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_FALSE(rel::HasTempFile(g)) << "a temporary file was left";
      // Slot 1 always loads: the new save, or, when its write failed, the old one.
      ASSERT_GT(held, 0) << r.log << r.err;
      if (!box) {
        EXPECT_EQ(held, run) << "a save reported as written must be the new one";
      } else if (step != plat::WriteStep::kFolderSync) {
        EXPECT_LT(held, run) << "a failed save replaced the old one";
      }
      // Only the save has a box; the other writers fail in silence.
      std::string others = r.err;
      if (box) others.erase(others.find(kWriteErrorBox), sizeof kWriteErrorBox - 1);
      EXPECT_EQ(others.find("エラー"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(boxes, 8) << "each step failed the save once";
}

// Without the variable the seam never fires: a file of any size is written whole.
TEST(FaultInjection, TheSeamCountsOnlyTheStepItWasSetFor) {
  vtest::TempDir dir;
  std::string path = dir / "f.bin";
  std::string data(100000, 'x');
  ASSERT_TRUE(plat::WriteFileAtomic(path, "old", 3));
  plat::InjectWriteFault(plat::WriteStep::kRename, 2);
  EXPECT_TRUE(plat::WriteFileAtomic(path, data.data(), data.size()));
  EXPECT_FALSE(plat::WriteFileAtomic(path, "new", 3));
  EXPECT_TRUE(plat::WriteFileAtomic(path, "newer", 5)) << "a fault fires once";
  EXPECT_EQ(vtest::ReadFile(path), "newer");
  plat::InjectWriteFault(plat::WriteStep::kShortWrite, 1);
  EXPECT_FALSE(plat::WriteFileAtomic(path, data.data(), data.size()));
  EXPECT_EQ(vtest::ReadFile(path), "newer");
  EXPECT_FALSE(vtest::FileExists(plat::AtomicTempName(path, getpid())));
  plat::InjectWriteFault(plat::WriteStep::kNone, 0);
}

}  // namespace
