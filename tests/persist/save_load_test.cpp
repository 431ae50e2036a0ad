// Saving at a save point and loading it again, in-process through the real
// interpreter and the run loop of start-up: variables of every kind with
// shared objects, frames, the history, the thumbnail; slots, quick saves,
// the last slot after a load, and saves that fail or files that are damaged.
#include <cstring>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/hash.h"
#include "config/config.h"
#include "fs/fs.h"
#include "graphics/compose.h"
#include "graphics/page.h"
#include "harness.h"
#include "persist/persist.h"
#include "persist/save_file.h"
#include "persist/state.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace {

using ptest::g_log;

// Every kind of variable, a shared string and a shared array, a thread
// variable, locals and an argument in two frames. The scene saves to slot 1,
// changes everything, and loads slot 1; the load resumes at the save point,
// and the eternal #phase (which saves do not hold) sends it to the report.
const char kRoundTrip[] = R"(
.entry main
.function "$init@GLOBAL" init
.function "$scene@GLOBAL" scene
init:
  push_i 0
  ret
main:
  locals i s
  push_i 5
  set_i_pop i local "_n" hint=0
  push_s "local text"
  set_s_pop s local "_t" hint=1
  push_i 42
  set_i_pop i game "@i"
  push_f 1.5
  set_f_pop f game "@f"
  push_s "shared"
  set_s_pop s game "@s1"
  load s game "@s1"
  set_s_pop s game "@s2"
  push_i 3
  bcall int_array 1
  set_ia_pop ia game "@ia"
  push_i 7
  push_i 1
  eset_i_pop i game "@ia" idx=1
  load ia game "@ia"
  set_ia_pop ia game "@ib"
  push_i 2
  bcall float_array 1
  set_fa_pop fa game "@fa"
  push_f 2.5
  push_i 0
  eset_f_pop f game "@fa" idx=1
  push_i 2
  bcall string_array 1
  set_sa_pop sa game "@sa"
  push_s "elem"
  push_i 1
  eset_s_pop s game "@sa" idx=1
  push_i 9
  set_i_pop i thread "%t"
  bcallp save_enable 0
  bcallp snapshot_arm 0
  push_i 8
  call "$scene@GLOBAL" 1
  pop
  load s local "_t" hint=1
  load i local "_n" hint=0
  push_s "main"
  bcallp debugout 3
  ret
scene:
  args i
  push_s "before"
  bcallp debugout 1
  push_i 6
  push_i 8
  bcallp thumbnail_capture 2
  push_s "第一章∵始まり"
  bcallp save_point 1
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 1
  bcallp save_write 1
  push_s "saved"
  bcallp debugout 1
  push_i -1
  set_i_pop i game "@i"
  push_f 0.25
  set_f_pop f game "@f"
  push_s "other"
  set_s_pop s game "@s1"
  push_i 99
  push_i 1
  eset_i_pop i game "@ia" idx=1
  push_s "zzz"
  push_i 1
  eset_s_pop s game "@sa" idx=1
  push_i 0
  set_i_pop i thread "%t"
  push_i 1
  bcallp load_slot 1
  push_s "not reached"
  bcallp debugout 1
  ret
resumed:
  load i local "_a" hint=-2
  load i thread "%t"
  load s game "@s2"
  load s game "@s1"
  push_i 1
  load_elem i game "@ia" idx=1
  push_i 1
  load_elem i game "@ib" idx=1
  push_i 0
  load_elem f game "@fa" idx=1
  push_i 1
  load_elem s game "@sa" idx=1
  load f game "@f"
  load i game "@i"
  push_s "resumed"
  bcallp debugout 11
  push_i 0
  ret
)";

rt::Cell* Game(const char* name) { return rt::FindVariable(base::NameCrc32(name), rt::kGame, nullptr); }

std::vector<uint8_t> Pattern(uint8_t seed) {
  std::vector<uint8_t> h(txt::kHistorySize);
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i * 7 + seed);
  return h;
}

// The screen page: every pixel's colour from its position.
void PaintScreen() {
  gfx::Page* p = gfx::ScreenPage();
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      uint8_t* px = gfx::Row(p, y) + x * 3;
      px[0] = static_cast<uint8_t>(x * 3);
      px[1] = static_cast<uint8_t>(y * 5);
      px[2] = static_cast<uint8_t>(x + y);
    }
}

// The thumbnail sampling written out for a page painted by PaintScreen.
std::vector<uint8_t> ExpectedThumb(int sw, int sh, int tw, int th) {
  std::vector<uint8_t> out;
  int cw = sw / tw, ch = sh / th;
  int dx[4] = {cw / 5, 4 * cw / 5, 2 * cw / 5, 3 * cw / 5}, dy[4] = {ch / 5, 2 * ch / 5, 3 * ch / 5, 4 * ch / 5};
  for (int j = 0; j < th; ++j)
    for (int i = 0; i < tw; ++i) {
      int b = 0, g = 0, r = 0;
      for (int k = 0; k < 4; ++k) {
        int x = i * cw + dx[k], y = j * ch + dy[k];
        b += static_cast<uint8_t>(x * 3), g += static_cast<uint8_t>(y * 5), r += static_cast<uint8_t>(x + y);
      }
      out.push_back(static_cast<uint8_t>(b / 4));
      out.push_back(static_cast<uint8_t>(g / 4));
      out.push_back(static_cast<uint8_t>(r / 4));
    }
  return out;
}

TEST(SaveLoad, RoundTripRestoresTheStateOfTheSavePoint) {
  vtest::Game g = ptest::EnterGame("roundtrip");
  vtest::Assemble(g, "start", kRoundTrip);
  PaintScreen();
  std::vector<uint8_t> saved_history = Pattern(1);
  ptest::g_probe = [](const std::string& line) {
    if (line == "before ") txt::RestoreHistory(Pattern(1).data());
    if (line == "saved ") txt::RestoreHistory(Pattern(2).data());  // the history moves on after the save
  };
  bool checked = false;
  ptest::g_after_load = [&] {
    // Right after the load, before the save point runs again.
    rt::Cell* s1 = Game("@s1");
    rt::Cell* s2 = Game("@s2");
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s1->s, s2->s) << "a shared string stays one object";
    EXPECT_EQ(s1->s->refs, 2);
    rt::Cell* ia = Game("@ia");
    rt::Cell* ib = Game("@ib");
    ASSERT_TRUE(ia && ib);
    EXPECT_EQ(ia->a, ib->a) << "a shared array stays one object";
    EXPECT_EQ(ia->a->refs, 2);
    std::vector<uint8_t> history(txt::kHistorySize);
    txt::CopyHistory(history.data());
    EXPECT_EQ(history, saved_history);
    EXPECT_EQ(persist::g_persist.snapshot.thumb, ExpectedThumb(64, 48, 8, 6));
    EXPECT_TRUE(persist::JustLoaded() && persist::SavingEnabled());
    checked = true;
  };
  EXPECT_EQ(ptest::RunGame(), 1);
  EXPECT_TRUE(checked);
  std::vector<std::string> want = {"before ", "saved ", "resumed 42 1.500000 elem 2.500000 7 7 shared shared 9 8 ",
                                   "main 5 local text "};
  EXPECT_EQ(g_log, want);

  // The file: the comment, the thumbnail right after the header, the sound
  // state block as the sound subsystem fills it.
  std::string file = ptest::ReadBytes(ptest::SavePath("savedata\\velnor_0001.sav"));
  ASSERT_GT(file.size(), persist::kSaveHeaderSize);
  EXPECT_EQ(std::memcmp(file.data(), "VelnorSavV1.103", 16), 0);
  EXPECT_STREQ(file.data() + 16, SJ("第一章∵始まり"));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(base::GetI32(bytes + 144), 1) << "two frames";
  EXPECT_EQ(base::GetI32(bytes + 148), 8);
  EXPECT_EQ(base::GetI32(bytes + 152), 6);
  std::vector<uint8_t> thumb(bytes + persist::kSaveHeaderSize, bytes + persist::kSaveHeaderSize + 8 * 6 * 3);
  EXPECT_EQ(thumb, ExpectedThumb(64, 48, 8, 6));
  uint8_t sound[snd::kSoundStateSize];
  snd::FillSoundState(sound);
  EXPECT_EQ(std::memcmp(bytes + persist::kSoundStateOffset, sound, sizeof sound), 0);
  EXPECT_EQ(std::memcmp(bytes + persist::kHistoryOffset, saved_history.data(), txt::kHistorySize), 0);
}

// 16-bit mono PCM, half a second of silence.
std::string Wav() {
  std::vector<uint8_t> b;
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  uint32_t data = 22050;
  tag("RIFF"), base::AppendU32(&b, 36 + data), tag("WAVE"), tag("fmt "), base::AppendU32(&b, 16);
  for (uint32_t v : {0x00010001u, 22050u, 44100u, 0x00100002u}) base::AppendU32(&b, v);
  tag("data"), base::AppendU32(&b, data);
  b.resize(b.size() + data, 0);
  return std::string(b.begin(), b.end());
}

std::string MusicInSoundState() {
  uint8_t block[snd::kSoundStateSize];
  snd::FillSoundState(block);
  return reinterpret_cast<const char*>(block);  // the music file, first in the block
}

// The music playing at the save point plays again after the load.
TEST(SaveLoad, SoundStateIsRestoredAfterALoad) {
  vtest::Game g = ptest::EnterGame("sound");
  vtest::WriteFile(g, "update/bgm.wav", Wav());
  vfs::ResetFileSystem();  // loose folders are scanned when they are registered
  vfs::RegisterStartupFolders();
  vtest::Assemble(g, "start", R"(
.entry main
main:
  bcallp save_enable 0
  bcallp snapshot_arm 0
  push_s "bgm"
  bcallp music 1
  bcallp save_point 0
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 1
  bcallp save_write 1
  push_s ""
  bcallp music 1
  push_s "stopped"
  bcallp debugout 1
  push_i 1
  bcallp load_slot 1
  ret
resumed:
  push_s "resumed"
  bcallp debugout 1
  ret
)");
  std::vector<std::string> music;
  ptest::g_probe = [&](const std::string&) { music.push_back(MusicInSoundState()); };
  EXPECT_EQ(ptest::RunGame(), 1);
  ASSERT_EQ(music.size(), 2u);
  EXPECT_EQ(music[0], "");
  EXPECT_EQ(music[1], "bgm.wav");
  std::string file = ptest::ReadBytes(ptest::SavePath("savedata\\velnor_0001.sav"));
  ASSERT_GT(file.size(), persist::kSaveHeaderSize);
  EXPECT_STREQ(file.data() + persist::kSoundStateOffset, "bgm.wav");
}

// A string or array shared by several variables is written to the pool once.
TEST(SaveLoad, SharedObjectsAreWrittenOnce) {
  vtest::Game g = ptest::EnterGame("shared");
  vtest::Assemble(g, "start", kRoundTrip);
  ptest::RunGame();
  std::string file = ptest::ReadBytes(ptest::SavePath("savedata\\velnor_0001.sav"));
  persist::SaveImage img;
  ASSERT_EQ(persist::ParseSaveFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &img),
            persist::ParseResult::kOk);
  auto offset_of = [&](const char* name) {
    uint32_t hash = base::NameCrc32(name);
    const std::vector<uint8_t>& t = img.records[persist::kGlobals];
    for (size_t i = 0; i < t.size(); i += 16)
      if (base::GetU32(&t[i]) == hash) return base::GetU32(&t[i + 8]);
    return 0xFFFFFFFFu;
  };
  EXPECT_EQ(offset_of("@s1"), offset_of("@s2"));
  EXPECT_EQ(offset_of("@ia"), offset_of("@ib"));
  EXPECT_NE(offset_of("@ia"), 0xFFFFFFFFu);
  // "shared" occurs once in the pool.
  std::string pool(img.pool.begin(), img.pool.end());
  size_t first = pool.find("shared");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(pool.find("shared", first + 1), std::string::npos);
}

// Slot numbers name files; quick slots count back from the newest.
TEST(SaveLoad, SlotFileNames) {
  ptest::EnterGame("slots");
  cfg::SetSettingInt("QuickNum", 3);
  const struct {
    int32_t slot;
    const char* file;
  } cases[] = {
      {-5, "savedata\\velnor_last.sav"},     {-1, "savedata\\velnor_last.sav"},
      {10001, "savedata\\velnor_last.sav"},  {0, "savedata\\velnor_0000.sav"},
      {12, "savedata\\velnor_0012.sav"},     {9999, "savedata\\velnor_9999.sav"},
      {10011, "savedata\\velnor_quick3.sav"}, {10012, "savedata\\velnor_quick2.sav"},
      {10002, "savedata\\velnor_quick4.sav"}, {10015, "savedata\\velnor_quick7.sav"},
      {INT32_MAX, "savedata\\velnor_quick7.sav"},
  };
  for (const auto& c : cases) EXPECT_EQ(persist::SlotFileName(c.slot), c.file) << c.slot;
}

// A quick save after "QuickNum" 7 goes to index 0 and makes it the newest.
TEST(SaveLoad, QuickSaveNumberingWraps) {
  vtest::Game g = ptest::EnterGame("quick");
  vtest::Assemble(g, "start", R"(
.entry main
main:
  bcallp save_enable 0
  bcallp snapshot_arm 0
  bcallp save_point 0
  push_s "point"
  bcallp debugout 1
  ret
)");
  cfg::SetSettingInt("QuickNum", 7);
  ptest::g_probe = [](const std::string&) {
    std::string boxes = ptest::CaptureBoxes([] { persist::QuickSave(); });
    EXPECT_NE(boxes.find("クイックセーブしました"), std::string::npos) << boxes;
  };
  ptest::RunGame();
  EXPECT_EQ(cfg::SettingInt("QuickNum", -1), 0);
  EXPECT_TRUE(persist::IsLoadableSave(ptest::SavePath("savedata\\velnor_quick0.sav")));
  EXPECT_EQ(persist::SlotFileName(10011), "savedata\\velnor_quick0.sav");
  EXPECT_EQ(persist::SlotFileName(10012), "savedata\\velnor_quick7.sav");
}

// Quick load asks first, tells when there is no quick save or it is not a
// save, and otherwise schedules the newest one.
TEST(SaveLoad, QuickLoadAnswers) {
  ptest::EnterGame("quickload");
  cfg::SetSettingInt("QuickNum", 2);
  std::string path = ptest::SavePath("savedata\\velnor_quick2.sav");
  std::string boxes = ptest::CaptureBoxes([] { persist::QuickLoad(); });
  EXPECT_NE(boxes.find("クイックロードします。よろしいですか？"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("クイックセーブされていません"), std::string::npos) << boxes;
  ptest::WriteBytes(path, std::string("NotASaveFile....") + std::string(50000, '\0'));
  boxes = ptest::CaptureBoxes([] { persist::QuickLoad(); });
  EXPECT_NE(boxes.find("ロードに失敗しました"), std::string::npos) << boxes;
  EXPECT_FALSE(persist::LoadPending());
  plat::SetBoxAnswers("no");
  ptest::CaptureBoxes([] { persist::QuickLoad(); });
  EXPECT_FALSE(persist::LoadPending());
}

// Right after a load, a save to the last slot writes nothing; the next one does.
TEST(SaveLoad, LastSlotIsSkippedRightAfterALoad) {
  vtest::Game g = ptest::EnterGame("last");
  vtest::Assemble(g, "start", R"(
.entry main
main:
  bcallp save_enable 0
  bcallp snapshot_arm 0
  bcallp save_point 0
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 4
  bcallp save_write 1
  push_i 4
  bcallp load_slot 1
  ret
resumed:
  push_i -1
  bcallp save_write 1
  push_s "first"
  bcallp debugout 1
  push_i -1
  bcallp save_write 1
  push_s "second"
  bcallp debugout 1
  ret
)");
  std::string last = ptest::SavePath("savedata\\velnor_last.sav");
  std::vector<bool> existed;
  ptest::g_probe = [&](const std::string&) { existed.push_back(vtest::FileExists(last)); };
  EXPECT_EQ(ptest::RunGame(), 1);
  EXPECT_EQ(existed, (std::vector<bool>{false, true}));
}

// save_point with saving disabled changes only the comment; no snapshot, so
// a save writes nothing and says so.
TEST(SaveLoad, SavingDisabledKeepsTheComment) {
  vtest::Game g = ptest::EnterGame("disabled");
  vtest::Assemble(g, "start", R"(
.entry main
main:
  bcallp snapshot_arm 0
  push_s "only the comment"
  bcallp save_point 1
  bcall save_comment 0
  bcall save_disabled 0
  push_s "state"
  bcallp debugout 3
  ret
)");
  ptest::RunGame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"state 1 only the comment "}));
  EXPECT_FALSE(persist::g_persist.snapshot.taken);
  std::string path = ptest::SavePath("savedata\\velnor_0002.sav");
  std::string boxes = ptest::CaptureBoxes([&] {
    EXPECT_EQ(persist::WriteSave(path), persist::WriteResult::kFailed);
  });
  EXPECT_NE(boxes.find("ファイルの書き込みでエラーが発生しました"), std::string::npos) << boxes;
  EXPECT_FALSE(vtest::FileExists(path));
}

// A save interrupted before its rename leaves the old file, which still loads.
TEST(SaveLoad, InterruptedSaveLeavesTheOldFileLoadable) {
  vtest::Game g = ptest::EnterGame("crash");
  vtest::Assemble(g, "start", R"(
.entry main
main:
  bcallp save_enable 0
  bcallp snapshot_arm 0
  push_i 1
  set_i_pop i game "@v"
  push_s "first"
  bcallp save_point 1
  push_i 3
  bcallp save_write 1
  push_i 2
  set_i_pop i game "@v"
  push_s "second"
  bcallp save_point 1
  push_s "crash"
  bcallp debugout 1
  push_i 3
  bcallp save_write 1
  push_s "after"
  bcallp debugout 1
  ret
)");
  std::string path = ptest::SavePath("savedata\\velnor_0003.sav");
  std::string before, boxes;
  ptest::g_probe = [&](const std::string& line) {
    if (line == "crash ") {
      before = ptest::ReadBytes(path);
      plat::SetAtomicWriteFailureForTest(true);
      ::testing::internal::CaptureStderr();
    } else {
      boxes = ::testing::internal::GetCapturedStderr();
      plat::SetAtomicWriteFailureForTest(false);
    }
  };
  ptest::RunGame();
  EXPECT_NE(boxes.find("ファイルの書き込みでエラーが発生しました"), std::string::npos) << boxes;
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ptest::ReadBytes(path), before);
  // The old save loads: @v is 1 again.
  persist::ScheduleLoad(path);
  ptest::BeginRun();
  EXPECT_TRUE(persist::LoadSave());
  EXPECT_EQ(Game("@v")->i, 1);
  EXPECT_STREQ(persist::g_persist.snapshot.comment, "first");
}

// Files that cannot be resumed are refused before anything is scheduled;
// the live game carries on.
TEST(SaveLoad, DamagedFilesAreRefused) {
  vtest::Game g = ptest::EnterGame("damaged");
  vtest::Assemble(g, "start", kRoundTrip);
  ptest::RunGame();
  std::string good = ptest::ReadBytes(ptest::SavePath("savedata\\velnor_0001.sav"));
  ASSERT_TRUE(persist::IsLoadableSave(ptest::SavePath("savedata\\velnor_0001.sav")));
  const size_t frames = persist::kSaveHeaderSize + 8 * 6 * 3;
  auto put = [](std::string s, size_t at, uint32_t v) {
    base::PutU32(reinterpret_cast<uint8_t*>(&s[at]), v);
    return s;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated header", good.substr(0, 1000)},
      {"truncated pool", good.substr(0, good.size() - 1)},
      {"global count past the end", put(good, 156, 0x10000000)},
      {"frame count above the limit", put(good, 144, 300)},
      {"frame top past the stack", put(good, frames + 168 + 136, 5000)},
      {"object that does not exist", put(good, frames, 0x5A5A5A5A)},
      {"code position past the code", put(good, frames + 168 + 128, 0x00FFFFFF)},
      {"object name without terminator", [&] {
         std::string s = good;
         std::memset(&s[frames], 'A', 128);
         return s;
       }()},
  };
  std::string path = ptest::SavePath("savedata\\velnor_0009.sav");
  for (const auto& c : cases) {
    ptest::WriteBytes(path, c.bytes);
    EXPECT_FALSE(persist::IsLoadableSave(path)) << c.what;
  }
  // load_slot answers -1 for such a file and the game goes on.
  vtest::Assemble(g, "start", R"(
.entry main
main:
  push_i 9
  bcall load_slot 1
  push_s "load_slot"
  bcallp debugout 2
  ret
)");
  ptest::NewProcess();
  g_log.clear();
  EXPECT_EQ(ptest::RunGame(), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"load_slot -1 "}));
}

// A file that turns bad between scheduling and loading: the box, and the
// state BeginRun left.
TEST(SaveLoad, LoadOfADamagedFileLeavesTheFreshRun) {
  vtest::Game g = ptest::EnterGame("latedamage");
  vtest::Assemble(g, "start", kRoundTrip);
  ptest::RunGame();
  std::string path = ptest::SavePath("savedata\\velnor_0001.sav");
  std::string good = ptest::ReadBytes(path);
  persist::ScheduleLoad(path);
  ptest::WriteBytes(path, good.substr(0, good.size() - 3));
  ptest::BeginRun();
  bool loaded = true;
  std::string boxes = ptest::CaptureBoxes([&] { loaded = persist::LoadSave(); });
  EXPECT_FALSE(loaded);
  EXPECT_NE(boxes.find("ロードに失敗しました"), std::string::npos) << boxes;
  EXPECT_EQ(rt::g_vm.game.count, 0);
  EXPECT_TRUE(persist::JustLoaded() && persist::SavingEnabled());
  EXPECT_EQ(persist::ResumeAfterLoad(), 0);
}

}  // namespace
