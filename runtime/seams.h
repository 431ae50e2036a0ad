// The points where the interpreter calls into code that sits above it (the
// window, input, frame composition, the message console, sound) or that
// only a full program turns on (read marks, developer support). Every seam
// has a do-nothing default, so the interpreter calls it without a test and
// runs alone in tests; host::WireSubsystems installs the real ones.
#pragma once
#include <cstdint>

namespace rt {

struct Object;
struct Thread;
struct Frame;

struct Seams {
  // Frame pacing and composition.
  bool (*frame_due)(bool frame_request) = [](bool) { return true; };
  void (*present_frame)() = [] {};
  bool (*rendering_suspended)() = [] { return false; };
  // Window messages and input.
  void (*poll_joystick)() = [] {};
  bool (*pump_messages)() = [] { return true; };  // false when the quit message was met
  int (*process_system_request)() = [] { return 0; };  // nonzero: a load is pending
  void (*input_snapshot)() = [] {};
  bool (*input_edge)(int button) = [](int) { return false; };  // a press of the last 60 ms, consumed
  bool (*input_held)(int button) = [](int) { return false; };
  bool (*caps_skip_input)() = [] { return false; };  // the Caps Lock skip input is on
  bool (*caps_auto_input)() = [] { return false; };  // the Caps Lock auto input is on
  void (*caps_off)() = [] {};
  bool (*ctrl_down)() = [] { return false; };  // the Ctrl key is down now
  // Message console: 0x840, 0x841 (returns true to be run again), 0x842.
  void (*text_append)(const char* bytes, int n) = [](const char*, int) {};
  bool (*text_show)() = [] { return false; };
  void (*text_control)(const char* bytes, int n) = [](const char*, int) {};
  // Read marks: attached when an object is read; marked by 0x83a.
  void (*attach_read_marks)(Object* obj) = [](Object*) {};
  void (*mark_line)(Thread* t, Frame* f) = [](Thread*, Frame*) {};
  // Developer support.
  void (*refresh_watch_list)() = [] {};
  void (*load_object)(const char* name) = [](const char*) {};  // recompile check
  void (*open_editor_at)(Object* obj, int line) = [](Object*, int) {};
  // Presentation of the current frame before a script's box.
  void (*present_now)() = [] {};
  // Sound: keep playing across the coming restart (end_all_threads k > 0).
  void (*keep_sound_playing)() = [] {};
  // The text-file dialog of text_create: folder and suggested name (UTF-8);
  // 0 with the chosen path (up to size bytes), 1 when cancelled.
  int (*choose_text_file)(const char* folder, const char* name, char* out, int size) =
      [](const char*, const char*, char*, int) { return 1; };
  // The start object of the next restart (program_restart).
  void (*set_next_script)(const char* name) = [](const char*) {};
};

extern Seams g_seams;

}  // namespace rt
