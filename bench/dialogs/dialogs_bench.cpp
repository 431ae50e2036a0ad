// Opening the combined settings dialog "CONFIG_ALL" in a headless window:
// the font list from fontconfig, the screen list, the controls, and its
// first frame drawn and presented. Cold: a new ImGui context each time, so
// the Japanese atlas is built from the font file again; warm: the atlas
// kept. The target is under 100 ms for the cold open.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/save_root.h"
#include "config/config.h"
#include "host/dialog.h"
#include "host/dialog_config.h"
#include "host/presentation.h"
#include "platform/box.h"
#include "platform/imgui_backend.h"
#include "platform/window.h"

namespace {

bool Setup() {
  static bool ready = false;
  if (ready) return true;
  std::string dir =
      (std::filesystem::temp_directory_path() / ("velnor_dialogs_bench_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  if (::chdir(dir.c_str()) != 0) return false;
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  cfg::EnvReset();
  base::SetSaveRoot("");
  plat::SetHeadless(true);
  if (!plat::InitVideo(true) || !plat::CreateMainWindow("bench", 0, 0, 640, 480)) return false;
  host::InitPresentation();
  host::SetScreenSize(640, 480);
  ready = true;
  return true;
}

void OpenOnce() {
  host::SetDialogAnswers("");  // drawn once, then cancelled
  host::ConfigAllDialog();
}

void BM_ConfigAllCold(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no headless window");
    return;
  }
  for (auto _ : state) {
    plat::ImguiShutdown();
    OpenOnce();
  }
  state.counters["glyphs"] = plat::ImguiGlyphCount();
}
BENCHMARK(BM_ConfigAllCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ConfigAllWarm(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no headless window");
    return;
  }
  OpenOnce();
  for (auto _ : state) OpenOnce();
}
BENCHMARK(BM_ConfigAllWarm)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
