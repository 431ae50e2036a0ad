// The program's outer life cycle: find and read the environment file, decide
// the save root, prepare the subsystems, run "$init@GLOBAL", then the run
// loop that also serves loading and restarting, and the orderly shutdown.
#include "host/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio/sound.h"
#include "audio/sound_report.h"
#include "graphics/graphics.h"
#include "graphics/present.h"
#include "text/text.h"
#include "config/config.h"
#include "fs/fs.h"
#include "host/save_root.h"
#include "platform/box.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/builtin.h"
#include "runtime/devsupport.h"
#include "runtime/error.h"
#include "runtime/hash.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace host {
namespace {

struct HostState {
  Options options;
  uint32_t started_ms = 0;
  std::string caption;
} g_host;

const char* Caption() { return g_host.caption.c_str(); }

bool PumpMessages() {
  if (g_host.options.quit_after_ms >= 0 &&
      plat::Millis() - g_host.started_ms >= static_cast<uint32_t>(g_host.options.quit_after_ms))
    return false;
  return true;
}

rt::BuiltinStatus system_end(rt::Args&) {
  rt::g_vm.quit = true;
  rt::g_vm.slice = rt::kSliceSwitch;
  return rt::Done(0);
}

bool FindEnvironmentFile() {
  vfs::RegisterStartupFolders();
  if (vfs::Ffexists("velnor.env")) return true;
  std::string exe = plat::ExecutableFolder();
  if (::chdir(exe.c_str()) != 0) return false;
  vfs::RegisterStartupFolders();
  return vfs::Ffexists("velnor.env");
}

void DecideSaveRoot() {
  char cwd[1024];
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  std::string root;
  if (!plat::Cp932FromUtf8(cwd, &root)) root = cwd;
  for (char& c : root)
    if (c == '/') c = '\\';
  SetSaveRoot(root.c_str());
}

void BeginRun() {
  snd::ResetSound();
  gfx::ResetGraphics();
  txt::ResetMessageState();
  rt::ResetMachine();
}

// The voice of a message line goes through the sound channels.
void PlayMessageVoice(int option, const char* file, int live) { snd::PlayMessageVoice(file, option, live != 0); }
void ExecuteControlCode(const char* code, bool live) { txt::ExecuteControl(code, live ? 1 : 0); }

// --screenshot: the screen as last composed, written when the program ends by any path.
void WriteScreenshot(int) {
  if (!g_host.options.screenshot.empty() && !gfx::WriteScreenPng(g_host.options.screenshot.c_str()))
    std::fprintf(stderr, "velnor: could not write the screenshot %s\n", g_host.options.screenshot.c_str());
}

// Runs "$init@GLOBAL" of start to completion and protects what it made.
bool RunInitialiser() {
  BeginRun();
  rt::LoadObject("start");
  rt::Object* start = rt::ReadScriptObject("start");
  rt::CodeAddr init;
  if (!rt::LookupFunction(rt::NameCrc32("$init@GLOBAL"), start, &init)) {
    rt::FatalBox(SJ("[start.msj]に $init@GLOBAL 関数がありません"));
    return false;
  }
  rt::Thread* main = rt::g_vm.head;
  rt::SetFrameCode(&main->frames[0], init);
  rt::g_vm.initialising = true;
  int result = rt::RunScripts();
  rt::g_vm.initialising = false;
  rt::ProtectHooks();
  snd::ProtectSound();
  gfx::ProtectAll();
  return result != 0;
}

// The run loop; returns when the program is to end.
void RunLoop() {
  bool loaded = false;
  for (;;) {
    BeginRun();
    rt::Object* start = rt::ReadScriptObject("start");
    rt::CodeAddr entry = rt::ObjectEntry(start);
    if (!entry.valid()) rt::ScriptError(SJ("[%s]実行関数が設定されていません。"), "start.mjs");
    rt::Thread* main = rt::g_vm.head;
    rt::g_vm.cur = main;
    if (entry.valid()) rt::SetFrameCode(&main->frames[0], entry);
    rt::PushInt(0);
    rt::PushString("");
    rt::PushInt(loaded ? 1 : 0);
    rt::RaiseEvent(0x38579896u, 3, false);
    int result = rt::RunScripts();
    if (result == 5) continue;
    if (result == 2) {
      loaded = true;
      continue;
    }
    return;
  }
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* out) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* prefix) { return a.substr(std::strlen(prefix)); };
    if (a == "--headless") out->headless = true;
    else if (a.rfind("--boxes=", 0) == 0) out->boxes = value("--boxes=");
    else if (a.rfind("--quit-after-ms=", 0) == 0) out->quit_after_ms = std::atoi(value("--quit-after-ms=").c_str());
    else if (a.rfind("--screenshot=", 0) == 0) out->screenshot = value("--screenshot=");
    else if (a.rfind("--input=", 0) == 0) out->input = value("--input=");
    else if (a.rfind("/DEBUG:", 0) == 0) out->debug = a;
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "velnor: unknown option %s\n", a.c_str());
      return false;
    } else {
      out->game_dir = a;
    }
  }
  return true;
}

int RunProgram(const Options& options) {
  g_host.options = options;
  g_host.caption = "Velnor";
  plat::SetHeadless(options.headless);
  if (!options.boxes.empty()) plat::SetBoxAnswers(options.boxes);
  if (!options.game_dir.empty() && ::chdir(options.game_dir.c_str()) != 0) {
    std::fprintf(stderr, "velnor: cannot enter %s\n", options.game_dir.c_str());
    return 2;
  }
  rt::SetCaptionProvider(Caption);
  rt::SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
  if (!FindEnvironmentFile()) {
    rt::FatalBox(SJ("起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認してください。\nショートカットからの起動は作業フォルダの設定をご確認ください。"));
    return 255;
  }
  cfg::EnvLoad("velnor.env");
  char title[128];
  cfg::EnvString("TITLEBAR", title, sizeof title, SJ("ＶＥＬＮＯＲ　スクリプトエンジン"));
  g_host.caption = title;
  DecideSaveRoot();
  vfs::SetupBaseFolder();
  vfs::RegisterContentFolders();

  rt::RegisterRuntimeBuiltins();
  rt::InstallDeveloperSupport();
  cfg::RegisterConfigBuiltins();
  rt::RegisterBuiltin("system_end", system_end);
  snd::RegisterAudioBuiltins();
  snd::InitSound();
  snd::StartReportFromEnvironment();
  gfx::RegisterGraphicsBuiltins();
  gfx::InitGraphics(cfg::EnvInt("CLIENT_WIDTH", 640), cfg::EnvInt("CLIENT_HEIGHT", 480));
  txt::RegisterTextBuiltins();
  txt::g_text_hooks.play_voice = PlayMessageVoice;
  snd::SetControlCodeExecutor(ExecuteControlCode);
  if (cfg::EnvInt("LOADSAVEDISABLE", 0) != 1) txt::InitText();
  rt::AddExitStep(WriteScreenshot);
  rt::g_seams.pump_messages = PumpMessages;

  g_host.started_ms = plat::Millis();
  if (options.quit_after_ms >= 0)
    rt::SetHeadlessQuitDeadline(g_host.started_ms + static_cast<uint32_t>(options.quit_after_ms));
  if (RunInitialiser()) RunLoop();
  WriteScreenshot(0);
  txt::ShutdownText();
  snd::FinishReport();
  snd::ShutdownSound();
  rt::ShutdownRuntime();
  gfx::ShutdownGraphics();
  return 0;
}

}  // namespace host
