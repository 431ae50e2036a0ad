// Text rendering costs: a 40-character antialiased line at size 24 from a
// warm glyph cache and from a cold one (every glyph rasterised at 4 × size
// and reduced), and the start-up pre-build of the 2,222-character cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/save_root.h"
#include "config/config.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "text/glyph_cache.h"
#include "text/render.h"
#include "text/style.h"
#include "text/text.h"

namespace {

const char* Line() {
  return SJ("むかしむかし、あるところにおじいさんとおばあさんが住んでいました。おじいさんは山へ柴刈");
}

txt::TextStyle Style(gfx::Page* page) {
  txt::TextStyle s = txt::DefaultStyle();
  txt::SetFace(&s, SJ("ＭＳ ゴシック"));
  s.size = 24;
  s.char_width = 12;
  s.page = page->handle;
  s.y = 10;
  return s;
}

void Scratch() {
  static std::string dir;
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() / ("velnor_text_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    if (::chdir(dir.c_str()) != 0) return;
    cfg::EnvReset();
    base::SetSaveRoot("");
  }
}

void BM_LineWarmCache(benchmark::State& state) {
  Scratch();
  txt::ResetTextForTest();
  gfx::Page* page = gfx::CreatePage24(1280, 64);
  txt::OpenGlyphCache(SJ("ＭＳ ゴシック"), 24, 12);
  txt::TextStyle s = Style(page);
  txt::UpdateCacheMatch(&s);
  txt::TextRect r;
  txt::RenderText(&s, page->handle, Line(), &r, true);  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(txt::RenderText(&s, page->handle, Line(), &r, true));
  txt::FreeCache(&txt::OpenCache());
  gfx::ReleasePage(page, true);
}
BENCHMARK(BM_LineWarmCache)->Unit(benchmark::kMicrosecond);

void BM_LineColdCache(benchmark::State& state) {
  Scratch();
  txt::ResetTextForTest();
  gfx::Page* page = gfx::CreatePage24(1280, 64);
  txt::TextStyle s = Style(page);
  txt::UpdateCacheMatch(&s);  // no cache open: every glyph is rasterised
  txt::TextRect r;
  for (auto _ : state) benchmark::DoNotOptimize(txt::RenderText(&s, page->handle, Line(), &r, true));
  gfx::ReleasePage(page, true);
}
BENCHMARK(BM_LineColdCache)->Unit(benchmark::kMicrosecond);

void BM_PrebuildCache(benchmark::State& state) {
  Scratch();
  for (auto _ : state) {
    std::filesystem::remove_all("savedata");
    txt::PrebuildCacheFile("IPAGothic", 24, 12);
  }
}
BENCHMARK(BM_PrebuildCache)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
