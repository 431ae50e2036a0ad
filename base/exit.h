// The program's exit path. Every way out of the program (the player's Cancel
// in an error box, a fatal start-up error, the end of the scripts, running
// out of memory) ends here, so that the exit steps the host registered run
// exactly once.
#pragma once
#include <cstdint>

namespace base {

// Ends the program with the exit code: runs the registered exit steps (the
// screenshot of the last frame among them), flushes and leaves the process.
[[noreturn]] void ExitProgram(int code);
void AddExitStep(void (*step)(int code));

// The out-of-memory box ("malloc" or "realloc" as caption), then program end
// without the exit steps (nothing more can be trusted to run).
[[noreturn]] void OutOfMemory(const char* caption);

// Headless runs with a time limit: a box shown after the deadline (plat
// clock) ends the program with exit code 0 instead of waiting for an answer,
// so that a script stuck in an error loop cannot outlive its run.
void SetHeadlessQuitDeadline(uint32_t ms);
// Ends the program when a headless run is past its deadline; the boxes call
// this before they wait for an answer.
void ExitIfPastHeadlessDeadline();

}  // namespace base
