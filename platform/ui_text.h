// Text for the shell's own surfaces (the development-mode status strip): one
// line of UTF-8 drawn with the desktop's Japanese sans-serif face. Game text
// never comes through here; it has its own renderer with the glyph caches.
#pragma once
#include <cstdint>

namespace plat {

// Draws the line into a 24-bit BGR buffer, left-aligned, vertically centred,
// clipped to the buffer, ink of the given colour. Returns false when no face
// could be loaded (the buffer is left as it is).
bool DrawUiText(const char* utf8, int pixel_height, uint8_t* bgr, int width, int height, int stride,
                uint8_t red, uint8_t green, uint8_t blue);

// Frees the face (at shutdown).
void ReleaseUiText();

}  // namespace plat
