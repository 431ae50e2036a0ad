// The message boxes every layer may show: the error box whose Cancel ends the
// program, the fatal, warning and information boxes and the yes/no question.
// Every format and argument is CP932; use SJ("...") for the program's own
// texts. (The formats are CP932 conversions made at run time, never literals,
// so the compiler cannot check them as printf formats.)
//
// What a box needs from above (leave full screen first, clean up before the
// player's Cancel ends the program, the window's title) comes in as hooks the
// host installs at start-up, so that nothing here reaches upward.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

namespace base {

// printf-style formatting into a string cut to `limit` bytes (the boxes cut
// at 1023, script errors at 2047).
std::string FormatV(const char* format, va_list ap, size_t limit);

// The boxes. Their text is cut to 1023 bytes.
void RetryCancelBox(const char* format, ...);  // Cancel ends the program
void FatalBox(const char* format, ...);
void WarningBox(const char* format, ...);
void InfoBox(const char* format, ...);
bool AskYesNo(const char* format, ...);

// Shows an already formatted text in the Retry/Cancel error box (cut by the
// caller); Cancel runs the exit hook and ends the program with -1.
void ErrorBoxOrExit(const char* text);

// Hooks installed by start-up. The pre-box hook runs before every box (it
// switches to window mode); the exit hook runs when the user ends the program
// from a box. The caption provider gives the main window's current title.
using BoxHook = void (*)();
void SetPreBoxHook(BoxHook hook);
void RunPreBoxHook();  // for what leaves the window as a box would (opening the log)
void SetExitHook(BoxHook hook);
void SetCaptionProvider(const char* (*caption)());
const char* BoxCaption();

// Set by the developer copy command after it put text on the clipboard; the
// next box that copies its text appends to the clipboard instead.
void SetClipboardAppend(bool append);

}  // namespace base
