// The search order in process: priorities, name matching, loose-folder
// rules, re-registration, streams bounded to their member, the run-mode
// decision and the disk cache.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/run_mode.h"
#include "fs/fs.h"
#include "platform/box.h"
#include "tests/fs/fixture.h"

namespace {

using fixture::ArchiveBytes;
using vtest::Sjis;
using vtest::WriteFile;

// A game folder that is the working folder for the test's duration.
class SearchTest : public ::testing::Test {
 public:
  // Relative names such as "update" and "data.arc" resolve against the working folder, so each
  // test moves into its own temp folder and TearDown moves back.
  void SetUp() override {
    char buf[4096];
    // If getcwd fails, the saved folder is ".", and TearDown changes to that.
    old_cwd_ = ::getcwd(buf, sizeof buf) ? buf : ".";
    ASSERT_EQ(::chdir(dir_.path.c_str()), 0);
    // The file system keeps registered folders between calls; resetting here and in TearDown
    // starts every test with none.
    vfs::ResetFileSystem();
    plat::SetHeadless(true);
    // Headless boxes print to standard error, and an empty answer list leaves no answers over from
    // an earlier test.
    plat::SetBoxAnswers("");
  }
  void TearDown() override {
    vfs::ResetFileSystem();
    // TearDown runs before dir_ is destroyed, so the test leaves the folder before it is removed.
    ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
  }
  void File(const std::string& rel, const std::string& data) { WriteFile(dir_ / rel, data); }
  void Archive(const std::string& rel, int format, const std::vector<std::pair<std::string, std::string>>& m) {
    WriteFile(dir_ / rel, ArchiveBytes(format, m));
  }
  // Returns "(none)" when no copy is found, so a case can expect absence as a string.
  static std::string Read(const char* name) {
    vfs::FfFile* f = vfs::FfopenTry(name, "rb");
    if (!f) return "(none)";
    // Sized from the file's size, then cut to what FfRead actually returned.
    std::string s(static_cast<size_t>(f->size), '\0');
    s.resize(vfs::FfRead(f, s.data(), s.size()));
    vfs::FfClose(f);
    return s;
  }
  // Same order as program start: the startup folders, then the base folder, then the content
  // folders.
  void StartUp() {
    vfs::RegisterStartupFolders();
    vfs::SetupBaseFolder();
    vfs::RegisterContentFolders();
  }

  // Destroyed after TearDown, which removes the game folder and all it holds.
  vtest::TempDir dir_;
  std::string old_cwd_;
};

TEST_F(SearchTest, PriorityBetweenBaseUpdateArchivesAndFolders) {
  File("update/a.png", "update");
  File("update/r.png", "update");
  File("r.png", "root");
  Archive("data2.arc", 2, {{"a.png", "data2"}, {"b.png", "data2"}});
  Archive("data.arc", 3, {{"a.png", "data"}, {"b.png", "data"}, {"c.png", "data"}});
  File("scenario/c.png", "scenario");
  File("voice/d.png", "voice");
  StartUp();
  const struct {
    const char* name;
    const char* from;
  } cases[] = {
      {"A.PNG", "update"},    // loose update beats every archive; any case
      {"r.png", "root"},      // the base folder is tried first
      {"B.png", "data2"},     // data2 before data
      {"c.PNG", "scenario"},  // scenario before data
      {"d.png", "voice"},
      {"e.png", "(none)"},
  };
  // Names are looked up without case; each case states which copy answered.
  for (const auto& c : cases) EXPECT_EQ(Read(c.name), c.from) << c.name;
}

TEST_F(SearchTest, AudioAndFolderNames) {
  File("update/se.ogg", "update");
  File("se.ogg", "root");
  File("only.wav", "root");
  File("sub/bg.png", "root-sub");
  File("sub/se2.ogg", "root-sub");
  File("update/bg.png", "update");
  File("update/se2.ogg", "update");
  StartUp();
  const struct {
    const char* name;
    const char* from;
  } cases[] = {
      {"se.OGG", "update"},       // audio: the search folders first
      {"only.wav", "root"},       // ... then the base folder
      {"sub\\bg.png", "root-sub"},  // a folder part: only the base folder
      {"sub\\se2.ogg", "(none)"},   // an audio name with a folder part: never
      {"nothing\\bg.png", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.name), c.from) << c.name;
}

// Checks the metadata calls on one loose file, one archive member, and one name that is both
// archived and loose lower in the order.
TEST_F(SearchTest, SizePathTimeAndExistence) {
  File("update/loose.png", "12345");
  Archive("data.arc", 2, {{"member.png", "123"}, {"both.png", "archived"}});
  File("slowdata/both.png", "loose, lower priority");
  // Leaves the access time as it is and sets the modification time to 1700000000 s plus 500 ns.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "slowdata/both.png").c_str(), times, 0), 0);
  StartUp();
  EXPECT_EQ(vfs::Ffsize("LOOSE.png"), 5);
  EXPECT_EQ(vfs::Ffsize("member.png"), 3);
  // A missing name has size 0.
  EXPECT_EQ(vfs::Ffsize("none.png"), 0);
  EXPECT_EQ(vfs::Ffexists("Member.PNG"), 1);
  EXPECT_EQ(vfs::Ffexists("none.png"), 0);
  std::string path;
  EXPECT_TRUE(vfs::Ffpath("member.png", &path));
  // An archive member's path is the archive's own, ending in "\data.arc" (9 characters); these
  // paths use backslashes.
  EXPECT_EQ(path.substr(path.size() - 9), "\\data.arc");
  EXPECT_TRUE(vfs::Ffpath("loose.png", &path));
  EXPECT_EQ(path.substr(path.size() - 17), "\\update\\loose.png");
  // The path of a loose file opens as an ordinary FILE.
  FILE* f = vfs::OpenPath(path.c_str());
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(vfs::Ffpath("none.png", &path));
  // A failed lookup also clears the output path.
  EXPECT_TRUE(path.empty());
  // Archives answer no time: a member's is 0, and a name that is also loose
  // further down the order takes the loose file's (1601-based, 100 ns).
  EXPECT_EQ(vfs::Fftime("member.png"), 0u);
  // The seconds since 1970 plus 11644473600 seconds back to 1601, counted in 100 ns units; the 500
  // ns add 5 units.
  EXPECT_EQ(vfs::Fftime("both.png"), (1700000000ull + 11644473600ull) * 10000000ull + 5);
  // Reading still takes the archived copy, which comes first in the order.
  EXPECT_EQ(Read("both.png"), "archived");
}

// a.txt is 18 bytes ("line one", CR LF, "line two"), and reads and seeks must stay within those
// bytes and never reach b.txt.
TEST_F(SearchTest, ArchiveStreamsStayInsideTheirMember) {
  Archive("data.arc", 1, {{"a.txt", "line one\r\nline two"}, {"b.txt", "NEXT MEMBER"}});
  StartUp();
  vfs::FfFile* f = vfs::FfopenTry("a.txt", "rt");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_NE(vfs::FfGets(f, line, sizeof line), nullptr);
  // Text mode turns CR LF into LF.
  EXPECT_STREQ(line, "line one\n");
  ASSERT_NE(vfs::FfGets(f, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "line two");
  // The third read starts at the member's end, so it returns null rather than b.txt's text.
  EXPECT_EQ(vfs::FfGets(f, line, sizeof line), nullptr);
  // Seeks past the end or before the start fail.
  EXPECT_FALSE(vfs::FfSeek(f, 1, SEEK_END));
  EXPECT_FALSE(vfs::FfSeek(f, -1, SEEK_SET));
  // 3 bytes before the end is offset 15, where "two" starts.
  ASSERT_TRUE(vfs::FfSeek(f, -3, SEEK_END));
  char buf[64];
  EXPECT_EQ(vfs::FfRead(f, buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "two");
  // At the member's end a read gives 0 bytes, although b.txt follows in the archive.
  EXPECT_EQ(vfs::FfRead(f, buf, sizeof buf), 0u);
  vfs::FfClose(f);
}

// Which loose files and folders indexing leaves out, shown by which names Ffexists finds.
TEST_F(SearchTest, LooseFolderRules) {
  File("data/.hidden.png", "x");
  File("data/.hid/in.png", "x");
  File("data/a.png", "a");
  File("data/link.lnk", "x");
  File("data/tool.EXE", "x");
  File("data/noext", "n");
  File("data/backup_old/b.png", "x");
  File("data/Backup/c.png", "c");
  File("data/DebugInfo/d.png", "x");
  File("data/MDB/e.png", "x");
  File("data/f./f.png", "x");
  File(std::string("data/") + "\xF0\x9F\x98\x80.png", "emoji");  // no CP932 form: left out
  File("data/日本語.png", "ja");
  File("slowdata/x.dll", "x");
  File("slowdata/y.BAT", "x");
  StartUp();
  const struct {
    const char* name;
    bool found;
  } cases[] = {{".hidden.png", false}, {"in.png", false}, {"a.png", true},  {"link.lnk", false},
               {"tool.exe", false},    {"noext", true},   {"b.png", false}, {"c.png", true},
               {"d.png", false},       {"e.png", false},  {"f.png", false}, {"x.dll", false}};
  for (const auto& c : cases) EXPECT_EQ(vfs::Ffexists(c.name) == 1, c.found) << c.name;
  // The Japanese name is found when asked for by its CP932 bytes, with the extension in another
  // case.
  EXPECT_EQ(Read(Sjis("日本語.PNG").c_str()), "ja");
  // A folder with nothing to index registers as -1 and is not added.
  EXPECT_EQ(vfs::AddSearchFolder("slowdata", 0), -1);
}

// Loose folders are added directly, without StartUp; each duplicate name that is not text raises
// one box.
TEST_F(SearchTest, DuplicatesInOneFolderRaiseABoxEachExceptText) {
  File("data/a/x.png", "first");
  File("data/b/X.PNG", "second");
  File("data/a/n.txt", "first");
  File("data/b/n.txt", "second");
  File("data2/x.png", "other folder");  // duplicates across folders are fine
  ::testing::internal::CaptureStderr();
  // A loose folder registers as 0.
  EXPECT_EQ(vfs::AddSearchFolder("data", 0), 0);
  EXPECT_EQ(vfs::AddSearchFolder("data2", 0), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string game = dir_.path;
  // The box writes the game path with backslashes, so the expected text does the same.
  for (char& c : game)
    if (c == '/') c = '\\';
  // The expected box names the file as X.PNG and gives both folders, a before b.
  std::string box = ": ファイル[ X.PNG ]が[ " + game + "\\data\\a ]と[ " + game + "\\data\\b ]に存在します\n";
  EXPECT_NE(err.find(box), std::string::npos) << err;
  // The first and last "box " are at the same place only when exactly one box was printed.
  EXPECT_EQ(err.find("box "), err.rfind("box ")) << "one box only: " << err;
  EXPECT_EQ(err.find("n.txt"), std::string::npos) << err;
  EXPECT_EQ(Read("x.png"), "first");  // the first row in scan order wins
  EXPECT_EQ(Read("n.txt"), "first");
}

// Re-adding a registered folder rescans it where it stands, dropping it removes it, and adding it
// after a drop still puts it before extra here.
TEST_F(SearchTest, ReRegistrationRescansInPlaceAndDropForgets) {
  File("data/x.png", "data");
  File("extra/y.png", "extra");
  EXPECT_EQ(vfs::AddSearchFolder("data", 0), 0);
  EXPECT_EQ(vfs::AddSearchFolder("extra", 0), 0);
  EXPECT_EQ(Read("y.png"), "extra");
  File("data/y.png", "data, added later");
  // The same folder under another case; the rescan picks up the new y.png.
  EXPECT_EQ(vfs::AddSearchFolder("DATA", 0), 0);  // names compare without case
  EXPECT_EQ(Read("y.png"), "data, added later");  // keeps its place before extra
  vfs::DropSearchFolder("data");
  EXPECT_EQ(Read("x.png"), "(none)");
  EXPECT_EQ(Read("y.png"), "extra");
  // Added again after the drop, it answers for y.png ahead of extra.
  EXPECT_EQ(vfs::AddSearchFolder("data", 0), 0);
  EXPECT_EQ(Read("y.png"), "data, added later");
  // A 32-bit archive already loaded is left alone; a dropped one reloads.
  Archive("arc.arc", 2, {{"z.png", "arc"}});
  // The archive arc.arc registers as 1 under the name "arc".
  EXPECT_EQ(vfs::AddSearchFolder("arc", 0), 1);
  // A second add of an archive already loaded still returns 1.
  EXPECT_EQ(vfs::AddSearchFolder("arc", 0), 1);
  vfs::DropSearchFolder("arc");
  EXPECT_EQ(Read("z.png"), "(none)");
  // After the drop the archive loads again and z.png is back.
  EXPECT_EQ(vfs::AddSearchFolder("arc", 0), 1);
  EXPECT_EQ(Read("z.png"), "arc");
}

// The run mode that RegisterStartupFolders sets for each startup layout.
TEST_F(SearchTest, RunModeFromTheStartupFolders) {
  const struct {
    const char* what;
    void (*make)(SearchTest*);
    bool dev;
  } cases[] = {
      {"nothing", [](SearchTest*) {}, false},
      {"loose update", [](SearchTest* t) { t->File("update/a.png", "x"); }, true},
      {"empty update folder", [](SearchTest* t) { ::mkdir((t->dir_ / "update").c_str(), 0755); }, false},
      {"loose fastdata3", [](SearchTest* t) { t->File("fastdata3/a.png", "x"); }, true},
      {"loose update, then a V3 fastdata archive",
       [](SearchTest* t) {
         t->File("update/a.png", "x");
         t->Archive("fastdata.arc", 3, {{"a.png", "y"}});
       },
       false},
      {"loose update, then a V2 fastdata archive",
       [](SearchTest* t) {
         t->File("update/a.png", "x");
         t->Archive("fastdata.arc", 2, {{"a.png", "y"}});
       },
       true},
      {"V3 update12 archive", [](SearchTest* t) { t->Archive("update12.arc", 3, {{"a.png", "y"}}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first empties the game folder and resets the file system.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path)) std::filesystem::remove_all(e.path());
    vfs::ResetFileSystem();
    c.make(this);
    // The mode is set to the opposite of the expected value first, so the check passes only if
    // registration itself sets it.
    base::SetDevMode(!c.dev);
    vfs::RegisterStartupFolders();
    EXPECT_EQ(base::IsDevMode(), c.dev);
  }
}

// A fastread.inf that names a folder on the same drive leaves no base folder and no disk cache.
TEST_F(SearchTest, FastReadFileOnTheSameDriveSetsNoBaseFolder) {
  File("update/a.png", "x");
  // Lines starting with ';', text after '//', blank lines and surrounding blanks are dropped,
  // which leaves the single line cache.
  File("fastread.inf", "; the cache\n\n  cache // on the same drive \n");
  File("root.png", "root");
  vfs::RegisterStartupFolders();
  vfs::SetupBaseFolder();
  EXPECT_EQ(vfs::BaseFolder(), "");
  EXPECT_EQ(vfs::DiskCacheFolder(), "");
  // With no base folder, the root file is not found.
  EXPECT_EQ(vfs::Ffexists("root.png"), 0);
  EXPECT_EQ(vfs::FastReadLines(), std::vector<std::string>{"cache"});
}

// With the drive treated as slow, archives are copied to the disk cache and refreshed from their
// originals.
TEST_F(SearchTest, DiskCacheCopiesArchivesFromASlowDrive) {
  File("update/a.png", "x");
  // fastread.txt gives the cache folder as an absolute path.
  File("fastread.txt", dir_.path + "/cache\n");
  Archive("data.arc", 3, {{"m.png", "original"}});
  // Makes the game folder's drive count as slow, so a cache folder is set up.
  vfs::SetSlowDriveOverride(1);
  vfs::RegisterStartupFolders();
  vfs::SetupBaseFolder();
  EXPECT_EQ(vfs::DiskCacheFolder(), dir_.path + "/cache");
  const std::string copy = dir_ / "cache/data.arc";
  // Runs one caching pass for data and returns the box text it printed.
  auto cache = [&] {
    ::testing::internal::CaptureStderr();
    vfs::CacheArchive("data");
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_NE(cache().find("[data]が新規に作成されました。キャッシュします"), std::string::npos);
  EXPECT_EQ(vtest::ReadFile(copy), vtest::ReadFile(dir_ / "data.arc"));
  // A copy that is up to date prints nothing.
  EXPECT_EQ(cache(), "");  // up to date
  Archive("data.arc", 3, {{"m.png", "updated"}});
  // The new modification time is 10 s in the future, so the original is newer than the copy
  // whatever the timestamp granularity.
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
  ::utimensat(AT_FDCWD, (dir_ / "data.arc").c_str(), later, 0);
  EXPECT_NE(cache().find("[data]が更新されました。キャッシュします"), std::string::npos);
  // The copy is what registration opens: the base folder is tried first.
  ::unlink((dir_ / "data.arc").c_str());
  // With the original gone, registration still opens the cached copy and returns 2.
  EXPECT_EQ(vfs::AddSearchFolder("data", 0), 2);
  EXPECT_EQ(Read("m.png"), "updated");
  // The original gone: the copy is removed after the retries.
  EXPECT_NE(cache().find("[data]のオリジナルファイルが開けません。キャッシュを消去します"), std::string::npos);
  EXPECT_FALSE(vtest::FileExists(copy));
}

// A reader thread looks up an archived name while the main thread re-registers data 200 times.
TEST_F(SearchTest, LookupsFromOtherThreadsWhileFoldersChange) {
  File("data/a.png", "loose");
  Archive("voice.arc", 3, {{"v.ogg", "voice"}});
  StartUp();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop) {
      std::string v = Read("v.ogg");
      // Any answer other than "voice", "(none)" included, counts as wrong.
      if (v != "voice") ++wrong;
    }
  });
  // Each re-registration rescans data in place while the reader runs.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(vfs::AddSearchFolder("data", 0), 0);
    EXPECT_EQ(Read("a.png"), "loose");
  }
  stop = true;
  reader.join();
  // No read may miss v.ogg, which sits in an archive the rescans do not touch.
  EXPECT_EQ(wrong, 0);
}

}  // namespace
