// End-to-end runs of the real velnor binary: a save and a load through the
// run loop of start-up, and eternal variables, seen names and read marks
// kept from one run of the program to the next.
//
// A run whose binary does not know a builtin the game calls (persistence not
// wired into start-up) fails with the log that says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "game_fixture.h"

#include "base/bytes.h"
#include "base/hash.h"
#include "persist/state.h"
#include "persist/records.h"
#include "persist/system_file.h"
#include "runtime/readmarks.h"
#include "runtime/value.h"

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

// The one file in the folder whose name starts with the prefix ("" when
// there is none or more than one).
std::string OnlyFileStartingWith(const std::string& dir, const std::string& prefix) {
  std::string found;
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found = name, ++count;
  }
  return count == 1 ? found : "";
}

// Runs a game whose savedata/FILE was damaged as given; *aside is the name
// the run moved it to, checked to hold the damaged bytes unchanged.
void RunAndFindSetAside(const vtest::Game& g, const std::string& file, const std::string& damaged, vtest::Run* run,
                        std::string* aside) {
  vtest::Run& r = *run;
  r = vtest::RunVelnor(g);
  ASSERT_WIRED(r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  *aside = OnlyFileStartingWith(g.dir + "/savedata", file + ".damaged-");
  ASSERT_FALSE(aside->empty());
  EXPECT_EQ(vtest::ReadFile(g.dir + "/savedata/" + *aside), damaged) << "moved aside as it was";
}

// One bad object in the system file costs only its own variable: every
// sound record is loaded, the log says what happened, and the file is moved
// aside (never overwritten) before the next write makes a fresh one.
TEST(PersistE2E, ADamagedSystemFileIsSetAsideAndItsSoundRecordsKept) {
  vtest::Game g = vtest::MakeGame("e2e_damaged_system");
  rt::Cell cells[3] = {rt::IntCell(1), rt::IntCell(0), rt::IntCell(0)};
  const char* names[3] = {"#a@GLOBAL", "#s@GLOBAL", "#t@GLOBAL"};
  cells[1].kind = cells[2].kind = rt::kString;
  cells[1].s = rt::NewStr("kept");
  cells[2].s = rt::NewStr("lost");
  for (int i = 0; i < 3; ++i) cells[i].hash = base::NameCrc32(names[i]);
  uint32_t seen[persist::kSeenEntries] = {};
  std::vector<uint8_t> bytes;
  persist::EncodeSystemFile(seen, cells, 3, &bytes);
  for (rt::Cell& c : cells) rt::ReleaseCell(c);
  bytes.back() = 'x';  // "lost" loses its terminator, the last byte of the pool
  const std::string damaged(bytes.begin(), bytes.end());
  vtest::WriteFile(g.dir + "/savedata/velnor_system.mss", damaged);
  vtest::Assemble(g, "start", std::string(kPrelude) + R"(
main:
  push_s "#t"
  bcall find_variable 1
  load s eternal "#s@GLOBAL"
  load i eternal "#a@GLOBAL"
  push_s "eternal"
  bcallp debugout 4
  push_i 2
  set_i_pop i eternal "#b@GLOBAL"
  bcallp system_end 0
  ret
)");
  vtest::Run r;
  std::string aside;
  ASSERT_NO_FATAL_FAILURE(RunAndFindSetAside(g, "velnor_system.mss", damaged, &r, &aside));
  EXPECT_EQ(r.log, "savedata\\velnor_system.mss: damaged, eternal variables kept: 2\neternal 1 kept 0 \n"
                   "savedata\\velnor_system.mss: set aside as savedata\\" + aside + "\n");

  std::string fresh = vtest::ReadFile(g.dir + "/savedata/velnor_system.mss");
  std::vector<rt::Cell> eternal;
  ASSERT_EQ(persist::ParseSystemFile(reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size(), seen, &eternal),
            persist::SystemParse::kOk);
  ASSERT_EQ(eternal.size(), 3u);
  EXPECT_EQ(eternal[0].hash, base::NameCrc32("#a@GLOBAL"));
  EXPECT_EQ(eternal[1].hash, base::NameCrc32("#s@GLOBAL"));
  EXPECT_EQ(eternal[2].hash, base::NameCrc32("#b@GLOBAL"));
  persist::ReleaseCells(&eternal);
}

// Read marks follow the same rule: bytes that make no whole record move the
// file aside, the whole records are used and written to a fresh file.
TEST(PersistE2E, DamagedReadMarksAreSetAsideAndTheirWholeRecordsKept) {
  vtest::Game g = vtest::MakeGame("e2e_damaged_marks");
  std::vector<uint8_t> file;
  base::AppendTextField(&file, "START.MJO", 128);
  base::AppendU32(&file, 18);  // (10 lines + 7) / 8 + 16
  base::AppendI32(&file, 10);
  file.resize(file.size() + 12, 0);
  file.resize(file.size() + 18, 0xFF);  // every line read
  file.resize(file.size() + 40, 0x55);  // the start of a record cut short
  const std::string damaged(file.begin(), file.end());
  vtest::WriteFile(g.dir + "/savedata/velnor_readmark.mss", damaged);
  vtest::Assemble(g, "start", std::string(kPrelude) + R"(
.lines 10
main:
  line 4
  bcall line_is_read 0
  push_s "read"
  bcallp debugout 2
  bcallp system_end 0
  ret
)");
  vtest::Run r;
  std::string aside;
  ASSERT_NO_FATAL_FAILURE(RunAndFindSetAside(g, "velnor_readmark.mss", damaged, &r, &aside));
  EXPECT_EQ(r.log, "savedata\\velnor_readmark.mss: damaged, read-mark records kept: 1\nread 1 \n"
                   "savedata\\velnor_readmark.mss: set aside as savedata\\" + aside + "\n");
  std::string fresh = vtest::ReadFile(g.dir + "/savedata/velnor_readmark.mss");
  bool whole = false;
  auto records = rt::ParseReadMarks(reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size(), &whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "START.MJO");
}

}  // namespace
