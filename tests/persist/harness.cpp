// The in-process harness of the persistence tests (see harness.h).
#include "harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "audio/sound.h"
#include "base/hash.h"
#include "base/save_root.h"
#include "config/config.h"
#include "fs/fs.h"
#include "graphics/graphics.h"
#include "persist/persist.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/builtin.h"
#include "runtime/object.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace ptest {

std::vector<std::string> g_log;
std::function<void(const std::string&)> g_probe;
std::function<void()> g_after_load;

namespace {

std::string g_dir;

rt::BuiltinStatus Recorder(rt::Args& a) {
  const rt::Cell* cells[32];
  int n = a.argc < 32 ? a.argc : 32;
  for (int k = 1; k <= n; ++k) cells[k - 1] = &a.cell(k);
  char text[512];
  rt::FormatValues(cells, n, text, sizeof text);
  std::string line = plat::Utf8FromCp932(text);
  g_log.push_back(line);
  if (g_probe) g_probe(line);
  return rt::Done(0);
}

// A load plays the saved music again, which starts the audio engine: stop it
// before the process ends; and release what the last test left, as the
// program's shutdown would.
struct SoundEnvironment : ::testing::Environment {
  void TearDown() override {
    snd::ShutdownSound();
    NewProcess();
  }
};

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::testing::AddGlobalTestEnvironment(new SoundEnvironment);
  plat::SetHeadless(true);
  rt::RegisterRuntimeBuiltins();
  gfx::RegisterGraphicsBuiltins();
  snd::RegisterAudioBuiltins();
  persist::RegisterPersistBuiltins();
  persist::InitPersist();
  rt::RegisterBuiltin("debugout", Recorder);
}

// The frame at the start of a run: the object's entry or function, on the
// main thread.
void PointMain(const rt::CodeAddr& at) {
  rt::Thread* main = rt::FindThread(0);
  rt::g_vm.cur = main;
  rt::SetFrameCode(&main->frames[0], at);
}

}  // namespace

vtest::Game EnterGame(const std::string& name, const std::string& env) {
  RegisterOnce();
  vtest::Game g = vtest::MakeGame(name, env, true);
  g_dir = g.dir;
  EXPECT_EQ(::chdir(g.dir.c_str()), 0);
  ::setenv("XDG_CONFIG_HOME", (g.dir + "/config").c_str(), 1);
  vfs::ResetFileSystem();
  vfs::RegisterStartupFolders();
  cfg::EnvReset();
  cfg::EnvLoad("velnor.env");
  cfg::ForgetSettingsKeyNames();
  base::SetSaveRoot("");
  gfx::InitGraphics(64, 48);
  g_log.clear();
  g_probe = nullptr;
  g_after_load = nullptr;
  plat::SetAtomicWriteFailureForTest(false);
  plat::SetBoxAnswers("");
  NewProcess();
  return g;
}

void NewProcess() {
  rt::FreeAllThreads();
  rt::g_vm.hooks.clear();
  rt::ClearVarTable(&rt::g_vm.game);
  persist::ResetPersistForTest();
  rt::FreeAllObjects();
  txt::ResetTextForTest();
}

void BeginRun() {
  persist::OnBeginRun();
  snd::ResetSound();
  txt::ResetMessageState();
  gfx::ResetGraphics();
  rt::ResetMachine();
}

int RunGame() {
  BeginRun();
  rt::Object* start = rt::ReadScriptObject("start");
  rt::CodeAddr at;
  if (rt::LookupFunction(base::NameCrc32("$init@GLOBAL"), start, &at)) {
    PointMain(at);
    rt::g_vm.initialising = true;
    rt::RunScripts();
    rt::g_vm.initialising = false;
    rt::ProtectHooks();
  }
  BeginRun();
  start = rt::ReadScriptObject("start");
  PointMain(rt::ObjectEntry(start));
  int loads = 0;
  bool loaded = false;
  for (;;) {
    rt::g_vm.cur = rt::FindThread(0);
    rt::PushInt(loaded ? persist::ResumeAfterLoad() : 0);
    rt::PushString("");
    rt::PushInt(loaded ? 1 : 0);
    rt::RaiseEvent(0x38579896u, 3, false);
    int result = rt::RunScripts();
    if (result != 2 || loads >= 10) return loads;
    BeginRun();
    persist::LoadSave();
    loaded = true;
    ++loads;
    if (g_after_load) g_after_load();
  }
}

void ExecOut() { persist::OnExecOut(); }

std::string SavePath(const std::string& name) {
  std::string os = name;
  for (char& c : os)
    if (c == '\\') c = '/';
  return g_dir + "/" + os;
}

std::string ReadBytes(const std::string& path) {
  std::string s;
  plat::ReadWholeFile(path, &s);
  return s;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string CaptureBoxes(const std::function<void()>& fn) {
  ::testing::internal::CaptureStderr();
  fn();
  return ::testing::internal::GetCapturedStderr();
}

}  // namespace ptest
