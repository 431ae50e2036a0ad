// Read marks: which script lines the player has already seen, kept across
// program runs so that read skip passes only text read before.
//
// Each script object with a line count has one record: a bitmap with a bit
// per line (bit line % 8 of byte line / 8, least significant first) and 16
// spare bytes. The line instruction executed by the main thread sets its bit
// and tells the skip state whether the line had been read before. All records
// form one list, newest first, stored in "savedata\velnor_readmark.mss":
//
//   0    128  object name, zero-terminated
//   128  4    data size: bitmap bytes, (line count + 7) / 8 + 16
//   132  4    line count
//   136  12   unused (written as zero, ignored)
//   148  data size bytes of bitmap
//
// repeated to the end of the file, no header. All integers little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

struct Object;
struct Thread;
struct Frame;

struct ReadMarks {
  char name[128];  // normalised object name, e.g. START.MJO
  uint32_t data_size;
  int32_t line_count;
  std::vector<uint8_t> bits;  // data_size bytes
  ReadMarks* next;
  ReadMarks* prev;
};

constexpr size_t kReadMarkHeader = 148;

// Reads the file into the list, once per program run (later calls do nothing).
void LoadReadMarks();
// Writes the list to the file (nothing when it is empty or LOADSAVEDISABLE is
// set) and releases it. The write is atomic: a failure leaves the old file.
void SaveReadMarks();
// Finds, replaces or creates the object's record (called when an object is read).
void AttachReadMarks(Object* obj);
// The read-mark part of the line instruction for the thread's current frame.
void MarkLine(Thread* t, Frame* f);
// The record of a normalised name (any case), or null.
ReadMarks* FindReadMarks(const char* name);
// The always-read list ("readmark_always_read"), upper-cased.
void SetAlwaysRead(const char* text);

// line_is_read, readmark_exists, readmark_always_read.
void RegisterReadMarkBuiltins();
// Forgets every record and the always-read list; the next LoadReadMarks
// reads the file again (tests).
void ResetReadMarksForTest();

// The file format on its own (the fuzz target and the tests).
// Parses records from the bytes, in file order; a truncated last record is
// dropped, and whole (when given) tells whether the bytes were records to the
// end. Never fails.
struct ReadMarkRecord {
  std::string name;
  int32_t line_count = 0;
  std::vector<uint8_t> bits;
};
std::vector<ReadMarkRecord> ParseReadMarks(const uint8_t* data, size_t size, bool* whole = nullptr);

}  // namespace rt
