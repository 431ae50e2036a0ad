// The shell settings the runtime reads at start-up and writes back at an
// orderly end: crash flags, difficulty and speed of the mahjong free mode,
// window position and screen mode, developer options, and the machine-wide
// movie-extension entries the runtime borrows while it runs.
#pragma once
#include <string>

namespace host {

struct ShellSettings {
  int nanido = 1;      // mahjong difficulty 0..4
  int game_speed = 1;  // mahjong speed 0..3
  int report_no_voice = 0, report_no_pic = 0, log_no_voice = 1, log_no_pic = 1;
  int auto_open_error_line = 1, fast_voice_play = 0;
  std::string watch_list;  // CP932
  std::string editor;      // CP932
  int topmost = 0;
  int fullsc_freq = 0, fullsc_bits = 0;
  int win_stat = 0;
  int win_pos_x = -9999, win_pos_y = -9999;
  int save_screenpos = 1;
};

ShellSettings& Shell();

// Start-up step: reads every value above (and writes "WinStat" = "0"
// flushed at once, so a crash never restarts in full screen).
void ReadShellSettings();
// The abnormal-end check; returns whether the user agreed to discard the
// disk cache. Leaves "AbnormalTerminateFlg" = "1" (flushed).
bool CheckAbnormalEnd();
// The movie-extension entries: restore what an earlier run left, then
// borrow them for this run; and give them back.
void BorrowMovieExtensions();
void RestoreMovieExtensions();
// The movie method after a crash during a movie; returns the method to use.
int ChooseMovieMethod();
// Writes the shell settings back (orderly end).
void SaveShellState();

}  // namespace host
