// The text subsystem's face to start-up, shutdown, persistence and the other
// subsystems: glyph rendering and glyph caches, the message console, the
// fontout family and the message history.
//
// Everything runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace txt {

// --- life cycle (host/startup.cpp calls these in order) ---
// Registers every text builtin (fonts, console, fontout, history, speech).
void RegisterBuiltins();

// Start-up: pre-builds the glyph cache files named by FC_NAME… and FC_NAME2…
// (unless LOADSAVEDISABLE) and installs the thread-reset listener that frees
// per-thread style stacks.
void Init();

// ExecOut (unless LOADSAVEDISABLE is 1): saves and closes the open glyph cache, unregisters the fonts that
// load_font added and frees the rasteriser.
void Shutdown();

// Start or restart of the script program: pending text discarded, history
// cleared, window-shown, skip-next-newline and the recording suspend counter
// cleared, replay state ended.
void BeginRun();

// Everything back to the state of a fresh process (tests).
void ResetTextForTest();

// The interpreter's text instructions 0x840 (append), 0x841 (show; true:
// run it again) and 0x842 (control code), for rt::g_seams.
void TextAppend(const char* bytes, int n);
bool TextShow();
void TextControl(const char* bytes, int n);

// --- calls to other subsystems ------------------------------------------
// Installed by host::WireSubsystems; alone, the text code does without (no
// voice, no title change, never just loaded).
struct TextHooks {
  // Voice playback for control code v: the option digit (0-9), the voice file
  // name (CP932) and the live flag (1 from the running script, 0 from a
  // history replay or the `voice` builtin). The audio side plays it with
  // direct = live and then resets its one-shot voice options (male flag off,
  // skip flag to VOICESKIPDEF).
  void (*play_voice)(int option, const char* file, int live) = [](int, const char*, int) {};
  // Development mode: sets the main window's title (CP932).
  void (*set_window_title)(const char* title) = [](const char*) {};
  // The just-loaded flag of the save subsystem (a load was scheduled and no
  // save has been written since).
  bool (*just_loaded)() = [] { return false; };
};
extern TextHooks g_text_hooks;

// Executes a control code string (see the console): live is 1 for codes from
// the running script, 0 for replayed ones. The `voice` builtin of the audio
// subsystem calls it with "v%01d%s" and live 0.
void ExecuteControl(const char* code, int live);

// The console's text speed override (control code s), -1 when none: the
// builtin that reports the text speed in force uses the user's setting then.
int32_t MessageSpeed();

// --- persistence ----------------------------------------------------------
constexpr size_t kHistorySize = 40000;
// The whole history buffer, as a save file stores it.
void CopyHistory(uint8_t out[kHistorySize]);
void RestoreHistory(const uint8_t in[kHistorySize]);
// The text state value a save stores: the window-shown flag.
int32_t TextStateValue();
void SetTextStateValue(int32_t value);

// --- developer support ------------------------------------------------------
// The development-mode text log (what was shown since the last page clear),
// for the menu command that copies it to the clipboard.
const char* TextLog();

}  // namespace txt
