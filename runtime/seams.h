// The points where the interpreter calls into subsystems that sit above it
// (presentation, input, the window, the message console, read marks, the
// developer tools). Each subsystem installs its functions at start-up; a seam
// that nobody installed does nothing and says so once in the log.
#pragma once
#include <cstdint>

namespace rt {

struct Object;
struct Thread;
struct Frame;

struct Seams {
  // Frame pacing and presentation.
  bool (*frame_due)(bool frame_request) = nullptr;
  void (*present_frame)() = nullptr;
  bool (*rendering_suspended)() = nullptr;
  void (*track_cursor)() = nullptr;
  // Window messages and input.
  void (*poll_joystick)() = nullptr;
  bool (*pump_messages)() = nullptr;  // false when the quit message was met
  int (*process_system_request)() = nullptr;  // nonzero: a load is pending
  void (*input_snapshot)() = nullptr;
  bool (*input_edge)(int button) = nullptr;  // a press of the last 60 ms, consumed
  bool (*input_held)(int button) = nullptr;
  bool (*caps_skip_input)() = nullptr;  // the Caps Lock skip input is on
  bool (*caps_auto_input)() = nullptr;  // the Caps Lock auto input is on
  void (*caps_off)() = nullptr;
  // Message console: 0x840, 0x841 (returns true to be run again), 0x842.
  void (*text_append)(const char* bytes, int n) = nullptr;
  bool (*text_show)() = nullptr;
  void (*text_control)(const char* bytes, int n) = nullptr;
  // Read marks: attached when an object is read; marked by 0x83a.
  void (*attach_read_marks)(Object* obj) = nullptr;
  void (*mark_line)(Thread* t, Frame* f) = nullptr;
  // Developer support.
  void (*refresh_watch_list)() = nullptr;
  void (*debugger_line)(int line) = nullptr;
  void (*load_object)(const char* name) = nullptr;  // recompile check
  void (*open_editor_at)(Object* obj, int line) = nullptr;
  // Presentation of the current frame before a script's box.
  void (*present_now)() = nullptr;
  // Closes a movie window (return to start).
  void (*close_movie)() = nullptr;
  // Sound: keep playing across the coming restart (end_all_threads k > 0).
  void (*keep_sound_playing)() = nullptr;
  // Host: the start object of the next restart (program_restart).
  void (*set_next_script)(const char* name) = nullptr;
  // Host: the Ctrl key is down now.
  bool (*ctrl_down)() = nullptr;
};

extern Seams g_seams;

}  // namespace rt
