// Saving and loading as the rest of the program sees it: the save-snapshot
// flags, writing a snapshot to a slot file, scheduling and performing a load,
// quick save and quick load, and the system file with the eternal variables.
//
// Where host/startup.cpp calls in:
//   start-up:                RegisterBuiltins();
//   BeginRun, first thing:   BeginRun();
//   run loop, result 2:      host BeginRun; LoadSave(); loaded = 1;
//   run loop, start event:   first value = loaded ? ResumeAfterLoad() : 0
//   ExecOut, first thing:    ExecOut();
//   every interpreter pass:  the pending-load check reports LoadPending()
// Everything runs on the main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace persist {

// --- life cycle (host/startup.cpp calls these in order) ---
void RegisterBuiltins();  // the save, slot, thumbnail, seen-name and read-mark builtins
// BeginRun: clears the three flags and the snapshot; loads the read marks and
// the system file the first time. A scheduled load is kept.
void BeginRun();
// ExecOut: writes the read-mark file and the system file, frees the snapshot
// and the read marks.
void ExecOut();
// Everything back to a fresh process (tests).
void ResetPersistForTest();

// --- flags ---
bool SavingEnabled();
bool JustLoaded();

// --- saving ---
enum class WriteResult { kWritten, kSkipped, kFailed };
// Writes the snapshot to the file (an OS path), then the system file.
// kSkipped when LOADSAVEDISABLE is 1; kFailed (after the failure box) when
// there is no snapshot or the file could not be written; the previous file is
// then untouched.
WriteResult WriteSave(const std::string& os_path);

// --- loading ---
// Keeps the path and sets the three flags; the run loop loads it after the
// interpreter returned 2 (builtins also end the slice with the load state).
void ScheduleLoad(const std::string& os_path);
bool LoadPending();
// After BeginRun: reads the scheduled file and rebuilds the main thread and
// the variables. A file that is not a save of this version leaves everything
// as BeginRun left it; a damaged one too, after "ロードに失敗しました". The
// flags are set either way. True when the save was loaded.
bool LoadSave();
// Start event after a load: plays the saved music and looping effects again
// and gives the saved text state value (0 when the load failed).
int32_t ResumeAfterLoad();
// True when the file is a save this program can load now: the magic, every
// part of the contents, and every frame's object and code position.
bool IsLoadableSave(const std::string& os_path);

// --- the shell's commands ---
void QuickSave();  // system request 6
void QuickLoad();  // system request 5
// Save-as and load-by-name ask for a file with the file dialog the host
// installs (g_persist_seams); without it both answer -1 (cancelled).
int SaveAs();      // system request 4 and save_as: 0 written, -1 cancelled or failed
int LoadByName();  // system request 2 and load_by_name: 0 scheduled, -1 otherwise

struct PersistSeams {
  // The file dialog: mode 1 save, 0 load; comment is the snapshot's (CP932).
  // 0 with the chosen OS path, 1 when nothing was chosen.
  int (*choose_save_file)(std::string* os_path, int mode, const char* comment) = [](std::string*, int, const char*) {
    return 1;
  };
};
extern PersistSeams g_persist_seams;

// What the load/save dialog lists for a slot: the comment, the time as
// slot_time gives it (empty for a missing or foreign file) and, when asked
// for, the thumbnail (24-bit rows, blue-green-red).
struct SlotInfo {
  bool present = false;
  std::string comment;
  std::string time;
  int32_t thumb_w = 0, thumb_h = 0;
  std::vector<uint8_t> thumb;
};
SlotInfo ReadSlotInfo(int32_t slot, bool want_thumb);

// --- slots ---
// The file of a slot under the save folder, as the system names it
// ("savedata\velnor_0012.sav"), and its OS path under the save root.
std::string SlotFileName(int32_t slot);
std::string SlotOsPath(int32_t slot);

// --- system file ---
void LoadSystemFile();   // once per process (when the eternal table is not ready)
void WriteSystemFile();  // nothing when there are no eternal variables

}  // namespace persist
