// Script objects (".mjo"): a block of bytecode and a table of the functions it
// defines, read once and cached by name and file time.
//
// File layout (little-endian):
//   0   16   magic "VelnorObjV1.000\0" (plain) or "VelnorObjX1.000\0" (scrambled code)
//   16  4    entry offset (0xFFFFFFFF: none)
//   20  4    line count (read-mark bits)
//   24  4    N, number of functions
//   28  8N   {name hash u32, code offset u32}
//   ..  4    S, code size
//   ..  S    code
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/vm.h"

namespace rt {

constexpr char kPlainMagic[16] = "VelnorObjV1.000";
constexpr char kScrambledMagic[16] = "VelnorObjX1.000";
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// Zero bytes after the end of every code block, so that reading the fixed
// operands of a truncated last instruction stays inside the allocation; the
// interpreter still reports the truncation.
constexpr uint32_t kCodePadding = 16;

struct FunctionEntry {
  uint32_t hash;
  uint32_t offset;
};

struct Object {
  char name[128];  // normalised, e.g. START.MJO
  uint64_t file_time;
  uint32_t name_hash;
  uint32_t entry;
  uint32_t line_count;
  ReadMarks* marks;
  std::vector<FunctionEntry> functions;
  CodeBlock* code;
  Object* next;
};

// The parsed contents of an object file, for the loader and the tools.
struct ObjectImage {
  bool scrambled = false;
  uint32_t entry = kNoEntry;
  uint32_t line_count = 0;
  std::vector<FunctionEntry> functions;
  std::vector<uint8_t> code;  // plain (unscrambled)
};

// Parses file bytes. False (with a reason) on a bad magic or a short file.
bool ParseObject(const uint8_t* data, size_t size, ObjectImage* out, std::string* why);
// Serialises an image (scrambling the code when image.scrambled is set).
std::vector<uint8_t> WriteObject(const ObjectImage& image);

// The file-name part of a name without its folders and its last extension
// (CP932, character by character).
std::string FileNamePart(const char* name);
// Registers "scenario", then "scenario9" down to "scenario1" again.
void RegisterScenarioFolders();

// Name normalisation: file-name part, ".mjo", upper-cased. False when the
// result is longer than 127 bytes.
bool NormaliseObjectName(const char* name, std::string* out);

Object* ReadScriptObject(const char* name);
Object* FindObjectByName(const char* name);  // without loading
Object* FindObjectAt(const uint8_t* addr);
Object* ObjectList();
// Function lookup from the current frame's object outward; does not return
// when the hash is unknown (the error repeats until Cancel ends the program).
CodeAddr FindFunction(uint32_t hash);
// Lookup without the error: first in `first` (may be null), then every object.
bool LookupFunction(uint32_t hash, Object* first, CodeAddr* out);
CodeAddr ObjectEntry(Object* obj);  // invalid when the object has none
void FreeAllObjects();

// A counter that changes whenever some object's code is replaced, so that
// cached call targets can tell they are stale. Read on every call the
// interpreter makes, hence inline.
extern uint32_t g_code_epoch;
inline uint32_t CodeEpoch() { return g_code_epoch; }

}  // namespace rt
