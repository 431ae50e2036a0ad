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
#include "host/startup.h"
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
    snd::Shutdown();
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
  gfx::RegisterBuiltins();
  snd::RegisterBuiltins();
  persist::RegisterBuiltins();
  rt::RegisterBuiltin("debugout", Recorder);
  host::WireSubsystems();
}

int g_loads = 0;

// A test game ends when its main thread does (the program would start it
// over). Loads are counted for RunGame, and the test looks after each; a
// script that loads for ever is stopped after 10.
bool GoOn(int result, bool) {
  if (result != 2) return false;
  ++g_loads;
  if (g_after_load) g_after_load();
  return g_loads < 10;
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
  gfx::Init(64, 48);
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

void BeginRun() { host::BeginRun(); }

int RunGame() {
  // Most test games have no initialiser; the program would refuse them, so
  // they start straight at the entry. Looking needs the object read, after
  // a BeginRun as in the program (its read marks are loaded by then).
  host::BeginRun();
  rt::Object* start = rt::ReadScriptObject("start");
  rt::CodeAddr init;
  if (start && rt::LookupFunction(base::NameCrc32("$init@GLOBAL"), start, &init)) host::RunInitialiser();
  g_loads = 0;
  host::RunLoop(GoOn);
  return g_loads;
}

void ExecOut() { persist::ExecOut(); }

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
