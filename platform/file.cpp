#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat {
namespace {

std::atomic<bool> g_fail_before_rename{false};

// The one injected fault (see InjectWriteFault). Writes count together for
// the three write steps; every other step counts its own calls.
struct Fault {
  WriteStep step = WriteStep::kNone;
  int nth = 0;
  int calls = 0;
  std::string only;           // when set, only writes to paths holding it count
  bool nospace_next = false;  // a short write happened: the next write finds the disk full
};
Fault g_fault;
std::once_flag g_fault_from_env;

bool IsWriteStep(WriteStep s) {
  return s == WriteStep::kWrite || s == WriteStep::kShortWrite || s == WriteStep::kNoSpace;
}

void ReadFaultFromEnvironment() {
  const char* v = std::getenv("VELNOR_FAULT");
  if (!v) return;
  std::string text(v);
  size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  std::string name = text.substr(0, colon);
  int nth = std::atoi(text.c_str() + colon + 1);
  size_t second = text.find(':', colon + 1);
  std::string only = second == std::string::npos ? "" : text.substr(second + 1);
  for (int i = 1; i <= static_cast<int>(WriteStep::kFolderSync); ++i) {
    WriteStep s = static_cast<WriteStep>(i);
    if (name == WriteStepName(s)) InjectWriteFault(s, nth, only);
  }
}

// Whether the step about to run is the one to fail.
bool Fires(WriteStep step) {
  if (g_fault.step == WriteStep::kNone) return false;
  bool counts = IsWriteStep(step) ? IsWriteStep(g_fault.step) : step == g_fault.step;
  if (!counts || ++g_fault.calls != g_fault.nth) return false;
  g_fault.step = WriteStep::kNone;  // once only
  return true;
}

ssize_t WriteStepCall(int fd, const char* p, size_t size) {
  if (g_fault.nospace_next) {
    g_fault.nospace_next = false;
    errno = ENOSPC;
    return -1;
  }
  WriteStep armed = g_fault.step;
  if (!Fires(WriteStep::kWrite)) return ::write(fd, p, size);
  if (armed == WriteStep::kShortWrite) {
    g_fault.nospace_next = true;
    return ::write(fd, p, size / 2);
  }
  errno = armed == WriteStep::kNoSpace ? ENOSPC : EIO;
  return -1;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = WriteStepCall(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Runs one system call of a step, or fails it with EIO when it is the
// injected fault (closing the descriptor all the same, as a real close does).
template <typename Call>
bool Step(WriteStep step, Call call) {
  if (Fires(step)) {
    if (step == WriteStep::kClose) call();
    errno = EIO;
    return false;
  }
  return call() == 0;
}

bool SyncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = Step(WriteStep::kFolderSync, [&] { return ::fsync(fd); });
  ::close(fd);
  return ok;
}

}  // namespace

const char* WriteStepName(WriteStep step) {
  switch (step) {
    case WriteStep::kNone: return "none";
    case WriteStep::kOpen: return "open";
    case WriteStep::kWrite: return "write";
    case WriteStep::kShortWrite: return "short";
    case WriteStep::kNoSpace: return "nospace";
    case WriteStep::kFsync: return "fsync";
    case WriteStep::kClose: return "close";
    case WriteStep::kRename: return "rename";
    case WriteStep::kFolderSync: return "dirsync";
  }
  return "none";
}

void InjectWriteFault(WriteStep step, int nth, const std::string& only) {
  g_fault = Fault{};
  if (nth > 0) {
    g_fault.step = step;
    g_fault.nth = nth;
    g_fault.only = only;
  }
}

std::string AtomicTempName(const std::string& path, long pid) { return path + ".tmp" + std::to_string(pid); }

bool IsAtomicTempName(const std::string& name, long* pid) {
  size_t at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0 || at + 4 == name.size()) return false;
  long value = 0;
  for (size_t i = at + 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || value > 100000000) return false;
    value = value * 10 + (name[i] - '0');
  }
  if (pid) *pid = value;
  return true;
}

namespace {

// The steps every atomic write shares around fill, which writes the bytes to
// the temporary file's descriptor. When the injected fault fired during the
// write, one line names it and the file, so a test knows which writer failed.
template <typename Fill>
bool WriteAtomicWith(const std::string& path, bool sync, Fill fill) {
  std::call_once(g_fault_from_env, ReadFaultFromEnvironment);
  if (g_fault.step != WriteStep::kNone && !g_fault.only.empty() && path.find(g_fault.only) == std::string::npos) {
    // A write the fault does not count: made with the fault set aside.
    Fault counted = g_fault;
    g_fault = Fault{};
    bool ok = WriteAtomicWith(path, sync, fill);
    g_fault = counted;
    return ok;
  }
  WriteStep armed = g_fault.step;
  int nth = g_fault.nth;
  std::string temp = AtomicTempName(path, ::getpid());
  int fd = Fires(WriteStep::kOpen) ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && fill(fd);
  if (ok && sync) ok = Step(WriteStep::kFsync, [&] { return ::fsync(fd); });
  if (fd >= 0 && !Step(WriteStep::kClose, [&] { return ::close(fd); })) ok = false;
  if (ok && g_fail_before_rename.load()) ok = false;
  if (ok) ok = Step(WriteStep::kRename, [&] { return ::rename(temp.c_str(), path.c_str()); });
  if (!ok) {
    if (fd >= 0) ::unlink(temp.c_str());
  } else if (sync) {
    ok = SyncFolderOf(path);
  }
  if (armed != WriteStep::kNone && g_fault.step == WriteStep::kNone)
    std::fprintf(stderr, "velnor: injected fault %s:%d in writing %s\n", WriteStepName(armed), nth, path.c_str());
  return ok;
}

}  // namespace

// A failed folder sync reports failure although the new file is already in
// place under its name: it is complete, but whether it survives a power cut
// is not known, and the caller should say so rather than claim a safe write.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool sync) {
  return WriteAtomicWith(path, sync, [&](int fd) { return WriteAll(fd, data, size); });
}

bool CopyFileAtomic(FILE* src, const std::string& path) {
  struct stat st;
  if (!src || ::fstat(::fileno(src), &st) != 0 || std::fseek(src, 0, SEEK_SET) != 0) return false;
  return WriteAtomicWith(path, true, [&](int fd) {
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, src)) > 0)
      if (!WriteAll(fd, buf, n)) return false;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    return !std::ferror(src) && ::futimens(fd, times) == 0;
  });
}

int RemoveStaleAtomicTemps(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    long pid = 0;
    if (!IsAtomicTempName(e->d_name, &pid)) continue;
    // A live writer (another instance on the same folder) keeps its file.
    bool gone = pid == ::getpid() || pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (gone && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

void SetAtomicWriteFailureForTest(bool fail) { g_fail_before_rename.store(fail); }

bool ReadWholeFile(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string part;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    part = path.substr(0, pos);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace plat
