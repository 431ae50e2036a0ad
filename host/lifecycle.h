// Every subsystem's part in the program's life, at its fixed place in
// start-up, BeginRun, the run loop, ExecOut and shutdown. Start-up calls the
// hooks in the order the program needs; a subsystem installs its functions
// here (host/startup.cpp, WireSubsystems) and nothing else changes. A hook
// that is not installed does nothing and says so once on standard error.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

struct Lifecycle {
  // Builtin registration, before anything runs.
  std::vector<void (*)()> register_builtins;
  // When the program begins to end, by any path, before anything is
  // released (the screenshot of --screenshot is taken at the same moment).
  std::vector<void (*)()> at_ending;

  // --- start-up ---
  void (*set_discard_cache)(bool discard) = nullptr;      // after the abnormal-end check
  void (*set_topmost_handler)(void (*apply)(int)) = nullptr;  // display: re-apply always-on-top
  void (*set_movie_method)(int method) = nullptr;         // movie method chosen at start
  void (*set_fullscreen_fit)(int fit) = nullptr;          // display
  void (*init_text)() = nullptr;  // glyph caches (it leaves them alone when LOADSAVEDISABLE is 1)
  void (*start_audio)() = nullptr;
  void (*debugger_connect)(const char* command_line) = nullptr;
  // display: wide kind, full-screen size, refresh rate, colour depth; then
  // the window sized for the game screen.
  void (*display_settings)(int wide_kind, int fs_width, int fs_height, int freq, int bits) = nullptr;
  void (*set_fullscreen_key)(int vk) = nullptr;
  // display: the window-mode and full-screen requests it calls (they honour
  // IGNORESCREENMODE by becoming requests to the script).
  void (*set_screen_mode_requests)(void (*to_window)(), void (*to_full)()) = nullptr;
  void (*finish_display_setup)() = nullptr;
  void (*set_editor_command)(const char* cp932) = nullptr;  // developer support
  void (*load_user_settings)() = nullptr;
  void (*set_image_cache_budget)(int64_t bytes) = nullptr;
  void (*create_main_page)(int width, int height) = nullptr;  // also makes it current
  void (*set_current_page_none)() = nullptr;
  void (*protect_initialiser_state)() = nullptr;  // sounds and pages made by "$init@GLOBAL"
  void (*switch_screen_mode)(int mode) = nullptr;  // 0 window, otherwise full screen

  // --- BeginRun, in this order ---
  void (*clear_save_flags)() = nullptr;
  void (*load_read_marks)() = nullptr;  // when not yet loaded
  void (*reset_screen_offset)() = nullptr;
  void (*reset_graphics)() = nullptr;   // sprites and pages not made by the initialiser
  void (*reset_sound)() = nullptr;      // and release sounds not made by the initialiser
  void (*reset_message)() = nullptr;
  void (*load_eternal)() = nullptr;     // when not yet in memory
  void (*clear_save_snapshot)() = nullptr;

  // --- the run loop ---
  bool (*load_save)() = nullptr;           // result 2: load the pending save
  int32_t (*saved_text_state)() = nullptr; // after a load; restores the saved sound state
  void (*make_main_page_current)() = nullptr;
  void (*refresh_display)() = nullptr;

  // --- ExecOut, in this order ---
  void (*write_read_marks)() = nullptr;
  void (*write_system_file)() = nullptr;
  void (*write_font_caches)() = nullptr;
  void (*free_thumbnail)() = nullptr;
  void (*free_save_snapshot)() = nullptr;
  void (*release_sprites)() = nullptr;
  void (*free_mahjong)() = nullptr;
  void (*remove_fonts)() = nullptr;

  // --- clean-up and the end ---
  int (*screen_mode)() = nullptr;        // 0 window, otherwise full screen
  void (*detach_screen)() = nullptr;     // clean-up: no page current, pages released
  void (*remember_screen_mode)(int mode) = nullptr;
  void (*stop_audio)() = nullptr;
};

extern Lifecycle g_life;

// Calls a hook, or notes once that it is not installed.
void NoteMissing(const char* what);
template <typename Fn, typename... A>
inline void Run(Fn fn, const char* what, A... args) {
  if (fn) fn(args...);
  else NoteMissing(what);
}

}  // namespace host
