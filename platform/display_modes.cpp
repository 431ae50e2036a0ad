/*
 * Lists the modes SDL reports for display 0, skipping any it cannot read; the list is empty when
 * SDL video is not initialised.
 */
#include "platform/display_modes.h"

#include <SDL.h>

namespace plat {

std::vector<DisplayMode> ListDisplayModes() {
  std::vector<DisplayMode> out;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return out;
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(m.format));
    // A 24-bit format is reported as 32 bits.
    out.push_back(DisplayMode{m.w, m.h, bits == 24 ? 32 : bits, m.refresh_rate});
  }
  return out;
}

}  // namespace plat
