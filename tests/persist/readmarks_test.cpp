// Read marks: lines marked by the main thread, kept across a restart of the
// program, lost when the object's line count changes; other threads, the
// always-read list, read skip stopping at unread text, and the file reader.
#include <gtest/gtest.h>

#include "harness.h"
#include "base/bytes.h"
#include "runtime/readmarks.h"
#include "runtime/vm.h"

namespace {

using ptest::g_log;

const char kTwiceLine5[] = R"(
.entry main
.lines 10
main:
  line 5
  bcall line_is_read 0
  line 5
  bcall line_is_read 0
  push_s "lines"
  bcallp debugout 3
  ret
)";

TEST(ReadMarks, LinesStayReadAcrossARestart) {
  vtest::Game g = ptest::EnterGame("restart");
  vtest::Assemble(g, "start", kTwiceLine5);
  ptest::RunGame();
  ptest::ExecOut();
  EXPECT_TRUE(vtest::FileExists(ptest::SavePath("savedata\\velnor_readmark.mss")));
  ptest::NewProcess();
  ptest::RunGame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"lines 1 0 ", "lines 1 1 "}));
}

TEST(ReadMarks, ANewLineCountStartsUnread) {
  vtest::Game g = ptest::EnterGame("recompiled");
  vtest::Assemble(g, "start", kTwiceLine5);
  ptest::RunGame();
  ptest::ExecOut();
  ptest::NewProcess();
  std::string recompiled = kTwiceLine5;
  recompiled.replace(recompiled.find(".lines 10"), 9, ".lines 20");
  vtest::Assemble(g, "start", recompiled);
  ptest::RunGame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"lines 1 0 ", "lines 1 0 "}));
}

// Another thread's lines neither set bits nor change the flag.
TEST(ReadMarks, OnlyTheMainThreadMarks) {
  vtest::Game g = ptest::EnterGame("threads");
  vtest::Assemble(g, "start", R"(
.entry main
.lines 10
.function "$worker@GLOBAL" worker
main:
  line 1
  line 1
  push_i "$worker@GLOBAL"
  bcallp thread_create 1
  push_i 20
  bcallp wait 1
  bcall line_is_read 0
  line 2
  bcall line_is_read 0
  push_s "main"
  bcallp debugout 3
  ret
worker:
  line 2
  push_s "worker"
  bcallp debugout 1
  ret
)");
  ptest::RunGame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"worker ", "main 0 1 "}));
}

TEST(ReadMarks, AlwaysReadListAndRecordLookup) {
  vtest::Game g = ptest::EnterGame("always");
  vtest::Assemble(g, "start", R"(
.entry main
.lines 10
main:
  push_s "Start.txt"
  bcall readmark_exists 1
  push_s "other"
  bcall readmark_exists 1
  line 7
  bcall line_is_read 0
  push_s "xx start.mjo yy"
  bcallp readmark_always_read 1
  line 8
  bcall line_is_read 0
  push_s "marks"
  bcallp debugout 5
  ret
)");
  ptest::RunGame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"marks 1 0 0 1 "}));
}

// Read skip goes on over read lines and stops at the first unread one.
TEST(ReadMarks, ReadSkipStopsAtUnreadText) {
  vtest::Game g = ptest::EnterGame("skip");
  vtest::Assemble(g, "start", R"(
.entry main
.lines 10
main:
  line 1
  line 2
  ret
)");
  ptest::RunGame();
  ptest::ExecOut();
  ptest::NewProcess();
  vtest::Assemble(g, "start", R"(
.entry main
.lines 10
main:
  bcallp skip_mode_2 0
  line 1
  push_s "read"
  bcallp debugout 1
  line 2
  push_s "read"
  bcallp debugout 1
  line 3
  push_s "unread"
  bcallp debugout 1
  line 1
  push_s "after"
  bcallp debugout 1
  ret
)");
  std::vector<bool> skipping;
  ptest::g_probe = [&](const std::string&) { skipping.push_back(rt::IsSkipping()); };
  ptest::RunGame();
  EXPECT_EQ(skipping, (std::vector<bool>{true, true, false, false}));
}

// A line past the bitmap is never marked and touches nothing outside it.
TEST(ReadMarks, LinesPastTheBitmap) {
  vtest::Game g = ptest::EnterGame("past");
  vtest::Assemble(g, "start", R"(
.entry main
.lines 3
main:
  line 60000
  line 60000
  bcall line_is_read 0
  push_s "past"
  bcallp debugout 2
  ret
)");
  ptest::RunGame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"past 0 "}));
}

// With LOADSAVEDISABLE nothing is written: no save, no system file, no marks.
TEST(ReadMarks, LoadSaveDisableWritesNothing) {
  vtest::Game g = ptest::EnterGame("disabled", "LOADSAVEDISABLE 1\n");
  vtest::Assemble(g, "start", R"(
.entry main
.lines 10
main:
  line 1
  push_i 1
  set_i_pop i eternal "#e"
  bcallp save_enable 0
  bcallp snapshot_arm 0
  bcallp save_point 0
  push_i 1
  bcallp save_write 1
  ret
)");
  ptest::RunGame();
  ptest::ExecOut();
  EXPECT_FALSE(vtest::FileExists(ptest::SavePath("savedata")));
}

TEST(ReadMarks, FileReaderKeepsWholeRecords) {
  std::string file;
  auto record = [&](const std::string& name, uint32_t size, int32_t lines, uint8_t fill, uint32_t present) {
    std::string h(148, '\0');
    h.replace(0, name.size(), name);
    base::PutU32(reinterpret_cast<uint8_t*>(&h[128]), size);
    base::PutI32(reinterpret_cast<uint8_t*>(&h[132]), lines);
    file += h + std::string(present, static_cast<char>(fill));
  };
  record("A.MJO", 17, 8, 0x01, 17);
  record("B.MJO", 18, 16, 0x02, 18);
  record("C.MJO", 0x7FFFFFFF, 10, 0x03, 40);  // cut short: dropped
  auto got = rt::ParseReadMarks(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "A.MJO");
  EXPECT_EQ(got[0].line_count, 8);
  EXPECT_EQ(got[0].bits, std::vector<uint8_t>(17, 0x01));
  EXPECT_EQ(got[1].name, "B.MJO");
  EXPECT_EQ(got[1].bits.size(), 18u);
  // A name field without a terminator is cut to 127 bytes.
  std::string unterminated(148, 'N');
  base::PutU32(reinterpret_cast<uint8_t*>(&unterminated[128]), 0);
  got = rt::ParseReadMarks(reinterpret_cast<const uint8_t*>(unterminated.data()), unterminated.size());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name.size(), 127u);
}

}  // namespace
