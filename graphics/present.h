// The seam between frame composition (graphics) and presentation in the
// window (host). Graphics composes the screen page once per due frame and
// hands the changed rectangles to the presenter the host installed.
#pragma once
#include <cstdint>

namespace gfx {

struct PresentRect {
  int x, y, w, h;
};

// The screen page as composed: 24-bit pixels (blue, green, red), rows top
// first, stride bytes per row.
struct ScreenImage {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Installed by the host: shows the given rectangles of the screen image.
using Presenter = void (*)(const ScreenImage& screen, const PresentRect* rects, int count);
void SetPresenter(Presenter presenter);

// The screen page as last composed; false when there is none yet.
bool CurrentScreen(ScreenImage* out);

// Writes the screen page as last composed to a 24-bit PNG file.
bool WriteScreenPng(const char* os_path);

}  // namespace gfx
