// One failure injected at every step of every write that each writer makes
// (quick saves, the settings store, glyph caches, screenshots, screen
// captures, the disk-cache copy of archives), run after run through the real
// binary where a player can reach the writer. After each run: no temporary
// file is left, every file of the writer is whole, a write that did not
// happen was stopped by the injected fault, and the writer reports the
// failure the way its owner says (a box, a line, or nothing at all).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/save_root.h"
#include "fs/fs.h"
#include "game_fixture.h"
#include "platform/file.h"

namespace {

namespace fsys = std::filesystem;

const char kWriteErrorBox[] = "ファイルの書き込みでエラーが発生しました";

// Each run reads its number from run.txt, so every run has something new to
// write whatever the writers of earlier runs managed to keep.
const char kRunNumber[] = R"SRC(
func $init() {}
int _f = text_open("run.txt");
int _n = text_read_int(_f);
text_close(_f);
)SRC";

// What a run left, as the loop sees it.
struct Outcome {
  vtest::Run run;
  std::string fault_path;  // the file the injected fault stopped, or ""
};

// A writer under test: how to make its game and run it, which files are its
// own, whether the run wrote them, and what a failed write must show.
struct Writer {
  const char* name;
  std::vector<plat::WriteStep> steps;              // the steps its writes go through
  std::function<vtest::Game()> make;
  std::function<vtest::Run(const vtest::Game&, int run, const std::string& fault)> run;
  std::function<std::string(const vtest::Game&)> folder;      // where its files and temporaries lie
  std::string only;  // the text its paths hold: the seam counts only its writes
  // Whether this run wrote the writer's file, given the state before it;
  // checks on the way that every file the writer has is whole.
  std::function<void(const vtest::Game&, std::string* state)> before = [](const vtest::Game&, std::string*) {};
  std::function<bool(const vtest::Game&, int run, const std::string& state)> written;
  std::string failure_report;  // shown when its write failed; "" for silence
  std::string success_report;  // shown only when its write succeeded; "" for none
};

const std::vector<plat::WriteStep> kAllSteps = {
    plat::WriteStep::kOpen,  plat::WriteStep::kWrite, plat::WriteStep::kShortWrite, plat::WriteStep::kNoSpace,
    plat::WriteStep::kFsync, plat::WriteStep::kClose, plat::WriteStep::kRename,     plat::WriteStep::kFolderSync};
const std::vector<plat::WriteStep> kUnsyncedSteps = {plat::WriteStep::kOpen,    plat::WriteStep::kWrite,
                                                     plat::WriteStep::kShortWrite, plat::WriteStep::kNoSpace,
                                                     plat::WriteStep::kClose,   plat::WriteStep::kRename};

std::string FaultPath(const std::string& err) {
  const std::string tag = "velnor: injected fault ";
  size_t at = err.find(tag);
  if (at == std::string::npos) return "";
  size_t in = err.find(" in writing ", at);
  size_t end = err.find('\n', in);
  return in == std::string::npos ? "" : err.substr(in + 12, end - in - 12);
}

std::vector<std::string> TempFiles(const std::string& folder) {
  std::vector<std::string> temps;
  std::error_code ec;
  for (auto it = fsys::recursive_directory_iterator(folder, ec); !ec && it != fsys::recursive_directory_iterator();
       it.increment(ec))
    if (plat::IsAtomicTempName(it->path().filename().string(), nullptr)) temps.push_back(it->path().string());
  return temps;
}

// Box lines and the runtime's own complaint lines, without the seam's.
std::string Complaints(const vtest::Run& r) {
  std::string out;
  size_t pos = 0;
  while (pos < r.err.size()) {
    size_t end = r.err.find('\n', pos);
    if (end == std::string::npos) end = r.err.size();
    std::string line = r.err.substr(pos, end - pos);
    // The start-up question after a run whose last settings write failed
    // is that earlier failure's consequence, as the settings store intends.
    bool earlier = line.find("前回のプログラム実行時に異常終了が確認されました") != std::string::npos;
    bool complaint = line.rfind("box ", 0) == 0 || line.rfind("velnor: ", 0) == 0;
    if (complaint && !earlier && line.find("injected fault") == std::string::npos) out += line + "\n";
    pos = end + 1;
  }
  return out + r.log;
}

// The loop every writer goes through: for each step, fail the writer's 1st,
// 2nd, ... call until a run makes fewer calls than that.
void TryEveryFault(const Writer& w) {
  vtest::Game g = w.make();
  int run = 1;
  std::string state;
  w.before(g, &state);
  vtest::Run first = w.run(g, run, "");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(w.written(g, run, state)) << "the writer wrote nothing in a run without faults\n" << first.err;
  for (plat::WriteStep step : w.steps) {
    int hits = 0, kept = 0;
    for (int n = 1; n <= 40; ++n) {
      std::string fault = std::string(plat::WriteStepName(step)) + ":" + std::to_string(n) + ":" + w.only;
      SCOPED_TRACE(std::string(w.name) + " " + fault);
      w.before(g, &state);
      vtest::Run r = w.run(g, ++run, fault);
      std::string path = FaultPath(r.err);
      bool hit = !path.empty();
      bool wrote = w.written(g, run, state);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(TempFiles(w.folder(g)), std::vector<std::string>{}) << "a temporary file was left";
      // A write that did not happen was stopped by the fault, never dropped on its own.
      if (!wrote) {
        EXPECT_TRUE(hit) << r.err;
      }
      std::string said = Complaints(r);
      if (!w.failure_report.empty()) {
        EXPECT_EQ(said.find(w.failure_report) != std::string::npos, hit) << said;
      } else {
        EXPECT_EQ(said, "") << "a writer that fails in silence spoke";
      }
      if (!w.success_report.empty()) {
        EXPECT_EQ(said.find(w.success_report) != std::string::npos, wrote && !hit) << said;
      }
      if (!hit) break;  // past the writer's last call
      EXPECT_NE(path.find(w.only), std::string::npos) << path;
      ++hits;
      kept += !wrote;
    }
    EXPECT_GE(hits, 1) << w.name << ": no " << plat::WriteStepName(step) << " call reached the writer";
    // After the rename the new file is in place: a failed folder sync keeps it.
    if (step != plat::WriteStep::kFolderSync) {
      EXPECT_GE(kept, 1) << w.name << ": no failure kept the old file";
    }
  }
}

// ---- the writers ----------------------------------------------------------

vtest::Run PlayRun(const vtest::Game& g, int run, const std::string& fault, std::vector<std::string> args,
                   const std::string& input = "") {
  std::remove((g.dir + "/debugout.log").c_str());
  vtest::WriteFile(g, "run.txt", std::to_string(run) + "\n");
  vtest::Launch l;
  l.env = vtest::GameEnvironment(g);
  l.env.push_back(fault.empty() ? "VELNOR_FAULT" : "VELNOR_FAULT=" + fault);
  if (!input.empty()) {
    vtest::WriteFile(g, "input.txt", input);
    args.push_back("--input=" + g.dir + "/input.txt");
  }
  l.args = args;
  return vtest::Play(g, l);
}

std::string FileOrAbsent(const std::string& path) {
  return vtest::FileExists(path) ? vtest::ReadFile(path) : std::string("\x01" "absent");
}

bool IsWholeSave(const std::string& bytes) {
  return bytes.size() >= 41952 && bytes.compare(0, 16, std::string("VelnorSavV1.103\0", 16)) == 0;
}

// The value of a name in the settings files of the game, or -1.
int StoredSetting(const vtest::Game& g, const std::string& name) {
  std::error_code ec;
  for (auto it = fsys::recursive_directory_iterator(g.dir + "/.config", ec);
       !ec && it != fsys::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".ini" || plat::IsAtomicTempName(it->path().filename().string(), nullptr)) continue;
    std::string text = vtest::ReadFile(it->path().string());
    size_t at = text.find("\n" + name + "=");
    if (at == std::string::npos && text.rfind(name + "=", 0) == 0) at = static_cast<size_t>(-1);
    if (at == std::string::npos) continue;
    size_t value = at + 1 + name.size() + 1;
    return std::atoi(text.c_str() + value);
  }
  return -1;
}

// A writer whose game is one compiled start script after the run number,
// played without options.
Writer Base(const char* name, std::vector<plat::WriteStep> steps, const std::string& folder_name,
            const std::string& env, const std::string& body, bool dev = true) {
  Writer w;
  w.name = name;
  w.steps = std::move(steps);
  w.make = [=] {
    vtest::Game g = vtest::MakeGame(folder_name, env, dev);
    EXPECT_TRUE(vtest::Compile(g, "start", std::string(kRunNumber) + body));
    return g;
  };
  w.run = [](const vtest::Game& g, int run, const std::string& fault) { return PlayRun(g, run, fault, {}); };
  return w;
}

Writer QuickSaves() {
  Writer w = Base("quick saves", kAllSteps, "fault_quick", "TITLEBAR quick\nQENMENU 1\n", R"SRC(
int @v;
@v = _n;
save_enable();
snapshot_arm();
save_point("quick");
wait(800);
system_end();
)SRC");
  w.run = [](const vtest::Game& g, int run, const std::string& fault) {
    return PlayRun(g, run, fault, {"--boxes="}, "100 menu 40045\n");
  };
  w.folder = [](const vtest::Game& g) { return g.dir + "/savedata"; };
  w.only = "/savedata/velnor_quick";
  // The state: the file the next quick save goes to and its bytes.
  w.before = [](const vtest::Game& g, std::string* state) {
    int index = (std::max(StoredSetting(g, "QuickNum"), 0) + 1) % 8;
    std::string path = g.dir + "/savedata/velnor_quick" + std::to_string(index) + ".sav";
    *state = path + "\n" + FileOrAbsent(path);
  };
  w.written = [](const vtest::Game& g, int, const std::string& state) {
    for (int i = 0; i < 8; ++i) {
      std::string path = g.dir + "/savedata/velnor_quick" + std::to_string(i) + ".sav";
      if (vtest::FileExists(path)) {
        EXPECT_TRUE(IsWholeSave(vtest::ReadFile(path))) << path;
      }
    }
    std::string path = state.substr(0, state.find('\n'));
    bool wrote = FileOrAbsent(path) != state.substr(state.find('\n') + 1);
    // The counter moves only past a quick save that was written.
    int index = std::atoi(path.c_str() + path.rfind("quick") + 5);
    if (!wrote) {
      EXPECT_NE(StoredSetting(g, "QuickNum"), index);
    }
    return wrote;
  };
  w.failure_report = kWriteErrorBox;
  w.success_report = "クイックセーブしました";
  return w;
}

Writer SettingsStore() {
  Writer w = Base("settings", kUnsyncedSteps, "fault_settings", "TITLEBAR settings\n", R"SRC(
reg_write_int("Runs", _n);
system_end();
)SRC");
  w.folder = [](const vtest::Game& g) { return g.dir + "/.config"; };
  w.only = "/.config/";
  // Every write rewrites the whole file: the value is this run's, or, when
  // its own write failed, the last run's; the other values stay readable.
  w.written = [](const vtest::Game& g, int run, const std::string&) {
    int runs = StoredSetting(g, "Runs");
    EXPECT_TRUE(runs == run || runs == run - 1 || run == 1) << runs << " in run " << run;
    EXPECT_NE(StoredSetting(g, "WinStat"), -1) << "a value of the file was lost";
    return runs == run;
  };
  return w;
}

Writer GlyphCaches() {
  Writer w = Base("glyph caches", kUnsyncedSteps, "fault_glyphs", "TITLEBAR glyphs\n", R"SRC(
font_cache("IPAGothic", 24, 12);
font_antialias(1);
fontout_font("IPAGothic", 24, 12);
fontout_locate(page_create(64, 64), 0, 0);
fontout(string_mid("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん", _n % 46, 1));
font_cache("", 0, 0);
system_end();
)SRC");
  w.run = [](const vtest::Game& g, int run, const std::string& fault) { return PlayRun(g, run, fault, {}); };
  w.folder = [](const vtest::Game& g) { return g.dir + "/savedata"; };
  w.only = ".fcd";
  w.before = [](const vtest::Game& g, std::string* state) {
    *state = FileOrAbsent(g.dir + "/savedata/fc_IPAGothic_048x096.fcd");
  };
  w.written = [](const vtest::Game& g, int, const std::string& state) {
    std::string now = FileOrAbsent(g.dir + "/savedata/fc_IPAGothic_048x096.fcd");
    const size_t fixed = 327960;
    bool whole = now.size() >= fixed && now.size() == fixed + (static_cast<uint8_t>(now[327952]) |
                                                                 static_cast<uint8_t>(now[327953]) << 8 |
                                                                 static_cast<uint8_t>(now[327954]) << 16);
    EXPECT_TRUE(whole) << now.size();
    return now != state;
  };
  return w;
}

// The screen of run n: one colour over the whole screen.
const char kColouredScreen[] = R"SRC(
int _p = page_create(640, 480);
grp_boxfill(_p, 0, 0, 640, 480, (_n * 7919) & 0xFFFFFF);
sprite_move(sprite_create(_p), 0, 0);
wait(300);
)SRC";

Writer Screenshots() {
  Writer w = Base("screenshots", kAllSteps, "fault_screenshot", "TITLEBAR shot\n",
                  std::string(kColouredScreen) + "system_end();\n");
  w.make = [make = w.make] {
    vtest::Game g = make();
    fsys::create_directories(g.dir + "/shots");
    return g;
  };
  w.run = [](const vtest::Game& g, int run, const std::string& fault) {
    return PlayRun(g, run, fault, {"--screenshot=" + g.dir + "/shots/shot.png"});
  };
  w.folder = [](const vtest::Game& g) { return g.dir + "/shots"; };
  w.only = "/shots/shot.png";
  w.written = [](const vtest::Game& g, int run, const std::string&) {
    vtest::Pixels px;
    EXPECT_TRUE(vtest::ReadPng(g.dir + "/shots/shot.png", &px)) << "the screenshot is not whole";
    return !px.empty() && px.At(320, 240) == ((static_cast<uint32_t>(run) * 7919) & 0xFFFFFF);
  };
  w.failure_report = "velnor: no screen to write to";
  return w;
}

// The capture menu command writes the shown image under "savedata" by the
// game's name and the time; a failure is the box "エラーです".
Writer Captures() {
  Writer w = Base("captures", kAllSteps, "fault_capture", "TITLEBAR capture\n",
                  std::string(kColouredScreen) + "wait(300);\nsystem_end();\n", false);
  w.run = [](const vtest::Game& g, int run, const std::string& fault) {
    return PlayRun(g, run, fault, {"--boxes="}, "350 menu 40007\n");
  };
  w.folder = [](const vtest::Game& g) { return g.dir + "/savedata"; };
  w.only = "/Capture_";
  w.before = [](const vtest::Game& g, std::string*) {
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(g.dir + "/savedata", ec))
      if (e.path().filename().string().rfind("Capture_", 0) == 0) fsys::remove(e.path(), ec);
  };
  w.written = [](const vtest::Game& g, int run, const std::string&) {
    bool wrote = false;
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(g.dir + "/savedata", ec)) {
      std::string name = e.path().filename().string();
      if (name.rfind("Capture_", 0) != 0 || plat::IsAtomicTempName(name, nullptr)) continue;
      vtest::Pixels px;
      EXPECT_TRUE(vtest::ReadPng(e.path().string(), &px)) << name << " is not whole";
      wrote = !px.empty() && px.At(320, 240) == ((static_cast<uint32_t>(run) * 7919) & 0xFFFFFF);
    }
    return wrote;
  };
  w.failure_report = "エラーです";
  return w;
}

// The disk cache copies archives only from a slow drive, which a test
// cannot make: the copy is tried in process, through the same start-up
// calls and the same seam.
vtest::Run CacheInProcess(const vtest::Game& g, int run, const std::string& fault) {
  vtest::Run r;
  size_t colon = fault.find(':'), second = fault.find(':', colon + 1);
  for (int i = 1; i <= static_cast<int>(plat::WriteStep::kFolderSync); ++i)
    if (!fault.empty() && fault.substr(0, colon) == plat::WriteStepName(static_cast<plat::WriteStep>(i)))
      plat::InjectWriteFault(static_cast<plat::WriteStep>(i), std::atoi(fault.c_str() + colon + 1),
                             fault.substr(second + 1));
  // A newer original each run: the copy must be made again.
  vtest::WriteFile(g, "packed/member.txt", "run " + std::to_string(run) + "\n");
  vtest::Run packed = vtest::RunTool("velnor-arc", {"pack", g.dir + "/data.arc", g.dir + "/packed"}, g.dir);
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  struct timespec later[2] = {{0, UTIME_OMIT}, {1000000000L + run * 10L, 0}};
  ::utimensat(AT_FDCWD, (g.dir + "/data.arc").c_str(), later, 0);
  std::remove((g.dir + "/debugout.log").c_str());
  char old[4096];
  EXPECT_NE(::getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(::chdir(g.dir.c_str()), 0);
  ::testing::internal::CaptureStderr();
  vfs::ResetFileSystem();
  base::SetSaveRoot("");
  vfs::SetSlowDriveOverride(1);
  vfs::RegisterStartupFolders();
  vfs::SetupBaseFolder();
  vfs::CacheArchive("data");
  r.err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(::chdir(old), 0);
  plat::InjectWriteFault(plat::WriteStep::kNone, 0);
  r.exit_code = 0;
  r.log = vtest::ReadLog(g);
  return r;
}

Writer DiskCache() {
  Writer w;
  w.name = "disk cache";
  w.steps = kAllSteps;
  w.make = [] {
    vtest::Game g = vtest::MakeGame("fault_cache", "TITLEBAR cache\n");
    vtest::WriteFile(g, "fastread.inf", g.dir + "/cache\n");
    return g;
  };
  w.run = CacheInProcess;
  w.folder = [](const vtest::Game& g) { return g.dir + "/cache"; };
  w.only = "/cache/data.arc";
  // A copy is the original byte for byte with its time; a failed copy is
  // removed, so that the original, not a stale copy, is read.
  w.written = [](const vtest::Game& g, int, const std::string&) {
    std::string copy = g.dir + "/cache/data.arc";
    if (!vtest::FileExists(copy)) return false;
    EXPECT_EQ(vtest::ReadFile(copy), vtest::ReadFile(g.dir + "/data.arc"));
    struct stat a, b;
    EXPECT_TRUE(::stat(copy.c_str(), &a) == 0 && ::stat((g.dir + "/data.arc").c_str(), &b) == 0 &&
                a.st_mtim.tv_sec == b.st_mtim.tv_sec);
    return true;
  };
  w.failure_report = "velnor: cannot cache data.arc";
  return w;
}

class WriterFaults : public ::testing::TestWithParam<Writer (*)()> {};

TEST_P(WriterFaults, EveryFailureLeavesTheOldFileWholeAndIsReportedAsItsOwnerSays) { TryEveryFault(GetParam()()); }

std::string WriterName(const ::testing::TestParamInfo<Writer (*)()>& info) {
  static const char* const kNames[] = {"QuickSaves", "Settings", "GlyphCaches", "Screenshots", "Captures", "DiskCache"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaults,
                         ::testing::Values(&QuickSaves, &SettingsStore, &GlyphCaches, &Screenshots, &Captures,
                                           &DiskCache),
                         WriterName);

}  // namespace
