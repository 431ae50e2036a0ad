// The movie window and the start algorithm. The "window" is a record (file,
// placement, hide counter, how it plays) that lives from a start to its
// close; the player inside it can be replaced (method 1 plays its own file
// again) or be gone (a start released the sound device). The crash guard
// flag is written through to disk before a start and cleared after it, so a
// start that never returns is seen by the next start-up.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/engine.h"
#include "audio/sound.h"
#include "config/config.h"
#include "fs/fs.h"
#include "movie/movie.h"
#include "movie/player.h"
#include "movie/start.h"
#include "platform/cp932.h"
#include "runtime/error.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace movie {
namespace {

constexpr char kCrashFlag[] = "AbnormalMovieTerminateFlg";
constexpr char kMethodValue[] = "MoviePlayMethod";
constexpr int kHideShift = 5000;
constexpr int kHiddenAt = -8000, kHiddenSize = 50;

struct MovieWindow {
  bool open = false;
  std::string path;  // CP932, as found
  Placement place;
  int hide = 0;
  bool loop = false;
  int64_t from_ms = 0, to_ms = -1;
  int attenuation = 0;
  Player* player = nullptr;
  int64_t resume_ms = -1;  // where a player taken away while playing was
};

struct MovieState {
  int method = 0;
  int stored_method = 2;  // the choice for the next start-up, as the menu shows it
  GameToWindowFn to_window = [](int x, int y, int* wx, int* wy) {
    *wx = x;
    *wy = y;
  };
  int oneshot = 1000;
  MovieWindow win;
  Picture picture;       // the frame shown
  bool have_picture = false;
  int rect_x = 0, rect_y = 0, rect_w = 1, rect_h = 1;
  bool changed = false;
} g_mv;

void WriteCrashFlag(const char* text) {
  cfg::RegWriteStringFlushed(cfg::RegGlobalName(), cfg::RegLocalName(), kCrashFlag, text);
}

void Pump() {
  if (!rt::g_seams.pump_messages()) rt::g_vm.quit = true;
}

void ReportStats(Player* p) {
  const char* env = std::getenv("VELNOR_MOVIE_STATS");
  if (!p || !env || *env != '1') return;
  PlayerStats s = GetPlayerStats(p);
  std::fprintf(stderr, "movie shown=%lld dropped=%lld max_late_ms=%lld mean_late_ms=%.1f late_over_%lld_ms=%lld\n",
               static_cast<long long>(s.shown), static_cast<long long>(s.dropped),
               static_cast<long long>(s.max_late_ms),
               s.shown > 0 ? static_cast<double>(s.sum_late_ms) / static_cast<double>(s.shown) : 0.0,
               static_cast<long long>(kDriftGoalMs), static_cast<long long>(s.over_goal));
}

void DropPlayer() {
  ReportStats(g_mv.win.player);
  ClosePlayer(g_mv.win.player);
  g_mv.win.player = nullptr;
}

// The window rectangle from the placement: the converted corners, or the
// far-away small rectangle while hidden.
void Place() {
  const MovieWindow& w = g_mv.win;
  int x0 = kHiddenAt, y0 = kHiddenAt, x1 = kHiddenAt + kHiddenSize, y1 = kHiddenAt + kHiddenSize;
  if (w.hide == 0) {
    g_mv.to_window(w.place.x, w.place.y, &x0, &y0);
    g_mv.to_window(w.place.x + w.place.width, w.place.y + w.place.height, &x1, &y1);
  }
  g_mv.rect_x = x0;
  g_mv.rect_y = y0;
  g_mv.rect_w = std::max(1, x1 - x0);
  g_mv.rect_h = std::max(1, y1 - y0);
  if (w.player) SetPictureSize(w.player, g_mv.rect_w, g_mv.rect_h);
  g_mv.changed = true;
}

// (Re)starts the window's player; a file that cannot be played closes the
// window, so that nothing reports "playing" for ever and nothing reuses it.
void Play(int64_t from_ms) {
  MovieWindow& w = g_mv.win;
  DropPlayer();
  PlayOptions o;
  o.loop = w.loop;
  o.from_ms = from_ms;
  o.to_ms = w.to_ms;
  o.width = g_mv.rect_w;
  o.height = g_mv.rect_h;
  o.attenuation = w.attenuation;
  w.player = OpenPlayer(vfs::OpenPath(w.path.c_str()), o);
  w.resume_ms = -1;
  if (!w.player) CloseMovie();
}

void MakeWindow(const std::string& path, const Placement& place, bool loop) {
  CloseMovie();
  MovieWindow& w = g_mv.win;
  w.open = true;
  w.path = path;
  w.place = place;
  w.hide = 0;
  w.loop = loop;
  int master = snd::MusicMaster();
  w.attenuation = snd::VolumeToAttenuation(static_cast<int>(int64_t{g_mv.oneshot} * master / 1000), 1000);
  Place();
}

// Method 1: an open window is reused with its own file.
void StartWindowed(StartKind kind, const std::string& path, const Placement& place, int64_t from_ms, int64_t to_ms) {
  MovieWindow& w = g_mv.win;
  if (kind == StartKind::kLoop || !w.open) MakeWindow(path, place, kind == StartKind::kLoop);
  if (kind == StartKind::kRange) {
    w.from_ms = std::max<int64_t>(0, from_ms);
    w.to_ms = std::max(w.from_ms, to_ms);
    Play(w.from_ms);
  } else if (!w.player || !PlayerPlaying(w.player)) {
    Play(w.resume_ms >= 0 ? w.resume_ms : w.from_ms);
  }
}

void StartByMethod(StartKind kind, const std::string& path, const Placement& place, int64_t from_ms, int64_t to_ms) {
  if (g_mv.method == 1) {
    StartWindowed(kind, path, place, from_ms, to_ms);
  } else if (kind == StartKind::kPlay) {
    MakeWindow(path, place, false);
    Play(0);
  }
  g_mv.oneshot = 1000;
}

// The file as named, else under "movie\"; plain files, not resources.
bool FindMovieFile(const char* name, std::string* path) {
  for (std::string candidate : {std::string(name), "movie\\" + std::string(name)}) {
    if (FILE* f = vfs::OpenPath(candidate.c_str())) {
      std::fclose(f);
      *path = candidate;
      return true;
    }
  }
  return false;
}

// A start takes the sound device away: the window's player is stopped first
// (its buffer lives in the device) and comes back where it was.
void ReleaseSoundDevice() {
  MovieWindow& w = g_mv.win;
  if (w.player) {
    w.resume_ms = PlayerPlaying(w.player) ? PlayerClockMs(w.player) : -1;
    DropPlayer();
  }
  snd::ReleaseSoundForMovie();
}

}  // namespace

void StartMovie(StartKind kind, const char* file, bool stop_sound, const Placement& place, int64_t from_ms,
                int64_t to_ms) {
  if (g_mv.method != 1 && g_mv.method != 2) return;
  if (cfg::SettingInt(kCrashFlag, 0) != 0) return;
  WriteCrashFlag("1");
  rt::Thread* t = rt::CurThread();
  bool skip = kind != StartKind::kRange && t && rt::IsSkipping() && t->frames[t->depth].skip_target;
  std::string path;
  if (!skip && !FindMovieFile(file, &path)) {
    rt::ScriptError(SJ("movie_play : ムービーファイル[%s]が存在しません"), file);
  } else if (!skip) {
    if (stop_sound) ReleaseSoundDevice();
    Pump();
    Pump();
    StartByMethod(kind, path, place, from_ms, to_ms);
    Pump();
    Pump();
  }
  WriteCrashFlag("0");
}

void SetOneShotVolume(int volume) { g_mv.oneshot = std::clamp(volume, 0, 1000); }

void Init(int method, GameToWindowFn to_window) {
  g_mv.method = method;
  g_mv.stored_method = method;
  if (to_window) g_mv.to_window = to_window;
}

void BeginRun() { CloseMovie(); }

void Shutdown() { CloseMovie(); }

int MovieMethod() { return g_mv.method; }

void StoreMovieMethod(int method) {
  g_mv.stored_method = method;
  cfg::SetSettingInt(kMethodValue, method);
}

int StoredMovieMethod() { return g_mv.stored_method; }

void CloseMovie() {
  DropPlayer();
  g_mv.win = MovieWindow{};
  g_mv.picture = Picture{};
  g_mv.have_picture = false;
  g_mv.changed = true;
}

// The shift keeps a reposition while hidden from bringing the movie back.
// It is made by the first of nested hides only, as the last show takes it
// back once: shifting at every hide would leave the movie 5000 pixels off
// after nested dialogs.
void HideMovie() {
  MovieWindow& w = g_mv.win;
  if (w.hide++ == 0) w.place.x -= kHideShift;
  if (w.open) Place();
}

void ShowMovie() {
  MovieWindow& w = g_mv.win;
  if (w.hide <= 0) return;
  if (--w.hide == 0) {
    w.place.x += kHideShift;
    if (w.open) Place();
  }
}

void RepositionMovie() {
  if (g_mv.win.open) Place();
}

bool MovieWindowOpen() { return g_mv.win.open; }

bool MoviePlaying() { return g_mv.win.player && PlayerPlaying(g_mv.win.player); }

bool UpdateMoviePicture() {
  if (g_mv.win.player && TakeDueFrame(g_mv.win.player, &g_mv.picture)) {
    g_mv.have_picture = true;
    g_mv.changed = true;
  }
  bool changed = g_mv.changed;
  g_mv.changed = false;
  return changed;
}

bool CurrentMoviePicture(MoviePicture* out) {
  if (!g_mv.win.open || !g_mv.have_picture || g_mv.picture.pixels.empty()) return false;
  out->x = g_mv.rect_x;
  out->y = g_mv.rect_y;
  out->width = g_mv.picture.width;
  out->height = g_mv.picture.height;
  out->pixels = g_mv.picture.pixels.data();
  return true;
}

}  // namespace movie
