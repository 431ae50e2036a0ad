// The message console: one global text box into which the text instructions
// pour CP932 text, laid out one line per execution of the show-text
// instruction with the line-break rules, and the control codes that change
// its style and raise the script events a game's message handler follows.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "text/style.h"

namespace txt {

// Event hashes the console raises.
constexpr uint32_t kEventWindowOpen = 0xF7A4C8D8u;
constexpr uint32_t kEventWindowClose = 0x0D9B7F0Eu;
constexpr uint32_t kEventSpeakerName = 0x44A4FF72u;
constexpr uint32_t kEventLineDrawn = 0x47BB540Cu;
constexpr uint32_t kEventPageClear = 0x93B38A0Bu;
constexpr uint32_t kEventPageWait = 0x20CE505Du;
constexpr uint32_t kEventNewline = 0x04AE36BDu;
constexpr uint32_t kEventTextSkipped = 0x1A95282Eu;
constexpr uint32_t kEventValue = 0xD3CA70E5u;
constexpr uint32_t kEventCall = 0xEC771B85u;

// Pending text, the first-line text and the text log are cut (at a character
// boundary) to these sizes; what does not fit is dropped.
constexpr size_t kMaxPending = 1023;
constexpr size_t kMaxFirstLine = 1023;
constexpr size_t kMaxTextLog = 8191;

struct Console {
  TextStyle style{};               // all zero at start
  bool has_pending = false;
  std::string pending;
  const uint8_t* last_recorded = nullptr;  // show instruction last recorded
  bool window_shown = false;
  bool speaking = false;
  bool first_line = false;
  std::string first_line_text;
  bool offset_mode = false;
  TextStyle saved_style{};
  bool skip_next_newline = false;
  int32_t wait_request = 0;        // deadline asked for by control code t; 0 none
  bool wait_requested = false;
  std::string text_log;            // development mode
  std::string title_script;        // script and line last shown in the title
  int32_t title_line = 0;
  bool lists_loaded = false;
  char line_start_list[256] = {};  // characters that may not begin a line
  char line_end_list[256] = {};    // characters that may not end a line
};

Console& TheConsole();

// Appends text to the pending text (0x840, the d code).
void AppendPending(const char* text, size_t n);

// The show-text algorithm for the instruction that the current frame is
// executing. True when it made the frame run the instruction again.
bool ShowText();

// Control code strings as the engine writes them ("0x%08x" operands).
std::string FormatCode1(char letter, int32_t v);
std::string FormatCode2(char letter, int32_t v1, int32_t v2);
std::string FormatCodeF(int32_t size, int32_t width, int32_t pitch, int32_t fill, const char* face);
std::string FormatCodeG(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6);

void RegisterConsoleBuiltins();
void ResetConsole();  // a fresh process (tests)

// Raises an event from the current thread with the given int values pushed
// in order (the last on top); nothing when no script thread is current.
void RaiseWithInts(uint32_t event, std::initializer_list<int32_t> values);

}  // namespace txt
