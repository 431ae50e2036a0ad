// Start-up, reset and shutdown of the graphics subsystem.
#include "graphics/graphics.h"

#include "graphics/compose.h"
#include "graphics/image.h"
#include "graphics/page.h"
#include "graphics/present.h"
#include "graphics/sprite.h"

namespace gfx {

void RegisterBuiltins() {
  RegisterPageBuiltins();
  RegisterGrpBuiltins();
  RegisterSpriteBuiltins();
}

// The client size is set first because the screen target's grid is sized from it.
void Init(int32_t width, int32_t height) {
  SetClientSize(width, height);
  SetImageCacheBudgetFromMemory();
  ResetFramePacing();
  ReplaceScreenPage(width, height);
}

// The screen target is rebuilt with no references if it was lost, and it is always protected, so
// RemoveIdleTargets keeps it.
void BeginRun() {
  ResetSprites();
  RemoveIdleTargets(true);
  if (Page* screen = ScreenPage()) {
    if (!FindTarget(screen->handle)) AddTargetRef(screen)->refs = 0;
    FindTarget(screen->handle)->protect = true;
  }
  ReleaseUnprotectedPages();
  ResetDrawingSuspension();
}

void ProtectInitialState() {
  ProtectAllPages();
  ProtectAllSprites();
  ProtectAllTargets();
}

// Clearing the presenter first stops any further presenting. Sprites and targets are released
// before the pages they refer to.
void Shutdown() {
  SetPresenter(nullptr);
  ReleaseAllSprites();
  ReleaseAllTargets();
  ResetImageState();
  ReleaseAllPages();
}

}  // namespace gfx
