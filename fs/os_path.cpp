// CP932 names to OS paths, case-insensitive retries and regular-file opens.
#include "fs/os_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <mutex>
#include <unordered_map>

#include "platform/cp932.h"

namespace vfs {
namespace {

// Folder listings keyed by folder path: ASCII-folded name -> name on disk.
struct Listing {
  struct timespec mtime {};
  std::unordered_map<std::string, std::string> names;
};
struct FolderCache {
  std::mutex lock;
  std::unordered_map<std::string, Listing> folders;
} g_cache;
constexpr size_t kMaxCachedFolders = 256;

std::string FoldAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

Listing ListFolder(const std::string& folder, const struct timespec& mtime) {
  Listing listing;
  listing.mtime = mtime;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      auto [slot, fresh] = listing.names.emplace(FoldAscii(n), n);
      if (!fresh && n < slot->second) slot->second = n;  // the same choice on every run
    }
    ::closedir(d);
  }
  return listing;
}

// A folder changed within the file system's timestamp granularity may change
// again without a new time: a miss in such a listing lists the folder again.
bool RecentlyChanged(const struct timespec& mtime) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - mtime.tv_sec < 2;
}

// The name on disk in folder that matches name without case.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* actual) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string key = FoldAscii(name);
  std::lock_guard<std::mutex> guard(g_cache.lock);
  auto it = g_cache.folders.find(folder);
  bool fresh = it == g_cache.folders.end() || !SameTime(it->second.mtime, st.st_mtim);
  for (int pass = 0; pass < 2; ++pass) {
    if (fresh) {
      if (g_cache.folders.size() >= kMaxCachedFolders) g_cache.folders.clear();
      it = g_cache.folders.insert_or_assign(folder, ListFolder(folder, st.st_mtim)).first;
    }
    auto hit = it->second.names.find(key);
    if (hit != it->second.names.end()) {
      *actual = hit->second;
      return true;
    }
    if (fresh || !RecentlyChanged(st.st_mtim)) return false;
    fresh = true;
  }
  return false;
}

}  // namespace

bool Cp932PathOf(std::string_view os, std::string* out) {
  std::string slashed(os);
  for (char& c : slashed)
    if (c == '/') c = '\\';  // UTF-8 has no "/" inside a character
  return plat::Cp932FromUtf8(slashed, out);
}

bool ResolveCaseless(const std::string& path, std::string* found, struct stat* st) {
  struct stat local;
  if (!st) st = &local;
  if (::stat(path.c_str(), st) == 0) {
    *found = path;
    return true;
  }
  // Only the components that do not exist as written are matched: the
  // parent first, then the last component inside it.
  size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  std::string real_parent = parent.empty() ? "." : parent;
  if (!parent.empty() && !ResolveCaseless(parent, &real_parent, nullptr)) return false;
  std::string actual;
  if (!MatchInFolder(real_parent, last, &actual)) return false;
  *found = parent.empty() ? actual : real_parent == "/" ? "/" + actual : real_parent + "/" + actual;
  return ::stat(found->c_str(), st) == 0;
}

FILE* OpenRegularFile(const std::string& path, std::string* opened) {
  std::string real;
  struct stat st;
  if (!ResolveCaseless(path, &real, &st) || !S_ISREG(st.st_mode)) return nullptr;
  // Non-blocking, so that a named pipe never stalls the open.
  int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  if (opened) *opened = real;
  return f;
}

bool StatRegularFile(const std::string& path, struct stat* st, std::string* found) {
  std::string real;
  if (!ResolveCaseless(path, &real, st)) return false;
  if (!S_ISREG(st->st_mode) || ::access(real.c_str(), R_OK) != 0) return false;
  if (found) *found = real;
  return true;
}

bool FindFolder(const std::string& path, std::string* found) {
  std::string real;
  struct stat st;
  if (!ResolveCaseless(path, &real, &st) || !S_ISDIR(st.st_mode)) return false;
  *found = real;
  return true;
}

void ClearFolderCache() {
  std::lock_guard<std::mutex> guard(g_cache.lock);
  g_cache.folders.clear();
}

std::string WorkingFolder() {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return ".";
  std::string s = buf;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

uint64_t FileTime100ns(const struct stat& st) {
  // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
  int64_t secs = static_cast<int64_t>(st.st_mtim.tv_sec) + 11644473600ll;
  if (secs < 0) return 0;
  return static_cast<uint64_t>(secs) * 10000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
}

}  // namespace vfs
