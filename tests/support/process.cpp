// Runs of the real programs: velnor on a game folder, and any built tool,
// each with a safety limit on its length, standard output and error caught
// in files (so a chatty child never blocks), and the environment a game's
// runs share nothing through.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "build_script.h"
#include "game_fixture.h"

// environ is the POSIX global holding this process's environment, the base from which every
// child's list is built.
extern char** environ;

namespace vtest {
namespace {
namespace fsys = std::filesystem;

// The caller's environment with the changes: "NAME=value" replaces or adds,
// "NAME" removes.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  // A bare "NAME" entry has no '=', so find gives npos and the whole entry is its name.
  auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool changed = false;
    // Any entry named by a change is dropped, whether the change replaces it or removes it.
    for (const std::string& c : changes) changed = changed || name_of(c) == name_of(entry);
    if (!changed) out.push_back(entry);
  }
  // Only changes with '=' are added back, so a bare name just removes. For example, changes
  // {"A=1", "B"} on {A=0, B=2, C=3} give {C=3, A=1}.
  for (const std::string& c : changes)
    if (c.find('=') != std::string::npos) out.push_back(c);
  return out;
}

// Starts argv[0] with standard input from /dev/null and output and error
// into the given files ("" leaves standard output as it is). -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out_path, const std::string& err_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With standard input from /dev/null, a child that reads input sees end of file instead of
  // waiting on the test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args, envp;
  // posix_spawn takes non-const pointers, which point into argv and all, and both outlive the
  // call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> all = Environment(env);
  for (std::string& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a path, as the results of VelnorBinary
  // and ToolBinary and /bin/sh are.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

std::string VelnorBinary() { return VELNOR_BIN_DIR "/velnor"; }
std::string ToolBinary(const std::string& name) { return std::string(VELNOR_BIN_DIR) + "/" + name; }

// Polls every 5 ms with WNOHANG. It returns the exit status on a normal exit, minus the signal
// number when a signal ended the child, and -1 for a pid that never started or a waitpid error.
int WaitFor(int pid, int timeout_ms) {
  if (pid <= 0) return -1;
  auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    if (r < 0) return -1;
    // At the limit the test fails, and the child is killed and reaped with a blocking waitpid so
    // no zombie stays. The result is -9.
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "killed at the safety limit of " << timeout_ms << " ms";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -9;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err, const std::string& cwd,
               int timeout_ms, const std::vector<std::string>& env) {
  // The temporary folder holding out and err is removed on return, after both files are read.
  TempDir io;
  pid_t pid = Spawn(argv, env, cwd, io / "out", io / "err");
  // A failed start still goes through WaitFor, which returns -1, and both outputs read as empty.
  if (pid < 0) ADD_FAILURE() << "cannot start " << argv[0];
  int code = WaitFor(pid, timeout_ms);
  if (out) *out = ReadFile(io / "out");
  if (err) *err = ReadFile(io / "err");
  return code;
}

Run RunTool(const std::string& name, const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {ToolBinary(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  Run r;
  r.exit_code = RunProgram(argv, &r.out, &r.err, cwd);
  return r;
}

// The settings and runtime folders go inside the game folder, so parallel tests share no settings
// store or instance lock. The runtime folder gets mode 0700, as the XDG rules require, and the
// bare VELNOR_BOXES removes that variable.
std::vector<std::string> GameEnvironment(const Game& g) {
  fsys::create_directories(g.dir + "/.config");
  fsys::create_directories(g.dir + "/.run");
  ::chmod((g.dir + "/.run").c_str(), 0700);
  return {"XDG_CONFIG_HOME=" + g.dir + "/.config", "XDG_RUNTIME_DIR=" + g.dir + "/.run", "VELNOR_BOXES"};
}

std::string ReadLog(const Game& g) {
  std::istringstream in(ReadFile(g.dir + "/debugout.log"));
  std::string line, out;
  auto stamped = [](const std::string& l) {
    // A stamp is 12 characters: digits at 0-5 and 7-10, '_' at 6 and a blank at 11. "123456_7890
    // hello" gives "hello", and other lines are kept whole.
    if (l.size() < 12 || l[6] != '_' || l[11] != ' ') return false;
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10})
      if (!isdigit(static_cast<unsigned char>(l[static_cast<size_t>(i)]))) return false;
    return true;
  };
  while (std::getline(in, line)) out += (stamped(line) ? line.substr(12) : line) + "\n";
  return out;
}

std::vector<std::string> LogLines(const std::string& dir) {
  std::vector<std::string> lines;
  std::istringstream in(ReadLog(Game{dir}));
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();  // debugout ends each value with a blank
    lines.push_back(line);
  }
  return lines;
}

bool WaitForLog(const Game& g, const std::string& text, int timeout_ms) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < limit) {
    if (ReadFile(g.dir + "/debugout.log").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

namespace {
// Options come first, then launch.args, and the game folder is always last.
std::vector<std::string> VelnorArgv(const Game& g, const Launch& launch) {
  std::vector<std::string> argv = {VelnorBinary()};
  if (launch.headless) argv.push_back("--headless");
  if (launch.quit_after_ms >= 0) argv.push_back("--quit-after-ms=" + std::to_string(launch.quit_after_ms));
  if (launch.screenshot) argv.push_back("--screenshot=" + g.dir + "/screenshot.png");
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  argv.push_back(g.dir);
  return argv;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

Run Play(const Game& g, const Launch& launch) {
  Run r;
  // Removing the old screenshot keeps a stale file from passing for this run's.
  if (launch.screenshot) fsys::remove(g.dir + "/screenshot.png");
  // launch.env changes are applied along with the game environment, so a test can add or remove
  // variables on top of it.
  r.exit_code = RunProgram(VelnorArgv(g, launch), &r.out, &r.err, "", launch.timeout_ms,
                           Concat(GameEnvironment(g), launch.env));
  r.log = ReadLog(g);
  if (launch.screenshot) {
    std::string why;
    if (!ReadPng(g.dir + "/screenshot.png", &r.screen, &why))
      ADD_FAILURE() << "velnor wrote no readable screenshot (" << why << ")\n" << r.err;
  }
  return r;
}

Run RunVelnor(const Game& g, const std::vector<std::string>& args, int quit_after_ms, int timeout_ms) {
  Launch launch;
  launch.args = args;
  launch.quit_after_ms = quit_after_ms;
  launch.timeout_ms = timeout_ms;
  return Play(g, launch);
}

int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& out_path, const std::string& err_path) {
  return Spawn(argv, env, "", out_path, err_path);
}

Run RunBuildScript(const Game& g, const std::vector<std::string>& velnor_args, const std::vector<std::string>& env) {
  std::vector<std::string> argv = {"/bin/sh", g.dir + "/build.sh", "--headless"};
  argv.insert(argv.end(), velnor_args.begin(), velnor_args.end());
  Run r;
  // Runs from the game folder, as an author would, with a 120000 ms limit, twice the default,
  // since the script builds before it plays.
  r.exit_code = RunProgram(argv, &r.out, &r.err, g.dir, 120000, Concat(GameEnvironment(g), env));
  return r;
}

int StartVelnor(const Game& g, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VelnorBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(g.dir);
  // Only the given args are passed, with no --headless or quit limit. An empty out path leaves
  // standard output shared with the test, and the caller ends the process with WaitFor.
  return Spawn(argv, GameEnvironment(g), "", "", g.dir + "/started.err");
}

}  // namespace vtest
