// The program's outer life cycle: find and read the environment file, decide
// the save root, make sure one copy runs, restore what a crash left behind,
// open the main window, prepare every subsystem, run "$init@GLOBAL", then the
// run loop that also serves loading and restarting, and the orderly shutdown.
// Subsystems take part through the hooks of host/lifecycle.h, wired in
// WireSubsystems below.
#include "host/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "base/boxes.h"
#include "base/exit.h"
#include "base/hash.h"
#include "base/run_mode.h"
#include "base/save_root.h"
#include "config/config.h"
#include "fs/fs.h"
#include "graphics/graphics.h"
#include "graphics/present.h"
#include "host/input.h"
#include "host/lifecycle.h"
#include "host/main_window.h"
#include "host/presentation.h"
#include "host/scripted_input.h"
#include "host/shell_seams.h"
#include "host/shell_state.h"
#include "host/window_chain.h"
#include "audio/sound.h"
#include "audio/sound_report.h"
#include "text/text.h"
#include "platform/box.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/ui_text.h"
#include "platform/window.h"
#include "runtime/builtin.h"
#include "persist/persist.h"
#include "runtime/devsupport.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace host {

Lifecycle g_life;
ShellSeams g_shell;

namespace {

// The game variables as "$init@GLOBAL" left them: every run starts from
// them (the variables a run made are cleared), just as the pages, sprites,
// sounds and hooks the initialiser made survive every reset.
struct InitialiserGlobals {
  std::vector<rt::Cell> cells;
};

struct HostState {
  Options options;
  std::string next_script;      // CP932; empty: "start"
  std::string menu_name;        // the menu variant chosen at start-up
  bool saved_screen_saver = true;
  bool ending = false;          // the screenshot of the last frame is taken
  bool exec_out_done = false;
  bool final_done = false;
  std::set<std::string> missing;  // hooks already reported as missing
  InitialiserGlobals init_globals;
} g_host;

// A copy that shares nothing mutable with the original (arrays are changed
// in place by element assignments; strings never are).
rt::Cell CopyCell(const rt::Cell& c) {
  rt::Cell copy = c;
  if (rt::IsArrayKind(c.kind)) copy.a = rt::CopyArr(c.a);
  else rt::RetainCell(copy);
  return copy;
}

void ForgetInitialiserGlobals() {
  for (rt::Cell& c : g_host.init_globals.cells) rt::ReleaseCell(c);
  g_host.init_globals.cells.clear();
}

void KeepInitialiserGlobals() {
  ForgetInitialiserGlobals();
  for (int32_t i = 0; i < rt::g_vm.game.count; ++i) g_host.init_globals.cells.push_back(CopyCell(rt::g_vm.game.cells[i]));
}

void RestoreInitialiserGlobals() {
  for (const rt::Cell& c : g_host.init_globals.cells) rt::AppendVariable(&rt::g_vm.game, CopyCell(c));
}

// --- small helpers ---

void DevCaption(const char* text) {
  if (base::IsDevMode()) SetCaption(text);
}

// When the program begins to end, by any path: the screen as last composed.
void BeginEnding() {
  if (g_host.ending) return;
  g_host.ending = true;
  for (auto step : g_life.at_ending) step();
  const std::string& shot = g_host.options.screenshot;
  if (!shot.empty() && !gfx::WriteScreenPng(shot.c_str()))
    std::fprintf(stderr, "velnor: no screen to write to %s\n", shot.c_str());
}

// What must happen last, whatever the path: the audio stopped, the window
// closed, the screen saver as it was.
void FinalTeardown() {
  if (g_host.final_done) return;
  g_host.final_done = true;
  if (g_life.stop_audio) g_life.stop_audio();
  rt::ShutdownRuntime();  // what ExecOut left: variable tables, text files, script objects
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

std::string MenuVariant() {
  struct Variant {
    const char* key;
    const char* menu;
  };
  const Variant kVariants[] = {{"TOVAMENU", "VELNOR_MAIN_TOVA"},
                               {"BRIMENU", "VELNOR_MAIN_BRI"},
                               {"QENMENU", "VELNOR_MAIN_QEN"},
                               {"NOCONFIG", "VELNOR_MAIN_NOCONFIG"},
                               {"USEEXTRASETUP", "VELNOR_MAIN_EXTRAMENU"}};
  for (const Variant& v : kVariants)
    if (cfg::EnvInt(v.key, 0) != 0) return v.menu;
  return "VELNOR_MAIN";
}

int GameWidth() { return cfg::EnvInt("CLIENT_WIDTH", 640); }
int GameHeight() { return cfg::EnvInt("CLIENT_HEIGHT", 480); }

void ApplyTopmost(int on) { plat::SetAlwaysOnTop(on > 0 && Shell().topmost != 0); }

void FullScreenFit() {
  int fit = cfg::SettingInt("FullScreenFit", cfg::EnvInt("FITTOSCREEN", 0) == 2 ? 1 : 0);
  cfg::SetSettingInt("FullScreenFit", fit);
  Run(g_life.set_fullscreen_fit, "display: full-screen fit", fit);
}

void DisplaySettings() {
  int W = GameWidth(), H = GameHeight();
  plat::Rect primary = plat::PrimaryScreen();
  int ratio = primary.h > 0 ? primary.w * 100 / primary.h : 133;
  int kind = ratio <= 135 ? 0 : ratio < 175 ? 1 : 2;
  int wide_mode = cfg::SettingInt("WideMode", 0);
  if (wide_mode == 0 && cfg::SettingInt("RegHeight3", 0) < H) {
    cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), "RegWidth3", "0");
    cfg::RegWriteString(cfg::RegGlobalName(), cfg::RegLocalName(), "RegHeight3", "0");
  }
  int wide = 0, fs_w = W, fs_h = H;
  if (cfg::EnvInt("DETECTWIDEMONITOR", 1) != 0) {
    bool default_is_wide = cfg::EnvInt("DEFAULTISWIDE", H > 0 && W * 100 / H <= 135 ? 1 : 0) != 0;
    wide = kind == 0 ? 0 : cfg::SettingInt("FullScWide5", default_is_wide ? 0 : kind);
    fs_w = cfg::SettingInt("RegWidth3", 0);
    if (fs_w != 0) fs_w = std::min(std::max(fs_w, W), 2560);
    fs_h = cfg::SettingInt("RegHeight3", 0);
    if (fs_h != 0) fs_h = std::min(std::max(fs_h, wide_mode ? H * 3 / 4 : H), 2560);
  }
  Run(g_life.display_settings, "display: settings", wide, fs_w, fs_h, Shell().fullsc_freq, Shell().fullsc_bits);
}

// The screen-mode request: at once, or (IGNORESCREENMODE) as request 92 or
// 93 for the script to serve.
void ScreenModeRequest(bool full) {
  if (cfg::EnvInt("IGNORESCREENMODE", 0) == 0) {
    Run(g_life.switch_screen_mode, "display: screen mode", full ? 1 : 0);
    return;
  }
  if (g_shell.post_system_request) g_shell.post_system_request(full ? 92 : 93);
  else NoteMissing("system requests");
}
void RequestWindowMode() { ScreenModeRequest(false); }
void RequestFullScreen() { ScreenModeRequest(true); }

void WindowModeBeforeBox() {
  if (g_life.screen_mode && g_life.screen_mode() != 0 && g_life.switch_screen_mode) g_life.switch_screen_mode(0);
}

int64_t ImageCacheBudget() {
  int64_t avail = plat::AvailablePhysicalMemory();
  int64_t budget = avail < 0 ? 0x100000 : avail / 2;
  return std::clamp<int64_t>(budget, 0x400000, 0x10000000);
}

// --- builtins and wiring ---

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

// The one place where subsystems join the program: their builtins and their
// lifecycle hooks (host/lifecycle.h).
void WireSubsystems() {
  g_life.register_builtins.push_back(rt::RegisterRuntimeBuiltins);
  g_life.register_builtins.push_back(RegisterInputBuiltins);
  g_life.register_builtins.push_back([] { rt::RegisterBuiltin("system_end", system_end); });
  g_life.register_builtins.push_back(rt::RegisterSettingsBuiltins);

  // Developer support: recompile checks, the editor, the watch list shown in
  // the status strip.
  g_life.register_builtins.push_back([] {
    rt::InstallDeveloperSupport();
    rt::SetStatusTextSink(SetStatusText);
  });
  g_life.set_editor_command = [](const char* cp932) { rt::SetFallbackEditorCommand(cp932); };

  // The file system: the disk cache thrown away after an abnormal end when
  // the user agrees; messages keep flowing while folders are scanned.
  g_life.set_discard_cache = vfs::SetDiscardCache;
  vfs::FsHooks fs_hooks;
  fs_hooks.pump = [] { PumpMessages(); };
  vfs::SetFsHooks(fs_hooks);

  // Text: the glyph caches at start-up, the message state at every run, the
  // caches written and the fonts removed by ExecOut.
  g_life.register_builtins.push_back(txt::RegisterTextBuiltins);
  g_life.init_text = txt::InitText;
  g_life.reset_message = txt::ResetMessageState;
  g_life.write_font_caches = txt::ShutdownText;
  g_life.remove_fonts = [] {};  // done with the caches above
  txt::g_text_hooks.set_window_title = SetCaption;
  txt::g_text_hooks.play_voice = [](int option, const char* file, int live) {
    snd::PlayMessageVoice(file, option, live != 0);
  };

  // Sound: the device at start-up, the channels at every run, the thread
  // and the device at the very end.
  g_life.register_builtins.push_back(snd::RegisterAudioBuiltins);
  g_life.start_audio = [] {
    snd::InitSound();
    snd::StartReportFromEnvironment();
  };
  g_life.at_ending.push_back(snd::FinishReport);  // streams as the run left them
  g_life.reset_sound = snd::ResetSound;
  g_life.stop_audio = snd::ShutdownSound;
  snd::SetControlCodeExecutor([](const char* code, bool live) { txt::ExecuteControl(code, live ? 1 : 0); });

  // Graphics: the screen page (which also fixes the image cache budget from
  // the memory available) and the frame seams at start-up, the reset of every
  // run, everything released by the clean-up.
  g_life.register_builtins.push_back(gfx::RegisterGraphicsBuiltins);
  g_life.create_main_page = gfx::InitGraphics;
  g_life.set_image_cache_budget = [](int64_t) {};  // InitGraphics sets it
  g_life.reset_graphics = gfx::ResetGraphics;
  g_life.release_sprites = [] {};  // the clean-up releases every sprite and page
  g_life.detach_screen = gfx::ShutdownGraphics;

  g_life.protect_initialiser_state = [] {
    snd::ProtectSound();
    gfx::ProtectAll();
  };

  // Persistence: save flags, read marks and the system file at every run,
  // the pending save loaded on the run loop's result 2, both files written
  // by ExecOut. Its hooks do their steps together, so the neighbouring
  // hooks of the same steps are empty.
  g_life.register_builtins.push_back([] {
    persist::RegisterPersistBuiltins();
    persist::InitPersist();
  });
  g_life.clear_save_flags = persist::OnBeginRun;
  g_life.load_read_marks = [] {};
  g_life.load_eternal = [] {};
  g_life.clear_save_snapshot = [] {};
  g_life.load_save = persist::LoadSave;
  g_life.saved_text_state = persist::ResumeAfterLoad;
  g_life.write_read_marks = persist::OnExecOut;
  g_life.write_system_file = [] {};
  g_life.free_thumbnail = [] {};
  g_life.free_save_snapshot = [] {};
  // Until the menus and system requests are in, the only request is a load
  // a script scheduled.
  if (!rt::g_seams.process_system_request)
    rt::g_seams.process_system_request = [] { return persist::LoadPending() ? 1 : 0; };
}

// --- the script program ---

// Runs "$init@GLOBAL" of start to completion and protects what it made.
bool RunInitialiser() {
  BeginRun();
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
  KeepInitialiserGlobals();
  Run(g_life.protect_initialiser_state, "protect what the initialiser made");
  return result != 0 || !QuitPosted();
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

// The run loop; returns when the program is to end.
void RunLoop() {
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
    int32_t text_state = loaded && g_life.saved_text_state ? g_life.saved_text_state() : 0;
    rt::PushInt(text_state);
    rt::PushString("");
    rt::PushInt(loaded ? 1 : 0);
    rt::RaiseEvent(0x38579896u, 3, false);
    StartInputScript();
    int result = rt::RunScripts();
    if (g_life.make_main_page_current) g_life.make_main_page_current();
    if (g_life.refresh_display) g_life.refresh_display();
    if (rt::g_seams.close_movie) rt::g_seams.close_movie();
    if (result == 2) {
      BeginRun();
      bool ok = g_life.load_save && g_life.load_save();
      if (!g_life.load_save) NoteMissing("persistence: load a save");
      loaded = ok;
      fresh = !ok;
      continue;
    }
    if (result == 5) {
      fresh = true;
      continue;
    }
    return;
  }
}

// The clean-up sequence shared by every orderly end.
void CleanUp() {
  DevCaption("KATAZUKE");
  int mode = g_life.screen_mode ? g_life.screen_mode() : 0;
  if (mode != 0 && g_life.switch_screen_mode) g_life.switch_screen_mode(0);
  Run(g_life.detach_screen, "graphics: release the screen");
  if (g_life.remember_screen_mode) g_life.remember_screen_mode(mode);
  DevCaption("KATAZUKE - END");
}

}  // namespace

void NoteMissing(const char* what) {
  if (!g_host.missing.insert(what).second) return;
  std::fprintf(stderr, "velnor: %s: not in this build\n", what);
}

void SetNextScript(const char* cp932_name) { g_host.next_script = cp932_name ? cp932_name : ""; }

void BeginRun() {
  if (g_shell.reset_system_requests) g_shell.reset_system_requests();
  Run(g_life.clear_save_flags, "persistence: save flags");
  Run(g_life.load_read_marks, "read marks: load");
  InputReset();
  Run(g_life.reset_screen_offset, "display: screen offset");
  Run(g_life.reset_graphics, "graphics: reset");
  rt::SetSkipMode(0);
  Run(g_life.reset_sound, "sound: reset");
  Run(g_life.reset_message, "text: message state");
  Run(g_life.load_eternal, "persistence: eternal flags");
  Run(g_life.clear_save_snapshot, "persistence: save snapshot");
  rt::ResetMachine();  // hooks not made by the initialiser, timing, globals, threads
  RestoreInitialiserGlobals();
  RefreshMenu();
}

void ExecOut() {
  if (g_host.exec_out_done) return;
  g_host.exec_out_done = true;
  if (cfg::EnvInt("LOADSAVEDISABLE", 0) != 1) {
    Run(g_life.write_read_marks, "read marks: write");
    Run(g_life.write_system_file, "persistence: system file");
    Run(g_life.write_font_caches, "text: font caches");
  }
  Run(g_life.reset_sound, "sound: reset");
  DevCaption("thumbnail");
  Run(g_life.free_thumbnail, "persistence: thumbnail");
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
  ForgetInitialiserGlobals();
  DevCaption("save_global");
  DevCaption("save_threadglobal");
  DevCaption("save_local");
  Run(g_life.free_save_snapshot, "persistence: save snapshot");
  DevCaption("VELNOR");
  rt::FreeAllThreads();
  DevCaption("ReleaseSpriteAll");
  Run(g_life.release_sprites, "graphics: sprites");
  DevCaption("ReleaseEventAll");
  rt::g_vm.hooks.clear();
  DevCaption("FreeMajList");
  Run(g_life.free_mahjong, "mahjong: data");
  DevCaption("RemoveFont");
  Run(g_life.remove_fonts, "text: fonts");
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

bool ParseOptions(int argc, char** argv, Options* out) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* prefix) { return a.substr(std::strlen(prefix)); };
    if (a == "--headless") {
      out->headless = true;
    } else if (a.rfind("--boxes=", 0) == 0) {
      out->boxes = value("--boxes=");
    } else if (a.rfind("--quit-after-ms=", 0) == 0) {
      std::string v = value("--quit-after-ms=");
      char* end = nullptr;
      long ms = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || ms < 0 || ms > 0x7FFFFFFF) {
        std::fprintf(stderr, "velnor: bad --quit-after-ms value '%s'\n", v.c_str());
        return false;
      }
      out->quit_after_ms = static_cast<int>(ms);
    } else if (a.rfind("--screenshot=", 0) == 0) {
      out->screenshot = value("--screenshot=");
    } else if (a.rfind("--input=", 0) == 0) {
      out->input = value("--input=");
    } else if (a.rfind("/DEBUG:", 0) == 0) {
      out->debug = a;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "velnor: unknown option %s\n", a.c_str());
      return false;
    } else {
      out->game_dir = a;
    }
  }
  return true;
}

namespace {

// Steps up to the main page; false when the program ends here (exit code in
// *code).
bool StartupSteps(int* code) {
  const Options& o = g_host.options;
  if (!FindEnvironmentFile()) {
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
  bool discard = CheckAbnormalEnd();
  Run(g_life.set_discard_cache, "file system: discard the disk cache", discard);
  BorrowMovieExtensions();
  vfs::RegisterContentFolders();
  Run(g_life.set_topmost_handler, "display: always-on-top handler", ApplyTopmost);
  g_host.menu_name = MenuVariant();
  for (auto reg : g_life.register_builtins) reg();
  if (!plat::InitVideo(o.headless)) {
    *code = 255;
    return false;
  }
  if (g_life.set_current_page_none) g_life.set_current_page_none();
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
  AddWindowHandler(ShutdownRequestHandler);
  if (g_shell.setup_menu) g_shell.setup_menu();
  Run(g_life.set_movie_method, "movie: method", ChooseMovieMethod());
  FullScreenFit();
  Run(g_life.init_text, "text: start");
  Run(g_life.start_audio, "audio: start");
  if (g_life.debugger_connect) g_life.debugger_connect(o.debug.c_str());
  plat::ShowMainWindow();
  RefreshMenu();
  DisplaySettings();
  base::SetPreBoxHook(WindowModeBeforeBox);
  base::SetExitHook(FatalExitCleanup);
  Run(g_life.set_screen_mode_requests, "display: screen-mode requests", RequestWindowMode, RequestFullScreen);
  if (cfg::EnvInt("BRIMENU", 0) != 0) Run(g_life.set_fullscreen_key, "display: full-screen key", 113);
  ApplyTopmost(1);
  Run(g_life.finish_display_setup, "display: finish set-up");
  g_host.saved_screen_saver = plat::ScreenSaverEnabled();
  plat::SetScreenSaverEnabled(false);
  if (cfg::EnvInt("ERASEONSPACE", 0) != 0) SetSpaceErases(true);
  if (base::IsDevMode()) {
    std::vector<std::string> lines = vfs::FastReadLines();
    // The third line is the editor command when the setting gives none.
    if (lines.size() >= 3 && g_life.set_editor_command) g_life.set_editor_command(lines[2].c_str());
  }
  Run(g_life.load_user_settings, "settings: user settings");
  Run(g_life.set_image_cache_budget, "graphics: image cache budget", ImageCacheBudget());
  Run(g_life.create_main_page, "graphics: main page", W, H);
  rt::g_seams.pump_messages = PumpMessages;
  rt::g_seams.set_next_script = SetNextScript;
  return true;
}

}  // namespace

int RunProgram(const Options& options) {
  g_host.options = options;
  plat::SetHeadless(options.headless);
  if (!options.boxes.empty()) plat::SetBoxAnswers(options.boxes);
  if (!options.input.empty() && !LoadInputScript(options.input)) return 2;
  if (!options.game_dir.empty() && ::chdir(options.game_dir.c_str()) != 0) {
    std::fprintf(stderr, "velnor: cannot enter %s\n", options.game_dir.c_str());
    return 2;
  }
  SetCaption("Velnor");
  base::SetCaptionProvider(Caption);
  base::AddExitStep(OnExitProgram);
  rt::SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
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
  if (RunInitialiser()) {
    if (cfg::EnvInt("IGNORESCREENMODE", 0) == 0 && Shell().save_screenpos != 0 && Shell().win_stat != 0)
      Run(g_life.switch_screen_mode, "display: screen mode", Shell().win_stat);
    RunLoop();
  }
  BeginEnding();
  ExecOut();
  rt::FreeAllObjects();
  SaveShellState();
  CleanUp();
  PostQuitMessage();
  FinalTeardown();
  return 0;
}

}  // namespace host
