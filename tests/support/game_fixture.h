// The one test-support library: game folders made at test time (environment
// file, files, script objects assembled in process by the assembler library,
// sources compiled by velnor-compile), runs of the real velnor binary and of
// any tool with a safety limit on their length, and what a run leaves behind
// (exit code, standard error, the diagnostic log without its stamps, the
// screenshot as pixels). Every game's runs get their own settings store and
// instance-lock folder, so tests run in parallel never meet.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtest {

// ---- Files and folders ----------------------------------------------------

struct Game {
  std::string dir;  // absolute path, no trailing slash
};

// A fresh folder with velnor.env (the given text, or a title bar line) and,
// in development mode, a loose update folder (development mode shows and logs
// script errors).
Game MakeGame(const std::string& name, const std::string& env = "", bool dev = true);

// A fresh temporary folder, removed with everything in it at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

void WriteFile(const Game& g, const std::string& relpath, const std::string& content);
void WriteFile(const std::string& path, std::string_view data);  // makes parent folders
std::string ReadFile(const std::string& path);                   // empty when absent
bool FileExists(const std::string& path);

// CP932 bytes of UTF-8 text.
std::string Sjis(const std::string& utf8);

// The name hash of a function, as a "push_i" operand ("0x1234ABCD").
std::string FunctionValue(const std::string& name);

// ---- Script objects -------------------------------------------------------

// The bytes of the object a listing assembles to; fails the current test
// (and returns "") on assembler errors.
std::string AssembleObject(const std::string& listing);
// Assembles a listing into DIR/<object>.mjo. Fails the current test on errors.
void Assemble(const Game& g, const std::string& object, const std::string& listing);
// Writes DIR/<name>.mjs and compiles it with velnor-compile (extra arguments
// before the source). Fails the current test when the compiler reports
// anything; false when it wrote no object.
bool Compile(const Game& g, const std::string& name, const std::string& source,
             const std::vector<std::string>& extra = {});

// ---- Screenshots ----------------------------------------------------------

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> colours;  // row by row, 0x00BBGGRR (the engine's colour values)
  bool empty() const { return colours.empty(); }
  uint32_t At(int x, int y) const { return colours[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  // The same pixel as 0xRRGGBB.
  uint32_t Rgb(int x, int y) const;
};

// Reads a PNG file (any colour type; alpha ignored). False with the reason.
bool ReadPng(const std::string& path, Pixels* out, std::string* why = nullptr);

// ---- Runs -----------------------------------------------------------------

struct Run {
  int exit_code = -1;  // -9 when killed at the safety limit; -signal when killed by one
  std::string out;     // standard output
  std::string err;     // standard error (boxes are echoed there)
  std::string log;     // debugout.log without the time stamps
  Pixels screen;       // the screenshot, when one was asked for
};

// One run of velnor on a game.
struct Launch {
  std::vector<std::string> args;  // more options, before the game folder
  bool headless = true;
  int quit_after_ms = 5000;        // no --quit-after-ms when negative
  bool screenshot = false;         // --screenshot=DIR/screenshot.png, read into Run::screen
  std::vector<std::string> env;    // "NAME=value" to set, "NAME" to remove
  int timeout_ms = 60000;          // the safety limit: killed after it
};

Run Play(const Game& g, const Launch& launch);
// velnor --headless [--quit-after-ms=N] ARGS... GAME
Run RunVelnor(const Game& g, const std::vector<std::string>& args = {}, int quit_after_ms = 5000,
              int timeout_ms = 60000);

// Runs any program; returns its exit code (as Run::exit_code), standard
// output and error. env holds "NAME=value" entries that replace or add to
// the environment, and "NAME" entries that remove a variable.
int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err,
               const std::string& cwd = "", int timeout_ms = 60000, const std::vector<std::string>& env = {});
// A built tool (velnor-arc, velnor-compile, ...) with the arguments.
Run RunTool(const std::string& name, const std::vector<std::string>& args, const std::string& cwd = "");

// Starts any program without waiting, with the environment changes as in
// RunProgram, standard output into out_path and error into err_path; the
// process id, or -1. End it with WaitFor.
int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& out_path, const std::string& err_path);
// Starts velnor on the game without waiting (standard error to
// DIR/started.err); the process id, or -1. End it with WaitFor.
int StartVelnor(const Game& g, const std::vector<std::string>& args);
// Waits for a started process up to timeout_ms (then kills it): its exit code as in Run.
int WaitFor(int pid, int timeout_ms = 60000);
// Polls until the game's log contains text; false after timeout_ms.
bool WaitForLog(const Game& g, const std::string& text, int timeout_ms = 20000);

// The environment a game's runs get: their own settings store and
// single-instance lock folder inside the game folder, and no boxes answered
// from the caller's environment.
std::vector<std::string> GameEnvironment(const Game& g);

// The diagnostic log of the game folder, each line without its yymmdd_hhmm stamp.
std::string ReadLog(const Game& g);
// The same as lines, each without the blanks debugout ends values with.
std::vector<std::string> LogLines(const std::string& dir);

// Paths of the built programs.
std::string VelnorBinary();
std::string ToolBinary(const std::string& name);

}  // namespace vtest
