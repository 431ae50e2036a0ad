// Test games: a temporary game folder made at test time, script objects
// assembled into it, and runs of the real velnor binary on it.
#pragma once
#include <string>
#include <vector>

namespace vtest {

struct Game {
  std::string dir;  // absolute path, no trailing slash
};

// A fresh folder with velnor.env (the given lines) and, in development mode,
// an empty update folder (development mode shows and logs script errors).
Game MakeGame(const std::string& name, const std::string& env = "", bool dev = true);

void WriteFile(const Game& g, const std::string& relpath, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Assembles a listing into DIR/<object>.mjo. Fails the current test on errors.
void Assemble(const Game& g, const std::string& object, const std::string& listing);

struct Run {
  int exit_code = -1;
  std::string err;  // standard error (boxes are echoed there)
  std::string log;  // debugout.log without the time stamps
};

// Runs velnor --headless on the game with the extra arguments; a run that
// does not end within timeout_ms is killed (exit_code -9).
Run RunVelnor(const Game& g, const std::vector<std::string>& args = {}, int quit_after_ms = 5000,
              int timeout_ms = 60000);

// Runs any program; returns its exit code, standard output and error. env
// holds "NAME=value" entries that replace or add to the environment.
int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err,
               const std::string& cwd = "", int timeout_ms = 60000, const std::vector<std::string>& env = {});

// The environment a game's runs get: their own settings store and
// single-instance lock folder inside the game folder, so that games run in
// parallel never meet.
std::vector<std::string> GameEnvironment(const Game& g);

// The diagnostic log of the game, each line without its yymmdd_hhmm stamp.
std::string ReadLog(const Game& g);

// Paths of the built programs.
std::string VelnorBinary();
std::string ToolBinary(const std::string& name);

}  // namespace vtest
