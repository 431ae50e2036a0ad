// System requests: the small numeric codes that keys and menu commands post
// and that the interpreter turns into script events once per pass, so that
// the game's own scripts decide how to save, load, configure or close. Also
// the next/previous-choice marks the menu's choice items and skip_to_next
// follow. Main thread only: posts come from the window handler chain inside
// the interpreter's message pump, processing from the interpreter itself.
#pragma once

namespace host {

// Request codes (see ProcessSystemRequest for what each one does).
enum SystemRequest : int {
  kRequestLoadScreen = 1,
  kRequestLoadByName = 2,
  kRequestSaveScreen = 3,
  kRequestSaveAs = 4,
  kRequestQuickLoad = 5,
  kRequestQuickSave = 6,
  kRequestReleaseF11 = 91,
  kRequestFullScreen = 92,
  kRequestWindowMode = 93,
  kRequestWideMode = 94,
  kRequestClose = 95,
  kRequestNextChoice = 96,
  kRequestPreviousChoice = 97,
  kRequestHelp = 98,
  kRequestConfig = 99,
};

// 0 when refused because the code is the busy request, else 1 (the code may
// still have been dropped while input is locked).
int PostSystemRequest(int code);
// Once per interpreter pass: raises the interrupt event, acts on the
// pending code. Nonzero when a load is now pending.
int ProcessSystemRequest();
int LastSystemRequest();
int BusySystemRequest();
// A request is being served (the input lock gives way meanwhile).
bool SystemRequestInProgress();

// The choice marks (nextsel_mark / prevsel_mark).
bool NextChoiceMarked();
bool PreviousChoiceMarked();

// Every run starts with no request pending, processed or busy.
void BeginRunSystemRequests();
void RegisterSystemRequestBuiltins();

}  // namespace host
