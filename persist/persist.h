// Saving and loading as the rest of the program sees it: the save-snapshot
// flags, writing a snapshot to a slot file, scheduling and performing a load,
// quick save and quick load, the system file with the eternal variables, and
// the hooks start-up wires.
//
// Start-up wiring (host):
//   start-up, after the builtins:  RegisterPersistBuiltins(); InitPersist();
//   BeginRun, first thing:         OnBeginRun();
//   run loop, result 2:            BeginRun(); LoadSave(); loaded = 1;
//   run loop, start event:         first value = loaded ? ResumeAfterLoad() : 0
//   ExecOut, first thing:          OnExecOut();
//   system requests 2, 4, 5, 6:    LoadByName(), SaveAs(), QuickLoad(), QuickSave();
//                                  ProcessSystemRequest reports LoadPending()
//   RefreshMenu:                   SavingEnabled() greys the save items
// Everything runs on the main thread.
#pragma once
#include <cstdint>
#include <string>

namespace persist {

// --- life cycle ---
void RegisterPersistBuiltins();  // the save, slot, thumbnail, seen-name and read-mark builtins
// Installs the read-mark seams of the interpreter and the text console's
// just-loaded hook.
void InitPersist();
// BeginRun: clears the three flags and the snapshot; loads the read marks and
// the system file the first time. A scheduled load is kept.
void OnBeginRun();
// ExecOut: writes the read-mark file and the system file, frees the snapshot
// and the read marks.
void OnExecOut();
// Everything back to a fresh process (tests).
void ResetPersistForTest();

// --- hooks into the shell, the input subsystem and the dialogs ---
struct PersistHooks {
  void (*refresh_menu)() = nullptr;           // the shell's RefreshMenu
  void (*clear_system_requests)() = nullptr;  // load_slot: the busy and last processed requests
  void (*free_set_aside_hot_areas)() = nullptr;  // load_slot: the hot areas sysmenu_begin set aside
  // The save-as (load = false) or load-by-name (load = true) file dialog. On a
  // choice it stores the file's path (an OS path) and returns true.
  bool (*choose_save_file)(bool load, const char* comment, std::string* os_path) = nullptr;
};
extern PersistHooks g_persist_hooks;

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
int SaveAs();      // system request 4 and save_as: 0 written, -1 cancelled or failed
int LoadByName();  // system request 2 and load_by_name: 0 scheduled, -1 otherwise

// --- slots ---
// The file of a slot under the save folder, as the system names it
// ("savedata\velnor_0012.sav"), and its OS path under the save root.
std::string SlotFileName(int32_t slot);
std::string SlotOsPath(int32_t slot);

// --- system file ---
void LoadSystemFile();   // once per process (when the eternal table is not ready)
void WriteSystemFile();  // nothing when there are no eternal variables

}  // namespace persist
