// The menu strip, drawn with Dear ImGui from the menu model: above the
// image in window mode, and in full screen an overlay at the top edge that
// appears when the cursor reaches the top (or Alt is pressed) and goes when
// it leaves the strip. A chosen item arrives as WM_COMMAND through the
// window handler chain, like any menu command. Headless runs draw nothing
// (there is no screen), but the strip's place is kept so that coordinates
// are the same.
#include "host/menu_strip.h"

#include <imgui.h>

#include <string>

#include "host/dialog.h"
#include "host/display_modes.h"
#include "host/menu.h"
#include "host/presentation.h"
#include "host/window_chain.h"
#include "platform/box.h"
#include "platform/clock.h"
#include "platform/imgui_backend.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace host {
namespace {

struct StripState {
  bool overlay_shown = false;  // full screen: the strip is over the image
  bool was_drawn = false;
  bool any_open = false;       // a menu of the strip is open
  uint32_t last_frame = 0;
  int mouse_y = 1 << 20;
  int chosen = 0;              // the command chosen in the last frame
  int letter = 0;              // a mnemonic key waiting for the next frame
  int fresh_frames = 0;        // frames still to draw after input arrived
  std::string shown_state;     // the checks and greys last drawn
} g_strip;

// What the strip shows of the menu's state, to redraw only on a change.
std::string MenuState() {
  std::string s;
  for (const MenuItem& m : MenuItems()) s += static_cast<char>('0' + (m.checked ? 1 : 0) + (m.greyed ? 2 : 0) + (m.removed ? 4 : 0));
  return s;
}

// The letter after "&" (upper case), 0 when there is none.
int Mnemonic(const std::string& text) {
  size_t amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
  char c = text[amp + 1];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
}

// A mnemonic key picks the item (or opens the sub-menu) it names.
bool TakeLetter(const MenuItem& m) {
  if (g_strip.letter == 0 || Mnemonic(m.text) != g_strip.letter) return false;
  g_strip.letter = 0;
  return true;
}

// "セーブ(&S)\tF2" as ImGui shows it: the label without "&" and the key hint.
void SplitText(const std::string& text, std::string* label, std::string* hint) {
  size_t tab = text.find('\t');
  std::string l = text.substr(0, tab);
  *hint = tab == std::string::npos ? "" : text.substr(tab + 1);
  label->clear();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] != '&') label->push_back(l[i]);
}

bool IsSeparator(const MenuItem& m) { return m.id == 0 && m.text.empty(); }
bool IsSubMenu(const MenuItem& m) { return m.id == 0 && !m.text.empty(); }

// Whether a sub-menu has anything left to show.
bool HasVisibleChildren(int index) {
  const std::vector<MenuItem>& items = MenuItems();
  for (const MenuItem& m : items)
    if (m.parent == index && !m.removed && !IsSeparator(m)) return true;
  return false;
}

// The items of one sub-menu, or of the bar itself (parent -1: its
// sub-menus and the commands that sit on it directly).
void DrawItems(int parent) {
  const std::vector<MenuItem>& items = MenuItems();
  bool pending_separator = false;
  bool drawn_any = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    if (m.parent != parent || m.removed) continue;
    if (IsSeparator(m)) {
      pending_separator = drawn_any;
      continue;
    }
    if (IsSubMenu(m) && !HasVisibleChildren(static_cast<int>(i))) continue;
    if (pending_separator) ImGui::Separator();
    pending_separator = false;
    drawn_any = true;
    std::string label, hint;
    SplitText(m.text, &label, &hint);
    std::string id = label + "##" + std::to_string(i);
    if (IsSubMenu(m)) {
      if (TakeLetter(m)) ImGui::OpenPopup(id.c_str());
      if (ImGui::BeginMenu(id.c_str())) {
        if (parent == -1) g_strip.any_open = true;
        DrawItems(static_cast<int>(i));
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(id.c_str(), hint.empty() ? nullptr : hint.c_str(), m.checked, !m.greyed) ||
               (TakeLetter(m) && !m.greyed)) {
      g_strip.chosen = m.id;
      ImGui::CloseCurrentPopup();
    }
  }
}

void DrawBar() {
  const std::vector<MenuItem>& items = MenuItems();
  for (const MenuItem& m : items) plat::ImguiNeedText(m.text.c_str());
  plat::ImguiBeginFrame();
  const float bar = static_cast<float>(kMenuStripHeight);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, (bar - ImGui::GetFontSize()) / 2.0f));
  ImGui::PushStyleColor(ImGuiCol_MenuBarBg, ImVec4(0.83f, 0.82f, 0.78f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImVec4(0.5f, 0.5f, 0.5f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0.94f, 0.94f, 0.92f, 1.0f));
  g_strip.any_open = false;
  if (ImGui::BeginMainMenuBar()) {
    DrawItems(-1);
    ImGui::EndMainMenuBar();
    g_strip.letter = 0;  // a letter no item names
  }
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar();
  plat::ImguiEndFrame();
}

bool IsInput(uint32_t msg) {
  return (msg >= plat::WM_KEYDOWN && msg <= plat::WM_SYSKEYUP) || (msg >= plat::WM_MOUSEMOVE && msg <= plat::WM_MOUSEWHEEL);
}

}  // namespace

int MenuStripHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (plat::IsHeadless() || DialogOpen() || !IsInput(msg)) return 0;
  if (msg >= plat::WM_MOUSEMOVE && msg <= plat::WM_MOUSEWHEEL) g_strip.mouse_y = plat::HiWordSigned(lparam);
  const int vk = static_cast<int>(wparam & 0xFF);
  if (IsFullScreen() && msg == plat::WM_SYSKEYUP && vk == plat::VK_MENU) g_strip.overlay_shown = !g_strip.overlay_shown;
  // Alt + a letter opens the menu it names; inside an open menu the letter
  // alone picks the item.
  const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
  if (letter && ((msg == plat::WM_SYSKEYDOWN && (lparam & plat::kKeyAltDown)) || (msg == plat::WM_KEYDOWN && g_strip.any_open))) {
    g_strip.letter = vk;
    if (IsFullScreen()) g_strip.overlay_shown = true;
  }
  plat::ImguiFeed(plat::Msg{msg, wparam, lparam});
  g_strip.fresh_frames = 3;  // hover, press and release each show
  return 0;
}

void DrawMenuStrip() {
  if (plat::IsHeadless() || DialogOpen() || MenuItems().empty() || !plat::HasMainWindow() || !plat::ImguiInit()) return;
  uint32_t now = plat::Millis();
  if (g_strip.was_drawn && now - g_strip.last_frame < 30) return;
  g_strip.last_frame = now;
  bool show = true;
  if (IsFullScreen()) {
    if (!g_strip.overlay_shown && g_strip.mouse_y <= 3) g_strip.overlay_shown = true;
    else if (g_strip.overlay_shown && !g_strip.any_open && g_strip.mouse_y > MenuBarHeight()) g_strip.overlay_shown = false;
    show = g_strip.overlay_shown;
  } else {
    g_strip.overlay_shown = false;
  }
  if (!show) {
    if (g_strip.was_drawn) {
      plat::ImguiClearOverlay();
      PresentNow();
    }
    g_strip.was_drawn = false;
    return;
  }
  RefreshMenu();
  std::string state = MenuState();
  if (g_strip.any_open && g_strip.fresh_frames == 0) g_strip.fresh_frames = 1;  // an open menu follows the mouse
  if (g_strip.was_drawn && g_strip.fresh_frames == 0 && state == g_strip.shown_state) return;
  if (g_strip.fresh_frames > 0) --g_strip.fresh_frames;
  g_strip.shown_state = state;
  g_strip.chosen = 0;
  DrawBar();
  g_strip.was_drawn = true;
  PresentNow();
  if (g_strip.chosen != 0) {
    int id = g_strip.chosen;
    g_strip.chosen = 0;
    SendWindowMessage(plat::WM_COMMAND, static_cast<uintptr_t>(id), 0);
  }
}

void InitMenuStrip() { AddWindowHandler(MenuStripHandler); }

}  // namespace host
