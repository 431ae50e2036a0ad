/*
 * Keeps the one ShellSettings instance and moves it between the settings store and memory:
 * ReadShellSettings fills it at start-up and SaveShellState writes the user-changeable fields back
 * at an orderly end. Crash detection rests on a flag: CheckAbnormalEnd sets "AbnormalTerminateFlg"
 * to 1 and SaveShellState sets it to 0, so a run that never reached SaveShellState is seen at the
 * next start. Machine-wide movie-extension entries are copied into the program's own settings
 * before being overwritten, and RestoreMovieExtensions copies them back and blanks the copies.
 */
#include "host/shell_state.h"

#include <algorithm>

#include "base/run_mode.h"
#include "config/config.h"
#include "host/display_modes.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "platform/window.h"

namespace host {
namespace {

ShellSettings g_shell_settings;

const char kMciKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
const char* const kMovieExtensions[] = {"mpg", "mpeg"};

int ReadInt(const char* name, int def) { return cfg::SettingInt(name, def); }

std::string ReadText(const char* name, const char* def) {
  char buf[512];
  cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), name, def, buf, sizeof buf);
  return buf;
}

void WriteText(const char* name, const char* text, bool flushed) {
  if (flushed) cfg::RegWriteStringFlushed(cfg::RegGlobalName(), cfg::RegLocalName(), name, text);
  else cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), name, text);
}

}  // namespace

ShellSettings& Shell() { return g_shell_settings; }

void ReadShellSettings() {
  ShellSettings& s = g_shell_settings;
  // The clamps keep stored values inside the menu ranges even if the store was edited: a stored 7
  // becomes 4 and -1 becomes 0.
  s.nanido = std::clamp(ReadInt("NANIDO", 1), 0, 4);
  s.game_speed = std::clamp(ReadInt("GameSpeed", 1), 0, 3);
  s.report_no_voice = ReadInt("ReprotNoVoice", 0);
  s.report_no_pic = ReadInt("ReprotNoPic", 0);
  s.log_no_voice = ReadInt("LogNoVoice", 1);
  s.log_no_pic = ReadInt("LogNoPic", 1);
  s.auto_open_error_line = ReadInt("AutoOpenErrorLine", 1);
  s.fast_voice_play = ReadInt("FastVoicePlay", 0);
  s.watch_list = ReadText("WatchList", "");
  s.editor = ReadText("Editor", "none");
  s.topmost = ReadInt("TOPMOST", 0);
  s.fullsc_freq = ReadInt("FullScFreq", 0);
  s.fullsc_bits = ReadInt("FullScBits", 0);
  s.win_stat = ReadInt("WinStat", 0);
  WriteText("WinStat", "0", true);
  s.win_pos_x = ReadInt("WinPosX", -9999);
  s.win_pos_y = ReadInt("WinPosY", -9999);
  s.save_screenpos = ReadInt("SaveScreenpos", 1);
}

bool CheckAbnormalEnd() {
  bool discard = false;
  // The question is asked only in development mode; otherwise discard stays false, but the flag
  // below is still set.
  if (ReadInt("AbnormalTerminateFlg", 0) != 0 && base::IsDevMode()) {
    // The box's title is its own, not the window caption.
    plat::BoxRequest r;
    r.caption = SJ("異常終了の検出");
    r.text = SJ("前回のプログラム実行時に異常終了が確認されました。\n繰り返し異常終了が確認される場合はＨＤＤキャッシュの破損が考えられます。\n\nＨＤＤキャッシュを破棄しますか？（推奨）\n");
    r.buttons = plat::BoxButtons::YesNo;
    r.icon = plat::BoxIcon::Warning;
    discard = plat::ShowBox(r) == plat::BoxAnswer::Yes;
  }
  // Set on every start; only an orderly end clears it again.
  WriteText("AbnormalTerminateFlg", "1", true);
  return discard;
}

void RestoreMovieExtensions() {
  for (const char* ext : kMovieExtensions) {
    std::string saved = ReadText(ext, "");
    // An empty copy means nothing was borrowed, so the machine entry is left as it is.
    if (!saved.empty()) cfg::SystemRegWriteString(cfg::kLocalMachine, kMciKey, ext, saved.c_str(), false);
  }
  // Blanking the copies keeps a later restore from writing these values back a second time.
  for (const char* ext : kMovieExtensions) WriteText(ext, "", false);
}

void BorrowMovieExtensions() {
  // Restoring first matters: without it, a crashed run's borrowed value would be read back as the
  // "original" and saved as the copy.
  RestoreMovieExtensions();
  for (const char* ext : kMovieExtensions) {
    char buf[512];
    cfg::SystemRegReadString(cfg::kLocalMachine, kMciKey, ext, "", buf, sizeof buf);
    WriteText(ext, buf, false);
    cfg::SystemRegWriteString(cfg::kLocalMachine, kMciKey, ext, "MPEGVideo", false);
  }
}

int ChooseMovieMethod() {
  bool directshow_default = cfg::EnvInt("MOVIEMETHOD", 1) != 0;
  // Each crash during a movie moves to the next method. With directshow_default true, 3 becomes 1,
  // 1 becomes 2, and 2 becomes 0. With it false, 3 becomes 2, 2 becomes 1, and 1 becomes 0. The
  // flag is then cleared, so it only advances once per crash.
  if (ReadInt("AbnormalMovieTerminateFlg", 0) != 0) {
    int next = 0;  // from 0, and from any value that plays no movie: movies off
    switch (ReadInt("MoviePlayMethod", 3)) {
      case 3: next = directshow_default ? 1 : 2; break;
      case 2: next = directshow_default ? 0 : 1; break;
      case 1: next = directshow_default ? 2 : 0; break;
      default: break;
    }
    cfg::SetSettingInt("MoviePlayMethod", next);
    cfg::SetSettingInt("AbnormalMovieTerminateFlg", 0);
  }
  // When nothing was ever stored, the default is 2 with directshow_default and 1 without.
  return ReadInt("MoviePlayMethod", directshow_default ? 2 : 1);
}

void SaveShellState() {
  ShellSettings& s = g_shell_settings;
  cfg::SetSettingInt("AbnormalTerminateFlg", 0);
  int mode = IsFullScreen() ? 1 : 0;
  cfg::SetSettingInt("WinStat", mode);
  cfg::SetSettingInt("NANIDO", s.nanido);
  cfg::SetSettingInt("GameSpeed", s.game_speed);
  cfg::SetSettingInt("TOPMOST", s.topmost);
  cfg::SetSettingInt("FullScFreq", s.fullsc_freq);
  cfg::SetSettingInt("FullScBits", s.fullsc_bits);
  RestoreMovieExtensions();
  int x, y;
  // The position is saved only in window mode and only when it could be read, so a full-screen
  // session keeps the last window position.
  if (mode == 0 && plat::GetWindowPosition(&x, &y)) {
    cfg::SetSettingInt("WinPosX", x);
    cfg::SetSettingInt("WinPosY", y);
  }
  // The deletion comes after all the writes above, so with this environment flag set, none of them
  // survive.
  if (cfg::EnvInt("DELETEREGISTORYATEXIST", 0) != 0) {
    cfg::RegDeleteSettings(cfg::kCurrentUser, cfg::RegGlobalName(), cfg::RegLocalName());
    cfg::RegDeleteSettings(cfg::kLocalMachine, cfg::RegGlobalName(), cfg::RegLocalName());
  }
}

}  // namespace host
