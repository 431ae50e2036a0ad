// The About dialog ("ABOUTDIALOG", or "ABOUTDIALOG_DEBUG" with the developer
// options in development mode) and the user support dialog ("USERSUPPORT").
#include "host/dialog_about.h"

#include <cstdio>

#include "base/run_mode.h"
#include "config/config.h"
#include "host/desktop.h"
#include "host/dialog.h"
#include "graphics/image.h"
#include "graphics/page.h"
#include "graphics/sprite.h"
#include "host/display_modes.h"
#include "host/main_window.h"
#include "host/shell_state.h"
#include "platform/cp932.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "runtime/devsupport.h"
#include "runtime/object.h"
#include "runtime/vm.h"

namespace host {
namespace {

// The built-in texts of the About dialog (the environment's defaults).
const char kAppName[] = "ＶＥＬＮＯＲ　スクリプトエンジン";
const char kVersion[] = "Build Mon Jul 26 16:23:08 2010";
const char kCopyright[] = "Velnor runtime";

// Reads a game environment string, which is stored in CP932, and returns it as UTF-8. The UTF-8
// default is first converted with SJ, so the value and the default take the same path.
std::string Env(const char* key, const char* def_utf8) {
  char buf[512];
  std::string def = SJ(def_utf8);
  return plat::Utf8FromCp932(cfg::EnvString(key, buf, sizeof buf, def.c_str()));
}

// Returns an empty string when the UTF-8 text cannot be expressed in CP932. An edit field that
// cannot be converted is therefore saved as empty.
std::string Cp932(const std::string& utf8) {
  std::string out;
  return plat::Cp932FromUtf8(utf8, &out) ? out : std::string();
}

// Stores a CP932 text setting under the global and local registry names.
void WriteText(const char* value, const std::string& cp932) {
  cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), value, cp932.c_str());
}

// The URL control (1012): a link that leaves full screen and opens the
// address; nothing when the game gives none.
void AddLink(Dialog& d, const std::string& url) {
  Control& link = AddControl(d, CtlKind::Button, 1012, url);
  link.hidden = url.empty();
  // This replaces any earlier on_press, so the dialog must set no other press callback. Ids other
  // than 1012 fall through to the default OK or Cancel handling.
  d.on_press = [url](Dialog&, int id, bool* handled) {
    if (id != 1012) return;
    *handled = true;
    SwitchToWindowMode();
    OpenUrl(url);
  };
}

}  // namespace

AboutCounts CurrentAboutCounts() {
  AboutCounts c;
  c.sprites = gfx::CountSprites();
  c.pages = gfx::CountPages();
  gfx::ImageCacheStats cache = gfx::GetImageCacheStats();
  c.extra_pages = cache.entries;
  // Shifting the byte budget right by 20 gives whole MiB, rounded down. For example, 100,000,000
  // bytes gives 95.
  c.cache_mb = static_cast<int>(cache.budget >> 20);
  c.cache_percent = cache.hit_percent;
  for (rt::Thread* t = rt::g_vm.head; t; t = t->next) ++c.threads;
  return c;
}

std::string AboutStatistics(const AboutCounts& c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "SPR(%d) PAGE(%d) EXTPAGE(%d) CACHE(%dM/%d%%)\nThread(%d)", c.sprites, c.pages,
                c.extra_pages, c.cache_mb, c.cache_percent, c.threads);
  return buf;
}

std::string ScriptPositionText() {
  rt::Thread* t = rt::g_vm.cur;
  if (!t) return {};
  const rt::Frame& f = t->frames[t->depth];
  // Prefers the object that contains the instruction pointer. It falls back to the owner of the
  // frame's code when ip is null or no object is found.
  rt::Object* o = f.ip ? rt::FindObjectAt(f.ip) : nullptr;
  if (!o && f.code) o = f.code->owner;
  if (!o) return {};
  char buf[300];
  std::snprintf(buf, sizeof buf, "%s(%d)", o->name, f.line);
  return buf;
}

void AboutDialog() {
  bool debug = base::IsDevMode();
  // Ctrl is sampled once before the dialog is built, so pressing it later changes nothing.
  bool statistics = plat::KeyDown(plat::VK_CONTROL);  // held as it opens
  if (debug) {
    std::string position = ScriptPositionText();
    if (!position.empty()) SetCaption(position.c_str());
  }
  Dialog d = MakeDialog(debug ? "ABOUTDIALOG_DEBUG" : "ABOUTDIALOG", "バージョン情報", 420, debug ? 400 : 200);
  std::string text;
  if (statistics) {
    text = std::string("\n") + kAppName + "\n" + kVersion + "\n\n" + kCopyright + "\n" + AboutStatistics(CurrentAboutCounts());
  } else {
    text = "\n" + Env("APPNAME", kAppName) + "\n" + Env("VERSION", kVersion) + "\n\n" + Env("COPYRIGHT", kCopyright);
  }
  AddControl(d, CtlKind::Label, 1007, text);
  // An empty URL leaves the link control hidden.
  AddLink(d, Env("URL", ""));
  if (debug) {
    ShellSettings& s = Shell();
    AddControl(d, CtlKind::Check, 1004, "音声ファイルが無い時に報告する", s.report_no_voice);
    AddControl(d, CtlKind::Check, 1005, "画像ファイルが無い時に報告する", s.report_no_pic);
    AddControl(d, CtlKind::Check, 1006, "エラー行をエディタで開く", s.auto_open_error_line);
    AddControl(d, CtlKind::Check, 1008, "音声を倍速で再生する", s.fast_voice_play);
    AddControl(d, CtlKind::Check, 1013, "音声ファイルが無い時にログに残す", s.log_no_voice);
    AddControl(d, CtlKind::Check, 1014, "画像ファイルが無い時にログに残す", s.log_no_pic);
    AddControl(d, CtlKind::Edit, 1011, "ウォッチリスト").text = plat::Utf8FromCp932(s.watch_list);
    AddControl(d, CtlKind::Edit, 1010, "エディタ").text = plat::Utf8FromCp932(s.editor);
  }
  AddOkCancel(d);
  // Cancel, or OK outside development mode, changes nothing. Only the developer template has the
  // controls that are read below.
  if (!RunDialog(d) || !debug) return;
  ShellSettings& s = Shell();
  s.report_no_voice = ControlValue(d, 1004);
  s.report_no_pic = ControlValue(d, 1005);
  s.auto_open_error_line = ControlValue(d, 1006);
  s.fast_voice_play = ControlValue(d, 1008);
  s.log_no_voice = ControlValue(d, 1013);
  s.log_no_pic = ControlValue(d, 1014);
  // Controls 1011 and 1010 were added above whenever debug is true, and reaching this line
  // requires debug to be true.
  s.watch_list = Cp932(FindControl(d, 1011)->text);
  s.editor = Cp932(FindControl(d, 1010)->text);
  // The keys are spelled as stored ("Reprot"). Changing the spelling would read and write
  // different settings.
  cfg::SetSettingInt("ReprotNoVoice", s.report_no_voice);
  cfg::SetSettingInt("ReprotNoPic", s.report_no_pic);
  cfg::SetSettingInt("AutoOpenErrorLine", s.auto_open_error_line);
  cfg::SetSettingInt("FastVoicePlay", s.fast_voice_play);
  cfg::SetSettingInt("LogNoVoice", s.log_no_voice);
  cfg::SetSettingInt("LogNoPic", s.log_no_pic);
  WriteText("WatchList", s.watch_list);
  WriteText("Editor", s.editor);
  // Runs only after both the in-memory watch list and its stored copy have been updated.
  rt::RefreshWatchList();
}

void UserSupportDialog() {
  Dialog d = MakeDialog("USERSUPPORT", "ユーザーサポート", 420, 240);
  std::string text = Env("SUPPORTSTR", "");
  const std::string mark = "▼";
  // Replaces each "▼" with one newline. The next search starts at at + 1, just past the inserted
  // byte, so replaced text is never scanned again. For example, "a▼b" becomes "a\nb".
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) text.replace(at, mark.size(), "\n");
  AddControl(d, CtlKind::Label, 1060, text);
  AddLink(d, Env("SUPPORTURL", ""));
  AddOkCancel(d);
  // The result is ignored, because OK and Cancel both only close this dialog.
  RunDialog(d);
}

}  // namespace host
