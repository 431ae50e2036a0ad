// Frame composition: change marks, target pages with their change grids,
// recomposition cell by cell, the frame step with its pacing, and the screen
// page that the presenter shows.
#include "graphics/compose.h"

#include <algorithm>

#include "config/config.h"
#include "graphics/present.h"
#include "graphics/sprite.h"
#include "platform/clock.h"
#include "runtime/vm.h"

namespace gfx {
namespace {

// Marks spread from page to page through sprites; pages that show each
// other in a ring would spread forever, so spreading stops this deep.
constexpr int kMaxMarkDepth = 16;

// Single shared composition state. targets heads a doubly linked list whose length is kept in
// target_count by AddTargetRef and UnlinkTarget. suspended is a nesting counter, since
// SuspendDrawing adds a delta. fps_limit stays 0 until FrameDue reads it. mark_depth counts how
// deep MarkChanged has recursed.
struct ComposeState {
  Target* targets = nullptr;
  int target_count = 0;
  int32_t screen = 0;  // screen page handle
  int32_t client_w = 640, client_h = 480;
  int suspended = 0;
  int fps_limit = 0;  // 0: not read yet
  uint32_t last_frame = 0;
  int32_t last_frame_game = 0;
  Presenter presenter = nullptr;
  int mark_depth = 0;
} g_comp;

// Rounds the cell counts up so partial edge cells still get a flag. For example, a 640×480 page
// with a client width of 640 gives cells of 160×213 in 4 columns and 3 rows, all cleared.
void SizeGrid(Target* t, const Page* p) {
  t->cell_w = GridCellWidth();
  t->cell_h = GridCellHeight();
  t->cols = (p->width + t->cell_w - 1) / t->cell_w;
  t->rows = (p->height + t->cell_h - 1) / t->cell_h;
  t->cells.assign(static_cast<size_t>(t->cols) * t->rows, 0);
}

// Relinks both neighbours, moves the list head when t is first, then deletes t. Callers that walk
// the list must read t->next before calling.
void UnlinkTarget(Target* t) {
  if (t->prev) t->prev->next = t->next;
  else g_comp.targets = t->next;
  if (t->next) t->next->prev = t->prev;
  --g_comp.target_count;
  delete t;
}

// Clips the rectangle to the page first, so an off-page mark sets nothing and leaves changed
// alone. Cell ranges come from integer division, with the last index clamped. For example, x=150
// and w=20 with 160-pixel cells gives columns 0 and 1.
void MarkGrid(Target* t, const Page* p, const Rect& r) {
  Rect c;
  if (!Intersect(r, Rect{0, 0, p->width, p->height}, &c)) return;
  t->changed = true;
  const int32_t c0 = c.x / t->cell_w, c1 = std::min((c.x + c.w - 1) / t->cell_w, t->cols - 1);
  const int32_t r0 = c.y / t->cell_h, r1 = std::min((c.y + c.h - 1) / t->cell_h, t->rows - 1);
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) t->cells[static_cast<size_t>(row) * t->cols + col] = 1;
}

// True when src is p itself, when p is src's alpha page, or when src is p's alpha page.
bool ShowsPage(const Page* src, const Page* p) {
  return src == p || AlphaPage(src) == p || (p->alpha && src->handle == p->alpha);
}

// Spreads a mark of page p through the sprites that show it.
void SpreadMark(const Page* p, const Rect& r) {
  // Sprites drawing onto p itself are skipped. For the rest, the mark moves from source
  // coordinates into target coordinates, widened to 64 bits and saturated so large offsets cannot
  // overflow.
  for (Sprite* s = FirstSprite(); s; s = s->next) {
    if (s->target == p->handle) continue;
    Page* target = FindPage(s->target);
    if (!target) continue;
    // A transformed sprite's output cannot be mapped rectangle to rectangle. A mark on its source
    // therefore marks the whole target and invalidates the transform, while a mark on its work
    // page only shifts by the work origin.
    if (s->transformed) {
      if (s->work_page == p->handle) {
        MarkChanged(target, Sat32(int64_t{s->work.x} + r.x), Sat32(int64_t{s->work.y} + r.y), r.w, r.h);
        continue;
      }
      const Page* src = FindPage(s->page);
      if (src && ShowsPage(src, p)) {
        MarkChanged(target, 0, 0, 9999, 9999);
        InvalidateTransform(s);
      }
      continue;
    }
    const Page* src = FindPage(s->page);
    if (src && ShowsPage(src, p))
      MarkChanged(target, Sat32(int64_t{s->x} + r.x - s->src.x), Sat32(int64_t{s->y} + r.y - s->src.y), r.w,
                  r.h);
  }
}

// Does nothing without a presenter, changed rectangles or a screen page.
void Present(const std::vector<Rect>& rects) {
  if (!g_comp.presenter || rects.empty()) return;
  ScreenImage img;
  if (!CurrentScreen(&img)) return;
  std::vector<PresentRect> out;
  out.reserve(rects.size());
  for (const Rect& r : rects) out.push_back(PresentRect{r.x, r.y, r.w, r.h});
  g_comp.presenter(img, out.data(), static_cast<int>(out.size()));
}

// Selects either the sprites that target the screen page or all the others. The next link is saved
// before each update.
void UpdateSpritesOf(bool screen) {
  for (Sprite* s = FirstSprite(); s;) {
    Sprite* next = s->next;
    if ((s->target == g_comp.screen) == screen) UpdateSprite(s);
    s = next;
  }
}

}  // namespace

// --- marks

void MarkChanged(Page* page, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Null pages, empty rectangles and any mark made while drawing is suspended are dropped.
  if (!page || g_comp.suspended != 0 || w <= 0 || h <= 0) return;
  if (g_comp.mark_depth >= kMaxMarkDepth) return;
  const Rect r{x, y, w, h};
  if (Target* t = FindTarget(page->handle)) MarkGrid(t, page, r);
  // SpreadMark calls back into MarkChanged for each showing sprite, so the depth is raised around
  // it. A ring of pages therefore stops after kMaxMarkDepth levels.
  ++g_comp.mark_depth;
  SpreadMark(page, r);
  --g_comp.mark_depth;
}

// --- targets

Target* FindTarget(int32_t page) {
  for (Target* t = g_comp.targets; t; t = t->next)
    if (t->page == page) return t;
  return nullptr;
}

// A new record goes to the head of the list with an empty grid sized to the page. Every call, new
// or found, adds one reference.
Target* AddTargetRef(Page* page) {
  Target* t = FindTarget(page->handle);
  if (!t) {
    t = new Target;
    t->page = page->handle;
    SizeGrid(t, page);
    t->next = g_comp.targets;
    if (g_comp.targets) g_comp.targets->prev = t;
    g_comp.targets = t;
    ++g_comp.target_count;
  }
  ++t->refs;
  return t;
}

// Never takes refs below zero. The record itself stays until RemoveIdleTargets.
void DropTargetRef(int32_t page) {
  if (Target* t = FindTarget(page))
    if (t->refs > 0) --t->refs;
}

// The first pass drops unreferenced targets, sparing protected ones when keep_protected is set.
// The second pass drops any target whose page no longer exists, protected or not.
void RemoveIdleTargets(bool keep_protected) {
  for (Target* t = g_comp.targets; t;) {
    Target* next = t->next;
    if (t->refs <= 0 && !(keep_protected && t->protect)) UnlinkTarget(t);
    t = next;
  }
  // A target whose page has gone draws nothing and is forgotten.
  for (Target* t = g_comp.targets; t;) {
    Target* next = t->next;
    if (!FindPage(t->page)) UnlinkTarget(t);
    t = next;
  }
}

void ProtectAllTargets() {
  for (Target* t = g_comp.targets; t; t = t->next) t->protect = true;
}

void ReleaseAllTargets() {
  while (g_comp.targets) UnlinkTarget(g_comp.targets);
}

int CountTargets() { return g_comp.target_count; }

// --- recomposition

void RecomposeTarget(Target* t, std::vector<Rect>* rects) {
  // The flag is cleared before the work, and every visited cell flag is cleared too.
  if (!t->changed) return;
  t->changed = false;
  Page* page = FindPage(t->page);
  if (!page) return;
  const bool screen = t->page == g_comp.screen;
  for (int32_t row = 0; row < t->rows; ++row) {
    for (int32_t col = 0; col < t->cols; ++col) {
      uint8_t& mark = t->cells[static_cast<size_t>(row) * t->cols + col];
      if (!mark) continue;
      mark = 0;
      Rect cell{col * t->cell_w, row * t->cell_h, t->cell_w, t->cell_h};
      if (!ClipRect(page, &cell)) continue;
      // Walks from LastSprite back through prev, so later sprites draw over earlier ones. The
      // source origin shifts by the same amount as the clipped destination. For example, sx=10,
      // dx=100 and part.x=160 give a source x of 70.
      for (Sprite* s = LastSprite(); s; s = s->prev) {
        if (s->target != t->page || s->hide < 0 || s->alpha >= 255) continue;
        const Page* src;
        CopyArea a;
        if (!SpriteDrawSource(s, &src, &a)) continue;
        Rect placed{a.dx, a.dy, a.w, a.h}, part;
        if (!Intersect(placed, cell, &part)) continue;
        CopyArea d{Sat32(int64_t{a.sx} + part.x - a.dx), Sat32(int64_t{a.sy} + part.y - a.dy), part.x, part.y,
                   part.w, part.h};
        DrawWithMode(src, page, d, s->alpha);
      }
      // Only the screen target reports rectangles, and only when the caller passed a vector.
      if (screen && rects) rects->push_back(cell);
    }
  }
}

// Off-screen targets are finished before the screen sprites update and the screen recomposes, so
// screen sprites that show those pages use fresh pixels. The screen is recomposed even while
// suspended.
void ComposeFrame() {
  UpdateSpritesOf(false);
  if (!g_comp.suspended) {
    for (Target* t = g_comp.targets; t; t = t->next)
      if (t->page != g_comp.screen) RecomposeTarget(t, nullptr);
  }
  UpdateSpritesOf(true);
  std::vector<Rect> rects;
  if (Target* t = FindTarget(g_comp.screen)) RecomposeTarget(t, &rects);
  RemoveIdleTargets(true);
  Present(rects);
}

// --- pacing

bool FrameDue(bool frame_request) {
  // MAX_FPS is read once, with a default of 1000, clamped to 1..80. The default therefore gives 80
  // frames and a 12 ms interval. Unsigned subtraction keeps the interval right across a clock
  // wraparound, and frame_request skips the wait.
  if (g_comp.fps_limit == 0) g_comp.fps_limit = std::clamp(cfg::EnvInt("MAX_FPS", 1000), 1, 80);
  if (g_comp.suspended) return false;
  const uint32_t now = plat::Millis();
  if (!frame_request && now - g_comp.last_frame < static_cast<uint32_t>(1000 / g_comp.fps_limit)) return false;
  g_comp.last_frame = now;
  g_comp.last_frame_game = rt::VmNow();
  return true;
}

// Clearing fps_limit makes the next FrameDue read MAX_FPS again.
void ResetFramePacing() {
  g_comp.fps_limit = 0;
  g_comp.last_frame = 0;
  g_comp.last_frame_game = 0;
}

// --- suspension

bool DrawingSuspended() { return g_comp.suspended != 0; }
void SuspendDrawing(int delta) { g_comp.suspended += delta; }
void ResetDrawingSuspension() { g_comp.suspended = 0; }

// --- screen page and sizes

int32_t GridCellWidth() { return std::max(1, g_comp.client_w / 4); }
// Both cell sizes come from the client width. For example, 800 gives 200×266, and max keeps widths
// below 4 from giving zero.
int32_t GridCellHeight() { return std::max(1, g_comp.client_w / 3); }

void SetClientSize(int32_t width, int32_t height) {
  g_comp.client_w = width;
  g_comp.client_h = height;
}
int32_t ClientWidth() { return g_comp.client_w; }
int32_t ClientHeight() { return g_comp.client_h; }

Page* ScreenPage() { return FindPage(g_comp.screen); }

// Keeps the old page when the size is unchanged or creation fails. The new target's refs are
// recounted from the moved sprites. The old record is unlinked before its page is released, and
// MarkAll makes the next frame recompose everything.
void ReplaceScreenPage(int32_t width, int32_t height) {
  Page* old = ScreenPage();
  if (old && old->width == width && old->height == height) return;
  Page* page = CreatePage24(width, height, true);
  if (!page) return;
  const int32_t old_handle = g_comp.screen;
  g_comp.screen = page->handle;
  Target* t = AddTargetRef(page);
  t->protect = true;
  t->refs = 0;
  for (Sprite* s = FirstSprite(); s; s = s->next) {
    if (s->target != old_handle) continue;
    s->target = page->handle;
    ++t->refs;
  }
  if (Target* ot = FindTarget(old_handle)) UnlinkTarget(ot);
  if (old) ReleasePage(old, true);
  MarkAll(page);
}

void SetPresenter(Presenter presenter) { g_comp.presenter = presenter; }

// Hands out the screen's own pixel pointer and geometry, not a copy.
bool CurrentScreen(ScreenImage* out) {
  const Page* p = ScreenPage();
  if (!p) return false;
  out->pixels = p->pixels;
  out->width = p->width;
  out->height = p->height;
  out->stride = p->stride;
  return true;
}

}  // namespace gfx
