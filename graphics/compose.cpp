// Frame composition: change marks, target pages and the frame step.
#include "graphics/page.h"

namespace gfx {

void MarkChanged(Page*, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace gfx
