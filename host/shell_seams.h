// Points where the input and start-up code reach the window menu, the system
// requests and the dialogs, which live in their own files. A seam nobody
// installed does nothing.
#pragma once

namespace host {

struct ShellSeams {
  void (*refresh_menu)() = nullptr;                        // check marks and enabled states
  void (*check_menu_item)(int id, bool checked) = nullptr;
  bool (*next_choice_marked)() = nullptr;                  // set by nextsel_mark
  bool (*menu_open)() = nullptr;                           // a menu is being shown
  void (*setup_menu)() = nullptr;                          // start-up: adjust the menu from the environment
  void (*reset_system_requests)() = nullptr;               // BeginRun
  int (*post_system_request)(int code) = nullptr;
};

extern ShellSeams g_shell;

inline void RefreshMenu() {
  if (g_shell.refresh_menu) g_shell.refresh_menu();
}

}  // namespace host
