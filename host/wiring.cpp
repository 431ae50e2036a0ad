// The one place where the calls that go upward or sideways between
// subsystems are connected: the interpreter asking for frames, input and
// messages; the file system pumping messages while it scans; the text
// console setting the title and playing voices; audio executing a control
// code through the console. Every table has do-nothing defaults, so what is
// not connected here simply does not happen.
#include <cstdio>
#include <string>

#include "audio/sound.h"
#include "fs/fs.h"
#include "graphics/compose.h"
#include "host/dialog_loadsave.h"
#include "host/input.h"
#include "host/main_window.h"
#include "host/presentation.h"
#include "host/startup.h"
#include "host/system_requests.h"
#include "persist/persist.h"
#include "platform/keys.h"
#include "platform/winmsg.h"
#include "runtime/devsupport.h"
#include "runtime/readmarks.h"
#include "runtime/seams.h"
#include "text/text.h"

namespace host {

void WireSubsystems() {
  rt::Seams& s = rt::g_seams;
  // Frames: composed by graphics, painted by the window.
  s.frame_due = gfx::FrameDue;
  s.present_frame = gfx::ComposeFrame;
  s.rendering_suspended = gfx::DrawingSuspended;
  s.present_now = PresentNow;
  // The window's messages and input.
  s.pump_messages = PumpMessages;
  s.poll_joystick = PollJoystick;
  s.input_snapshot = InputSnapshot;
  s.input_edge = [](int slot) { return InputEdge(slot) != 0; };
  s.input_held = InputHeld;
  s.caps_skip_input = CapsSkipInput;
  s.caps_auto_input = CapsAutoInput;
  s.caps_off = CapsLockOff;
  s.ctrl_down = [] { return plat::KeyDown(plat::VK_CONTROL); };
  s.process_system_request = ProcessSystemRequest;
  s.set_next_script = SetNextScript;
  // The message console.
  s.text_append = txt::TextAppend;
  s.text_show = txt::TextShow;
  s.text_control = txt::TextControl;
  // Read marks and developer support.
  s.attach_read_marks = rt::AttachReadMarks;
  s.mark_line = rt::MarkLine;
  s.load_object = rt::LoadObject;
  s.open_editor_at = rt::OpenEditorAt;
  s.refresh_watch_list = rt::RefreshWatchList;
  // Sound kept across a restart.
  s.keep_sound_playing = snd::KeepSoundPlaying;
  // The runtime's file dialogs.
  s.choose_text_file = [](const char* folder, const char* name, char* out, int size) {
    std::string path;
    if (ChooseTextFile(folder, name, &path) != 0 || path.size() >= static_cast<size_t>(size)) return 1;
    std::snprintf(out, static_cast<size_t>(size), "%s", path.c_str());
    return 0;
  };
  persist::g_persist_seams.choose_save_file = ChooseSaveFile;

  vfs::g_fs_seams.pump = [] { PumpMessages(); };

  txt::g_text_hooks.set_window_title = SetCaption;
  txt::g_text_hooks.play_voice = [](int option, const char* file, int live) {
    snd::PlayMessageVoice(file, option, live != 0);
  };
  txt::g_text_hooks.just_loaded = persist::JustLoaded;

  snd::g_sound_seams.execute_control = [](const char* code, bool live) { txt::ExecuteControl(code, live ? 1 : 0); };
}

}  // namespace host
