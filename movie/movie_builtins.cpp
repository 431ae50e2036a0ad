// The movie builtins. The three starts share one argument shape after their
// own leading arguments: stop sound, then the placement in game coordinates
// (the whole client area by default).
#include "config/config.h"
#include "movie/movie.h"
#include "movie/start.h"
#include "runtime/builtin.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace movie {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

constexpr int32_t kWaitStepMs = 10;
constexpr int kClickSlot = 130, kSkipSlot = 136;

// Stop sound and placement, starting at argument k.
void StartFrom(Args& a, int k, StartKind kind, int64_t from_ms, int64_t to_ms) {
  Placement p;
  bool stop_sound = a.Int(k, 1) != 0;
  p.x = a.Int(k + 1, 0);
  p.y = a.Int(k + 2, 0);
  p.width = a.Int(k + 3, cfg::EnvInt("CLIENT_WIDTH", 640));
  p.height = a.Int(k + 4, cfg::EnvInt("CLIENT_HEIGHT", 480));
  StartMovie(kind, a.Text(1), stop_sound, p, from_ms, to_ms);
}

BuiltinStatus movie_play(Args& a) {
  StartFrom(a, 2, StartKind::kPlay, 0, -1);
  return Done(0);
}

BuiltinStatus movie_play_loop(Args& a) {
  StartFrom(a, 2, StartKind::kLoop, 0, -1);
  return Done(0);
}

BuiltinStatus movie_play_range(Args& a) {
  StartFrom(a, 4, StartKind::kRange, a.Int(2, 0), a.Int(3, 0));
  return Done(0);
}

BuiltinStatus movie_stop(Args&) {
  CloseMovie();
  return Done(0);
}

BuiltinStatus movie_stat(Args&) { return Done(MoviePlaying() ? 1 : 0); }

BuiltinStatus movie_vol(Args& a) {
  SetOneShotVolume(a.Int(1, 1000));
  return Done(0);
}

// A click or a skip press pending for the thread (the run loop latches them,
// or they are still on the input).
bool ClickOrSkip(rt::Thread* t) {
  bool edge = rt::g_seams.input_edge(kClickSlot);
  edge = rt::g_seams.input_edge(kSkipSlot) || edge;
  return edge || t->latch[rt::kLatchDecide] || t->latch[rt::kLatchSkip];
}

// Waits in 10 ms steps of script time while the movie plays; with cancel a
// click or a skip press ends the wait. Both inputs are consumed on return.
BuiltinStatus movie_wait(Args& a) {
  rt::Frame* f = rt::CurFrame();
  rt::Thread* t = rt::CurThread();
  if (f->wait_deadline != 0 && static_cast<int32_t>(static_cast<uint32_t>(f->wait_deadline) - static_cast<uint32_t>(rt::VmNow())) > 0)
    return rt::kWait;
  f->wait_deadline = 0;
  bool end = !MoviePlaying();
  if (!end && a.Int(1, 1) != 0) end = ClickOrSkip(t);
  if (end) {
    ClickOrSkip(t);
    t->latch[rt::kLatchDecide] = t->latch[rt::kLatchSkip] = 0;
    return Done(0);
  }
  int32_t next = static_cast<int32_t>(static_cast<uint32_t>(rt::VmNow()) + kWaitStepMs);
  f->wait_deadline = next == 0 ? 1 : next;  // 0 would read as "not waiting"
  return rt::kWait;
}

}  // namespace

void RegisterBuiltins() {
  rt::RegisterBuiltin("movie_play", movie_play);
  rt::RegisterBuiltin("movie_play_loop", movie_play_loop);
  rt::RegisterBuiltin("movie_play_range", movie_play_range);
  rt::RegisterBuiltin("movie_stop", movie_stop);
  rt::RegisterBuiltin("movie_stat", movie_stat);
  rt::RegisterBuiltin("movie_vol", movie_vol);
  rt::RegisterBuiltin("movie_wait", movie_wait);
}

}  // namespace movie
