// The program's outer life cycle, readable top to bottom: find and read the
// environment file, decide the save root, make sure one copy runs, restore
// what a crash left behind, open the main window, start every subsystem, run
// "$init@GLOBAL", then the run loop that also serves loading and restarting,
// and the orderly shutdown. This is the top layer: it calls each subsystem's
// life-cycle functions directly, at their place in that order; the calls
// that go upward or sideways are wired in host/wiring.cpp.
#include "host/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_report.h"
#include "base/boxes.h"
#include "base/exit.h"
#include "base/hash.h"
#include "base/run_mode.h"
#include "base/save_root.h"
#include "config/config.h"
#include "fs/fs.h"
#include "graphics/graphics.h"
#include "graphics/present.h"
#include "host/debugger_link.h"
#include "host/dev_commands.h"
#include "host/desktop.h"
#include "host/display_modes.h"
#include "host/dialog.h"
#include "host/dialog_config.h"
#include "host/input.h"
#include "host/main_window.h"
#include "host/presentation.h"
#include "host/script_drop.h"
#include "host/scripted_input.h"
#include "host/shell_state.h"
#include "host/shell_window.h"
#include "host/system_requests.h"
#include "host/window_chain.h"
#include "mahjong/mahjong.h"
#include "movie/movie.h"
#include "persist/persist.h"
#include "platform/box.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/ui_text.h"
#include "platform/window.h"
#include "runtime/builtin.h"
#include "runtime/devsupport.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace host {
namespace {

struct HostState {
  Options options;
  std::string next_script;      // CP932; empty: "start"
  bool saved_screen_saver = true;
  bool ending = false;          // the screenshot of the last frame is taken
  bool exec_out_done = false;
  bool final_done = false;
} g_host;

// --- small helpers ---

void DevCaption(const char* text) {
  if (base::IsDevMode()) SetCaption(text);
}

// When the program begins to end, by any path: the sound report sees the
// streams as the run left them, and the screen is written as last composed.
void BeginEnding() {
  if (g_host.ending) return;
  g_host.ending = true;
  snd::FinishReport();
  const std::string& shot = g_host.options.screenshot;
  if (!shot.empty() && !WriteDialogScreenshot(shot) && !gfx::WriteScreenPng(shot.c_str()))
    std::fprintf(stderr, "velnor: no screen to write to %s\n", shot.c_str());
  const std::string& window_shot = g_host.options.screenshot_window;
  if (!window_shot.empty() && !WriteWindowPng(window_shot.c_str()))
    std::fprintf(stderr, "velnor: no window to write to %s\n", window_shot.c_str());
}

// What must happen last, whatever the path: the audio stopped, the window
// closed, the screen saver as it was.
void FinalTeardown() {
  if (g_host.final_done) return;
  g_host.final_done = true;
  movie::Shutdown();  // the movie's sound lives in the mixer
  snd::Shutdown();
  rt::ShutdownRuntime();  // what ExecOut left: variable tables, text files, script objects
  CloseCompilerLink();
  plat::SetScreenSaverEnabled(g_host.saved_screen_saver);
  plat::ReleaseUiText();
  plat::SetBoxOwner(nullptr);
  plat::QuitVideo();
}

void OnExitProgram(int) {
  BeginEnding();
  FinalTeardown();
}

// --- the environment file and the save root ---

const char kEnvFile[] = "velnor.env";
constexpr uint32_t kShutdownRequest = 0xA00B;

bool FindEnvironmentFile() {
  vfs::RegisterStartupFolders();
  if (vfs::Ffexists(kEnvFile)) return true;
  std::string exe = plat::ExecutableFolder();
  if (::chdir(exe.c_str()) != 0) return false;
  vfs::RegisterStartupFolders();
  return vfs::Ffexists(kEnvFile);
}

std::string Cp932Path(const std::string& utf8) {
  std::string out;
  if (!plat::Cp932FromUtf8(utf8, &out)) out = utf8;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

void MakeSaveFolders(const std::string& cp932) {
  std::string os;
  if (vfs::OsPath(cp932.c_str(), &os)) plat::MakeFolders(os);  // failure is silent
}

void DecideSaveRoot() {
  base::SetSaveRoot("");
  std::string root;
  if (base::IsDevMode()) {
    std::vector<std::string> lines = vfs::FastReadLines();
    if (!lines.empty()) {
      root = lines[0];
      MakeSaveFolders(root + "\\savedata");
    }
  }
  if (root.empty()) {
    char cwd[512];
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    root = Cp932Path(cwd);
    if (root.size() > 511) root.resize(511);
    vfs::SetBaseFolder(root.c_str());
  }
  if (cfg::EnvInt("SAVETOMYDOC", 0) == 1) {
    char fol[260], to[260];
    cfg::EnvString("INSTFOL", fol, sizeof fol, "VelnorGames");
    cfg::EnvString("INSTTO", to, sizeof to, "VelnorGames");
    root = Cp932Path(plat::DocumentsFolder()) + "\\" + fol + "\\" + to;
    MakeSaveFolders(root);
  }
  base::SetSaveRoot(root.c_str());
}

// --- single instance ---

// False when the program is to end (with exit code 0).
bool SingleInstance() {
  switch (plat::AcquireInstanceLock(Caption())) {
    case plat::InstanceLock::Acquired: return true;
    case plat::InstanceLock::Failed: return false;
    case plat::InstanceLock::AlreadyRunning: break;
  }
  plat::BoxRequest r;
  r.caption = Caption();
  r.text = SJ("既に起動中です");
  r.icon = plat::BoxIcon::Error;
  plat::ShowBox(r);
  return false;
}

// --- the window and the display ---

int GameWidth() { return cfg::EnvInt("CLIENT_WIDTH", 640); }
int GameHeight() { return cfg::EnvInt("CLIENT_HEIGHT", 480); }

void ApplyTopmost(int on) { plat::SetAlwaysOnTop(on > 0 && Shell().topmost != 0); }

// The display settings are settled in the settings store at start-up even
// though only the window mode exists yet: the full-screen fit is written
// back, and a remembered full-screen size too small for the game is forgotten.
void SettleDisplaySettings() {
  int fit = cfg::SettingInt("FullScreenFit", cfg::EnvInt("FITTOSCREEN", 0) == 2 ? 1 : 0);
  cfg::SetSettingInt("FullScreenFit", fit);
  if (cfg::SettingInt("WideMode", 0) == 0 && cfg::SettingInt("RegHeight3", 0) < GameHeight()) {
    cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), "RegWidth3", "0");
    cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), "RegHeight3", "0");
  }
}

// The content folders are read once the window is up, so that in
// development mode the notice "NAMECACHE" can be shown in it meanwhile.
// Nothing between the registration and this point looks a resource up.
void ReadContentFolders() {
  if (base::IsDevMode())
    ShowNotice("NAMECACHE", "BOOTING VELNOR...", "フォルダ情報の読み込み中…", 245, 70);  // 163 x 31 dialog units
  vfs::RegisterContentFolders();
  CloseNotice();
}

// --- builtins ---

// Ends the program: the interpreter leaves its run at once (the script does
// not go on) and RunProgram's shutdown does the rest.
rt::BuiltinStatus system_end(rt::Args&) {
  RequestSystemEnd();
  return rt::Done(0);
}

// A shutdown asked for from outside (a termination signal arrives as this
// message): the run ends and the orderly shutdown follows.
int ShutdownRequestHandler(uint32_t msg, uintptr_t, intptr_t) {
  if (msg != kShutdownRequest) return 0;
  PostQuitMessage();
  return 1;
}

// Every subsystem's builtins, before anything runs.
void RegisterAllBuiltins() {
  rt::RegisterRuntimeBuiltins();
  RegisterInputBuiltins();
  RegisterSystemRequestBuiltins();
  RegisterDisplayBuiltins();
  RegisterDesktopBuiltins();
  rt::RegisterBuiltin("system_end", system_end);
  rt::RegisterSettingsBuiltins();
  rt::SetStatusTextSink(SetStatusText);  // the watch list shown in the status strip
  txt::RegisterBuiltins();
  snd::RegisterBuiltins();
  gfx::RegisterBuiltins();
  persist::RegisterBuiltins();
  mj::RegisterBuiltins();
  mj::SetDifficultySource([] { return Shell().nanido; });
  movie::RegisterBuiltins();
  RegisterDialogBuiltins();
}

// --- start-up ---

// Steps up to the main page; false when the program ends here (exit code in
// *code).
bool StartupSteps(int* code) {
  const Options& o = g_host.options;
  if (!FindEnvironmentFile()) {
    ReportMissingFile(kEnvFile, "the environment file",
                      o.game_dir + " nor in " + plat::ExecutableFolder());
    base::FatalBox(SJ("起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認してください。\nショートカットからの起動は作業フォルダの設定をご確認ください。"));
    *code = 255;
    return false;
  }
  cfg::EnvLoad(kEnvFile);
  char title[128];
  SetCaption(cfg::EnvString("TITLEBAR", title, sizeof title, SJ("ＶＥＬＮＯＲ　スクリプトエンジン")));
  vfs::SetupBaseFolder();
  DecideSaveRoot();
  *code = 0;
  if (!SingleInstance()) return false;
  vfs::SetDiscardCache(CheckAbnormalEnd());
  BorrowMovieExtensions();
  RegisterAllBuiltins();
  if (!plat::InitVideo(o.headless)) {
    *code = 255;
    return false;
  }
  InitInput();
  ReadShellSettings();
  int W = GameWidth(), H = GameHeight();
  Placement p = ChooseWindowPlacement(Shell().win_pos_x, Shell().win_pos_y, W, H, plat::VirtualScreen(),
                                      plat::PrimaryScreen(), Shell().save_screenpos != 0);
  if (!p.restore_screen_mode) Shell().win_stat = 0;
  if (!CreateMainWindowAt(p, W, H)) {
    *code = 255;
    return false;
  }
  InitPresentation();
  SetScreenSize(W, H);
  ReadContentFolders();
  AddWindowHandler(ShutdownRequestHandler);
  AddWindowHandler(DevKeyHandler);
  InitDisplayModes(W, H);
  InitShell();  // the menu set-up, the shell's and the display's window handlers
  base::SetPreBoxHook(SwitchToWindowMode);
  movie::Init(ChooseMovieMethod(), GameToWindow);  // the method settled after a crash during a movie
  txt::Init();
  snd::Init();
  snd::StartReportFromEnvironment();
  StartUserSettings();
  ConnectDebugger(o.debugger);
  plat::ShowMainWindow();
  SettleDisplaySettings();
  base::SetExitHook(FatalExitCleanup);
  ApplyTopmost(1);
  g_host.saved_screen_saver = plat::ScreenSaverEnabled();
  plat::SetScreenSaverEnabled(false);
  if (cfg::EnvInt("ERASEONSPACE", 0) != 0) SetSpaceErases(true);
  if (base::IsDevMode()) {
    std::vector<std::string> lines = vfs::FastReadLines();
    // The third line is the editor command when the setting gives none.
    if (lines.size() >= 3) rt::SetFallbackEditorCommand(lines[2]);
  }
  gfx::Init(W, H);  // the screen page, current from now on
  if (Shell().save_screenpos != 0) RestoreSavedScreenMode(Shell().win_stat);
  return true;
}

// Points the main thread at the entry of start (or the next script).
void StartScriptProgram() {
  std::string name = g_host.next_script.empty() ? "start" : g_host.next_script;
  g_host.next_script.clear();
  rt::LoadObject(name.c_str());
  rt::Object* obj = rt::ReadScriptObject(name.c_str());
  rt::CodeAddr entry = obj ? rt::ObjectEntry(obj) : rt::CodeAddr{};
  rt::Thread* main = rt::g_vm.head;
  rt::g_vm.cur = main;
  if (!entry.valid()) {
    std::string shown = name == "start" ? "start.mjs" : name;
    rt::ScriptError(SJ("[%s]実行関数が設定されていません。"), shown.c_str());
    return;
  }
  rt::SetFrameCode(&main->frames[0], entry);
}

// The clean-up sequence shared by every orderly end.
void CleanUp() {
  DevCaption("KATAZUKE");
  gfx::Shutdown();  // no page current, every page released
  DevCaption("KATAZUKE - END");
}

}  // namespace

void SetNextScript(const char* cp932_name) { g_host.next_script = cp932_name ? cp932_name : ""; }

// --- every run ---

void BeginRun() {
  BeginRunSystemRequests();
  persist::BeginRun();  // save flags and snapshot; read marks and system file the first time
  InputReset();
  BeginRunDisplay();
  gfx::BeginRun();
  rt::SetSkipMode(0);
  snd::BeginRun();
  movie::BeginRun();  // a movie window still open is closed
  txt::BeginRun();
  rt::ResetMachine();  // hooks not made by the initialiser, timing, globals, threads
}

bool RunInitialiser() {
  BeginRun();
  if (!vfs::Ffexists("start.mjo") && !vfs::Ffexists("start.mjs"))
    ReportMissingFile("start.mjo", "the compiled start script; velnor-compile start.mjs");
  rt::LoadObject("start");  // development mode: recompiled first when its source is newer
  rt::Object* start = rt::ReadScriptObject("start");
  rt::CodeAddr init;
  if (!start || !rt::LookupFunction(base::NameCrc32("$init@GLOBAL"), start, &init)) {
    base::FatalBox(SJ("[start.msj]に $init@GLOBAL 関数がありません"));
    return false;
  }
  rt::Thread* main = rt::g_vm.head;
  rt::SetFrameCode(&main->frames[0], init);
  rt::g_vm.initialising = true;
  int result = rt::RunScripts();
  rt::g_vm.initialising = false;
  rt::ProtectHooks();
  gfx::ProtectInitialState();
  snd::ProtectInitialState();
  return result != 0 || !QuitPosted();
}

void RunLoop(bool (*go_on)(int result, bool loaded)) {
  bool loaded = false;
  bool fresh = true;
  for (;;) {
    if (fresh) {
      BeginRun();
      StartScriptProgram();
      loaded = false;
    }
    rt::g_vm.cur = rt::g_vm.head;
    if (!rt::g_vm.cur) return;
    rt::PushInt(loaded ? persist::ResumeAfterLoad() : 0);
    rt::PushString("");
    rt::PushInt(loaded ? 1 : 0);
    rt::RaiseEvent(0x38579896u, 3, false);
    StartInputScript();
    int result = rt::RunScripts();
    if (result == 2) {  // a load is pending
      BeginRun();
      loaded = persist::LoadSave();
      fresh = !loaded;
      if (go_on && !go_on(result, loaded)) return;
      continue;
    }
    if (result == 5) {  // restart (also when every thread ended)
      fresh = true;
      if (go_on && !go_on(result, false)) return;
      continue;
    }
    return;
  }
}

// --- the end ---

void ExecOut() {
  if (g_host.exec_out_done) return;
  g_host.exec_out_done = true;
  if (cfg::EnvInt("LOADSAVEDISABLE", 0) != 1) {
    persist::ExecOut();  // the read marks and the system file
    txt::Shutdown();     // the glyph caches written, the fonts removed
  }
  snd::ExecOut();
  DevCaption("thumbnail");
  DevCaption("eternal");
  rt::ClearVarTable(&rt::g_vm.eternal);
  rt::g_vm.eternal_ready = false;
  DevCaption("global");
  if (base::IsDevMode()) {
    char text[64];
    for (int32_t i = 0; i < rt::g_vm.game.count; ++i) {
      const rt::Cell& c = rt::g_vm.game.cells[i];
      std::snprintf(text, sizeof text, "global_Item_free : %x / type : %d", c.hash, c.kind);
      SetCaption(text);
    }
    std::snprintf(text, sizeof text, "global_free : %x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(rt::g_vm.game.cells)));
    SetCaption(text);
  }
  rt::ClearVarTable(&rt::g_vm.game);
  DevCaption("save_global");
  DevCaption("save_threadglobal");
  DevCaption("save_local");
  DevCaption("VELNOR");
  rt::FreeAllThreads();
  DevCaption("ReleaseSpriteAll");
  DevCaption("ReleaseEventAll");
  rt::g_vm.hooks.clear();
  DevCaption("FreeMajList");
  DevCaption("RemoveFont");
  DevCaption("ForExec");
  rt::ResetClock();
  DevCaption("ExecOut - END");
}

void FatalExitCleanup() {
  BeginEnding();
  cfg::SetSettingInt("AbnormalTerminateFlg", 0);
  RestoreMovieExtensions();
  ExecOut();
  rt::FreeAllObjects();
  CleanUp();
  PostQuitMessage();
}

void RequestSystemEnd() {
  PostQuitMessage();
  rt::g_vm.quit = true;
  rt::g_vm.slice = rt::kSliceSwitch;
}

// The orderly end of every path that ends normally.
void OrderlyEnd() {
  BeginEnding();
  ExecOut();
  rt::FreeAllObjects();
  SaveShellState();
  CleanUp();
  PostQuitMessage();
  FinalTeardown();
}

void EndProgramNow() {
  OrderlyEnd();
  base::ExitProgram(0);
}

int RunProgram(const Options& options) {
  g_host.options = options;
  plat::SetHeadless(options.headless);
  if (!options.boxes.empty()) plat::SetBoxAnswers(options.boxes);
  if (!options.input.empty() && !LoadInputScript(options.input)) return 2;
  if (options.dialogs_given) SetDialogAnswers(options.dialogs);
  SetDialogsInteractiveHeadless(!options.input.empty() || options.quit_after_ms >= 0);
  if (!options.game_dir.empty() && ::chdir(options.game_dir.c_str()) != 0) {
    std::fprintf(stderr, "velnor: cannot enter %s\n", options.game_dir.c_str());
    return 2;
  }
  SetCaption("Velnor");
  base::SetCaptionProvider(Caption);
  base::AddExitStep(OnExitProgram);
  rt::SeedRandom(options.seed_given ? options.seed : static_cast<uint32_t>(std::time(nullptr)));
  StartQuitTimer(options.quit_after_ms);
  // A box met after the deadline ends the run too (a script stuck in an
  // error loop never pumps messages).
  if (options.quit_after_ms >= 0)
    base::SetHeadlessQuitDeadline(plat::Millis() + static_cast<uint32_t>(options.quit_after_ms));
  WireSubsystems();
  int code = 0;
  if (!StartupSteps(&code)) {
    BeginEnding();
    FinalTeardown();
    return code;
  }
  if (RunInitialiser()) RunLoop();
  OrderlyEnd();
  return 0;
}

}  // namespace host
