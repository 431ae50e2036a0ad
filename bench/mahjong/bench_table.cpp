// The mahjong table: self-play hands per second over the engine, and the
// time of each computer-player builtin called through its handler with the
// whole bridge (every variable copied in and out), as a frame would call it.
// Each builtin runs on a freshly prepared table (the preparation is not timed).
#include <benchmark/benchmark.h>

#include <functional>

#include "runtime/vm.h"
#include "selfplay.h"
#include "table_vm.h"

namespace {

void SelfPlay(benchmark::State& state) {
  selfplay::Options o;
  o.players = static_cast<int>(state.range(0));
  o.style = 2;
  o.hands = 200;
  uint32_t seed = 1;
  for (auto _ : state) {
    o.seed = seed++;
    selfplay::Tally t = selfplay::Play(o);
    benchmark::DoNotOptimize(t.hands);
  }
  state.SetItemsProcessed(state.iterations() * o.hands);
}
BENCHMARK(SelfPlay)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// A four-player table after the deal and the plan, every computer player's
// hand shown, and the last discard one computer player 0 has planned.
void Prepare(uint32_t seed) {
  rt::SeedRandom(seed);
  mjvm::MakeTable(4);
  for (int c = 0; c < 3; ++c) mjvm::Var("@com_lvl#@GLOBAL")->a->ints[c] = 2 + c;
  mjvm::Call("mahjong_new_wall");
  mjvm::Call("mahjong_seat_winds");
  mjvm::Call("mahjong_deal");
  mjvm::Call("mahjong_com_plan");
  for (int c = 0; c < 3; ++c) mjvm::Call("mahjong_com_show_hand", {c});
  int kind = mjvm::Var("@M_com_end#@GLOBAL")->a->ints[3];
  mjvm::Var("@M_last_sute@GLOBAL")->i = kind * 10 + 3;
  mjvm::Var("@M_last_sute_pl@GLOBAL")->i = 3;
  mjvm::Var("@M_com_do_naki#@GLOBAL")->a->ints[0] = 2;
}

// Computer player 0 tenpai with full luck: every draw tries four winning tiles.
void PrepareTenpai(uint32_t seed) {
  Prepare(seed);
  mjvm::Call("mahjong_com_tenpai_discard", {0, 10});
  mjvm::Var("@M_com_is_tenpai#@GLOBAL")->a->ints[0] = 1;
  mjvm::Var("@com_luck#@GLOBAL")->a->ints[0] = 100;
}

void Timed(benchmark::State& state, const std::function<void(uint32_t)>& prepare, const char* name,
           std::initializer_list<int32_t> args) {
  uint32_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(seed++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(mjvm::Call(name, args));
  }
}

void Builtins() {
  struct Case { const char* name; std::function<void(uint32_t)> prepare; std::initializer_list<int32_t> args; };
  static const Case cases[] = {
      {"mahjong_com_plan", Prepare, {}},
      {"mahjong_com_draw", Prepare, {0}},
      {"mahjong_com_discard_slot", Prepare, {0}},
      {"mahjong_com_complete", Prepare, {0}},
      {"mahjong_com_tenpai_discard", Prepare, {0, 10}},
      {"mahjong_com_show_hand", Prepare, {0}},
      {"mahjong_com_pon", Prepare, {0}},
      {"mahjong_com_chi", Prepare, {0}},
      {"mahjong_player_draw", [](uint32_t s) { Prepare(s); mjvm::Var("@M_my_luck@GLOBAL")->i = 115; }, {}},
      {"mahjong_add_dora", [](uint32_t s) { Prepare(s); mjvm::Var("@com_lvl#@GLOBAL")->a->ints[0] = 96; }, {}},
      {"mahjong_sort_hand", Prepare, {3}},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& st) { Timed(st, c.prepare, c.name, c.args); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("mahjong_com_draw/tenpai_lucky", [](benchmark::State& st) {
    Timed(st, PrepareTenpai, "mahjong_com_draw", {0});
  })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  Builtins();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
