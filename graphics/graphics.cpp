// Start-up, reset and shutdown of the graphics subsystem, and the frame
// seams it installs in the interpreter loop.
#include "graphics/graphics.h"

#include "graphics/compose.h"
#include "graphics/image.h"
#include "graphics/page.h"
#include "graphics/present.h"
#include "graphics/sprite.h"
#include "runtime/seams.h"

namespace gfx {
namespace {

bool FrameDueSeam(bool frame_request) { return FrameDue(frame_request); }
void PresentFrameSeam() { ComposeFrame(); }
bool SuspendedSeam() { return DrawingSuspended(); }

}  // namespace

void RegisterGraphicsBuiltins() {
  RegisterPageBuiltins();
  RegisterGrpBuiltins();
  RegisterSpriteBuiltins();
}

void InitGraphics(int32_t width, int32_t height) {
  SetClientSize(width, height);
  SetImageCacheBudgetFromMemory();
  ResetFramePacing();
  ReplaceScreenPage(width, height);
  rt::g_seams.frame_due = FrameDueSeam;
  rt::g_seams.present_frame = PresentFrameSeam;
  rt::g_seams.rendering_suspended = SuspendedSeam;
}

void ResetGraphics() {
  ResetSprites();
  RemoveIdleTargets(true);
  if (Page* screen = ScreenPage()) {
    if (!FindTarget(screen->handle)) AddTargetRef(screen)->refs = 0;
    FindTarget(screen->handle)->protect = true;
  }
  ReleaseUnprotectedPages();
  ResetDrawingSuspension();
}

void ProtectAll() {
  ProtectAllPages();
  ProtectAllSprites();
  ProtectAllTargets();
}

void ShutdownGraphics() {
  SetPresenter(nullptr);
  ReleaseAllSprites();
  ReleaseAllTargets();
  ResetImageState();
  ReleaseAllPages();
  rt::g_seams.frame_due = nullptr;
  rt::g_seams.present_frame = nullptr;
  rt::g_seams.rendering_suspended = nullptr;
}

}  // namespace gfx
