// The persistence subsystem's state record and the internal operations its
// files share: the save snapshot, the flags, the scheduled load, what the last
// load brought back for the run loop, and the seen-name table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "persist/save_file.h"
#include "runtime/value.h"

namespace persist {

// What a save point captured. The cells hold their own references: strings
// are shared with the live variables, arrays are copies made for the snapshot.
struct Snapshot {
  bool taken = false;  // a save point filled the tables since the last reset
  char comment[kCommentSize] = {};
  std::vector<FrameImage> frames;
  std::vector<rt::Cell> tables[3];  // globals, thread variables, value stack
  uint8_t sound[snd::kSoundStateSize] = {};
  int32_t text_state = 0;
  std::vector<uint8_t> history;
  int32_t thumb_w = 0;  // 0: no thumbnail
  int32_t thumb_h = 0;
  std::vector<uint8_t> thumb;  // rows top first, blue-green-red
};

constexpr int kSeenEntries = 10000;

struct PersistState {
  bool saving_enabled = false;
  bool snapshot_armed = false;
  bool just_loaded = false;
  Snapshot snapshot;
  bool load_pending = false;
  std::string load_path;  // OS path of the scheduled load
  // The last load, for the start event of the run loop.
  bool loaded = false;
  uint8_t loaded_sound[snd::kSoundStateSize] = {};
  int32_t loaded_text_state = 0;
  // The system file's header area: the seen-name table lives here for the
  // whole process.
  uint32_t seen[kSeenEntries] = {};
  // The system file on disk was refused: it is set aside before a write.
  bool system_file_refused = false;
};

extern PersistState g_persist;

// --- snapshot.cpp ---
void TakeSnapshot();
void ClearSnapshotTables();
void ClearSnapshot();  // tables, frames, comment and thumbnail

// --- save_load.cpp ---
void SetAllFlags();

}  // namespace persist
