// The sprite builtins: creation from pages and image files, moves, cell
// animations, transparency and scale keyframes, rotation, ordering, hiding,
// stamping, and the composition controls (draw_suspend, draw_resume,
// invalidate_rect).
#include <algorithm>
#include <cmath>
#include <string>

#include "base/run_mode.h"
#include "graphics/compose.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/sprite.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/vm.h"

namespace gfx {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

// The sprite of argument k; a missing one is reported with the message.
Sprite* SpriteArg(Args& a, int k, const char* message_utf8) {
  // Looks the handle up; when it is absent the report is made but null still comes back, so every
  // caller tests the result before using it.
  Sprite* s = FindSprite(a.Int(k));
  if (!s) rt::ScriptError("%s", SJ(message_utf8));
  return s;
}

// --- creation

// Resolves the argument count rule: 1, 5 or 6; others are reported and
// handled as 1 (fewer than 5) or 6.
int CreateForm(Args& a, const char* message_utf8) {
  if (a.argc == 1 || a.argc == 5 || a.argc == 6) return a.argc;
  rt::ScriptError("%s", SJ(message_utf8));
  // Counts 2 to 4 fall back to the one-argument form, so only the page is used. Counts of 7 or
  // more use the first six arguments.
  return a.argc < 5 ? 1 : 6;
}

// The source rectangle and target of a creation; false (after the report)
// when the target is missing.
bool CreateGeometry(Args& a, int form, const Page* page, Rect* src, Page** target) {
  *src = Rect{0, 0, page->width, page->height};
  *target = ScreenPage();
  // Forms 5 and 6 replace the whole-page rectangle with arguments 2 to 5, read as x, y, width and
  // height.
  if (form >= 5) *src = Rect{a.Int(2), a.Int(3), a.Int(4), a.Int(5)};
  if (form == 6) {
    *target = FindPage(a.Int(6));
    if (!*target) {
      rt::ScriptError("%s", SJ("sprite_create : 転送先ページが存在しません"));
      return false;
    }
  }
  // Forms 1 and 5 draw on ScreenPage; when that gives null, creation fails without a report.
  if (!*target) return false;
  // A zero or negative size is reported, but the sprite is still created with that side raised to
  // 1. For example, 0×20 becomes 1×20.
  if (src->w <= 0 || src->h <= 0) {
    rt::ScriptError("%s", SJ("sprite_create : 大きさが０以下のスプライトは作成できません"));
    src->w = std::max(src->w, 1);
    src->h = std::max(src->h, 1);
  }
  return true;
}

// Shared by the plain and ps_ builtins; the flag is set on the new sprite after CreateSprite, and
// a failure returns handle 0.
BuiltinStatus CreateFromPage(Args& a, bool transformed) {
  Page* page = FindPage(a.Int(1));
  if (!page) {
    rt::ScriptError("%s", SJ("sprite_create : ページが存在しません"));
    return Done(0);
  }
  const int form = CreateForm(a, "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい");
  Rect src;
  Page* target;
  if (!CreateGeometry(a, form, page, &src, &target)) return Done(0);
  Sprite* s = CreateSprite(page, src, target);
  s->transformed = transformed;
  return Done(s->handle);
}

BuiltinStatus sprite_create(Args& a) { return CreateFromPage(a, false); }
BuiltinStatus ps_sprite_create(Args& a) { return CreateFromPage(a, true); }

// Loads the image of a sprite_create_file call with its alpha image; null
// (after the report) when the alpha image does not fit.
Page* LoadSpritePage(const char* name) {
  std::string file;
  Page* page = nullptr;
  for (;;) {
    // In dev mode a failed resolution is reported and resolution is tried again, so the loop ends
    // only once the name resolves. Otherwise it gives up at once. A file that resolves but fails
    // to load also leaves page null.
    if (ResolveImage(name, &file)) {
      page = LoadImagePage(file);
      break;
    }
    if (!base::IsDevMode()) break;
    rt::ScriptError(SJ("sprite_create_file : ファイル[%s]が存在しません"), name);
  }
  // Without a loaded image the sprite still gets a 1×1 page: 8-bit for an alpha name, 24-bit
  // otherwise.
  if (!page) page = IsAlphaName(name) ? CreatePage8(1, 1) : CreatePage24(1, 1);
  // The alpha image is looked up under the base name followed by an underscore. Its absence, or a
  // failed load, is not an error.
  const std::string alpha_name = ImageBaseName(name) + "_";
  std::string alpha_file;
  if (!ResolveImage(alpha_name.c_str(), &alpha_file)) return page;
  Page* alpha = LoadImagePage(alpha_file);
  if (!alpha) return page;
  const char* error = nullptr;
  // The alpha image must be 8-bit and exactly the colour page's size. Otherwise both pages are
  // released and the call yields null, so no sprite is created.
  if (!alpha->eight_bit) error = SJ("sprite_create_file : ファイル[%s]は8ビットでは有りません");
  else if (alpha->width != page->width || alpha->height != page->height)
    error = SJ("sprite_create_file : ページの大きさをそろえる必要が有ります。");
  if (error) {
    rt::ScriptError(error, alpha_name.c_str());
    ReleasePage(alpha, true);
    ReleasePage(page, true);
    return nullptr;
  }
  // The colour page takes ownership of the alpha page.
  page->alpha = alpha->handle;
  page->owns_alpha = true;
  return page;
}

BuiltinStatus CreateFromFile(Args& a, bool transformed) {
  Page* page = LoadSpritePage(a.Text(1));
  if (!page) return Done(0);
  const int form =
      CreateForm(a, "sprite_create_file : パラメータは１個か５個か６個(_file, _x, _y, _xl, _yl, _topage)のどれかにして下さい");
  Rect src;
  Page* target;
  // No sprite owns the loaded page yet, so it is released here together with its alpha page.
  if (!CreateGeometry(a, form, page, &src, &target)) {
    ReleasePageWithAlpha(page);
    return Done(0);
  }
  // A transformed sprite is given an 8-bit alpha page of the image's size when the file brought
  // none.
  if (transformed && !AlphaPage(page)) {
    Page* alpha = CreatePage8(page->width, page->height);
    page->alpha = alpha->handle;
    page->owns_alpha = true;
  }
  Sprite* s = CreateSprite(page, src, target);
  // The loaded page belongs to this sprite alone, so releasing the sprite also releases the page.
  s->page_owned = true;
  s->transformed = transformed;
  return Done(s->handle);
}

BuiltinStatus sprite_create_file(Args& a) { return CreateFromFile(a, false); }
BuiltinStatus ps_sprite_create_file(Args& a) { return CreateFromFile(a, true); }

BuiltinStatus sprite_release(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_release : スプライトが存在しません");
  if (s) {
    // The covered area is marked before release so it is redrawn without the sprite. A protected
    // sprite is marked even though ReleaseSprite refuses it.
    MarkSprite(s);
    ReleaseSprite(s);
  }
  return Done(0);
}

BuiltinStatus sprite_page_auto_release(Args& a) {
  if (Sprite* s = SpriteArg(a, 1, "sprite_page_auto_release : スプライトが存在しません")) s->page_owned = true;
  return Done(0);
}

BuiltinStatus sprite_clip(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_clip: スプライトが存在しません");
  if (!s) return Done(0);
  const Rect r{a.Int(2), a.Int(3), a.Int(4), a.Int(5)};
  // The size is reported but the rectangle is stored as given.
  if (r.w <= 0 || r.h <= 0) rt::ScriptError("%s", SJ("sprite_create : 大きさが０以下のスプライトは作成できません"));
  // Marking before and after the change makes both the old and the new area redraw.
  MarkSprite(s);
  s->src = r;
  InvalidateTransform(s);
  MarkSprite(s);
  return Done(0);
}

// Stamps the sprite's current image onto another page once, with its transparency. The sprite
// itself is not changed.
BuiltinStatus sprite_paste(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_paste : スプライトが存在しません");
  if (!s) return Done(0);
  Page* page = FindPage(a.Int(2));
  if (!page) {
    rt::ScriptError("%s", SJ("sprite_paste : 出力先ページが存在しません"));
    return Done(0);
  }
  // The position is brought up to date and a stale transform cache rebuilt, so the stamp matches
  // what the next frame would show.
  ApplyMove(s);
  if (s->transformed && !s->work_valid) UpdateSprite(s);
  // A hidden sprite, or one at full transparency (255), stamps nothing.
  if (s->hide < 0 || s->alpha >= 255) return Done(0);
  const Page* src;
  CopyArea c;
  if (!SpriteDrawSource(s, &src, &c)) return Done(0);
  // Untransformed example: a sprite at x 100 whose clipped copy starts at dx 110 and is pasted at
  // 40 gives dx = 110 - 100 + 40 = 50. The sum is saturated to 32 bits.
  if (a.argc >= 4) {
    // The given position replaces the sprite's own; the clipped source keeps
    // its offset from the sprite's top-left corner.
    int64_t ox = a.Int(3), oy = a.Int(4);
    int64_t own_x = s->x, own_y = s->y;
    // For a transformed sprite the given point is its centre, so half the work size is taken off.
    // Its own corner is the work origin, or the centre minus half the source size when the work
    // page is gone.
    if (s->transformed) {
      ox -= s->work.w / 2;
      oy -= s->work.h / 2;
      own_x = s->work.x;
      own_y = s->work.y;
      if (!FindPage(s->work_page)) {
        own_x = int64_t{s->x} - s->src.w / 2;
        own_y = int64_t{s->y} - s->src.h / 2;
      }
    }
    c.dx = Sat32(c.dx - own_x + ox);
    c.dy = Sat32(c.dy - own_y + oy);
  }
  // Clipping against the destination page; false means no pixel of the stamp lands on it.
  if (!ClipCopy(src, page, &c)) return Done(0);
  DrawWithMode(src, page, c, s->alpha);
  MarkChanged(page, c.dx, c.dy, c.w, c.h);
  return Done(0);
}

// --- hiding

BuiltinStatus sprite_push(Args& a) {
  // Pushes count down, so they nest: each push needs one pop before the sprite shows again. With
  // no argument every sprite in the list is pushed.
  if (a.argc == 0) {
    for (Sprite* s = FirstSprite(); s; s = s->next) --s->hide;
    return Done(0);
  }
  if (Sprite* s = SpriteArg(a, 1, "sprite_push: スプライトが存在しません")) --s->hide;
  return Done(0);
}

// Example: two pushes leave hide at -2; the first pop gives -1 and the sprite stays hidden. The
// second gives 0 and marks it. A pop at 0 or above does nothing.
void Pop(Sprite* s) {
  if (s->hide >= 0) return;
  if (++s->hide == 0) MarkSprite(s);
}

BuiltinStatus sprite_pop(Args& a) {
  if (a.argc == 0) {
    for (Sprite* s = FirstSprite(); s; s = s->next) Pop(s);
    return Done(0);
  }
  if (Sprite* s = SpriteArg(a, 1, "sprite_pop: スプライトが存在しません")) Pop(s);
  return Done(0);
}

// --- moves and queries

BuiltinStatus sprite_move(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_move : スプライトが存在しません");
  if (!s) return Done(0);
  int32_t x0 = s->x, y0 = s->y;
  // A zero-duration move that is still pending has not reached x and y yet. The new move therefore
  // starts from its end point. Example: at 0, move to 50 instantly, then to 80: x0 is 50 and dx is
  // 30.
  if (s->move_state == 1 && s->move_duration == 0) {
    x0 = Sat32(int64_t{s->move_x0} + s->move_dx);
    y0 = Sat32(int64_t{s->move_y0} + s->move_dy);
  }
  MarkSprite(s);
  // Argument 4 defaults to 0 (an instant move). Example: 0x40000000 | 500 gives a 500 ms duration
  // easing in on x.
  const uint32_t raw = static_cast<uint32_t>(a.Int(4, 0));
  s->move_x0 = x0;
  s->move_y0 = y0;
  s->move_dx = Sat32(int64_t{a.Int(2)} - x0);
  s->move_dy = Sat32(int64_t{a.Int(3)} - y0);
  s->move_duration = static_cast<int32_t>(raw & kDurationMask);
  s->move_ease = raw & kEaseMask;
  s->move_state = 1;
  // The move is timed from now on the script clock; the per-frame update applies it.
  s->move_start = rt::VmNow();
  return Done(0);
}

// The waits: yield while the state is 1. While drawing is suspended the
// waits of thread 0 complete at once.
BuiltinStatus WaitWhile(Sprite* s, int32_t Sprite::*state) {
  // A missing sprite, already reported, ends the wait. kWait makes the calling thread yield.
  if (!s || s->*state != 1) return Done(0);
  if (DrawingSuspended() && rt::CurThread()->id == 0) return Done(0);
  return rt::kWait;
}

BuiltinStatus WaitAnim(Sprite* s, KeyAnim Sprite::*anim) {
  // Only state 1, the first pass, blocks. Waiting on a looping animation (state 2) returns at
  // once.
  if (!s || (s->*anim).state != 1) return Done(0);
  if (DrawingSuspended() && rt::CurThread()->id == 0) return Done(0);
  return rt::kWait;
}

BuiltinStatus sprite_move_wait(Args& a) {
  return WaitWhile(SpriteArg(a, 1, "sprite_move_wait : スプライトが存在しません"), &Sprite::move_state);
}

BuiltinStatus is_sprite_move(Args& a) {
  Sprite* s = SpriteArg(a, 1, "is_sprite_move : スプライトが存在しません");
  return Done(s && s->move_state == 1 ? 1 : 0);
}

int32_t Position(const Sprite* s, bool x) {
  // During a timed move the current position is reported. For a zero-duration move the end point
  // is reported, so a query right after an instant move sees its target. A sprite never moved
  // reports 0, not kOffPage.
  if (s->move_duration != 0) return x ? s->x : s->y;
  return x ? Sat32(int64_t{s->move_x0} + s->move_dx) : Sat32(int64_t{s->move_y0} + s->move_dy);
}

BuiltinStatus sprite_get_pos_x(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_get_pos_x : スプライトが存在しません");
  return Done(s ? Position(s, true) : 0);
}

BuiltinStatus sprite_get_pos_y(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_get_pos_y : スプライトが存在しません");
  return Done(s ? Position(s, false) : 0);
}

BuiltinStatus sprite_len_x(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_len_x : スプライトが存在しません");
  // The source rectangle's size; scaling and rotation do not change it.
  return Done(s ? s->src.w : 0);
}

BuiltinStatus sprite_len_y(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_len_y : スプライトが存在しません");
  return Done(s ? s->src.h : 0);
}

BuiltinStatus ps_sprite_get_page(Args& a) {
  Sprite* s = SpriteArg(a, 1, "ps_sprite_get_page: スプライトが存在しません");
  return Done(s ? s->page : 0);
}

// Unlike the other builtins, a missing sprite gives 0 without a report.
BuiltinStatus is_sprite(Args& a) { return Done(FindSprite(a.Int(1)) ? 1 : 0); }

// --- keyframe definitions

// The start time of a definition: now, or for the _sync variants now
// rounded down to a multiple of the summed durations.
int32_t DefinitionStart(const KeyAnim& k, bool sync) {
  // Example: durations 100 and 200 and a hold sum to 300. At now = 1000 the start is 900, so
  // definitions with equal totals stay in phase.
  const int32_t now = rt::VmNow();
  if (!sync) return now;
  int64_t sum = 0;
  for (int i = 0; i < k.count; ++i)
    if (k.frames[i].duration > 0) sum += k.frames[i].duration;
  // A table of holds and zero durations has no period, so it simply starts now.
  if (sum <= 0) return now;
  int64_t q = now / sum;
  // Floor rather than truncation for a negative clock. Example: now -100, sum 300: q becomes -1
  // and the start -300.
  if (now % sum < 0) --q;
  return static_cast<int32_t>(q * sum);
}

// Reads count and durations for the sync start, so the table must be filled before this call. prev
// keeps the value the first step animates from; index -1 and cur_duration 0 make the next update
// begin at keyframe 0.
void Start(KeyAnim& k, bool sync, float current) {
  k.prev = current;
  k.state = 1;
  k.catch_up = true;
  k.index = -1;
  k.cur_duration = 0;
  k.start = DefinitionStart(k, sync);
}

// Reads (value, duration) pairs from argument `first` on; an odd trailing
// value becomes a hold keyframe. Writes at most `limit` frames; returns the
// number the arguments asked for (which may exceed it).
int ReadPairs(Args& a, int first, Keyframe* frames, int limit, bool real, uint32_t ease_mask) {
  // Example: argc 6 with first 2 gives (arg 2, arg 3), (arg 4, arg 5) and arg 6 as a hold, so n is
  // 3. Pairs past limit are still counted but not written.
  int n = 0;
  for (int k = first; k <= a.argc; k += 2, ++n) {
    if (n >= limit) continue;
    Keyframe& f = frames[n];
    f.value = real ? a.Float(k) : static_cast<float>(a.Int(k));
    f.ease = 0;
    if (k + 1 <= a.argc) {
      const uint32_t raw = static_cast<uint32_t>(a.Int(k + 1));
      f.duration = static_cast<int32_t>(raw & kDurationMask);
      // Easing bits outside ease_mask are dropped. The mask is 0 for cells and transparency, so
      // their flags are always dropped.
      f.ease = raw & ease_mask;
    } else {
      f.duration = -1;
    }
  }
  return n;
}

// Transparency and scale tables: the pairs cut to leave room for the
// terminal keyframe that holds the last value.
void DefineKeys(Args& a, KeyAnim& k, bool real, uint32_t ease_mask, float current, bool sync) {
  // At most 31 pairs are kept, leaving slot 31 for the terminal hold. With only the sprite
  // argument, n is 0 and the table is a single hold at the current value.
  int n = std::min(ReadPairs(a, 2, k.frames, kMaxKeyframes - 1, real, ease_mask), kMaxKeyframes - 1);
  const float last = n > 0 ? k.frames[n - 1].value : current;
  k.frames[n] = Keyframe{last, -1, 0};
  k.count = n + 1;
  Start(k, sync, current);
}

// A two-keyframe table: ramp to value over duration, then hold it.
void SetKeys(KeyAnim& k, float value, int32_t duration, float current) {
  k.frames[0] = Keyframe{value, duration, 0};
  k.frames[1] = Keyframe{value, -1, 0};
  k.count = 2;
  Start(k, false, current);
}

BuiltinStatus AnimateDefine(Args& a, const char* missing, const char* too_many, bool add, bool sync) {
  Sprite* s = SpriteArg(a, 1, missing);
  if (!s) return Done(0);
  KeyAnim& k = s->cells;
  // Define with the sprite alone stops the cell animation and leaves the table as it is.
  if (a.argc == 1 && !add) {
    k.state = 0;
    return Done(0);
  }
  const int base = add ? k.count : 0;
  // Equals argc / 2. Example: argc 4 gives the pair (2, 3) plus a hold at 4, so 2 frames.
  const int asked = (a.argc - 1 + 1) / 2;
  // An overflowing definition is refused whole; the existing table is kept.
  if (base + asked > kMaxCells) {
    rt::ScriptError("%s", SJ(too_many));
    return Done(0);
  }
  ReadPairs(a, 2, k.frames + base, kMaxCells - base, false, 0);
  // Cells get no terminal hold added, unlike the transparency and scale tables.
  k.count = base + asked;
  // Adding to a running animation only lengthens its table; it is not restarted.
  if (add && base > 0 && (k.state == 1 || k.state == 2)) return Done(0);
  Start(k, sync, 0);
  // A lone hold keyframe means a still cell, which is applied to the source origin now. Example:
  // define(s, 3) shows cell 3 at once.
  if (k.count == 1 && k.frames[0].duration < 0) {
    int32_t sx, sy;
    CellOrigin(s, static_cast<int32_t>(k.frames[0].value), &sx, &sy);
    s->src.x = sx;
    s->src.y = sy;
    InvalidateTransform(s);
    MarkSprite(s);
  }
  return Done(0);
}

BuiltinStatus sprite_animate_define(Args& a) {
  return AnimateDefine(a, "sprite_animate_define : スプライトが存在しません",
                       "sprite_animate_define : アニメデータが多すぎです！", false, false);
}

BuiltinStatus sprite_animate_define_sync(Args& a) {
  return AnimateDefine(a, "sprite_animate_define_sync : スプライトが存在しません",
                       "sprite_animate_define : アニメデータが多すぎです！", false, true);
}

BuiltinStatus sprite_animate_add(Args& a) {
  return AnimateDefine(a, "sprite_animate_add : スプライトが存在しません", "sprite_animate_add : アニメデータが多すぎです！",
                       true, false);
}

BuiltinStatus sprite_animate_wait(Args& a) {
  return WaitAnim(SpriteArg(a, 1, "sprite_animate_wait : スプライトが存在しません"), &Sprite::cells);
}

BuiltinStatus AlfaDefine(Args& a, const char* missing, bool sync) {
  Sprite* s = SpriteArg(a, 1, missing);
  // Values are read as integers and easing is dropped. The fade starts from the current
  // transparency.
  if (s) DefineKeys(a, s->fade, false, 0, static_cast<float>(s->alpha), sync);
  return Done(0);
}

BuiltinStatus sprite_alfa_define(Args& a) { return AlfaDefine(a, "sprite_alfa_define : スプライトが存在しません", false); }
BuiltinStatus sprite_alfa_define_sync(Args& a) {
  return AlfaDefine(a, "sprite_alfa_define_sync : スプライトが存在しません", true);
}

BuiltinStatus sprite_alfa_set(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_alfa_set : スプライトが存在しません");
  if (!s) return Done(0);
  const int32_t v = a.Int(2);
  // With a duration the target is animated from the current value unclamped. Without one it is
  // clamped, e.g. 300 becomes 255, any fade stops, and the sprite is marked only on a change.
  if (a.argc >= 3) {
    SetKeys(s->fade, static_cast<float>(v), a.Int(3), static_cast<float>(s->alpha));
    return Done(0);
  }
  const int32_t value = std::clamp(v, 0, 255);
  s->fade.state = 0;
  if (value != s->alpha) {
    s->alpha = value;
    MarkSprite(s);
  }
  return Done(0);
}

BuiltinStatus sprite_tl_set(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_tl_set : スプライトが存在しません");
  if (!s) return Done(0);
  // Replaces the fade table with one hold keyframe. State, start and alpha are left as they were,
  // and the sprite is not marked.
  s->fade.frames[0] = Keyframe{static_cast<float>(a.Int(2)), -1, 0};
  s->fade.count = 1;
  s->fade.index = -1;
  return Done(0);
}

BuiltinStatus sprite_alfa_wait(Args& a) {
  return WaitAnim(SpriteArg(a, 1, "sprite_alfa_wait : スプライトが存在しません"), &Sprite::fade);
}

// --- ordering

// The run of consecutive sprites sharing t's group: its top and bottom.
void GroupRun(Sprite* t, Sprite** top, Sprite** bottom) {
  *top = *bottom = t;
  while ((*top)->prev && (*top)->prev->group == t->group) *top = (*top)->prev;
  while ((*bottom)->next && (*bottom)->next->group == t->group) *bottom = (*bottom)->next;
}

BuiltinStatus Priority(Args& a, const char* name, bool high, bool single) {
  Sprite* s = FindSprite(a.Int(1));
  if (!s) {
    rt::ScriptError("%s%s", name, SJ(" : 第１パラメータのスプライトが存在しません"));
    return Done(0);
  }
  // With one argument the sprite goes to the head or tail and keeps its group. Marks on both sides
  // cover the old and the new place.
  if (a.argc < 2) {
    MarkSprite(s);
    if (high) MoveToHead(s);
    else MoveToTail(s);
    MarkSprite(s);
    return Done(0);
  }
  Sprite* t = FindSprite(a.Int(2));
  if (!t) {
    rt::ScriptError("%s%s", name, SJ(" : 第２パラメータのスプライトが存在しません"));
    return Done(0);
  }
  if (s == t) return Done(0);
  MarkSprite(s);
  // The sprite joins the second sprite's group. In the single forms it is then placed directly
  // next to that sprite.
  s->group = t->group;
  if (single) {
    if (high) PlaceAbove(s, t);
    else PlaceBelow(s, t);
  } else {
    // Measure t's run with s out of it: s waits at the tail under a group
    // of its own, so it never bounds or splits the run.
    MoveToTail(s);
    s->group = s->handle;
    Sprite* top;
    Sprite* bottom;
    GroupRun(t, &top, &bottom);
    s->group = t->group;
    // Placement is at the edge of the whole run. Example: head A, B both in group g; high(S, B)
    // puts S above A, and S joins g.
    if (high) PlaceAbove(s, top);
    else PlaceBelow(s, bottom);
  }
  // The old place was marked before the move; this covers the new one.
  MarkSprite(s);
  return Done(0);
}

BuiltinStatus sprite_priority_low(Args& a) { return Priority(a, "sprite_priority_low", false, false); }
BuiltinStatus sprite_priority_high(Args& a) { return Priority(a, "sprite_priority_high", true, false); }
BuiltinStatus sprite_priority_low_single(Args& a) { return Priority(a, "sprite_priority_low_single", false, true); }
BuiltinStatus sprite_priority_high_single(Args& a) { return Priority(a, "sprite_priority_high_single", true, true); }

// --- rotation and scale

BuiltinStatus sprite_rotate(Args& a) {
  Sprite* s = SpriteArg(a, 1, "sprite_rotate : スプライトが存在しません");
  if (!s) return Done(0);
  // Any rotation makes the sprite transformed.
  s->transformed = true;
  s->rot_from = s->angle;
  s->rot_to = a.Float(2);
  s->rot_duration = a.Int(3, 0);
  s->rot_start = rt::VmNow();
  // A positive duration animates from the current angle, continuously when argument 4 is nonzero.
  // Otherwise the angle is set at once.
  if (s->rot_duration > 0) {
    s->rot_mode = a.Int(4, 0) != 0 ? 2 : 1;
  } else {
    s->rot_mode = 0;
    s->angle = s->rot_to;
  }
  InvalidateTransform(s);
  return Done(0);
}

BuiltinStatus ModifyDefine(Args& a, const char* missing, bool x) {
  Sprite* s = SpriteArg(a, 1, missing);
  if (!s) return Done(0);
  KeyAnim& k = x ? s->xscale : s->yscale;
  // Values are real and only this axis's easing flags are kept, so y flags in an x definition are
  // dropped. Unlike ModifySet, the transformed flag is left unchanged.
  DefineKeys(a, k, true, x ? (kEaseInX | kEaseOutX) : (kEaseInY | kEaseOutY), x ? s->scale_x : s->scale_y, false);
  return Done(0);
}

BuiltinStatus ModifySet(Args& a, const char* missing, bool x) {
  Sprite* s = SpriteArg(a, 1, missing);
  if (!s) return Done(0);
  s->transformed = true;
  KeyAnim& k = x ? s->xscale : s->yscale;
  float& scale = x ? s->scale_x : s->scale_y;
  const float v = a.Float(2);
  if (a.argc >= 3) {
    const uint32_t raw = static_cast<uint32_t>(a.Int(3));
    // The easing flags are stored on the ramp keyframe only; the hold keyframe has none.
    SetKeys(k, v, static_cast<int32_t>(raw & kDurationMask), scale);
    k.frames[0].ease = raw & (x ? (kEaseInX | kEaseOutX) : (kEaseInY | kEaseOutY));
    return Done(0);
  }
  // Without a duration the scale is set at once and any scale animation on that axis stops.
  k.state = 0;
  scale = v;
  InvalidateTransform(s);
  return Done(0);
}

BuiltinStatus sprite_xmodify_define(Args& a) {
  return ModifyDefine(a, "sprite_xmodify_define : スプライトが存在しません", true);
}
BuiltinStatus sprite_ymodify_define(Args& a) {
  return ModifyDefine(a, "sprite_ymodify_define : スプライトが存在しません", false);
}
BuiltinStatus sprite_xmodify_set(Args& a) { return ModifySet(a, "sprite_xmodify_set : スプライトが存在しません", true); }
BuiltinStatus sprite_ymodify_set(Args& a) { return ModifySet(a, "sprite_ymodify_set : スプライトが存在しません", false); }

BuiltinStatus ps_sprite_set_smooth_animation(Args& a) {
  Sprite* s = SpriteArg(a, 1, "ps_sprite_set_smooth_animation: スプライトが存在しません");
  if (s) {
    // Only flags are set here; the per-frame update does the cross-fading.
    s->smooth = true;
    s->smooth_refresh = true;
  }
  return Done(0);
}

// --- composition controls

BuiltinStatus draw_suspend(Args&) {
  // Suspend and resume adjust the suspension by one each.
  SuspendDrawing(1);
  return Done(0);
}

BuiltinStatus draw_resume(Args&) {
  SuspendDrawing(-1);
  return Done(0);
}

BuiltinStatus invalidate_rect(Args& a) {
  Page* p = FindPage(a.Int(1));
  if (!p) {
    rt::ScriptError("%s", SJ("invalidate_rect : ページが存在しません"));
    return Done(0);
  }
  // With five arguments a rectangle of x, y, width and height is marked; otherwise the whole page
  // is.
  if (a.argc >= 5) MarkChanged(p, a.Int(2), a.Int(3), a.Int(4), a.Int(5));
  else MarkAll(p);
  return Done(0);
}

}  // namespace

// Each script name is bound to the builtin of the same name above.
void RegisterSpriteBuiltins() {
  rt::RegisterBuiltin("sprite_create", sprite_create);
  rt::RegisterBuiltin("ps_sprite_create", ps_sprite_create);
  rt::RegisterBuiltin("sprite_create_file", sprite_create_file);
  rt::RegisterBuiltin("ps_sprite_create_file", ps_sprite_create_file);
  rt::RegisterBuiltin("sprite_release", sprite_release);
  rt::RegisterBuiltin("sprite_page_auto_release", sprite_page_auto_release);
  rt::RegisterBuiltin("sprite_clip", sprite_clip);
  rt::RegisterBuiltin("sprite_paste", sprite_paste);
  rt::RegisterBuiltin("sprite_push", sprite_push);
  rt::RegisterBuiltin("sprite_pop", sprite_pop);
  rt::RegisterBuiltin("sprite_move", sprite_move);
  rt::RegisterBuiltin("sprite_move_wait", sprite_move_wait);
  rt::RegisterBuiltin("is_sprite_move", is_sprite_move);
  rt::RegisterBuiltin("sprite_get_pos_x", sprite_get_pos_x);
  rt::RegisterBuiltin("sprite_get_pos_y", sprite_get_pos_y);
  rt::RegisterBuiltin("sprite_len_x", sprite_len_x);
  rt::RegisterBuiltin("sprite_len_y", sprite_len_y);
  rt::RegisterBuiltin("sprite_animate_define", sprite_animate_define);
  rt::RegisterBuiltin("sprite_animate_define_sync", sprite_animate_define_sync);
  rt::RegisterBuiltin("sprite_animate_add", sprite_animate_add);
  rt::RegisterBuiltin("sprite_animate_wait", sprite_animate_wait);
  rt::RegisterBuiltin("sprite_alfa_define", sprite_alfa_define);
  rt::RegisterBuiltin("sprite_alfa_define_sync", sprite_alfa_define_sync);
  rt::RegisterBuiltin("sprite_alfa_set", sprite_alfa_set);
  rt::RegisterBuiltin("sprite_tl_set", sprite_tl_set);
  rt::RegisterBuiltin("sprite_alfa_wait", sprite_alfa_wait);
  rt::RegisterBuiltin("sprite_priority_low", sprite_priority_low);
  rt::RegisterBuiltin("sprite_priority_high", sprite_priority_high);
  rt::RegisterBuiltin("sprite_priority_low_single", sprite_priority_low_single);
  rt::RegisterBuiltin("sprite_priority_high_single", sprite_priority_high_single);
  rt::RegisterBuiltin("sprite_rotate", sprite_rotate);
  rt::RegisterBuiltin("sprite_xmodify_define", sprite_xmodify_define);
  rt::RegisterBuiltin("sprite_xmodify_set", sprite_xmodify_set);
  rt::RegisterBuiltin("sprite_ymodify_define", sprite_ymodify_define);
  rt::RegisterBuiltin("sprite_ymodify_set", sprite_ymodify_set);
  rt::RegisterBuiltin("ps_sprite_set_smooth_animation", ps_sprite_set_smooth_animation);
  rt::RegisterBuiltin("ps_sprite_get_page", ps_sprite_get_page);
  rt::RegisterBuiltin("is_sprite", is_sprite);
  rt::RegisterBuiltin("draw_suspend", draw_suspend);
  rt::RegisterBuiltin("draw_resume", draw_resume);
  rt::RegisterBuiltin("invalidate_rect", invalidate_rect);
}

}  // namespace gfx
