// Start-up of the file system: the update and fastdata folders that decide
// development or release mode, the base folder and the fast-read file, the
// content folders, and the disk cache that copies archives from a slow drive
// to a folder on a fast one.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/log.h"
#include "base/run_mode.h"
#include "fs/names.h"
#include "fs/os_path.h"
#include "fs/search_state.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"

namespace vfs {
namespace {

// Registers name12 ... name1, name; calls fn with each result.
template <typename Fn>
void RegisterGroup(const char* group, Fn&& fn) {
  char name[64];
  for (int i = 12; i >= 0; --i) {
    if (i > 0) std::snprintf(name, sizeof name, "%s%d", group, i);
    else std::snprintf(name, sizeof name, "%s", group);
    fn(name);
  }
}

void NoteMode(int result) {
  std::lock_guard<std::mutex> guard(FsLock());
  if (result == 0) g_fs.mode = RunMode::kDevelopment;
  else if (result == 2) g_fs.mode = RunMode::kRelease;
}

// The working folder as a base folder: its CP932 path, or "." when it has
// none (the working folder does not change after start-up).
void UseWorkingFolderAsBase() {
  std::string os = WorkingFolder();
  std::string text;
  if (!Cp932PathOf(os, &text)) {
    text = ".";
    os = ".";
  }
  std::lock_guard<std::mutex> guard(FsLock());
  SetBaseFolderLocked(text, os);
}

// One fast-read line: comments from ";" and "//" cut, then bytes of 0x20 and
// below trimmed at both ends.
std::string FastReadLine(const char* line) {
  std::string s = line;
  for (size_t i = 0; i < s.size(); i += plat::CharLen(s.c_str() + i)) {
    if (s[i] == ';' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/')) {
      s.resize(i);
      break;
    }
  }
  size_t a = 0, b = s.size();
  while (a < b && static_cast<uint8_t>(s[a]) <= 0x20) ++a;
  while (b > a && static_cast<uint8_t>(s[b - 1]) <= 0x20) --b;
  return s.substr(a, b - a);
}

// The file system a folder lies on.
bool DeviceOf(std::string path, dev_t* dev) {
  struct stat st;
  while (::stat(path.c_str(), &st) != 0) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) path = ".";
    else if (slash == 0) path = "/";
    else path.resize(slash);
    if (path == "." || path == "/") return ::stat(path.c_str(), &st) == 0 && (*dev = st.st_dev, true);
  }
  *dev = st.st_dev;
  return true;
}

// A drive worth caching from: read-only mounts (discs), network and
// user-space file systems.
bool IsSlowDrive(const std::string& folder) {
  struct statvfs vfs;
  if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  static const unsigned long kSlow[] = {0x6969, 0x517B, 0xFF534D42, 0xFE534D42, 0x65735546,
                                        0x9660, 0x15013346, 0x73757245, 0x5346414F, 0x01021997};
  for (unsigned long t : kSlow)
    if (static_cast<unsigned long>(fs.f_type) == t) return true;
  return false;
}

}  // namespace

void RegisterStartupFolders() {
  {
    std::lock_guard<std::mutex> guard(FsLock());
    g_fs.mode = RunMode::kUndecided;
  }
  // Until the base folder is decided, the working folder stands in for it,
  // so that an environment file beside the game is found.
  UseWorkingFolderAsBase();
  RegisterGroup("update", [](const char* n) { NoteMode(AddSearchFolder(n, 0)); });
  RegisterGroup("fastdata", [](const char* n) { NoteMode(AddSearchFolder(n, 0)); });
  std::lock_guard<std::mutex> guard(FsLock());
  if (g_fs.mode == RunMode::kUndecided) g_fs.mode = RunMode::kRelease;
  base::SetDevMode(g_fs.mode == RunMode::kDevelopment);
}

std::vector<std::string> FastReadLines() {
  std::vector<std::string> lines;
  FILE* f = OpenRegularFile("fastread.inf");
  if (!f) f = OpenRegularFile("fastread.txt");
  if (!f) return lines;
  FfFile stream;
  stream.fp = f;
  struct stat st;
  stream.size = ::fstat(::fileno(f), &st) == 0 ? st.st_size : 0;
  char line[512];
  constexpr size_t kMaxLines = 64;  // start-up uses the first and the third
  while (lines.size() < kMaxLines && FfGets(&stream, line, sizeof line)) {
    std::string s = FastReadLine(line);
    if (!s.empty()) lines.push_back(s);
  }
  std::fclose(f);
  return lines;
}

void SetupBaseFolder() {
  bool dev;
  {
    std::lock_guard<std::mutex> guard(FsLock());
    dev = g_fs.mode == RunMode::kDevelopment;
    g_fs.cache_folder.clear();
  }
  std::vector<std::string> lines = dev ? FastReadLines() : std::vector<std::string>();
  std::string cache_os;
  if (lines.empty() || !plat::OsPathFromCp932(lines[0], &cache_os) || cache_os.empty()) {
    UseWorkingFolderAsBase();
    return;
  }
  // The cache is used only for a working folder on a slow drive that is not
  // the cache folder's own.
  std::string cwd = WorkingFolder();
  dev_t here = 0, there = 1;
  bool same = DeviceOf(cwd, &here) && DeviceOf(cache_os, &there) && here == there;
  std::lock_guard<std::mutex> guard(FsLock());
  bool use_cache = g_fs.slow_drive_override >= 0 ? g_fs.slow_drive_override != 0 : !same && IsSlowDrive(cwd);
  if (!use_cache) {
    SetBaseFolderLocked("", "");  // no caching, and no base folder at all
    return;
  }
  g_fs.cache_folder = lines[0];
  SetBaseFolderLocked(lines[0], cache_os);
}

void RegisterContentFolders() {
  RegisterGroup("scenario", [](const char* n) { AddSearchFolder(n, 0); });
  static const struct {
    const char* group;
    int audio;
  } kGroups[] = {{"data", 0}, {"slowdata", 0}, {"stream", 1}, {"voice", 1}};
  for (const auto& g : kGroups) {
    RegisterGroup(g.group, [&](const char* n) {
      CacheArchive(n);
      AddSearchFolder(n, g.audio);
    });
  }
}

void CacheArchive(const char* name) {
  std::string folder;
  bool discard;
  {
    std::lock_guard<std::mutex> guard(FsLock());
    folder = g_fs.cache_folder;
    discard = g_fs.discard_cache;
  }
  std::string folder_os, name_os;
  if (!name || folder.empty() || !plat::OsPathFromCp932(folder, &folder_os) ||
      !plat::OsPathFromCp932(name, &name_os))
    return;
  if (folder_os.back() != '/') folder_os += '/';
  std::string copy = folder_os + name_os + ".arc";
  if (discard) ::unlink(copy.c_str());
  FILE* src = nullptr;
  struct stat copy_st;
  for (int attempt = 0; !(src = OpenRegularFile(name_os + ".arc")); ++attempt) {
    if (::stat(copy.c_str(), &copy_st) != 0) return;  // nothing cached, nothing to do
    if (attempt == 20) {
      base::InfoBox(SJ("[%s]のオリジナルファイルが開けません。キャッシュを消去します"), name);
      ::unlink(copy.c_str());
      return;
    }
    plat::SleepMs(5);
  }
  struct stat src_st;
  ::fstat(::fileno(src), &src_st);
  bool have_copy = ::stat(copy.c_str(), &copy_st) == 0;
  if (!have_copy) {
    base::InfoBox(SJ("[%s]が新規に作成されました。キャッシュします"), name);
  } else if (FileTime100ns(src_st) > FileTime100ns(copy_st) + 2500) {
    base::InfoBox(SJ("[%s]が更新されました。キャッシュします"), name);
  } else {
    std::fclose(src);
    return;
  }
  plat::MakeFolders(folder_os.substr(0, folder_os.size() - 1));
  if (!plat::CopyFileAtomic(src, copy)) {
    // A stale copy would be opened in place of the original: remove it.
    std::string line = std::string("velnor: cannot cache ") + name + ".arc in " + folder + "; the original is used";
    base::LogLine(line.c_str());
    ::unlink(copy.c_str());
  }
  std::fclose(src);
}

std::string DiskCacheFolder() {
  std::lock_guard<std::mutex> guard(FsLock());
  return g_fs.cache_folder;
}

void SetDiscardCache(bool discard) {
  std::lock_guard<std::mutex> guard(FsLock());
  g_fs.discard_cache = discard;
}

void SetSlowDriveOverride(int slow) {
  std::lock_guard<std::mutex> guard(FsLock());
  g_fs.slow_drive_override = slow;
}

}  // namespace vfs
