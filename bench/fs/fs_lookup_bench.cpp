// Lookups through the search order: an archive of 100,000 members and a
// loose folder of 20,000 files, in a game folder that is also the base
// folder (as at run time, so every lookup first tries the game folder
// itself). Ffsize finds and checks the file; FfopenTry also opens it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/archive.h"
#include "fs/fs.h"

namespace {

// Both counts are large so the archive index and the loose folder are each big; every benchmark
// below cycles through all of these names in turn.
constexpr int kMembers = 100000;
constexpr int kLooseFiles = 20000;

// Built once through TheGame. It writes an archive of kMembers members and a folder of kLooseFiles
// empty files under a folder named after the process id. It then makes that folder both the
// working folder and the base folder and registers the two search folders.
struct Game {
  std::string dir;
  std::vector<std::string> archived, loose;

  Game() {
    dir = (std::filesystem::temp_directory_path() / ("velnor-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir + "/data2");
    std::vector<vfs::ArcInput> inputs;
    for (int i = 0; i < kMembers; ++i) {
      archived.push_back("ev" + std::to_string(i) + ".png");
      // Every member holds the same short content; only the names differ.
      inputs.push_back({archived.back(), "member", ""});
    }
    std::string why;
    // On failure the reason goes to stderr and the benchmarks still run, without the archive.
    if (!vfs::WriteArchive(dir + "/data.arc", 3, inputs, &why)) std::fprintf(stderr, "%s\n", why.c_str());
    for (int i = 0; i < kLooseFiles; ++i) {
      loose.push_back("bg" + std::to_string(i) + ".png");
      FILE* f = std::fopen((dir + "/data2/" + loose.back()).c_str(), "wb");
      if (f) std::fclose(f);
    }
    // Changing into the folder lets the relative names "data2" and "data" below resolve to what
    // was just written.
    if (::chdir(dir.c_str()) != 0) std::perror(dir.c_str());
    vfs::ResetFileSystem();
    vfs::SetBaseFolder(dir.c_str());
    vfs::AddSearchFolder("data2", 0);  // loose, first in the order
    vfs::AddSearchFolder("data", 0);   // the archive after it
  }
  // Resets the file system before deleting the folder; the error_code overload keeps a failed
  // removal from throwing during exit.
  ~Game() {
    vfs::ResetFileSystem();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A function-local static, so the costly setup happens on the first benchmark that asks for it and
// is torn down at program exit.
Game& TheGame() {
  static Game game;
  return game;
}

void ArchiveSize(benchmark::State& state) {
  Game& g = TheGame();
  size_t i = 0;
  // i++ modulo the list size walks every archived name in turn, so no single entry is looked up
  // twice in a row.
  for (auto _ : state) benchmark::DoNotOptimize(vfs::Ffsize(g.archived[i++ % g.archived.size()].c_str()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ArchiveSize);

void ArchiveOpen(benchmark::State& state) {
  Game& g = TheGame();
  size_t i = 0;
  // Times a full open and close; FfopenTry's result goes straight to FfClose.
  for (auto _ : state) vfs::FfClose(vfs::FfopenTry(g.archived[i++ % g.archived.size()].c_str(), "rb"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ArchiveOpen);

void LooseSize(benchmark::State& state) {
  Game& g = TheGame();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vfs::Ffsize(g.loose[i++ % g.loose.size()].c_str()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LooseSize);

void LooseOpen(benchmark::State& state) {
  Game& g = TheGame();
  size_t i = 0;
  for (auto _ : state) vfs::FfClose(vfs::FfopenTry(g.loose[i++ % g.loose.size()].c_str(), "rb"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LooseOpen);

void Missing(benchmark::State& state) {
  TheGame();
  // A name in neither folder, so each lookup falls through the whole search order.
  for (auto _ : state) benchmark::DoNotOptimize(vfs::Ffexists("nothing.png"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Missing);

void RegisterArchive(benchmark::State& state) {
  TheGame();
  for (auto _ : state) {
    // Dropping the folder first makes each iteration register the archive from scratch.
    vfs::DropSearchFolder("data");
    benchmark::DoNotOptimize(vfs::AddSearchFolder("data", 0));
  }
}
BENCHMARK(RegisterArchive)->Unit(benchmark::kMillisecond);

void ScanLooseFolder(benchmark::State& state) {
  TheGame();
  // Re-adds the loose folder that is already registered, timing the registration over its
  // kLooseFiles files.
  for (auto _ : state) benchmark::DoNotOptimize(vfs::AddSearchFolder("data2", 0));
}
BENCHMARK(ScanLooseFolder)->Unit(benchmark::kMillisecond);

}  // namespace
