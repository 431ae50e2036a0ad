// Start-up, the run loop and shutdown of the program.
#pragma once
#include <string>

namespace host {

struct Options {
  std::string game_dir;
  bool headless = false;
  std::string boxes;
  int quit_after_ms = -1;
  std::string screenshot;
  std::string input;
  std::string debug;  // /DEBUG: argument, passed on to the developer support
};

// Parses the command line. False (with a message on standard error) on a bad option.
bool ParseOptions(int argc, char** argv, Options* out);

// Runs the program; returns the process exit code.
int RunProgram(const Options& options);

// BeginRun: resets the runtime for a new run (every run and every load).
void BeginRun();
// ExecOut: writes what must survive and releases all script-level state.
void ExecOut();
// The clean-up run when the user ends the program from a fatal error box.
void FatalExitCleanup();
// The orderly end of system_end (and of --quit-after-ms): the quit message
// is posted, the interpreter leaves its run, and the program ends through
// the shutdown steps (ExecOut, the script objects, SaveShellState, the
// clean-up) with exit code 0.
void RequestSystemEnd();

// The script object the next run starts instead of "start" (CP932).
void SetNextScript(const char* cp932_name);

// Pumps the window messages (and the scripted input); false once the quit
// message was posted.
bool PumpMessages();
// Arms the orderly end after N ms of real time (negative: never).
void StartQuitTimer(int quit_after_ms);

}  // namespace host
