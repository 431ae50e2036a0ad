// Start-up, the run loop and shutdown of the program, and the pieces of it
// that in-process tests run as the program does.
#pragma once
#include "host/options.h"

namespace host {

// Runs the program; returns the process exit code.
int RunProgram(const Options& options);

// Installs every call that goes upward or sideways between subsystems (the
// interpreter's seams, the file system's, the text console's, audio's).
// RunProgram does it first; an in-process test does it before running
// scripts the way the program does.
void WireSubsystems();

// BeginRun: resets the runtime for a new run (every run and every load).
void BeginRun();
// BeginRun, then "$init@GLOBAL" of start run to completion and what it made
// protected. False when the program is to end.
bool RunInitialiser();
// The run loop: BeginRun and the start entry (or the next script), the
// start event, the interpreter, a pending load or a restart served; returns
// when the program is to end. go_on, when given (tests), is asked before the
// loop goes on after the interpreter's result 2 (once the load was done,
// with whether the save was loaded) or 5 (a restart); false ends the loop.
void RunLoop(bool (*go_on)(int result, bool loaded) = nullptr);
// ExecOut: writes what must survive and releases all script-level state.
void ExecOut();
// The clean-up run when the user ends the program from a fatal error box.
void FatalExitCleanup();
// The orderly end of system_end (and of --quit-after-ms): the quit message
// is posted, the interpreter leaves its run, and the program ends through
// the shutdown steps (ExecOut, the script objects, SaveShellState, the
// clean-up) with exit code 0.
void RequestSystemEnd();

// The orderly end from inside a modal dialog's loop (the quit message met
// there): the same shutdown steps as RunProgram's end, then the process ends
// with exit code 0 without returning to the script.
[[noreturn]] void EndProgramNow();
// The script object the next run starts instead of "start" (CP932).
void SetNextScript(const char* cp932_name);

// Pumps the window messages (and the scripted input); false once the quit
// message was posted.
bool PumpMessages();
// Arms the orderly end after N ms of real time (negative: never).
void StartQuitTimer(int quit_after_ms);

}  // namespace host
