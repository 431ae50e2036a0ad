// The system file: eternal variables and seen names surviving a restart of
// the program, the file left alone without eternal variables, foreign and
// damaged files, and the seen-name keys and table.
#include <cstring>

#include <gtest/gtest.h>

#include "harness.h"
#include "base/bytes.h"
#include "base/hash.h"
#include "persist/persist.h"
#include "persist/records.h"
#include "persist/state.h"
#include "persist/system_file.h"
#include "platform/cp932.h"
#include "runtime/vm.h"

namespace {

using ptest::g_log;

const char kSystemFile[] = "savedata\\velnor_system.mss";

// Run one sets an eternal int, a string, a second string loaded from the first, and element 1 of a
// two-element string array, then marks "EV01.png" seen. Run two reads them back after the restart
// and checks "ev01" and "ev02" against the seen table.
TEST(SystemFile, EternalVariablesAndSeenNamesSurviveARestart) {
  vtest::Game g = ptest::EnterGame("eternal");
  vtest::Assemble(g, "start", R"(
.entry main
main:
  push_i 5
  set_i_pop i eternal "#count"
  push_s "kept"
  set_s_pop s eternal "#text"
  load s eternal "#text"
  set_s_pop s eternal "#same"
  push_i 2
  bcall string_array 1
  set_sa_pop sa eternal "#names"
  push_s "second"
  push_i 1
  eset_s_pop s eternal "#names" idx=1
  push_s "EV01.png"
  bcallp seen_mark 1
  ret
)");
  ptest::RunGame();
  // ExecOut is where the system file gets written; without it the second run would find nothing.
  ptest::ExecOut();

  // NewProcess stands for the restart, so the second script sees only what came back from the
  // file.
  ptest::NewProcess();
  vtest::Assemble(g, "start", R"(
.entry main
main:
  push_s "ev01"
  bcall seen_check 1
  push_s "ev02"
  bcall seen_check 1
  push_i 1
  load_elem s eternal "#names" idx=1
  load s eternal "#same"
  load s eternal "#text"
  load i eternal "#count"
  push_s "eternal"
  bcallp debugout 7
  ret
)");
  ptest::RunGame();
  // debugout prints its arguments from the last pushed to the first: "eternal", #count 5, #text,
  // #same, names[1], then seen_check("ev02") 0 and seen_check("ev01") 1. "ev01" is found because
  // SeenKey drops case and extension from "EV01.png".
  EXPECT_EQ(g_log, (std::vector<std::string>{"eternal 5 kept kept second 0 1 "}));
  // The comparison is of the string pointers, so #same must come back sharing #text's string, not
  // holding an equal copy.
  rt::Cell* text = rt::FindVariable(base::NameCrc32("#text"), rt::kEternal, nullptr);
  rt::Cell* same = rt::FindVariable(base::NameCrc32("#same"), rt::kEternal, nullptr);
  ASSERT_TRUE(text && same);
  EXPECT_EQ(text->s, same->s) << "one string, as when it was written";
}

// Without eternal variables nothing is written, even when new names were seen.
TEST(SystemFile, NoEternalVariablesLeavesTheFileAlone) {
  vtest::Game g = ptest::EnterGame("noeternal");
  std::string path = ptest::SavePath(kSystemFile);
  // Bytes that no write would produce, so any write at exit would show up as a change.
  ptest::WriteBytes(path, "an old system file");
  vtest::Assemble(g, "start", R"(
.entry main
main:
  push_s "bg01.png"
  bcallp seen_mark 1
  ret
)");
  ptest::RunGame();
  ptest::ExecOut();
  EXPECT_EQ(ptest::ReadBytes(path), "an old system file");
}

// Another magic: no eternal variables, and the file is written anew by the
// next write that has some. The seen table is what the header held.
TEST(SystemFile, ForeignMagicStartsEmptyAndIsRewritten) {
  // The file is valid apart from its magic: it holds a seen key for "title" and an eternal #old =
  // 1. Reading it shows a box and loads no eternal variables, yet the seen table is kept. The
  // log's "0 1" is #old read as 0 and seen_check("title") as 1.
  vtest::Game g = ptest::EnterGame("foreign");
  std::vector<uint8_t> bytes;
  uint32_t seen[persist::kSeenEntries] = {};
  seen[0] = persist::SeenKey("title");
  rt::Cell one = rt::IntCell(1);
  one.hash = base::NameCrc32("#old");
  persist::EncodeSystemFile(seen, &one, 1, &bytes);
  // Sixteen bytes: the 15-character magic plus its terminating NUL.
  std::memcpy(bytes.data(), "VelnorSysV0.900", 16);
  std::string path = ptest::SavePath(kSystemFile);
  ptest::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
  vtest::Assemble(g, "start", R"(
.entry main
main:
  push_s "title"
  bcall seen_check 1
  load i eternal "#old"
  push_s "foreign"
  bcallp debugout 3
  push_i 3
  set_i_pop i eternal "#new"
  ret
)");
  // CaptureBoxes returns the text of every message box the run shows.
  std::string err = ptest::CaptureBoxes([] { ptest::RunGame(); });
  EXPECT_NE(err.find("エターナルフラグの読み込みに失敗しました"), std::string::npos) << err;
  EXPECT_EQ(g_log, (std::vector<std::string>{"foreign 0 1 "}));
  ptest::ExecOut();
  std::string now = ptest::ReadBytes(path);
  // The header has to be all there before its first 16 bytes are compared with the current magic.
  ASSERT_GE(now.size(), persist::kSystemHeaderSize);
  EXPECT_EQ(std::memcmp(now.data(), "VelnorSysV1.100", 16), 0);
  std::vector<rt::Cell> eternal;
  uint32_t got_seen[persist::kSeenEntries];
  ASSERT_EQ(persist::ParseSystemFile(reinterpret_cast<const uint8_t*>(now.data()), now.size(), got_seen, &eternal),
            persist::SystemParse::kOk);
  ASSERT_EQ(eternal.size(), 2u);  // #old (read as 0 and so created) and #new
  EXPECT_EQ(eternal[1].hash, base::NameCrc32("#new"));
  EXPECT_EQ(eternal[1].i, 3);
  persist::ReleaseCells(&eternal);
}

TEST(SystemFile, ShortAndDamagedFiles) {
  uint32_t seen[persist::kSeenEntries] = {};
  seen[0] = 11, seen[1] = 22;
  rt::Cell s = rt::IntCell(0);
  s.kind = rt::kString;
  s.s = rt::NewStr("text");
  s.hash = 7;
  std::vector<uint8_t> good;
  persist::EncodeSystemFile(seen, &s, 1, &good);
  rt::ReleaseCell(s);
  // b is taken by value, so each case damages its own copy of good.
  auto put = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    base::PutU32(b.data() + at, v);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    persist::SystemParse want;
    uint32_t first_seen;
  } cases[] = {
      {"empty", {}, persist::SystemParse::kShort, 0},
      {"header cut after the first entry", std::vector<uint8_t>(good.begin(), good.begin() + 28),
       persist::SystemParse::kShort, 11},
      {"whole", good, persist::SystemParse::kOk, 11},
      {"records past the end", put(good, 16, 1000), persist::SystemParse::kDamaged, 11},
      {"pool cut", std::vector<uint8_t>(good.begin(), good.end() - 1), persist::SystemParse::kDamaged, 11},
      {"pool offset outside", put(good, persist::kSystemHeaderSize + 8, 4096), persist::SystemParse::kDamaged, 11},
  };
  // "empty" expects got[0] to be 0 although got is never initialised. So ParseSystemFile always
  // fills the seen table, as far as the bytes reach. On every result but kOk it hands back no
  // cells.
  for (const auto& c : cases) {
    uint32_t got[persist::kSeenEntries];
    std::vector<rt::Cell> eternal;
    EXPECT_EQ(persist::ParseSystemFile(c.bytes.data(), c.bytes.size(), got, &eternal), c.want) << c.what;
    EXPECT_EQ(got[0], c.first_seen) << c.what;
    EXPECT_EQ(eternal.empty(), c.want != persist::SystemParse::kOk) << c.what;
    persist::ReleaseCells(&eternal);
  }
}

// SeenKey lowercases, strips the extension and hashes the rest with NameCrc32.
TEST(SeenNames, KeysIgnoreCaseAndExtension) {
  EXPECT_EQ(persist::SeenKey("BG01.png"), persist::SeenKey("bg01.jpg"));
  EXPECT_EQ(persist::SeenKey("bg01"), persist::SeenKey("BG01.png"));
  EXPECT_EQ(persist::SeenKey("bg01"), base::NameCrc32("bg01"));
  // A double-byte character whose trail byte is a capital letter stays as it is.
  const char* kana = SJ("アB.png");  // ア is 0x83 0x41
  // The bytes 0x83 0x41 0x42 become 0x83 0x41 'b'. The trail byte 0x41 is not lowercased, and the
  // plain 'B' after it is.
  EXPECT_EQ(persist::SeenKey(kana), base::NameCrc32("\x83\x41" "b"));
}

// SeenMark returns 0 for a name it adds and for one already there, and -1 when a new name finds
// the table full.
TEST(SeenNames, AFullTableRefusesNewNames) {
  std::vector<uint32_t> table(persist::kSeenEntries, 0);
  for (uint32_t i = 1; i <= persist::kSeenEntries; ++i) ASSERT_EQ(persist::SeenMark(table.data(), i), 0);
  EXPECT_EQ(persist::SeenMark(table.data(), 5), 0) << "a known name";
  EXPECT_EQ(persist::SeenMark(table.data(), 20000), -1);
  EXPECT_FALSE(persist::SeenCheck(table.data(), 20000));
  // The last key added is still found, so the table holds all kSeenEntries keys.
  EXPECT_TRUE(persist::SeenCheck(table.data(), persist::kSeenEntries));
}

}  // namespace
