// The search order and its lock, shared by the lookups (search.cpp) and the
// start-up steps (startup_folders.cpp) of the file system.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fs/archive.h"
#include "fs/fs.h"
#include "fs/loose_scan.h"

namespace vfs {

// One registered name: a loose folder (kind 0) or an archive (kind 1: 32-bit
// hashes, kind 2: 64-bit hashes).
struct SearchFolder {
  std::string name;         // registration name (CP932), compared without case
  std::string location;     // CP932: the archive path, or the folder path ending in "\"
  std::string location_os;  // the same on disk
  int kind = 0;
  int audio = 0;
  bool loaded = false;      // false after DropSearchFolder: answers no lookups
  ArcIndex index;           // kinds 1 and 2
  NameTable names;          // kind 0
};

enum class RunMode { kUndecided, kDevelopment, kRelease };

struct FsState {
  std::vector<std::unique_ptr<SearchFolder>> order;  // search order
  std::string base;                                  // CP932, empty or ending in "\"
  std::string base_os;                               // the same on disk, ending in "/"
  std::string cache_folder;                          // CP932, empty: no disk cache
  bool discard_cache = false;
  RunMode mode = RunMode::kUndecided;
  int slow_drive_override = -1;
};

extern FsState g_fs;
// Guards g_fs. Never held while a box is shown.
std::mutex& FsLock();

// Sets the base folder (CP932 text and its path on disk); empty clears it.
// Call with the lock held.
void SetBaseFolderLocked(const std::string& text, const std::string& os);

}  // namespace vfs
