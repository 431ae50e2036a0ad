// The modal loop of the runtime's dialogs and their drawing: the dialog is
// centred on the game image, its controls drawn in template order (the
// current tab's page only), buttons on the last row. While it is open the
// window chain's modal filter hands input messages to ImGui, the message
// pump keeps serving the scripted input and the time limit, and every pass
// presents the frame with the dialog over it.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "graphics/codec.h"
#include "host/dialog.h"
#include "host/dialog_answers.h"
#include "host/presentation.h"
#include "host/scripted_input.h"
#include "host/startup.h"
#include "host/window_chain.h"
#include "movie/movie.h"
#include "platform/file.h"
#include "platform/box.h"
#include "platform/imgui_backend.h"
#include "platform/window.h"

namespace host {
namespace {

struct LoopState {
  // The innermost dialog RunDialog is running. RunDialog keeps the previous value on its own stack
  // and restores it on return, so a dialog opened from another dialog's callback nests and
  // unwinds.
  Dialog* open = nullptr;
  bool right_click = false;   // a right press inside the dialog: Cancel
  // DrawDialog writes this rectangle on every frame, and ModalFilter reads it to decide whether a
  // right press fell inside the dialog.
  float x = 0, y = 0;         // the dialog's window rectangle (window pixels)
  float w = 0, h = 0;
  // The screen position where the window's content area starts. DrawDialog takes it right after
  // Begin, and DialogClientOrigin hands it out.
  float client_x = 0, client_y = 0;
  bool interactive_headless = false;  // set by the options: input or a time limit given
  Dialog notice;                      // the modeless notice on the screen (no name: none)
} g_loop;

// Key messages run from WM_KEYDOWN through WM_SYSKEYUP and mouse messages from WM_MOUSEMOVE
// through WM_MOUSEWHEEL as contiguous ranges. Every other message, such as paint or close, is not
// treated as input.
bool IsInputMessage(uint32_t msg) {
  return (msg >= plat::WM_KEYDOWN && msg <= plat::WM_SYSKEYUP) || (msg >= plat::WM_MOUSEMOVE && msg <= plat::WM_MOUSEWHEEL);
}

// While a dialog is open, input is the dialog's alone.
int ModalFilter(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // The filter declines non-input messages with 0. Input is fed to ImGui and claimed with 1.
  if (!IsInputMessage(msg)) return 0;
  plat::ImguiFeed(plat::Msg{msg, wparam, lparam});
  if (msg == plat::WM_RBUTTONDOWN) {
    // lparam packs the client coordinates as signed low and high words. The test is half-open:
    // with x = 100 and w = 400, a press at 100 through 499 counts.
    float mx = static_cast<float>(plat::LoWordSigned(lparam)), my = static_cast<float>(plat::HiWordSigned(lparam));
    // Only a flag is set here. RunInteractive acts on it once PumpMessages returns, so the cancel
    // runs outside message handling.
    if (mx >= g_loop.x && my >= g_loop.y && mx < g_loop.x + g_loop.w && my < g_loop.y + g_loop.h) g_loop.right_click = true;
  }
  return 1;
}

// Every string the frame may draw goes to ImguiNeedText before ImguiBeginFrame. This includes each
// list item and the edit text as it stands.
void RegisterTexts(const Dialog& d) {
  plat::ImguiNeedText(d.caption.c_str());
  plat::ImguiNeedText("ＯＫｷｬﾝｾﾙ");
  for (const std::string& c : d.columns) plat::ImguiNeedText(c.c_str());
  for (const Control& c : d.controls) {
    plat::ImguiNeedText(c.label.c_str());
    plat::ImguiNeedText(c.text.c_str());
    for (const std::string& i : c.items) plat::ImguiNeedText(i.c_str());
  }
}

// on_press sees every press first and can claim it by setting handled. An unclaimed id 1 ends the
// dialog as OK and an unclaimed id 2 ends it as cancel; any other unclaimed id does nothing.
// Escape, right click and the scripted fallback all arrive here as id 2.
void Press(Dialog& d, int id) {
  bool handled = false;
  if (d.on_press) d.on_press(d, id, &handled);
  if (handled) return;
  if (id == 1) EndDialog(d, true);
  else if (id == 2) EndDialog(d, false);
}

void Changed(Dialog& d, int id) {
  if (d.on_change) d.on_change(d, id);
}

// Every radio with the same group number is cleared, c included, and then c is set. Groups are not
// tied to pages, so a group spread over tabs stays exclusive.
void SelectRadio(Dialog& d, Control& c) {
  for (Control& o : d.controls)
    if (o.kind == CtlKind::Radio && o.group == c.group) o.value = 0;
  c.value = 1;
}

// One scripted action; an id the dialog lacks is reported and skipped.
void ApplyAction(Dialog& d, const DialogAction& a) {
  // A Tab action addresses the control named by d.tab_control, not a.id. Its value is clamped to
  // the tab range: with 3 tabs, 7 becomes 2, and an empty tab list clamps to 0.
  if (a.kind == DialogAction::Tab) {
    Control* t = FindControl(d, d.tab_control);
    if (!t) {
      std::fprintf(stderr, "dialog %s: no tab control\n", d.name.c_str());
      return;
    }
    t->value = std::clamp(a.value, 0, std::max(0, static_cast<int>(t->items.size()) - 1));
    Changed(d, t->id);
    return;
  }
  // Only a control on the current page is found, so a script must switch tabs before it touches a
  // control on another page. Removed controls are rejected; hidden ones are not.
  Control* c = FindShownControl(d, a.id);
  if (!c || c->removed) {
    std::fprintf(stderr, "dialog %s: no control %d\n", d.name.c_str(), a.id);
    return;
  }
  switch (a.kind) {
    case DialogAction::Press:
      // Pressing a list means activation, like a double click or Enter. It goes to on_activate and
      // returns without Changed.
      if (c->kind == CtlKind::List) {
        if (d.on_activate) d.on_activate(d, c->id);
      } else {
        Press(d, c->id);
      }
      return;
    case DialogAction::Text: c->text = a.text; break;
    case DialogAction::Set:
      switch (c->kind) {
        case CtlKind::Slider: c->value = std::clamp(a.value, c->lo, c->hi); break;
        case CtlKind::Check: c->value = a.value != 0; break;
        // Setting a radio to 0 changes nothing. A radio goes off only when another in its group is
        // selected, though Changed still fires.
        case CtlKind::Radio: if (a.value) SelectRadio(d, *c); break;
        case CtlKind::Combo: case CtlKind::List: case CtlKind::Tab:
          // -1 means no selection. With 4 items, 9 becomes 3 and -5 becomes -1; an empty list
          // always gets -1.
          c->value = std::clamp(a.value, -1, static_cast<int>(c->items.size()) - 1);
          break;
        default: c->value = a.value; break;
      }
      break;
    default: break;
  }
  // Changed fires after every Text or Set action, even when the value is unchanged.
  Changed(d, c->id);
}

void DrawFrame(Dialog& d);

// The answered dialog is drawn as it opens, as a player would see it (two
// frames: a tab bar lays its tabs out in the first).
void RunScripted(Dialog& d) {
  DrawFrame(d);
  DrawFrame(d);
  // The actions stop as soon as one ends the dialog. on_tick after each action stands in for the
  // per-pass tick of RunInteractive.
  for (const DialogAction& a : NextDialogAnswer(d.name)) {
    if (d.ended) break;
    ApplyAction(d, a);
    if (d.on_tick && !d.ended) d.on_tick(d);
  }
  // A dialog the script leaves open is cancelled through Press so on_press can react. If on_press
  // claims the press without ending the dialog, EndDialog forces a cancel, so RunScripted always
  // returns with d.ended set.
  if (!d.ended) Press(d, 2);
  if (!d.ended) EndDialog(d, false);
}

// --- drawing ---

std::string Tag(const std::string& label, int id) { return label + "##" + std::to_string(id); }


// Each item is one row whose cells are separated by tabs. With 3 columns, "a\tb" gives "a", "b"
// and ""; with 2 columns, "a\tb\tc" drops "c". A column without an entry in column_widths is 80
// pixels wide.
void DrawList(Dialog& d, Control& c) {
  int cols = static_cast<int>(d.columns.size());
  if (cols <= 0) return;
  ImGuiTableFlags f = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
  if (!ImGui::BeginTable(Tag("", c.id).c_str(), cols, f)) return;
  for (int i = 0; i < cols; ++i)
    ImGui::TableSetupColumn(d.columns[i].c_str(), ImGuiTableColumnFlags_WidthFixed,
                            i < static_cast<int>(d.column_widths.size()) ? d.column_widths[i] : 80.0f);
  ImGui::TableHeadersRow();
  for (int r = 0; r < static_cast<int>(c.items.size()); ++r) {
    ImGui::TableNextRow();
    const std::string& row = c.items[r];
    size_t start = 0;
    for (int col = 0; col < cols; ++col) {
      size_t tab = row.find('\t', start);
      std::string cell = row.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      start = tab == std::string::npos ? row.size() : tab + 1;
      ImGui::TableSetColumnIndex(col);
      if (col == 0) {
        bool sel = c.value == r;
        ImGuiSelectableFlags sf = ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick;
        // The first cell's selectable spans every column, so a click anywhere on the row selects
        // it. Its hidden ID, c.id * 100 + r, keeps rows with equal text apart.
        if (ImGui::Selectable(Tag(cell, c.id * 100 + r).c_str(), sel, sf)) {
          c.value = r;
          Changed(d, c.id);
          // A double click first selects the row (firing Changed) and then activates it.
          if (ImGui::IsMouseDoubleClicked(0) && d.on_activate) d.on_activate(d, c.id);
        }
      } else {
        ImGui::TextUnformatted(cell.c_str());
      }
    }
  }
  ImGui::EndTable();
  // Enter activates the current selection on any frame the list is drawn, whether or not the table
  // has focus.
  if (ImGui::IsKeyPressed(plat::VK_RETURN) && c.value >= 0 && d.on_activate) d.on_activate(d, c.id);
}

// A user edit writes straight into the Control and fires Changed. Tab and Button controls draw
// nothing here, since DrawTabs and DrawButtons handle them. A disabled control is still shown but
// does not respond.
void DrawControl(Dialog& d, Control& c) {
  if (c.disabled) ImGui::BeginDisabled();
  switch (c.kind) {
    case CtlKind::Label: if (!c.label.empty()) ImGui::TextUnformatted(c.label.c_str()); break;
    case CtlKind::Group: ImGui::Separator(); if (!c.label.empty()) ImGui::TextUnformatted(c.label.c_str()); break;
    case CtlKind::Check: {
      bool v = c.value != 0;
      if (ImGui::Checkbox(Tag(c.label, c.id).c_str(), &v)) {
        c.value = v;
        Changed(d, c.id);
      }
      break;
    }
    case CtlKind::Radio:
      if (ImGui::RadioButton(Tag(c.label, c.id).c_str(), c.value != 0)) {
        SelectRadio(d, c);
        Changed(d, c.id);
      }
      break;
    case CtlKind::Slider:
      ImGui::TextUnformatted(c.label.c_str());
      ImGui::SetNextItemWidth(-1);
      // SliderInt writes into c.value directly, within lo and hi.
      if (ImGui::SliderInt(Tag("", c.id).c_str(), &c.value, c.lo, c.hi)) Changed(d, c.id);
      break;
    case CtlKind::Combo: {
      if (!c.label.empty()) ImGui::TextUnformatted(c.label.c_str());
      ImGui::SetNextItemWidth(-1);
      // An out-of-range value, such as -1, shows an empty box.
      const char* shown = c.value >= 0 && c.value < static_cast<int>(c.items.size()) ? c.items[c.value].c_str() : "";
      if (ImGui::BeginCombo(Tag("", c.id).c_str(), shown)) {
        for (int i = 0; i < static_cast<int>(c.items.size()); ++i)
          if (ImGui::Selectable(Tag(c.items[i], c.id * 1000 + i).c_str(), i == c.value)) {
            c.value = i;
            Changed(d, c.id);
          }
        ImGui::EndCombo();
      }
      break;
    }
    case CtlKind::Edit: {
      if (!c.label.empty()) ImGui::TextUnformatted(c.label.c_str());
      char buf[1024];
      // The limit counts the terminating NUL: a max_bytes of 10 gives 11 bytes, so 10 can be
      // typed. Zero or less means the full 1024. snprintf cuts a longer stored text to fit.
      size_t limit = c.max_bytes > 0 ? std::min<size_t>(static_cast<size_t>(c.max_bytes) + 1, sizeof buf) : sizeof buf;
      std::snprintf(buf, limit, "%s", c.text.c_str());
      ImGui::SetNextItemWidth(-1);
      // The edit takes keyboard focus on the frame the window first appears.
      if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
      if (ImGui::InputText(Tag("", c.id).c_str(), buf, limit)) {
        c.text = buf;
        // Newly typed text is registered at once, so the next frame has its characters.
        plat::ImguiNeedText(buf);
        Changed(d, c.id);
      }
      break;
    }
    case CtlKind::List: DrawList(d, c); break;
    case CtlKind::Tab: case CtlKind::Button: break;
  }
  if (c.disabled) ImGui::EndDisabled();
}

// On the window's first frame, the tab named by t->value is forced selected. Later frames copy
// ImGui's open tab back into t->value and fire Changed. The appearing check keeps ImGui's default
// first tab from overwriting the chosen value before the selection takes effect.
void DrawTabs(Dialog& d) {
  Control* t = FindControl(d, d.tab_control);
  if (!t || !ImGui::BeginTabBar(Tag("", t->id).c_str())) return;
  for (int i = 0; i < static_cast<int>(t->items.size()); ++i) {
    ImGuiTabItemFlags f = ImGui::IsWindowAppearing() && i == t->value ? ImGuiTabItemFlags_SetSelected : 0;
    if (ImGui::BeginTabItem(t->items[i].c_str(), nullptr, f)) {
      if (t->value != i && !ImGui::IsWindowAppearing()) {
        t->value = i;
        Changed(d, t->id);
      }
      ImGui::EndTabItem();
    }
  }
  ImGui::EndTabBar();
}

// A dialog with no Button controls at all gets neither separator nor button row. Buttons sit on
// one row in control order, each 90 pixels wide.
void DrawButtons(Dialog& d) {
  if (std::none_of(d.controls.begin(), d.controls.end(), [](const Control& c) { return c.kind == CtlKind::Button; }))
    return;  // a notice
  ImGui::Separator();
  for (Control& c : d.controls) {
    if (c.kind != CtlKind::Button || c.removed || c.hidden) continue;
    if (c.disabled) ImGui::BeginDisabled();
    if (ImGui::Button(Tag(c.label, c.id).c_str(), ImVec2(90, 0))) Press(d, c.id);
    if (c.disabled) ImGui::EndDisabled();
    ImGui::SameLine();
  }
  ImGui::NewLine();
}

void DrawDialog(Dialog& d) {
  float left = static_cast<float>(ImageToWindowX(0)), top = static_cast<float>(ImageToWindowY(0));
  float iw = static_cast<float>(PresentedWidth()), ih = static_cast<float>(PresentedHeight());
  // Inside the game image (the window may be smaller than the template):
  // what does not fit scrolls.
  g_loop.w = std::min(static_cast<float>(d.width), std::max(iw, 100.0f));
  g_loop.h = std::min(static_cast<float>(d.height), std::max(ih, 60.0f));
  g_loop.x = std::max(0.0f, left + (iw - g_loop.w) / 2);
  g_loop.y = std::max(0.0f, top + (ih - g_loop.h) / 2);
  ImGui::SetNextWindowPos(ImVec2(g_loop.x, g_loop.y));
  ImGui::SetNextWindowSize(ImVec2(g_loop.w, g_loop.h));
  ImGuiWindowFlags f = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoSavedSettings;
  ImGui::Begin(Tag(d.caption, 1).c_str(), nullptr, f);
  ImVec2 origin = ImGui::GetCursorScreenPos();
  g_loop.client_x = origin.x;
  g_loop.client_y = origin.y;
  if (d.tab_control) DrawTabs(d);
  for (Control& c : d.controls) {
    // Buttons are skipped here because DrawButtons puts them on the last row. Controls on other
    // tab pages are skipped too.
    if (c.removed || c.hidden || c.kind == CtlKind::Button || !OnCurrentPage(d, c)) continue;
    DrawControl(d, c);
  }
  if (d.draw_extra) d.draw_extra(d);
  DrawButtons(d);
  // Escape cancels through Press, so on_press may claim it.
  if (ImGui::IsKeyPressed(plat::VK_ESCAPE)) Press(d, 2);
  ImGui::End();
}

// One frame of the dialog, drawn over the image and presented.
void DrawFrame(Dialog& d) {
  if (!plat::ImguiInit()) return;  // no window to draw in
  RegisterTexts(d);
  plat::ImguiBeginFrame();
  DrawDialog(d);
  plat::ImguiEndFrame();
  // Each frame is presented at once, with the dialog over the image.
  PresentNow();
}

void RunInteractive(Dialog& d) {
  // The filter is installed before anything is drawn, so from here on, input goes to ImGui. Each
  // pass pumps messages, checks for a right press, ticks, draws and waits.
  SetModalFilter(ModalFilter);
  g_loop.right_click = false;
  DrawFrame(d);  // placed on the screen before the first message reaches it
  while (!d.ended) {
    // When the pump reports the end, the filter is removed before the program is ended.
    if (!PumpMessages()) {
      SetModalFilter(nullptr);
      EndProgramNow();
    }
    // A right press inside the dialog acts like Escape, followed by a forced cancel if on_press
    // claimed it. The loop then exits without another tick or frame.
    if (g_loop.right_click) {
      g_loop.right_click = false;
      Press(d, 2);
      if (!d.ended) EndDialog(d, false);
      break;
    }
    if (d.on_tick) d.on_tick(d);
    DrawFrame(d);
    plat::WaitForEvent(15);
  }
  SetModalFilter(nullptr);
}

}  // namespace

Dialog MakeDialog(const std::string& name, const std::string& caption, int width, int height) {
  Dialog d;
  d.name = name;
  d.caption = caption;
  d.width = width;
  d.height = height;
  return d;
}

// The stored control is returned so callers can set further fields, as AddSlider, AddRadio and
// ShowNotice do.
Control& AddControl(Dialog& d, CtlKind kind, int id, const std::string& label, int value) {
  Control c;
  c.id = id;
  c.kind = kind;
  c.label = label;
  c.value = value;
  d.controls.push_back(c);
  return d.controls.back();
}

Control& AddSlider(Dialog& d, int id, const std::string& label, int lo, int hi, int value) {
  Control& c = AddControl(d, CtlKind::Slider, id, label, value);
  c.lo = lo;
  c.hi = hi;
  return c;
}

Control& AddRadio(Dialog& d, int id, const std::string& label, int group, bool on) {
  Control& c = AddControl(d, CtlKind::Radio, id, label, on ? 1 : 0);
  c.group = group;
  return c;
}

// Ids 1 and 2 are the ones Press treats as OK and cancel.
void AddOkCancel(Dialog& d, const char* ok, const char* cancel) {
  AddControl(d, CtlKind::Button, 1, ok);
  AddControl(d, CtlKind::Button, 2, cancel);
}

// The first control with the id wins; a later duplicate is never found here.
Control* FindControl(Dialog& d, int id) {
  for (Control& c : d.controls)
    if (c.id == id) return &c;
  return nullptr;
}

const Control* FindControl(const Dialog& d, int id) {
  for (const Control& c : d.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// A page below 0 means every page. With no tab control, or a tab control id that matches nothing,
// every control counts as shown. A control on page 1 shows only while the tab value is 1.
bool OnCurrentPage(const Dialog& d, const Control& c) {
  if (c.page < 0 || !d.tab_control) return true;
  const Control* t = FindControl(d, d.tab_control);
  return !t || t->value == c.page;
}

// Unlike FindControl, this skips controls on other pages, so controls on different pages may share
// an id.
Control* FindShownControl(Dialog& d, int id) {
  for (Control& c : d.controls)
    if (c.id == id && OnCurrentPage(d, c)) return &c;
  return nullptr;
}

// A missing id reads as 0. SetControlValue below ignores a missing id.
int ControlValue(const Dialog& d, int id) {
  const Control* c = FindControl(d, id);
  return c ? c->value : 0;
}

void SetControlValue(Dialog& d, int id, int value) {
  if (Control* c = FindControl(d, id)) c->value = value;
}

// This only marks the dialog. The loops and RunScripted stop by checking d.ended.
void EndDialog(Dialog& d, bool ok) {
  d.ended = true;
  d.ok = ok;
}

void SetDialogsInteractiveHeadless(bool on) { g_loop.interactive_headless = on; }

bool RunDialog(Dialog& d) {
  Dialog* outer = g_loop.open;
  g_loop.open = &d;
  // The flags are reset so a Dialog object can be run again.
  d.ended = false;
  d.ok = false;
  movie::HideMovie();  // a movie is a layer over everything; the dialog must show
  ReportDialogOpen(d);
  // on_tick runs once before anything is drawn or answered.
  if (d.on_tick) d.on_tick(d);
  // A dialog ends at once as cancel when running headless without the interactive option, or when
  // ImGui cannot start.
  if (DialogAnswersGiven()) RunScripted(d);
  else if ((plat::IsHeadless() && !g_loop.interactive_headless) || !plat::ImguiInit()) EndDialog(d, false);
  else RunInteractive(d);
  ReportDialogClose(d);
  movie::ShowMovie();
  // The dialog is cleared from the overlay and text input is turned off. A frame without the
  // dialog is presented before the outer dialog, if any, becomes current again.
  plat::ImguiClearOverlay();
  plat::ImguiTextInput(false);
  PresentNow();
  g_loop.open = outer;
  return d.ok;
}

bool DialogOpen() { return g_loop.open != nullptr; }

void ShowNotice(const std::string& name, const std::string& caption, const std::string& text, int width, int height) {
  g_loop.notice = MakeDialog(name, caption, width, height);
  // The label is hidden, so DrawDialog skips it, while RegisterTexts still registers its
  // characters. draw_extra then draws the text centred. The notice has no buttons, so no button
  // row appears.
  AddControl(g_loop.notice, CtlKind::Label, 0, text).hidden = true;  // drawn centred below
  g_loop.notice.draw_extra = [text](Dialog&) {
    ImVec2 size = ImGui::CalcTextSize(text.c_str());
    ImVec2 room = ImGui::GetContentRegionAvail();
    // The text is offset by half the free room, and vertically by one frame height less. With room
    // 400x200, text 100x20 and a frame height of 20, it moves 150 right and 70 down.
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + std::max(0.0f, (room.x - size.x) / 2),
                               ImGui::GetCursorPosY() + std::max(0.0f, (room.y - size.y) / 2 - ImGui::GetFrameHeight())));
    ImGui::TextUnformatted(text.c_str());
  };
  // The notice is drawn once, with no loop, and replaces any earlier notice.
  DrawFrame(g_loop.notice);  // stays on the screen until CloseNotice
}

void CloseNotice() {
  // An empty name means no notice is shown.
  if (g_loop.notice.name.empty()) return;
  g_loop.notice = Dialog{};
  plat::ImguiClearOverlay();
  PresentNow();
}

void DialogClientOrigin(float* x, float* y) {
  *x = g_loop.client_x;
  *y = g_loop.client_y;
}

bool WriteDialogScreenshot(const std::string& os_path) {
  std::vector<uint8_t> frame;
  int fw = 0, fh = 0;
  // A screenshot is written only while a dialog or notice is up and the overlay is shown.
  if ((!DialogOpen() && g_loop.notice.name.empty()) || !CaptureWindow(&frame, &fw, &fh) ||
      !plat::ImguiOverlayShown())
    return false;
  // The capture is cropped to the presented image, clamped to the captured size. With the image at
  // (50,20), 640x480, in a 700x500 capture, the crop is 640x480. Rows are 3 bytes per pixel, with
  // a stride of fw * 3.
  int x0 = std::clamp(ImageToWindowX(0), 0, fw), y0 = std::clamp(ImageToWindowY(0), 0, fh);
  int w = std::min(PresentedWidth(), fw - x0), h = std::min(PresentedHeight(), fh - y0);
  if (w <= 0 || h <= 0) return false;
  const uint8_t* start = frame.data() + (static_cast<size_t>(y0) * fw + x0) * 3;
  std::vector<uint8_t> png = gfx::EncodePng24(start, w, h, fw * 3);
  return !png.empty() && plat::WriteFileAtomic(os_path, png.data(), png.size());
}

}  // namespace host
