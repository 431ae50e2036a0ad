// End-to-end runs of the real velnor binary: a save and a load through the
// run loop of start-up, and eternal variables, seen names and read marks
// kept from one run of the program to the next.
//
// A run whose binary does not know a builtin the game calls (persistence not
// wired into start-up) fails with the log that says so.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

const char kPrelude[] = R"(
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
)";

// Whether the binary knew every builtin the game called.
bool Wired(const vtest::Run& r) { return r.log.find("組み込み関数[") == std::string::npos; }

#define ASSERT_WIRED(run) \
  ASSERT_TRUE(Wired(run)) << "velnor does not know a persistence builtin the game calls:\n" << run.log

TEST(PersistE2E, SaveAndLoadThroughTheRunLoop) {
  vtest::Game g = vtest::MakeGame("e2e_roundtrip");
  vtest::Assemble(g, "start", std::string(kPrelude) + R"(
.function "$scene@GLOBAL" scene
main:
  locals i
  push_i 5
  set_i_pop i local "_n" hint=0
  push_s "kept"
  set_s_pop s game "@s"
  push_i 3
  bcall int_array 1
  set_ia_pop ia game "@a"
  push_i 7
  push_i 2
  eset_i_pop i game "@a" idx=1
  bcallp save_enable 0
  bcallp snapshot_arm 0
  call "$scene@GLOBAL" 0
  pop
  load i local "_n" hint=0
  push_s "main"
  bcallp debugout 2
  bcallp system_end 0
  ret
scene:
  push_s "chapter"
  bcallp save_point 1
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 2
  bcallp save_write 1
  push_s "changed"
  set_s_pop s game "@s"
  push_i 99
  push_i 2
  eset_i_pop i game "@a" idx=1
  push_s "saved"
  bcallp debugout 1
  push_i 2
  bcallp load_slot 1
  ret
resumed:
  push_i 2
  load_elem i game "@a" idx=1
  load s game "@s"
  bcall save_comment 0
  push_s "resumed"
  bcallp debugout 4
  push_i 0
  ret
)");
  vtest::Run r = vtest::RunVelnor(g);
  ASSERT_WIRED(r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.log, "saved \nresumed chapter kept 7 \nmain 5 \n") << r.err;
  EXPECT_TRUE(vtest::FileExists(g.dir + "/savedata/velnor_0002.sav"));
}

TEST(PersistE2E, EternalVariablesSeenNamesAndReadMarksOutliveTheProgram) {
  vtest::Game g = vtest::MakeGame("e2e_eternal");
  vtest::Assemble(g, "start", std::string(kPrelude) + R"(
.lines 10
main:
  line 4
  bcall line_is_read 0
  push_s "BG01.png"
  bcall seen_check 1
  load i eternal "#runs"
  push_s "run"
  bcallp debugout 4
  load i eternal "#runs"
  push_i 1
  add_i
  set_i_pop i eternal "#runs"
  push_s "bg01.jpg"
  bcallp seen_mark 1
  bcallp system_end 0
  ret
)");
  vtest::Run first = vtest::RunVelnor(g);
  ASSERT_WIRED(first);
  vtest::Run second = vtest::RunVelnor(g);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.log, "run 0 0 0 \nrun 1 1 1 \n") << "the log keeps both runs";
  EXPECT_TRUE(vtest::FileExists(g.dir + "/savedata/velnor_system.mss"));
  EXPECT_TRUE(vtest::FileExists(g.dir + "/savedata/velnor_readmark.mss"));
}

}  // namespace
