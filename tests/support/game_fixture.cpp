#include "game_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "listing.h"
#include "platform/file.h"

extern char** environ;

namespace vtest {
namespace fsys = std::filesystem;

std::string VelnorBinary() { return VELNOR_BIN_DIR "/velnor"; }
std::string ToolBinary(const std::string& name) { return std::string(VELNOR_BIN_DIR) + "/" + name; }

Game MakeGame(const std::string& name, const std::string& env, bool dev) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = name;
  if (info) unique += std::string("-") + info->test_suite_name() + "-" + info->name();
  for (char& c : unique)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  fsys::path dir = fsys::temp_directory_path() / ("velnor-test-" + std::to_string(::getpid()) + "-" + unique);
  fsys::remove_all(dir);
  fsys::create_directories(dir);
  if (dev) {
    // A loose folder counts only when it indexes at least one file.
    fsys::create_directories(dir / "update");
    std::ofstream(dir / "update" / "readme.txt") << "development mode\n";
  }
  Game g{dir.string()};
  WriteFile(g, "velnor.env", env.empty() ? "TITLEBAR Test\n" : env);
  return g;
}

void WriteFile(const Game& g, const std::string& relpath, const std::string& content) {
  fsys::path p = fsys::path(g.dir) / relpath;
  fsys::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  plat::ReadWholeFile(path, &s);
  return s;
}

bool FileExists(const std::string& path) { return fsys::exists(path); }

void Assemble(const Game& g, const std::string& object, const std::string& listing) {
  rt::ObjectImage image;
  std::vector<velasm::Diagnostic> errors;
  if (!velasm::Assemble(listing, &image, &errors)) {
    for (auto& e : errors) ADD_FAILURE() << object << ":" << e.line << ": " << e.message;
    return;
  }
  std::vector<uint8_t> bytes = rt::WriteObject(image);
  WriteFile(g, object + ".mjo", std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> GameEnvironment(const Game& g) {
  fsys::create_directories(g.dir + "/.config");
  fsys::create_directories(g.dir + "/.run");
  ::chmod((g.dir + "/.run").c_str(), 0700);
  return {"XDG_CONFIG_HOME=" + g.dir + "/.config", "XDG_RUNTIME_DIR=" + g.dir + "/.run"};
}

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err, const std::string& cwd,
               int timeout_ms, const std::vector<std::string>& env) {
  char out_path[] = "/tmp/velnor-out-XXXXXX";
  char err_path[] = "/tmp/velnor-err-XXXXXX";
  int out_fd = ::mkstemp(out_path);
  int err_fd = ::mkstemp(err_path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string old_cwd = fsys::current_path().string();
  if (!cwd.empty()) fsys::current_path(cwd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_copy;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& o : env)
      if (entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
    if (!replaced) env_copy.push_back(entry);
  }
  env_copy.insert(env_copy.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  if (!cwd.empty()) fsys::current_path(old_cwd);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_fd);
  ::close(err_fd);
  int code = -1;
  if (rc == 0) {
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeout_ms)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        code = -9;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (out) *out = ReadFile(out_path);
  if (err) *err = ReadFile(err_path);
  ::unlink(out_path);
  ::unlink(err_path);
  return code;
}

std::string ReadLog(const Game& g) {
  std::istringstream in(ReadFile(g.dir + "/debugout.log"));
  std::string line, out;
  auto stamped = [](const std::string& l) {
    if (l.size() < 12 || l[6] != '_' || l[11] != ' ') return false;
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10})
      if (!isdigit(static_cast<unsigned char>(l[static_cast<size_t>(i)]))) return false;
    return true;
  };
  while (std::getline(in, line)) out += (stamped(line) ? line.substr(12) : line) + "\n";
  return out;
}

Run RunVelnor(const Game& g, const std::vector<std::string>& args, int quit_after_ms, int timeout_ms) {
  std::vector<std::string> argv = {VelnorBinary(), "--headless"};
  if (quit_after_ms >= 0) argv.push_back("--quit-after-ms=" + std::to_string(quit_after_ms));
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(g.dir);
  Run r;
  r.exit_code = RunProgram(argv, nullptr, &r.err, "", timeout_ms, GameEnvironment(g));
  r.log = ReadLog(g);
  return r;
}

}  // namespace vtest
