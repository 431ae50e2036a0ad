// Placeholder until frame composition lands: there is no screen page yet.
#include "graphics/present.h"

namespace gfx {

void SetPresenter(Presenter) {}
bool CurrentScreen(ScreenImage*) { return false; }
bool WriteScreenPng(const char*) { return false; }

}  // namespace gfx
