// End-to-end runs of the real runtime on game folders made at test time:
// which copy of the start object runs (seen in debugout.log), damaged
// archives and duplicate names (seen in the boxes echoed on standard error
// and the exit code), the run mode and the fast-read file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/fs/fixture.h"

namespace {

using fixture::ArchiveBytes;
using fixture::LoggingStart;
using vtest::WriteFile;

// velnor --headless --quit-after-ms=5000 [--boxes=...] on the game folder.
vtest::Run RunGame(const std::string& dir, const std::string& boxes = "") {
  // An empty boxes string adds no --boxes argument.
  std::vector<std::string> args;
  if (!boxes.empty()) args.push_back("--boxes=" + boxes);
  return vtest::RunVelnor(vtest::Game{dir}, args);
}

// The box line expected on standard error when data.arc is damaged; the whole text must appear.
const char kDamaged[] = "box ok error: ファイル[data]が破損しています。再インストールしてください";

// A game folder: the environment file beside the game, and (for development
// mode) an update folder with one file in it.
struct Game {
  // The member dir is constructed before this body runs, so files can be written straight into it.
  explicit Game(bool dev = true) {
    WriteFile(dir / "velnor.env", "TITLEBAR Test\n");
    // The readme keeps update non-empty; RunModeFromTheStartupFolders expects an empty update
    // folder not to give development mode.
    if (dev) WriteFile(dir / "update/readme.txt", "notes");
  }
  // Writes a start object at rel that logs the single line says.
  void Start(const std::string& rel, const std::string& says) { WriteFile(dir / rel, LoggingStart({says})); }
  // Same, but packed as the only member of an archive of the given format at rel.
  void Archive(const std::string& rel, int format, const std::string& member, const std::string& says) {
    WriteFile(dir / rel, ArchiveBytes(format, {{member, LoggingStart({says})}}));
  }
  vtest::TempDir dir;
};

// Each case lays out copies that log different words; the one line in debugout.log names the copy
// that ran.
TEST(FsEndToEnd, WhichCopyOfTheStartObjectRuns) {
  struct Case {
    const char* what;
    void (*lay)(Game*);
    const char* says;
  };
  const Case cases[] = {
      {"loose update beats an archive",
       [](Game* g) {
         g->Start("update/start.mjo", "update");
         g->Archive("data.arc", 3, "start.mjo", "data");
       },
       "update"},
      {"data2 beats data",
       [](Game* g) {
         g->Archive("data2.arc", 2, "start.mjo", "data2");
         g->Archive("data.arc", 1, "start.mjo", "data");
       },
       "data2"},
      {"the game folder itself comes first",
       [](Game* g) {
         g->Start("START.MJO", "root");
         g->Start("update/start.mjo", "update");
       },
       "root"},
      {"names match without case, in nested folders",
       [](Game* g) {
         g->Start("update/Sub/Start.Mjo", "update-sub");
         g->Start("data/start.mjo", "data");
       },
       "update-sub"},
      {"a member named in capitals",
       [](Game* g) { g->Archive("scenario.arc", 3, "START.MJO", "scenario"); }, "scenario"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh game folder, so no case sees another's files.
    Game g;
    c.lay(&g);
    vtest::Run r = RunGame(g.dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Exactly one line is expected; no line at all, or a second one, fails the case.
    EXPECT_EQ(vtest::LogLines(g.dir.path), std::vector<std::string>{c.says}) << r.err;
  }
}

// Each case damages a one-member archive while the start object stays loose in update, so an empty
// log shows the program ended before running it.
TEST(FsEndToEnd, DamagedArchiveEndsTheProgram) {
  struct Case {
    const char* what;
    int format;
    void (*damage)(std::string*);
  };
  // The damages are an extra zero byte at the end, byte 10 set to '9', and byte 19 set to 0x10,
  // each in the format its label names.
  const Case cases[] = {
      {"one byte too long", 1, [](std::string* s) { s->push_back('\0'); }},
      {"version digits of the magic", 2, [](std::string* s) { (*s)[10] = '9'; }},
      {"index larger than the file", 3, [](std::string* s) { (*s)[19] = 0x10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    g.Start("update/start.mjo", "ran");
    std::string arc = ArchiveBytes(c.format, {{"a.png", "data"}});
    c.damage(&arc);
    WriteFile(g.dir / "data.arc", arc);
    vtest::Run r = RunGame(g.dir.path);
    // These tests expect exit code 255 whenever a box ends the program.
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.err.find(kDamaged), std::string::npos) << r.err;
    EXPECT_TRUE(vtest::LogLines(g.dir.path).empty());
  }
}

TEST(FsEndToEnd, DuplicateNamesInALooseFolderAsk) {
  // The --boxes answer decides what the duplicate box does: cancel ends the program and retry goes
  // on.
  for (const char* answer : {"cancel", "retry"}) {
    SCOPED_TRACE(answer);
    Game g;
    g.Start("update/start.mjo", "ran");
    // x.png exists in two subfolders of update, and so does same.txt.
    WriteFile(g.dir / "update/a/x.png", "1");
    WriteFile(g.dir / "update/b/x.png", "2");
    WriteFile(g.dir / "update/a/same.txt", "1");
    WriteFile(g.dir / "update/b/same.txt", "2");
    vtest::Run r = RunGame(g.dir.path, answer);
    // Only the start of the box is matched, since the rest holds the game folder's full path.
    EXPECT_NE(r.err.find("box retry_cancel error: ファイル[ x.png ]が["), std::string::npos) << r.err;
    // Text files with duplicate names raise no box.
    EXPECT_EQ(r.err.find("same.txt"), std::string::npos) << r.err;
    bool cancelled = std::string(answer) == "cancel";
    EXPECT_EQ(r.exit_code, cancelled ? 255 : 0);
    EXPECT_EQ(vtest::LogLines(g.dir.path), cancelled ? std::vector<std::string>{} : std::vector<std::string>{"ran"});
  }
}

// The run mode shows as whether debugout.log is written: dev cases must have it and the others
// must not.
TEST(FsEndToEnd, DevelopmentOrReleaseMode) {
  struct Case {
    const char* what;
    void (*lay)(Game*);
    bool dev;
  };
  const Case cases[] = {
      {"a loose update folder", [](Game*) {}, true},
      {"no update folder", [](Game* g) { std::remove((g->dir / "update/readme.txt").c_str()); }, false},
      {"an empty update folder", [](Game* g) { std::remove((g->dir / "update/readme.txt").c_str()); }, false},
      {"a V3 fastdata archive after the update folder",
       [](Game* g) { WriteFile(g->dir / "fastdata.arc", ArchiveBytes(3, {{"a.png", "x"}})); }, false},
      {"a V2 fastdata archive after the update folder",
       [](Game* g) { WriteFile(g->dir / "fastdata.arc", ArchiveBytes(2, {{"a.png", "x"}})); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    // The start object is in the game folder itself, so it is found whatever lies in update.
    g.Start("start.mjo", "hello");
    c.lay(&g);
    vtest::Run r = RunGame(g.dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // No case may raise a box.
    EXPECT_EQ(r.err.find("box "), std::string::npos) << r.err;
    EXPECT_EQ(vtest::FileExists(g.dir / "debugout.log"), c.dev);
    if (c.dev) {
      EXPECT_EQ(vtest::LogLines(g.dir.path), std::vector<std::string>{"hello"});
    }
  }
}

TEST(FsEndToEnd, EnvironmentFileInsideAnArchiveOrMissing) {
  // Game(false) has no update folder.
  Game packed(false);
  std::remove((packed.dir / "velnor.env").c_str());
  // The environment file exists only as a member of fastdata.arc.
  WriteFile(packed.dir / "fastdata.arc", ArchiveBytes(3, {{"velnor.env", "TITLEBAR Packed\n"}}));
  packed.Start("start.mjo", "hello");
  vtest::Run r = RunGame(packed.dir.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;

  Game missing;
  std::remove((missing.dir / "velnor.env").c_str());
  missing.Start("start.mjo", "hello");
  r = RunGame(missing.dir.path);
  // Without any environment file, the program ends with 255 and the missing-file box.
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.err.find("box ok error: 起動に必要なファイルが不足しています。"), std::string::npos) << r.err;
}

TEST(FsEndToEnd, FastReadFileOnTheSameDriveLeavesOnlyTheSearchFolders) {
  // The same layout is run with and without fastread.inf; with it, the root start.mjo is not found
  // and data's copy runs.
  for (bool fastread : {false, true}) {
    SCOPED_TRACE(fastread);
    Game g;
    g.Start("start.mjo", "root");
    g.Start("data/start.mjo", "data");
    // The text after ';' is a comment, which leaves the folder name cache.
    if (fastread) WriteFile(g.dir / "fastread.inf", "cache ; the disk cache folder\n");
    vtest::Run r = RunGame(g.dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The fast-read file's folder is also the save root, where the log goes.
    EXPECT_EQ(vtest::LogLines(fastread ? g.dir.path + "/cache" : g.dir.path),
              std::vector<std::string>{fastread ? "data" : "root"});
  }
}

}  // namespace
