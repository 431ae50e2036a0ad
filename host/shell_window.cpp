// The shell's window handler: function keys (with the BRI variant's
// remapping), Alt+F2 / Alt+F3, the close box with its exit question, menu
// commands, the menu refresh, dropped files; and the direct actions a few
// commands take. Everything else a key or command asks for becomes a
// system request for the scripts.
#include "host/shell_window.h"

#include <strings.h>

#include <cstdio>
#include <ctime>

#include "base/boxes.h"
#include "base/run_mode.h"
#include "base/save_root.h"
#include "config/config.h"
#include "fs/fs.h"
#include "graphics/present.h"
#include "host/dev_commands.h"
#include "host/dialog_about.h"
#include "host/dialog_config.h"
#include "host/display_modes.h"
#include "host/input.h"
#include "host/main_window.h"
#include "host/menu.h"
#include "host/menu_strip.h"
#include "host/script_drop.h"
#include "host/shell_state.h"
#include "host/startup.h"
#include "host/system_requests.h"
#include "host/window_chain.h"
#include "movie/movie.h"
#include "persist/persist.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "platform/window.h"
#include "runtime/vm.h"

namespace host {
namespace {

using namespace plat;

// The value of closing keeps a second WM_CLOSE, arriving before Close has returned, from asking
// again. drop_accepted mirrors what AcceptDroppedFiles was last told.
struct ShellState {
  bool closing = false;  // a close question is open
  bool drop_accepted = false;
  std::string dropped;  // CP932
} g_shell;

// Relies on VK_F1 to VK_F12 being consecutive codes; F(12) is VK_F1 + 11.
constexpr int F(int n) { return VK_F1 + n - 1; }

bool Env(const char* key) { return cfg::EnvInt(key, 0) != 0; }

// The BRI variant's keys: F1 acts as F12, F2 as F4, F3 as F9, F4 as F2, F5
// as F3, F12 as F10. 0: the key was used up (F9 posts its request itself).
int RemapBriKey(int vk) {
  switch (vk) {
    case F(1): return F(12);
    case F(2): return F(4);
    case F(3): return F(9);
    case F(4): return F(2);
    case F(5): return F(3);
    case F(12): return F(10);
    case F(9): PostSystemRequest(kRequestPreviousChoice); return 0;
    default: return vk;
  }
}

void SelectSkipMode(int mode) {
  ClearPendingSkipClick();
  rt::SetSkipMode(mode);
}

void FunctionKey(int vk) {
  if (CurrentMenuVariant() == MenuVariant::kBri) vk = RemapBriKey(vk);
  // Only a value of exactly 1 disables the keys; any other nonzero value leaves them working.
  const bool fn_disabled = cfg::EnvInt("FNDISABLE", 0) == 1;
  switch (vk) {
    case F(1): OpenHelpFile(); break;
    case F(2):
      if (persist::SavingEnabled()) PostSystemRequest(kRequestSaveScreen);
      break;
    case F(3): PostSystemRequest(kRequestLoadScreen); break;
    case F(5):
      // Capture works only in window mode, and only when CAPTUREDISABLE is not exactly 1.
      if (!IsFullScreen() && cfg::EnvInt("CAPTUREDISABLE", 0) != 1) CaptureScreen();
      break;
    case F(6):
    case F(7):
    case F(8):
      // F6 selects skip mode 3, F7 selects 2 and F8 selects 4, the same modes as menu commands
      // 40014, 40013 and 40008.
      if (!fn_disabled) SelectSkipMode(vk == F(6) ? 3 : vk == F(7) ? 2 : 4);
      break;
    case F(9):
      if (!fn_disabled && Env("NOCONFIG")) PostSystemRequest(kRequestConfig);
      break;
    case F(11):
      // Development mode keeps F11 for the editor jump.
      if (!base::IsDevMode()) PostSystemRequest(kRequestReleaseF11);
      break;
    case F(12): PostSystemRequest(kRequestHelp); break;
    default: break;
  }
}

void AltKey(int vk) {
  // Any one of these flags turns off both Alt shortcuts.
  if (Env("TOVAMENU") || Env("BRIMENU") || Env("NOSAVEAS") || Env("QENMENU")) return;
  if (vk == F(2)) PostSystemRequest(kRequestSaveAs);
  else if (vk == F(3)) PostSystemRequest(kRequestLoadByName);
}

void WriteFlushed(const char* name, const char* value) {
  cfg::RegWriteStringFlushed(cfg::RegGlobalName(), cfg::RegLocalName(), name, value);
}

void Close() {
  if (Env("GUIEXITDLG")) {
    PostSystemRequest(kRequestClose);
    return;
  }
  // SaveShellState runs before the question, so the exit is already recorded as orderly.
  if (g_shell.closing) return;
  g_shell.closing = true;
  SaveShellState();
  if (base::AskYesNo(SJ("終了してよろしいですか？"))) {
    RequestSystemEnd();
  } else {
    // If the user declines, the run goes on, so the start-up values are written back flushed. This
    // keeps crash detection and the window-mode restart as they were.
    WriteFlushed("AbnormalTerminateFlg", "1");
    WriteFlushed("WinStat", "0");
  }
  g_shell.closing = false;
}

// The name is kept for drop_files_name; in development mode a script
// source is compiled too, and run when the compiler is done.
void DroppedFile() {
  std::string utf8 = LastDroppedFile();
  // When drops are not counted, the name is empty, or it cannot be converted, the previously kept
  // name stays.
  if (!g_shell.drop_accepted || utf8.empty()) return;
  std::string cp932;
  if (!Cp932FromUtf8(utf8, &cp932)) return;  // a name scripts could not use
  g_shell.dropped = cp932;
  if (base::IsDevMode() && IsScriptSource(utf8)) CompileDroppedScript(utf8);
}

// The value is zero-padded to two digits, so 7 becomes "07".
std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

void InitShell() {
  SetUpMenu();
  if (Env("BRIMENU")) SetFullScreenKey(F(2));
  // Drops count only in development mode at first; SetDropAccepted can change this later.
  g_shell.drop_accepted = base::IsDevMode();
  AcceptDroppedFiles(g_shell.drop_accepted);
  AddWindowHandler(ShellWindowHandler);
  AddWindowHandler(DisplayWindowHandler);
  InitMenuStrip();
  SetRequestInProgressQuery(SystemRequestInProgress);
}

int ShellWindowHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    case WM_KEYDOWN:
      // The virtual-key code is taken from the low byte of wparam.
      FunctionKey(static_cast<int>(wparam & 0xFF));
      return 0;
    case WM_SYSKEYDOWN:
      // The key is acted on only when lparam carries the Alt-down bit.
      if (lparam & kKeyAltDown) AltKey(static_cast<int>(wparam & 0xFF));
      return 0;
    case WM_CLOSE:
      Close();
      return 1;
    case WM_COMMAND:
      // The command ID is the low 16 bits of wparam.
      RunMenuCommand(static_cast<int>(wparam & 0xFFFF));
      return 1;
    case WM_INITMENU: RefreshMenu(); return 0;
    case WM_DROPFILES: DroppedFile(); return 0;
    case kMsgCompiled: CompilationFinished(); return 1;
    case kMsgCompileEnded: CompilationEndedWithoutRun(); return 1;
    default: return 0;
  }
}

void RunMenuCommand(int id) {
  switch (id) {
    case 40001: SendWindowMessage(WM_CLOSE); break;
    case 40002: ScreenModeRequest(true); break;
    case 40003: ScreenModeRequest(false); break;
    case 40007: CaptureScreen(); break;
    case 40008: SelectSkipMode(4); break;
    case 40013: SelectSkipMode(2); break;
    case 40014: SelectSkipMode(3); break;
    case 40009: PostSystemRequest(kRequestSaveScreen); break;
    case 40010:
      // No second load request is posted while the last request already is a load screen.
      if (LastSystemRequest() != kRequestLoadScreen) PostSystemRequest(kRequestLoadScreen);
      break;
    case 40011: PostSystemRequest(kRequestSaveAs); break;
    case 40012: PostSystemRequest(kRequestLoadByName); break;
    case 40015:
      // Simulates one Page Up press and release. The key-up lparam carries a repeat count of 1,
      // the previous-down flag and the transition bit 31.
      SendWindowMessage(WM_KEYDOWN, VK_PRIOR, 1);
      SendWindowMessage(WM_KEYUP, VK_PRIOR, 1 | kKeyPreviousDown | (intptr_t{1} << 31));
      break;
    case 40017:
      if (base::AskYesNo(SJ("タイトルに戻ります。よろしいですか？"))) rt::g_vm.return_to_start = true;
      break;
    // The offset from the first ID gives the value: 40020 sets nanido to 2 and 40025 sets
    // game_speed to 2.
    case 40018: case 40019: case 40020: case 40021: case 40022: Shell().nanido = id - 40018; break;
    case 40023: case 40024: case 40025: case 40026: Shell().game_speed = id - 40023; break;
    case 40028: OpenHelpFile(); break;
    case 40029:
      Shell().topmost = Shell().topmost != 0 ? 0 : 1;
      ApplyAlwaysOnTop();
      break;
    case 40030:
      if (Env("NOCONFIG")) PostSystemRequest(kRequestConfig);
      break;
    // Toggles between off and the JOYUSE environment value; when JOYUSE is 0, both states are 0.
    case 40039: SetJoystickUse(JoystickUse() != 0 ? 0 : cfg::EnvInt("JOYUSE", 0)); break;
    case 40040: movie::StoreMovieMethod(0); break;
    case 40052: movie::StoreMovieMethod(1); break;
    case 40053: movie::StoreMovieMethod(2); break;
    case 40037: OpenLogFile(); break;
    case 40004: AboutDialog(); break;
    case 40041: UserSupportDialog(); break;
    case 40005: SpeedDialog(); break;
    case 40006: SoundDialog(); break;
    case 40034:
      ScreenDialog();
      ApplyAlwaysOnTop();
      break;
    case 40035: FontDialog(); break;
    case 40038: VoiceDialog(); break;
    case 40050: ExtraDialog(); break;
    case 40042: PostSystemRequest(kRequestHelp); break;
    case 40045: PostSystemRequest(kRequestQuickSave); break;
    case 40046: PostSystemRequest(kRequestQuickLoad); break;
    case 40047: PostSystemRequest(kRequestPreviousChoice); break;
    case 40048: PostSystemRequest(kRequestNextChoice); break;
    case 40049: {
      // Subtracting from 1 flips a stored 0 to 1 and a 1 to 0. The value is stored, the item's
      // check is updated, and then scripts are told.
      int wide = 1 - cfg::SettingInt("WideMode", 0);
      cfg::SetSettingInt("WideMode", wide);
      SetMenuItemChecked(40049, wide != 0);
      PostSystemRequest(kRequestWideMode);
      break;
    }
    default: break;
  }
  // The menu is refreshed after every command, including IDs with no case.
  RefreshMenu();
}

// The shown image as a PNG under the capture folder ("CapFolder", else the
// save root's "savedata"), named by the game and the local time.
void CaptureScreen() {
  char folder[260];
  cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), "CapFolder", "", folder, sizeof folder);
  // With no "CapFolder", the save root's "savedata" is used. It is remembered below only after a
  // successful write.
  std::string dir = folder[0] ? std::string(folder) : base::SaveRootPath("savedata");
  char name[260];
  // Development mode names the file after the window caption; otherwise CAPTURE_NAME is used,
  // defaulting to "Capture_".
  if (base::IsDevMode()) std::snprintf(name, sizeof name, "%s", Caption());
  else cfg::EnvString("CAPTURE_NAME", name, sizeof name, "Capture_");
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  // The year is tm_year + 1900 and the month is tm_mon + 1, each part padded by TwoDigits except
  // the year.
  localtime_r(&t, &lt);
  std::string file = dir + "\\" + name + "(" + std::to_string(lt.tm_year + 1900) + SJ("年") + TwoDigits(lt.tm_mon + 1) +
                     SJ("月") + TwoDigits(lt.tm_mday) + SJ("日 ") + TwoDigits(lt.tm_hour) + SJ("時") +
                     TwoDigits(lt.tm_min) + SJ("分") + TwoDigits(lt.tm_sec) + SJ("秒") + ").png";
  std::string os;
  if (vfs::OsPath(file.c_str(), &os)) {
    // The path is built with backslashes, but the parent is cut at the last '/' of the converted
    // path, and its folders are made before writing.
    std::string parent = os.substr(0, os.rfind('/'));
    if (!parent.empty()) MakeFolders(parent);
    if (gfx::WriteScreenPng(os.c_str())) {
      if (folder[0] == '\0') cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), "CapFolder", dir.c_str());
    } else {
      base::WarningBox(SJ("エラーです"));
    }
  }
  // Input state is reset whether or not the capture succeeded.
  InputReset();
}

void OpenHelpFile() {
  char help[260];
  cfg::EnvString("HELP_FILE", help, sizeof help, "none");
  // An empty or "none" (any case) HELP_FILE removes both help items, 40028 and 40042, instead of
  // opening anything.
  if (help[0] == '\0' || strcasecmp(help, "none") == 0) {
    RemoveMenuItem(40028);
    RemoveMenuItem(40042);
    return;
  }
  std::string os;
  // When the path cannot be converted, nothing is opened and nothing is reported.
  if (vfs::OsPath(help, &os)) OpenExternally(os, false);
}

void ApplyAlwaysOnTop() { SetAlwaysOnTop(Shell().topmost != 0); }

bool OpenExternally(const std::string& target, bool is_url) {
  // Headless runs only print the target and report success.
  if (IsHeadless()) {
    std::fprintf(stderr, "velnor: open %s%s\n", is_url ? "URL " : "", target.c_str());
    return true;
  }
  return OpenWithDesktop(target);
}

const std::string& DroppedFileName() { return g_shell.dropped; }

void SetDropAccepted(bool on) {
  g_shell.drop_accepted = on;
  AcceptDroppedFiles(on);
  // Turning drops on clears the kept name, so a file dropped earlier does not count; turning them
  // off keeps it.
  if (on) g_shell.dropped.clear();
}

// Only the in-memory state returns to defaults; the window's drop acceptance stays as
// AcceptDroppedFiles last set it.
void ResetShell() { g_shell = ShellState{}; }

}  // namespace host
