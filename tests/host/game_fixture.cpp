/*
 * Builds throwaway game folders under one temporary root per test process and runs the velnor
 * binary on them as a child process. GameFolder writes files into its folder, assembles listings
 * with the assembler named by VELNOR_ASM, and builds an environment whose XDG runtime and config
 * folders point inside the folder, so runs keep their settings apart. Run spawns the binary with
 * standard error on a pipe and passes the pid to WaitFor, which drains the pipe on a thread and
 * polls for exit until a time limit, then kills the child. Start sends standard error to
 * started.err and returns at once; WaitForLog polls debugout.log for text.
 */
#include "tests/host/game_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/hash.h"


extern char** environ;

namespace velnor_test {
namespace {

void RemoveTree(const std::string& path) {
  // A failed removal only prints a message; callers carry on either way.
  std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot clear %s\n", path.c_str());
}

// One folder per test process, removed when the process ends (kept when
// VELNOR_KEEP_TEST_FILES is set, for looking at a failure).
struct TempFolder {
  std::string root;
  TempFolder() {
    const char* t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; the pid in the name keeps test processes that
    // run side by side apart.
    root = std::string(t && *t ? t : "/tmp") + "/velnor-host-tests-" + std::to_string(::getpid());
    ::mkdir(root.c_str(), 0755);
  }
  ~TempFolder() {
    if (!std::getenv("VELNOR_KEEP_TEST_FILES")) RemoveTree(root);
  }
};

const std::string& TempRoot() {
  // The function-local static is made on the first call, and its destructor runs at process exit,
  // removing the whole tree.
  static TempFolder folder;
  return folder.root;
}

// A file that cannot be opened gives an empty string, which Log relies on for an absent
// debugout.log.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the program with standard error going to a pipe (err_fd) or, when
// err_file is given, to that file.
int Spawn(const std::vector<std::string>& argv_s, const std::vector<std::string>& env_s, int* err_fd,
          const std::string& err_file = "") {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The pipe is made in both cases; with a file, the parent's read end just sees end of file once
  // the write end is closed.
  if (err_file.empty()) posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  else posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // After the dup the child drops both original pipe descriptors, so fd 2 is its only link to the
  // pipe.
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  // Standard input comes from /dev/null, so the child never waits on a terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv, envp;
  for (const std::string& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env_s) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] must be a usable path; env_s is the child's whole
  // environment.
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  *err_fd = fds[0];
  return pid;
}

}  // namespace

GameFolder::GameFolder(const std::string& name, bool development) {
  dir_ = TempRoot() + "/" + name;
  // Clearing first keeps files from an earlier run with the same name out of this test.
  RemoveTree(dir_);
  ::mkdir(dir_.c_str(), 0755);
  if (development) {
    // A loose update folder with a file in it makes development mode.
    ::mkdir((dir_ + "/update").c_str(), 0755);
    WriteFile("update/readme.txt", "development mode\n");
  }
}

void GameFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_ + "/" + name, std::ios::binary);
  out << bytes;
}

bool GameFolder::Script(const std::string& listing, const std::string& object) const {
  WriteFile("script.asm", listing);
  std::string cmd = std::string(VELNOR_ASM) + " '" + dir_ + "/script.asm' -o '" + dir_ + "/" + object + "'";
  return std::system(cmd.c_str()) == 0;
}

std::string GameFolder::Log() const { return ReadFile(dir_ + "/debugout.log"); }

std::vector<std::string> GameFolder::Environment() const {
  std::vector<std::string> env;
  // Inherited values of the three variables are skipped, so only the folder-local values added
  // below reach the child.
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
        v.rfind("VELNOR_BOXES=", 0) == 0)
      continue;
    env.push_back(v);
  }
  ::mkdir((dir_ + "/.run").c_str(), 0700);
  env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/.run");
  env.push_back("XDG_CONFIG_HOME=" + dir_ + "/.config");
  return env;
}

int GameFolder::Start(const std::vector<std::string>& options) const {
  std::vector<std::string> argv = {VELNOR_BIN};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(dir_);
  int err_fd = -1;
  int pid = Spawn(argv, Environment(), &err_fd, dir_ + "/started.err");
  // Standard error went to started.err, so the unused pipe read end is closed here.
  if (err_fd >= 0) ::close(err_fd);
  return pid;
}

RunResult GameFolder::Run(const std::vector<std::string>& options, int limit_seconds) const {
  std::vector<std::string> argv = {VELNOR_BIN};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(dir_);
  int err_fd = -1;
  int pid = Spawn(argv, Environment(), &err_fd);
  if (pid < 0) return RunResult{};
  return WaitFor(pid, err_fd, limit_seconds);
}

RunResult WaitFor(int pid, int err_fd, int limit_seconds) {
  RunResult r;
  // Read standard error on a thread so a chatty child never blocks.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(err_fd, buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
  });
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  int status = 0;
  bool done = false;
  while (!done) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      done = true;
    } else if (std::chrono::steady_clock::now() > limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      done = true;
      status = -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  reader.join();
  ::close(err_fd);
  // Death by a signal also gives -1, the same as a timeout.
  r.code = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool WaitForLog(const GameFolder& g, const std::string& text, int limit_seconds) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  while (std::chrono::steady_clock::now() < limit) {
    if (g.Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string FunctionValue(const char* name) {
  char buf[16];
  // "0x" and eight hex digits take 10 characters, which fit the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "0x%08X", base::NameCrc32(name));
  return buf;
}

}  // namespace velnor_test
