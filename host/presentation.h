// Presentation of the screen page in the main window: the display scale and
// the image offsets, the scaled copy used when the scale is not 1:1, the
// repaint of invalidated rectangles, the conversion between window and image
// coordinates, and the development-mode status strip below the image.
// Composition (graphics) hands each composed frame to Present through the
// presenter seam; the display-mode code sets the scale and offsets here.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/present.h"

namespace host {

// Installs the presenter and the paint handler (start-up).
void InitPresentation();
void ResetPresentation();

// Setting the screen page: a new image size resets the offsets and the
// display scale; the same size changes nothing. 0 x 0 detaches the image.
void SetScreenSize(int w, int h);

// The presenter: the changed rectangles of the composed screen image.
void Present(const gfx::ScreenImage& screen, const gfx::PresentRect* rects, int count);

// Display scale in thousandths (1000 = 1:1) and the offsets (window pixels).
void SetDisplayScale(int sx, int sy);
void GetDisplayScale(int* sx, int* sy);
void SetImageOffset(int x, int y);
void SetBorderOffset(int x, int y);
void SetScrollOffset(int x, int y);
void SetMenuShift(int pixels);
void SetWhiteBars(bool on);
// The menu strip's height above the image in window mode: window y 0 is
// the top of the strip, the image starts below it.
void SetMenuStripTop(int pixels);
int MenuStripTop();
// The part of the screen page presented, from its top-left corner (0 x 0:
// the whole page).
void SetPresentedArea(int w, int h);

// The page shown instead of the screen page (set_frontbuffer); 0 or a page
// that no longer exists: the screen page. A shown page is painted whole at
// every paint (composition reports changes of the screen page only).
void SetShownPage(int32_t handle);
int32_t ShownPage();  // the handle of the page shown now

// Asks for a repaint of a rectangle of the screen image (the whole image
// when w or h is 0). Painting happens at the next Paint.
void InvalidateScreenRect(int x, int y, int w, int h);
// Paints what is out of date now (the window's paint request).
void Paint();

// Window <-> image coordinates, and whether a window point is on the image.
int ImageToWindowX(int x);
int ImageToWindowY(int y);
int WindowToImageX(int x);
int WindowToImageY(int y);
bool InsideImage(int window_x, int window_y);

// Game coordinates to window coordinates, the one conversion the movie
// window is placed by (the display's rule; today the image scale and offsets).
void GameToWindow(int game_x, int game_y, int* window_x, int* window_y);

// Paints the window now and reads it back as presented (24-bit rows,
// blue-green-red, top first; output pixels); false when nothing was painted.
bool CaptureWindow(std::vector<uint8_t>* bgr, int* w, int* h);

// Writes the window as presented (the screen and a movie over it) as a
// 24-bit PNG; false when there is nothing to write.
bool WriteWindowPng(const char* os_path);

// The image size as presented (after scaling) and as composed.
int PresentedWidth();
int PresentedHeight();

// The development-mode status strip: height (0: none) and text (CP932).
void SetStatusStripHeight(int pixels);
int StatusStripHeight();
void SetStatusText(const char* cp932);
const char* StatusText();

// Paints the frame as composed now (before a script's box covers it).
void PresentNow();

// The scaled copy's kernel (exposed for its tests): fills [x0, x1) x
// [y0, y1) of a dst_w x dst_h 24-bit copy from src at scale sx, sy.
void ScaleIntoCopy(const gfx::ScreenImage& src, uint8_t* dst, int dst_w, int dst_h, int sx, int sy, int x0, int y0,
                   int x1, int y1);

}  // namespace host
