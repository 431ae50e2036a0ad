// Hot areas (per script thread: rectangles with enter, leave and click
// callbacks and keyboard navigation) and the program's mouse callbacks.
#pragma once

namespace rt {
struct Thread;
}

namespace host {

// sysmenu_begin / sysmenu_end: the calling thread's areas are set aside and
// later restored (the areas made meanwhile are freed).
void SetAsideHotAreas(rt::Thread* t);
void RestoreHotAreas(rt::Thread* t);

// Forgets the mouse callbacks and every set-aside area (new run).
void ResetHotAreas();

void RegisterHotAreaBuiltins();

}  // namespace host
