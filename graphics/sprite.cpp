// The sprite list and each sprite's state: creation and release, ordering,
// the per-frame update (moves with easing, cell animation with catch-up,
// smooth cross-fades, transparency and scale keyframes, rotation) and the
// transform cache of rotated or scaled sprites.
#include "graphics/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/compose.h"
#include "runtime/vm.h"

namespace gfx {
namespace {

constexpr double kPi = 3.1415926535;
// Caps how many expired keyframes one catch-up step passes through, so a long stall cannot loop
// without bound.
constexpr int kMaxCatchUp = 100;

// A doubly linked list of every sprite. New sprites go at the head, and count is kept by
// CreateSprite and ReleaseSprite.
struct SpriteList {
  Sprite* head = nullptr;
  Sprite* tail = nullptr;
  int count = 0;
} g_spr;

// head or tail moves when s sits at an end, and s's own links are cleared so it can be linked
// again.
void Unlink(Sprite* s) {
  if (s->prev) s->prev->next = s->next;
  else g_spr.head = s->next;
  if (s->next) s->next->prev = s->prev;
  else g_spr.tail = s->prev;
  s->prev = s->next = nullptr;
}

// Links s directly before `at` (towards the head), or at the tail for null.
void LinkBefore(Sprite* s, Sprite* at) {
  // With at = head, s becomes the new head; with null, it becomes the new tail.
  s->next = at;
  s->prev = at ? at->prev : g_spr.tail;
  if (s->prev) s->prev->next = s;
  else g_spr.head = s;
  if (at) at->prev = s;
  else g_spr.tail = s;
}

// Releases the page's alpha page before the page itself, then resets the handle to 0.
void ReleaseWorkPage(int32_t* handle) {
  if (Page* p = FindPage(*handle)) {
    if (Page* a = FindPage(p->alpha)) ReleasePage(a, true);
    ReleasePage(p, true);
  }
  *handle = 0;
}

// A protected work page of this size and depth, with an alpha page when
// asked; reused when the existing one matches.
Page* WorkPage(int32_t* handle, int32_t w, int32_t h, const Page* like, bool with_alpha) {
  // An existing page is reused only when size, depth and the presence of an alpha page all match;
  // otherwise it is freed and rebuilt.
  Page* p = FindPage(*handle);
  if (p && p->width == w && p->height == h && p->eight_bit == like->eight_bit &&
      (AlphaPage(p) != nullptr) == with_alpha)
    return p;
  ReleaseWorkPage(handle);
  p = like->eight_bit ? CreatePage8(w, h, true) : CreatePage24(w, h, true);
  if (!p) return nullptr;
  // An 8-bit work page takes a copy of the 1024-byte palette (256 entries of 4 bytes).
  if (like->eight_bit) std::copy(like->palette, like->palette + 1024, p->palette);
  if (with_alpha) {
    // When the alpha page cannot be created, the work page is returned without one.
    if (Page* a = CreatePage8(w, h, true)) {
      p->alpha = a->handle;
      p->owns_alpha = true;
    }
  }
  *handle = p->handle;
  return p;
}

// The eased offset of a move or scale step: linear, or with the in or out
// curve, at t of d milliseconds.
double Eased(double t, double d, double dist, bool in, bool out) {
  // The in curve starts slowly and the out curve starts quickly, and in wins when both flags are
  // set. For d = 1000, t = 500 and dist = 100: linear gives 50, in gives about 29.3 and out gives
  // about 70.7.
  if (in) return dist * (1 - std::sin((d - t) * kPi / d / 2));
  if (out) return dist * std::sin(t * kPi / d / 2);
  return t * dist / d;
}

// Moves to the next keyframe; the one left becomes the previous value.
void Advance(KeyAnim& a) {
  // Running past the last keyframe wraps to 0 and sets state 2. A negative duration on the new
  // keyframe stops the animation (state 0).
  if (a.index >= 0 && a.index < a.count) a.prev = a.frames[a.index].value;
  ++a.index;
  if (a.index >= a.count) {
    a.index = 0;
    a.state = 2;
  }
  a.cur_duration = a.frames[a.index].duration;
  if (a.cur_duration < 0) a.state = 0;
}

// Steps a running animation to now. Returns the time spent in the current
// keyframe, or -1 when the animation is not running.
int64_t Step(KeyAnim& a, int32_t now) {
  // States 1 and 2 count as running.
  if ((a.state != 1 && a.state != 2) || a.count <= 0) return -1;
  // The absolute difference is used, so a clock that goes backwards still moves the animation
  // forward.
  int64_t f = std::llabs(int64_t{now} - a.start);
  if (f >= a.cur_duration) {
    if (a.catch_up) {
      // With catch-up, each expired keyframe is passed and its duration subtracted. For a duration
      // of 100 and f = 250, two advances of 100 each leave f = 50. Without catch-up, there is one
      // advance and f restarts at 0.
      for (int n = 0; n < kMaxCatchUp && a.state != 0 && f >= a.cur_duration; ++n) {
        f -= a.cur_duration;
        Advance(a);
      }
    } else {
      Advance(a);
      f = 0;
    }
    // start is rebased so the leftover time carries into the new keyframe.
    a.start = static_cast<int32_t>(now - f);
  }
  return f;
}

// The value of a transparency or scale animation after a step.
double KeyValue(const KeyAnim& a, int64_t f, bool integer, uint32_t in_flag, uint32_t out_flag) {
  // Stopped animations, and keyframes shorter than 1 ms, give the target value directly. The
  // integer form interpolates linearly with truncation: prev 0, value 255, d 100 and f 40 give
  // (40*255 + 60*0)/100 = 102.
  const Keyframe& k = a.frames[a.index];
  if (a.state == 0 || k.duration < 1) return k.value;
  const int64_t d = k.duration;
  f = std::clamp<int64_t>(f, 0, d);
  if (integer) {
    return static_cast<double>((f * static_cast<int64_t>(k.value) + (d - f) * static_cast<int64_t>(a.prev)) / d);
  }
  return a.prev + Eased(static_cast<double>(f), static_cast<double>(d), k.value - a.prev, (k.ease & in_flag) != 0,
                        (k.ease & out_flag) != 0);
}

// The area is marked and the transform invalidated only when the cell origin actually changes.
void StepCells(Sprite* s, int32_t now) {
  if (Step(s->cells, now) < 0 || s->cells.index < 0) return;
  int32_t sx, sy;
  CellOrigin(s, static_cast<int32_t>(s->cells.frames[s->cells.index].value), &sx, &sy);
  if (sx == s->src.x && sy == s->src.y) return;
  s->src.x = sx;
  s->src.y = sy;
  MarkSprite(s);
  InvalidateTransform(s);
}

void StepFade(Sprite* s, int32_t now) {
  const int64_t f = Step(s->fade, now);
  if (f < 0 || s->fade.index < 0) return;
  double v = KeyValue(s->fade, f, true, 0, 0);
  // Values above 254 become 255, and negative values become 0.
  int32_t value = v > 254 ? 255 : v < 0 ? 0 : static_cast<int32_t>(v);
  if (value == s->alpha) return;
  s->alpha = value;
  MarkSprite(s);
}

void StepScale(Sprite* s, KeyAnim& a, float* scale, uint32_t in_flag, uint32_t out_flag, int32_t now) {
  const int64_t f = Step(a, now);
  if (f < 0 || a.index < 0) return;
  float v = static_cast<float>(KeyValue(a, f, false, in_flag, out_flag));
  if (v == *scale) return;
  *scale = v;
  InvalidateTransform(s);
}

// Mode 1 stops at rot_to once the duration has passed. Other nonzero modes keep going past it
// linearly: 0 to 90 over 1000 ms reaches 135 at 1500 ms.
void StepRotation(Sprite* s, int32_t now) {
  if (s->rot_mode == 0 || s->rot_duration <= 0) return;
  int64_t e = int64_t{now} - s->rot_start;
  if (s->rot_mode == 1 && e >= s->rot_duration) {
    e = s->rot_duration;
    s->rot_mode = 0;
  }
  float a = static_cast<float>(s->rot_from + (double{s->rot_to} - s->rot_from) * static_cast<double>(e) / s->rot_duration);
  if (a == s->angle) return;
  s->angle = a;
  InvalidateTransform(s);
}

// The origin of the cell after the current one, for the smooth cross-fade.
void NextCell(const Sprite* s, int32_t* sx, int32_t* sy) {
  *sx = s->src.x;
  *sy = s->src.y;
  const KeyAnim& a = s->cells;
  if ((a.state != 1 && a.state != 2) || a.count <= 0 || a.index < 0) return;
  // After the last keyframe the next cell wraps to keyframe 0.
  int32_t next = a.index + 1 >= a.count ? 0 : a.index + 1;
  CellOrigin(s, static_cast<int32_t>(a.frames[next].value), sx, sy);
}

// t falls from 255 at the start of a cell keyframe toward 0 at its end; with a duration of 200 and
// 100 ms elapsed, t = 255 - 127 = 128. The current cell, and its alpha, is copied plainly, then
// the next cell is blended in with t.
void StepSmooth(Sprite* s, int32_t now) {
  const Page* src = FindPage(s->page);
  if (!src || s->src.w <= 0 || s->src.h <= 0) return;
  int32_t nx, ny;
  NextCell(s, &nx, &ny);
  const bool running = s->cells.state == 1 || s->cells.state == 2;
  int32_t t = 255;
  if (running) {
    int64_t e = std::llabs(int64_t{now} - s->cells.start);
    t = static_cast<int32_t>(std::clamp<int64_t>(255 - e * 255 / std::max(s->cells.cur_duration, 1), 0, 255));
  }
  const bool same = s->shown_sx == s->src.x && s->shown_sy == s->src.y && s->shown_nx == nx && s->shown_ny == ny &&
                    s->shown_t == t && FindPage(s->smooth_page);
  // Nothing is redrawn when the shown state is unchanged. Without smooth_refresh, redraws are also
  // limited to one every 50 ms.
  if (same || (!s->smooth_refresh && now - s->smooth_last < 50)) return;
  const Page* sa = AlphaPage(src);
  Page* work = WorkPage(&s->smooth_page, s->src.w, s->src.h, src, sa != nullptr);
  if (!work) return;
  Page* wa = AlphaPage(work);
  CopyArea cur{s->src.x, s->src.y, 0, 0, s->src.w, s->src.h};
  if (ClipCopy(src, work, &cur)) {
    PlainCopy(src, work, cur);
    if (sa && wa) PlainCopy(sa, wa, cur);
  }
  CopyArea nxt{nx, ny, 0, 0, s->src.w, s->src.h};
  if (running && t < 255 && ClipCopy(src, work, &nxt)) {
    ConstantBlend(src, work, nxt, t);
    if (sa && wa) ConstantBlend(sa, wa, nxt, t);
  }
  // Records what the smooth page now shows, for the comparison above.
  s->shown_sx = s->src.x;
  s->shown_sy = s->src.y;
  s->shown_nx = nx;
  s->shown_ny = ny;
  s->shown_t = t;
  s->smooth_last = now;
  s->smooth_refresh = false;
  MarkSprite(s);
  InvalidateTransform(s);
}

}  // namespace

// --- list

Sprite* FindSprite(int32_t handle) { return static_cast<Sprite*>(HandleObject(handle, HandleKind::kSprite)); }
Sprite* FirstSprite() { return g_spr.head; }
Sprite* LastSprite() { return g_spr.tail; }
int CountSprites() { return g_spr.count; }

// A linear scan of the whole list.
bool PageShownBySprite(const Page* page) {
  for (Sprite* s = g_spr.head; s; s = s->next)
    if (s->page == page->handle) return true;
  return false;
}

// The group defaults to the sprite's own handle. The initial origin is kept for cell -2, and every
// animation clock starts now. The target reference taken here is dropped in ReleaseSprite.
Sprite* CreateSprite(Page* page, const Rect& src, Page* target) {
  Sprite* s = new Sprite;
  s->handle = NewHandle(HandleKind::kSprite, s);
  s->page = page->handle;
  s->target = target->handle;
  s->group = s->handle;
  s->src = src;
  s->init_sx = src.x;
  s->init_sy = src.y;
  const int32_t now = rt::VmNow();
  s->move_start = s->cells.start = s->fade.start = s->xscale.start = s->yscale.start = now;
  LinkBefore(s, g_spr.head);
  ++g_spr.count;
  AddTargetRef(target);
  return s;
}

// Protected sprites are refused. An owned page is freed together with its alpha page.
bool ReleaseSprite(Sprite* s) {
  if (s->protect) return false;
  if (s->page_owned) {
    if (Page* p = FindPage(s->page)) {
      if (Page* a = FindPage(p->alpha)) ReleasePage(a);
      ReleasePage(p);
    }
  }
  Unlink(s);
  --g_spr.count;
  DropTargetRef(s->target);
  ReleaseWorkPage(&s->work_page);
  ReleaseWorkPage(&s->smooth_page);
  FreeHandle(s->handle);
  delete s;
  return true;
}

void MoveToHead(Sprite* s) {
  Unlink(s);
  LinkBefore(s, g_spr.head);
}

void MoveToTail(Sprite* s) {
  Unlink(s);
  LinkBefore(s, nullptr);
}

void PlaceAbove(Sprite* s, Sprite* other) {
  if (s == other) return;
  Unlink(s);
  LinkBefore(s, other);
}

// other->next is read after Unlink, so it is never s itself even when s followed other.
void PlaceBelow(Sprite* s, Sprite* other) {
  if (s == other) return;
  Unlink(s);
  LinkBefore(s, other->next);
}

// --- geometry

Rect SpriteArea(const Sprite* s) {
  // A transformed sprite without a work page is centred on x, y: a 64×32 source at (100, 100)
  // gives (68, 84, 64, 32).
  if (s->transformed) {
    if (FindPage(s->work_page)) return s->work;
    return Rect{Sat32(int64_t{s->x} - s->src.w / 2), Sat32(int64_t{s->y} - s->src.h / 2), s->src.w, s->src.h};
  }
  return Rect{s->x, s->y, s->src.w, s->src.h};
}

void MarkSprite(Sprite* s) {
  Page* target = FindPage(s->target);
  if (!target) return;
  const Rect r = SpriteArea(s);
  MarkChanged(target, r.x, r.y, r.w, r.h);
}

void InvalidateTransform(Sprite* s) {
  if (s->transformed) s->work_valid = false;
}

// Cell -2 means the initial origin. Otherwise cells run left to right, m per row: with a page 256
// wide and cells 64 wide, m = 4, so cell 5 is at (64, h).
void CellOrigin(const Sprite* s, int32_t cell, int32_t* sx, int32_t* sy) {
  if (cell == -2) {
    *sx = s->init_sx;
    *sy = s->init_sy;
    return;
  }
  const Page* p = FindPage(s->page);
  const int32_t w = std::max(s->src.w, 1), h = s->src.h;
  const int32_t m = std::max(p ? p->width / w : 1, 1);
  *sx = Sat32(int64_t{w} * (cell % m));
  *sy = Sat32(int64_t{cell / m} * h);
}

// The transformed work page comes first, then the smooth page, then the clipped source rectangle.
// The destination is shifted by as much as clipping moved the source origin.
bool SpriteDrawSource(Sprite* s, const Page** src, CopyArea* area) {
  if (s->transformed) {
    if (const Page* w = FindPage(s->work_page)) {
      *src = w;
      *area = CopyArea{0, 0, s->work.x, s->work.y, w->width, w->height};
      return true;
    }
  } else if (s->smooth) {
    if (const Page* w = FindPage(s->smooth_page)) {
      *src = w;
      *area = CopyArea{0, 0, s->x, s->y, w->width, w->height};
      return true;
    }
  }
  const Page* p = FindPage(s->page);
  if (!p) return false;
  Rect r = s->src;
  if (!ClipRect(p, &r)) return false;
  int64_t x = s->x, y = s->y;
  if (s->transformed) {
    x -= s->src.w / 2;
    y -= s->src.h / 2;
  }
  *src = p;
  *area = CopyArea{r.x, r.y, Sat32(x + r.x - s->src.x), Sat32(y + r.y - s->src.y), r.w, r.h};
  return true;
}

// --- per-frame update

void ApplyMove(Sprite* s) {
  // move_state 1 is running and 2 finished. A duration of 0 or less jumps straight to the full
  // offset.
  if (s->move_state != 1) return;
  int64_t t = std::max<int64_t>(int64_t{rt::VmNow()} - s->move_start, 0);
  const int32_t d = s->move_duration;
  if (t >= d) {
    s->move_state = 2;
    t = d;
  }
  double ox = s->move_dx, oy = s->move_dy;
  if (d > 0) {
    ox = Eased(static_cast<double>(t), d, s->move_dx, s->move_ease & kEaseInX, s->move_ease & kEaseOutX);
    oy = Eased(static_cast<double>(t), d, s->move_dy, s->move_ease & kEaseInY, s->move_ease & kEaseOutY);
  }
  const int32_t nx = Sat32(static_cast<int64_t>(s->move_x0 + ox));
  const int32_t ny = Sat32(static_cast<int64_t>(s->move_y0 + oy));
  if (nx == s->x && ny == s->y) return;
  // Transformed sprites are only invalidated here, because RefreshTransform marks both the old and
  // the new area. Other sprites mark the old area, then the new one.
  if (s->transformed) {
    s->x = nx;
    s->y = ny;
    InvalidateTransform(s);
    return;
  }
  MarkSprite(s);
  s->x = nx;
  s->y = ny;
  MarkSprite(s);
}

void RefreshTransform(Sprite* s) {
  if (s->work_valid) return;
  const Page* src = FindPage(s->page);
  if (!src) return;
  // Marks the old work area before it is rebuilt so that its pixels get redrawn.
  if (FindPage(s->work_page)) MarkSprite(s);
  // r is the half-diagonal of the source using integer halves. For 64×48 at scale 1: r = 40, c =
  // 41, C = 1, giving a 100×100 square centred on x, y.
  const double r = std::sqrt(double(s->src.w / 2) * (s->src.w / 2) + double(s->src.h / 2) * (s->src.h / 2));
  double c = std::max(std::floor(r * std::fabs(s->scale_y)) + 1, std::floor(r * std::fabs(s->scale_x)) + 1);
  if (!(c < 1e6)) c = 1e6;  // the work area is clipped to the screen anyway
  const int64_t C = (static_cast<int64_t>(c) + 50) / 50;
  const Rect full{Sat32(int64_t{s->x} - 50 * C), Sat32(int64_t{s->y} - 50 * C), Sat32(100 * C), Sat32(100 * C)};
  Rect area;
  // A square entirely off the client area frees the work page.
  if (!Intersect(full, Rect{0, 0, ClientWidth(), ClientHeight()}, &area)) {
    ReleaseWorkPage(&s->work_page);
    return;
  }
  const Page* from = src;
  Rect from_rect = s->src;
  if (s->smooth) {
    if (const Page* sm = FindPage(s->smooth_page)) {
      from = sm;
      from_rect = Rect{0, 0, sm->width, sm->height};
    }
  }
  Page* work = WorkPage(&s->work_page, area.w, area.h, src, AlphaPage(from) != nullptr);
  if (!work) return;
  // The work page's alpha starts filled with 255.
  if (Page* wa = AlphaPage(work)) FillAlphaRect(wa, Rect{0, 0, wa->width, wa->height}, 255);
  // The background is the colour value read from the source's first bytes
  // as they lie in memory (blue, green, red for 24-bit pages), so a 24-bit
  // top-left pixel comes out with red and blue exchanged; games made for
  // this fill see it that way. On 8-bit pages the first byte is the index.
  uint32_t bg = src->eight_bit ? src->pixels[0]
                               : uint32_t{src->pixels[0]} | uint32_t{src->pixels[1]} << 8 | uint32_t{src->pixels[2]} << 16;
  FillRect(work, Rect{0, 0, work->width, work->height}, bg);
  work->draw_mode = src->draw_mode;
  // The full square in work-page coordinates; clipping may leave part of it outside the page.
  const Rect d{Sat32(full.x - int64_t{area.x}), Sat32(full.y - int64_t{area.y}), full.w, full.h};
  RotateScaleCopy(from, from_rect, work, d, s->angle, s->scale_x, s->scale_y);
  s->work = area;
  s->work_valid = true;
  MarkSprite(s);
}

// Cells are stepped before the smooth cross-fade reads them. Rotation and scale run only for
// transformed sprites, and rebuilding needs hide of 0 or more and alpha below 255.
void UpdateSprite(Sprite* s) {
  const int32_t now = rt::VmNow();
  ApplyMove(s);
  StepCells(s, now);
  if (s->smooth) StepSmooth(s, now);
  StepFade(s, now);
  if (!s->transformed) return;
  StepRotation(s, now);
  StepScale(s, s->xscale, &s->scale_x, kEaseInX, kEaseOutX, now);
  StepScale(s, s->yscale, &s->scale_y, kEaseInY, kEaseOutY, now);
  if (s->hide >= 0 && s->alpha < 255) RefreshTransform(s);
}

// --- life cycle

void ProtectAllSprites() {
  // ReleaseSprite refuses protected sprites, so these survive ResetSprites.
  for (Sprite* s = g_spr.head; s; s = s->next) s->protect = true;
}

// Every sprite is stopped and moved off the page first. Then the unprotected ones are released,
// with next saved before each release deletes its sprite.
void ResetSprites() {
  for (Sprite* s = g_spr.head; s; s = s->next) {
    s->move_state = 0;
    s->cells.state = s->fade.state = s->xscale.state = s->yscale.state = 0;
    s->rot_mode = 0;
    s->hide = 0;
    s->x = s->y = kOffPage;
    if (s->transformed) {
      s->work.x = kOffPage - s->work.w / 2;
      s->work.y = kOffPage - s->work.h / 2;
    }
  }
  for (Sprite* s = g_spr.head; s;) {
    Sprite* next = s->next;
    ReleaseSprite(s);
    s = next;
  }
}

// Clearing protect and page_owned lets every sprite be released while leaving their pages alive.
// The loop keeps taking the head because ReleaseSprite unlinks it.
void ReleaseAllSprites() {
  for (Sprite* s = g_spr.head; s; s = s->next) {
    s->protect = false;
    s->page_owned = false;
  }
  while (g_spr.head) ReleaseSprite(g_spr.head);
}

}  // namespace gfx
