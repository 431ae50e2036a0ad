// Frame composition: every drawing operation marks the rectangle it changed;
// the marks spread through the sprites that show the page onto their target
// pages; once per frame only the marked cells of each target page are
// recomposed from its sprites, bottom to top, and the recomposed parts of
// the screen page go to the presenter the host installed.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/ops.h"
#include "graphics/page.h"

namespace gfx {

// A page that sprites draw onto, shared by all sprites with that target.
// Its change grid has cells of (screen width / 4) × (screen width / 3)
// pixels, one flag byte each.
struct Target {
  int32_t page = 0;  // handle
  int32_t refs = 0;
  bool protect = false;
  bool changed = false;
  int32_t cell_w = 1, cell_h = 1, cols = 0, rows = 0;
  std::vector<uint8_t> cells;
  Target* prev = nullptr;
  Target* next = nullptr;
};

// --- target records
Target* FindTarget(int32_t page);
Target* AddTargetRef(Page* page);  // creates the record when needed
void DropTargetRef(int32_t page);
void RemoveIdleTargets(bool keep_protected);
void ProtectAllTargets();
void ReleaseAllTargets();
int CountTargets();

// --- the screen page (protected, 24-bit, the default target)
Page* ScreenPage();
// Replaces the screen page by a new black one of this size (the client size
// changed); sprites that targeted the old one follow.
void ReplaceScreenPage(int32_t width, int32_t height);

// --- drawing suspension (draw_suspend / draw_resume)
bool DrawingSuspended();
void SuspendDrawing(int delta);
void ResetDrawingSuspension();

// --- the frame step, as the interpreter loop calls it
bool FrameDue(bool frame_request);
void ComposeFrame();
// Recomposes one target page's marked cells; appends the recomposed
// rectangles of the screen page to rects.
void RecomposeTarget(Target* t, std::vector<Rect>* rects);

// The grid cell size for the current client width.
int32_t GridCellWidth();
int32_t GridCellHeight();

// Composition state for tests and the reset of the frame pacing.
void ResetFramePacing();
void SetClientSize(int32_t width, int32_t height);
int32_t ClientWidth();
int32_t ClientHeight();

}  // namespace gfx
