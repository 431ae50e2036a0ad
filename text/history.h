// The message history: every text and control code the console shows, kept
// newest last in a 40000-byte buffer (oldest bytes fall off the front), with
// page-start searches, page counting, cutting, one-record-per-execution
// replay into the console, and the speech table a replay fills.
//
// A record is its content (text, or "\" + control code), a zero byte and a
// 2-byte little-endian size (content + 3), packed so the newest record ends at
// byte 40000.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text/text.h"

namespace txt {

void RecordText(const char* text);
void RecordControl(const char* code);
void ClearHistory();

bool Replaying();
bool RecordingSuspended();

bool IsPageStart(int32_t p);
int32_t PrevPageStart(int32_t p);
int32_t NextPageStart(int32_t p);

// Speech entries (the console opens and closes them; control code w clears).
void SpeechOpen(int32_t pen_y);
void SpeechClose(int32_t pen_y, int32_t line_pitch);
void SpeechClear();

// The speech table's counted entries (tests).
struct SpeechInfo {
  int32_t top, height;
  std::string voice1, voice2;
};
std::vector<SpeechInfo> SpeechTable();

// The raw buffer (tests and persistence).
const uint8_t* HistoryBytes();

void RegisterHistoryBuiltins();
void ResetHistoryState();  // replay ended, suspend counter and clear-only cleared
void ForgetThreadReplay(int32_t thread_id);

}  // namespace txt
