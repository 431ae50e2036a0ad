// Error reporting: script errors with the call trace, the five message boxes,
// the diagnostic log and the out-of-memory path. Every format and argument is
// CP932; use SJ("...") for the program's own texts. (The formats are CP932
// conversions made at run time, never literals, so the compiler cannot check
// them as printf formats.)
#pragma once
#include <cstdarg>
#include <cstdint>

namespace rt {

// Development mode shows and logs script errors; release mode is silent.
bool IsDevMode();
void SetDevMode(bool dev);

// Reports a script error at the current instruction: the call trace, the log
// line, then the Retry/Cancel box. Returns on Retry; Cancel ends the program
// with exit code -1 after the exit hook. Silent in release mode.
void ScriptError(const char* format, ...);
// The same, shown even in release mode (the function-not-found error).
void ScriptErrorAlways(const char* format, ...);

// The boxes. Their text is cut to 1023 bytes.
void RetryCancelBox(const char* format, ...);  // Cancel ends the program
void FatalBox(const char* format, ...);
void WarningBox(const char* format, ...);
void InfoBox(const char* format, ...);
bool AskYesNo(const char* format, ...);

// Appends one stamped line to the diagnostic log (development mode only).
void LogLine(const char* text);

// The out-of-memory box ("malloc" or "realloc" as caption), then program end.
[[noreturn]] void OutOfMemory(const char* caption);

// Hooks installed by start-up. The pre-box hook runs before every box (it
// switches to window mode); the exit hook runs when the user ends the program
// from a box. The caption provider gives the main window's current title.
using BoxHook = void (*)();
void SetPreBoxHook(BoxHook hook);
void SetExitHook(BoxHook hook);
void SetCaptionProvider(const char* (*caption)());
const char* BoxCaption();

// Set by the developer copy command after it put text on the clipboard; the
// next box that copies its text appends to the clipboard instead.
void SetClipboardAppend(bool append);

// Ends the program with the exit code: runs the registered exit steps (the
// screenshot of the last frame among them), flushes and leaves the process.
[[noreturn]] void ExitProgram(int code);

// Headless runs with a time limit: a box shown after the deadline (plat
// clock) ends the program with exit code 0 instead of waiting for an answer,
// so that a script stuck in an error loop cannot outlive its run.
void SetHeadlessQuitDeadline(uint32_t ms);
void AddExitStep(void (*step)(int code));

}  // namespace rt
