// The save file "VelnorSavV1.103": what a save point captured, written to a
// slot file and read back. Pure format code: encoding a snapshot into bytes
// and checking and decoding bytes, with nothing live touched.
//
// Layout (little-endian):
//   0      16     magic "VelnorSavV1.103\0"
//   16     128    comment, zero-terminated
//   144    4      F: call frames minus one
//   148    4      TW: thumbnail width (0: none)
//   152    4      TH: thumbnail height
//   156    4      G: global-variable records
//   160    4      L: thread-variable records
//   164    4      S: value-stack records
//   168    4      P: data pool bytes
//   172    1776   sound state (the sound subsystem's block)
//   1948   4      text state value
//   1952   40000  message history
//   41952  TW×TH×3  thumbnail rows, top row first, blue-green-red
//   then   (F+1)×168  call frames, outermost first
//   then   G, L, S records of 16 bytes (records.h)
//   then   P bytes of data pool
//
// A call frame record: object name (128, zero-terminated), the instruction
// position, the frame words base, top, discard flag and line, then the
// decide, cancel, skip, deferred and return-redirect positions. Positions
// are offsets from the start of the object's code; 0 means none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "text/text.h"

namespace persist {

constexpr char kSaveMagic[16] = "VelnorSavV1.103";
constexpr size_t kSaveHeaderSize = 41952;
constexpr size_t kFrameRecordSize = 168;
constexpr size_t kCommentSize = 128;
constexpr size_t kSoundStateOffset = 172;
constexpr size_t kTextStateOffset = 1948;
constexpr size_t kHistoryOffset = 1952;
static_assert(kSoundStateOffset + snd::kSoundStateSize == kTextStateOffset, "sound state block size");
static_assert(kHistoryOffset + txt::kHistorySize == kSaveHeaderSize, "history size");

// Positions of a frame, in the order of the record.
enum FramePos { kPosIp = 0, kPosDecide, kPosCancel, kPosSkip, kPosDeferred, kPosRedirect, kFramePositions };

struct FrameImage {
  char object[128] = {};  // normalised object name; empty: the frame has no code
  uint32_t pos[kFramePositions] = {};
  int32_t base = 0;
  int32_t top = 0;
  int32_t discard = 0;
  int32_t line = 0;
};

// A save file's contents in the form the writer takes and the reader gives.
// Records and pool stay in their file form; records.h turns them into cells.
struct SaveImage {
  char comment[kCommentSize] = {};
  int32_t thumb_w = 0;
  int32_t thumb_h = 0;
  std::vector<uint8_t> thumb;  // TW × TH × 3 bytes
  std::vector<FrameImage> frames;
  uint8_t sound[snd::kSoundStateSize] = {};
  int32_t text_state = 0;
  std::vector<uint8_t> history;  // kHistorySize bytes
  // The three record tables (globals, thread variables, value stack) and the
  // pool, as bytes of the file.
  std::vector<uint8_t> records[3];
  std::vector<uint8_t> pool;
  uint32_t count(int table) const { return static_cast<uint32_t>(records[table].size() / 16); }
};

enum RecordTable { kGlobals = 0, kThreadVars = 1, kStack = 2 };

// Serialises an image into the file's bytes.
void EncodeSave(const SaveImage& image, std::vector<uint8_t>* out);

enum class ParseResult {
  kOk,
  kForeignMagic,  // not a save file of this version
  kDamaged,       // the magic matches but the contents cannot be used
};

// The largest frame count a file may give: the frames a thread has.
constexpr int32_t kMaxSavedFrames = 256;

// Checks and decodes a whole file. kOk only when every part is present and
// consistent: counts within the file, every frame's stack bounds inside the
// saved stack, every record and pool object well formed (records.h). Object
// names and code positions are checked against the loaded scripts by the
// caller, which knows them.
ParseResult ParseSaveFile(const uint8_t* data, size_t size, SaveImage* out);

// Only the header fields the slot builtins need: the comment and thumbnail.
struct SaveSummary {
  char comment[kCommentSize] = {};
  int32_t thumb_w = 0;
  int32_t thumb_h = 0;
  std::vector<uint8_t> thumb;
};
// False for a foreign magic or a file too short for what it announces (the
// thumbnail is read only when want_thumb is set).
bool ParseSaveSummary(const uint8_t* data, size_t size, bool want_thumb, SaveSummary* out);

// True when the first 16 bytes are the save magic.
bool HasSaveMagic(const uint8_t* data, size_t size);

}  // namespace persist
