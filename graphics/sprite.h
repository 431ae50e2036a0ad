// Sprites: each shows a rectangle of one page (its source) at a position on
// another page (its target, by default the screen page). One ordered list
// decides what covers what: the head is drawn last (on top). Sprites move
// along timed paths, step through the cells of a sprite sheet, fade, rotate
// and scale; all timing uses the script clock (VmNow, milliseconds).
#pragma once
#include <cstdint>

#include "graphics/ops.h"
#include "graphics/page.h"

namespace gfx {

// Position of a sprite that has not been moved yet: off every page.
constexpr int32_t kOffPage = 100000;

// Keyframe tables of the transparency and scale animations hold this many
// entries, the terminal hold keyframe included; longer definitions are cut.
constexpr int kMaxKeyframes = 32;
constexpr int kMaxCells = 63;

// Easing flags carried in the high bits of move and scale durations.
constexpr uint32_t kDurationMask = 0x84FFFFFFu;
constexpr uint32_t kEaseMask = 0x78000000u;
constexpr uint32_t kEaseInX = 0x40000000u, kEaseOutX = 0x20000000u;
constexpr uint32_t kEaseInY = 0x10000000u, kEaseOutY = 0x08000000u;

struct Keyframe {
  float value = 0;
  int32_t duration = 0;  // -1: hold (the animation stops here)
  uint32_t ease = 0;     // scale keyframes: the easing flags of this step
};

// A keyframe animation (transparency or scale) or, with cell numbers as
// values, the cell animation. state: 0 off, 1 first pass, 2 looping.
struct KeyAnim {
  int32_t state = 0;
  int32_t start = 0;
  int32_t cur_duration = 0;
  int32_t index = -1;
  int32_t count = 0;
  bool catch_up = false;
  float prev = 0;
  Keyframe frames[kMaxCells];  // transparency and scale use kMaxKeyframes of them
};

struct Sprite {
  int32_t handle = 0;
  // identity
  int32_t page = 0;    // source page handle
  int32_t target = 0;  // target page handle
  int32_t group = 0;   // initially the sprite's own handle
  bool protect = false;
  bool page_owned = false;
  bool transformed = false;
  // geometry
  Rect src;
  int32_t init_sx = 0, init_sy = 0;
  int32_t x = kOffPage, y = kOffPage;  // top-left, or the centre when transformed
  // appearance
  int32_t alpha = 0;  // transparency 0..255
  int32_t hide = 0;   // 0 shown, negative hidden
  // move
  int32_t move_state = 0, move_start = 0, move_duration = 0;
  int32_t move_x0 = 0, move_y0 = 0, move_dx = 0, move_dy = 0;
  uint32_t move_ease = 0;
  // animations
  KeyAnim cells;
  KeyAnim fade;
  KeyAnim xscale, yscale;
  float scale_x = 1.0f, scale_y = 1.0f;
  // rotation: mode 0 none, 1 once, 2 continuous
  int32_t rot_mode = 0;
  float angle = 0, rot_from = 0, rot_to = 0;
  int32_t rot_start = 0, rot_duration = 0;
  // smooth animation: the current cell cross-faded into the next one
  bool smooth = false;
  int32_t smooth_page = 0;
  int32_t smooth_last = 0;
  bool smooth_refresh = true;
  int32_t next_sx = 0, next_sy = 0;
  int32_t shown_sx = -1, shown_sy = -1, shown_nx = -1, shown_ny = -1, shown_t = -1;
  // transform cache
  int32_t work_page = 0;
  Rect work;  // origin and size on the target
  bool work_valid = false;
  // list
  Sprite* prev = nullptr;
  Sprite* next = nullptr;
};

// --- the list
Sprite* FindSprite(int32_t handle);
Sprite* FirstSprite();  // head: drawn last
Sprite* LastSprite();   // tail: drawn first
int CountSprites();
bool PageShownBySprite(const Page* page);

// Creates a sprite of the page's rectangle on the target at the list head.
Sprite* CreateSprite(Page* page, const Rect& src, Page* target);
// Releases the sprite (and its page when page-owned); false when protected.
bool ReleaseSprite(Sprite* s);

// Moves the sprite within the list: to the head or tail, or just above or
// below another sprite.
void MoveToHead(Sprite* s);
void MoveToTail(Sprite* s);
void PlaceAbove(Sprite* s, Sprite* other);
void PlaceBelow(Sprite* s, Sprite* other);

// The rectangle the sprite covers on its target (its area), and marking it.
Rect SpriteArea(const Sprite* s);
void MarkSprite(Sprite* s);
void InvalidateTransform(Sprite* s);

// The page the sprite is drawn from and where: the source rectangle at the
// position, the smooth-animation work page, or the transform work page.
// False when there is nothing to draw.
bool SpriteDrawSource(Sprite* s, const Page** src, CopyArea* area);

// Per-frame update: move, cells, smooth animation, transparency, rotation
// and scales, transform cache.
void UpdateSprite(Sprite* s);
void RefreshTransform(Sprite* s);
void ApplyMove(Sprite* s);

// Sets the source origin to a cell number (-2: the initial origin).
void CellOrigin(const Sprite* s, int32_t cell, int32_t* sx, int32_t* sy);

// Life cycle.
void ProtectAllSprites();
void ResetSprites();       // the runtime reset: stop, hide, release the unprotected
void ReleaseAllSprites();  // program end

}  // namespace gfx
