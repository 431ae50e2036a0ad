/*
 * Wraps POSIX and SDL calls behind the runtime's system services. The instance lock names a file
 * from CaptionHash in LockFolder's folder and holds an flock on it. OpenWithDesktop and RunAndWait
 * start programs through SpawnOnPath: the first reaps in a detached thread, and the second waits
 * inline. The readers fall back to fixed defaults when their source is absent.
 */
#include "platform/system.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/file.h"

extern char** environ;

namespace plat {
namespace {

// FNV-1a over the caption bytes: a stable, dependency-free name.
uint64_t CaptionHash(const char* caption) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(caption); *p; ++p) {
    h ^= *p;
    h *= 1099511628211ull;
  }
  return h;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// $XDG_RUNTIME_DIR when it names a folder we can use, else the temporary
// folder: a session without a runtime folder (a root shell, a container)
// must still be able to start the game.
std::string LockFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  // The folder must be writable and searchable for the lock file to be created in it.
  if (run && *run && ::access(run, W_OK | X_OK) == 0) return run;
  return TempFolder();
}

// Reaps a started opener without making the caller wait for it.
void Reap(pid_t pid) {
  // Without a waiter the finished child would stay a zombie. The thread is detached so the caller
  // returns at once.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Starts a program found on PATH with this argument vector (no shell):
// its process id, or -1 when it could not be started.
pid_t SpawnOnPath(std::vector<std::string> args) {
  // args is taken by value so that data() yields the mutable char* argv needs. The strings outlive
  // the posix_spawnp call.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

std::string Unquote(std::string v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string InstanceLockPath(const char* caption, const std::string& folder) {
  char name[64];
  // The name holds sixteen hex digits of the hash, and its leading slash joins it to a folder
  // given without a trailing slash.
  std::snprintf(name, sizeof name, "/velnor-%016llx.lock", static_cast<unsigned long long>(CaptionHash(caption)));
  return (folder.empty() ? LockFolder() : folder) + name;
}

InstanceLock AcquireInstanceLock(const char* caption, const std::string& folder) {
  std::string path = InstanceLockPath(caption, folder);
  // O_CLOEXEC keeps spawned programs from inheriting the descriptor, and with it the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "velnor: cannot create the instance lock %s: %s\n", path.c_str(), std::strerror(errno));
    return InstanceLock::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK means another process holds the lock; any other error counts as a failure.
    bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? InstanceLock::AlreadyRunning : InstanceLock::Failed;
  }
  // The descriptor is never closed, so the lock lasts until the process exits and the kernel drops
  // it.
  return InstanceLock::Acquired;  // the descriptor stays open for the process
}

bool OpenWithDesktop(const std::string& target) {
  if (target.empty()) return false;
  pid_t pid = SpawnOnPath({"xdg-open", target});
  if (pid < 0) return false;
  Reap(pid);
  return true;
}

int RunAndWait(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  pid_t pid = SpawnOnPath(args);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child killed by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // A name with a slash is a path rather than a PATH lookup, and is refused.
  if (!path || name.empty() || name.find('/') != std::string::npos) return false;
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    // Empty entries, such as the one after a trailing colon, are skipped rather than taken as the
    // current folder.
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool ScreenSaverEnabled() { return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_IsScreenSaverEnabled() == SDL_TRUE : true; }

void SetScreenSaverEnabled(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on) SDL_EnableScreenSaver();
  else SDL_DisableScreenSaver();
}

int64_t AvailablePhysicalMemory() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char line[256];
  int64_t result = -1;
  while (std::fgets(line, sizeof line, f)) {
    long long kb;
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
      // The file gives kilobytes; for example, 2048 kB becomes 2097152 bytes.
      result = kb * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}

int ProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

std::string DocumentsFolder() {
  const char* home_env = std::getenv("HOME");
  std::string home = home_env && *home_env ? home_env : "/tmp";
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string dirs = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
  std::string text;
  if (ReadWholeFile(dirs, &text)) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      const char* key = "XDG_DOCUMENTS_DIR=";
      if (line.rfind(key, 0) != 0) continue;
      std::string v = Unquote(line.substr(std::strlen(key)));
      // Example: "$HOME/Docs/" with HOME /home/u becomes /home/u/Docs/, then loses the trailing
      // slash below.
      if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
      // Relative values are passed over and later lines are tried; the first absolute value wins.
      if (!v.empty() && v[0] == '/') {
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        return v;
      }
    }
  }
  return home + "/Documents";
}

}  // namespace plat
