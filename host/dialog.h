// The runtime's own dialogs, drawn with Dear ImGui inside the game window.
//
// A dialog is a plain record: its template name, caption, size and controls,
// each control keeping the numeric id its template gives it (OK is 1, Cancel
// 2, "初期化" 1000). A control holds its value (slider value, check 0/1, radio
// 0/1, list or combo index, edit text); the behaviour of a dialog is a few
// callbacks over the record. RunDialog shows it modally: the interpreter waits
// inside the call while frames keep presenting, and window messages (real or
// scripted) reach the dialog instead of the game.
//
// Tests answer dialogs with --dialogs=LIST (SetDialogAnswers): one entry per
// dialog opened, actions separated by ";":
//   set:ID=V   slider value, check 0/1, radio 1, list or combo index
//   text:ID=T  edit text (UTF-8; %2C %3B %25 stand for , ; %)
//   tab:N      tab index
//   press:ID   a button, or in a list the activation of the selected row
// An entry that does not end its dialog is followed by Cancel; once the list
// is used up every further dialog is cancelled. Each dialog writes
// "dialog open NAME ID=V ..." and "dialog close NAME ok|cancel ID=V ..." to
// standard error.
//
// Headless without --dialogs, a dialog stays open for scripted input while an
// input script or a time limit is given; otherwise it is cancelled at once,
// so a headless run never waits for nobody. Quitting while a dialog is open
// ends the program from inside the loop (EndProgramNow), without Cancel.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class CtlKind { Label, Button, Check, Radio, Slider, Combo, List, Edit, Tab, Group };

struct Control {
  int id = 0;
  CtlKind kind = CtlKind::Label;
  std::string label;                           // UTF-8 (the texts of the templates)
  int value = 0;
  int lo = 0, hi = 0;                          // slider range
  std::string text;                            // edit text (UTF-8)
  std::vector<std::string> items;              // combo items, tab names, list rows (cells split by '\t')
  int group = 0;                               // radio group
  int page = -1;                               // tab page; -1 on every page
  bool removed = false;                        // not in the dialog at all
  bool hidden = false;                         // in the dialog, not shown
  bool disabled = false;
  int max_bytes = 0;                           // edit: length limit (0 none)
};

struct Dialog {
  std::string name;     // template name, e.g. "SPEEDCONFIG"
  std::string caption;  // UTF-8
  int width = 360, height = 260;
  std::vector<Control> controls;
  std::vector<std::string> columns;  // the list's column titles
  std::vector<float> column_widths;
  int tab_control = 0;               // id of the tab control, 0 none
  // Callbacks; each may be empty. on_press runs for every button press
  // (also OK and Cancel) before the default: 1 ends with OK, 2 with Cancel.
  // Setting handled skips the default.
  std::function<void(Dialog&, int id, bool* handled)> on_press;
  std::function<void(Dialog&, int id)> on_change;     // a value changed (the tab too)
  std::function<void(Dialog&, int id)> on_activate;   // a list row double-clicked or Enter
  std::function<void(Dialog&)> on_tick;               // every frame (and after every scripted action)
  std::function<void(Dialog&)> draw_extra;            // painting of its own, in the dialog's client area
  bool ended = false;
  bool ok = false;
};

// A dialog with its template name, caption (UTF-8) and size in pixels.
Dialog MakeDialog(const std::string& name, const std::string& caption, int width, int height);

// Adds a control (on every page) and returns it for the fields beyond these.
Control& AddControl(Dialog& d, CtlKind kind, int id, const std::string& label, int value = 0);
Control& AddSlider(Dialog& d, int id, const std::string& label, int lo, int hi, int value);
Control& AddRadio(Dialog& d, int id, const std::string& label, int group, bool on);
void AddOkCancel(Dialog& d, const char* ok = "OK", const char* cancel = "キャンセル");

Control* FindControl(Dialog& d, int id);
const Control* FindControl(const Dialog& d, int id);
// Whether the control is on the page the tab control shows (always true for
// controls outside pages). Scripted actions and the stderr lines see only these.
bool OnCurrentPage(const Dialog& d, const Control& c);
// The control with the id on the current page.
Control* FindShownControl(Dialog& d, int id);
int ControlValue(const Dialog& d, int id);  // 0 when absent
void SetControlValue(Dialog& d, int id, int value);
// Ends the dialog as OK or Cancel would (for callbacks).
void EndDialog(Dialog& d, bool ok);

// Every builtin of the dialogs and the user settings (start-up).
void RegisterDialogBuiltins();

// Shows the dialog modally; true when it ended with OK.
bool RunDialog(Dialog& d);
// Whether a dialog is open now.
bool DialogOpen();

// A modeless notice (the start-up "NAMECACHE"): drawn over the image centred
// on it and left on the screen while the caller works, until CloseNotice. It
// takes no input and no --dialogs entry, and writes nothing on standard
// error, so that a development-mode run that shows nothing else says nothing.
void ShowNotice(const std::string& name, const std::string& caption, const std::string& text, int width, int height);
void CloseNotice();

// The --dialogs list (empty text: every dialog cancelled). Without a call,
// dialogs are interactive.
void SetDialogAnswers(const std::string& list);

// Headless dialogs wait for scripted input (an input script or a time limit
// is given); otherwise they are cancelled at once.
void SetDialogsInteractiveHeadless(bool on);

// The screenshot while a dialog or a notice is shown: the image area of the
// last painted window, overlay included. False when none is on the screen.
bool WriteDialogScreenshot(const std::string& os_path);

// The top-left of the dialog's client area in window pixels, for painting.
void DialogClientOrigin(float* x, float* y);

}  // namespace host
