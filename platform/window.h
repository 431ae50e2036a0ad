// The main window at the OS boundary: SDL video start-up, the one top-level
// window, its events translated into window messages (platform/winmsg.h), the
// cursor, and the drawing surface the presentation paints into (streaming
// textures updated in rectangles, composed and shown once per paint).
// Headless runs use SDL's dummy video driver: the same code path, no screen.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/winmsg.h"

struct SDL_Window;
struct SDL_Renderer;

namespace plat {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

constexpr int kPosDefault = -0x7FFFFFFF;  // let the system place the window

// Starts SDL video, events and joysticks (dummy drivers when headless).
bool InitVideo(bool headless);
void QuitVideo();

// Creates the window hidden, with the client size given (caption CP932).
bool CreateMainWindow(const char* caption, int x, int y, int client_w, int client_h);
void DestroyMainWindow();
bool HasMainWindow();
SDL_Window* MainSdlWindow();
SDL_Renderer* MainSdlRenderer();
void ShowMainWindow();
void SetWindowCaption(const char* cp932);
bool GetWindowPosition(int* x, int* y);
void SetWindowPosition(int x, int y);
void SetClientSize(int w, int h);
void GetClientSize(int* w, int* h);
// Desktop full screen showing a logical canvas of canvas_w x canvas_h
// (window coordinates are canvas pixels; the canvas is scaled to the real
// display with black bars). Off: back to the windowed client size. Headless
// runs have no window to move: nothing happens. The caller gives the window
// its windowed size and place back after leaving.
void SetFullscreen(bool on, int canvas_w = 0, int canvas_h = 0);
// Keeps whole-number scale factors when the canvas is shown (IntegerScale).
void SetIntegerScale(bool on);
// The drawable's size in real pixels (HiDPI: larger than the client size).
void GetDrawableSize(int* w, int* h);
struct DisplayMode {
  int w = 0, h = 0, bits = 0;
  int refresh = 0;  // Hz; 0 unknown
};
// The modes the primary display offers (the dummy display: one, 1024 x 768).
std::vector<DisplayMode> DisplayModes();
void SetAlwaysOnTop(bool on);
bool WindowHasFocus();
bool WindowMinimised();

// Screen geometry: the union of all displays, and the primary display.
Rect VirtualScreen();
Rect PrimaryScreen();
// Height of a window caption on this desktop (the status strip's unit).
int CaptionHeight();

// Reads every pending SDL event and hands each translated message to sink.
void PollMessages(const std::function<void(const Msg&)>& sink);
// Blocks up to ms for the next event (used by modal waits); false on timeout.
bool WaitForEvent(int ms);

// Auto-repeated key presses reach the window only while on (the default).
void SetKeyRepeat(bool on);

// Files dropped on the window arrive as WM_DROPFILES while accepted; the
// path (UTF-8) of the last one.
void AcceptDroppedFiles(bool on);
std::string LastDroppedFile();
// A drop made by the scripted input: the path its WM_DROPFILES carries.
void SetLastDroppedFile(const std::string& utf8_path);

// Mouse and cursor.
bool GetMousePosition(int* x, int* y);  // window coordinates; false outside
void WarpMouse(int x, int y);
void CaptureMouse(bool on);
void ClipCursor(const Rect* client_rect);  // null: no clipping
bool SetCursorVisible(bool visible);  // returns whether it was visible

// --- the drawing surface ---
// Layer 0 is the game image (screen page or its scaled copy), layer 1 the
// status strip: pixels of 24-bit blue, green, red, rows top first. Layer 2 is
// a movie's frame in the window's own 32-bit format (blue, green, red and an
// unused byte), so that a frame is converted once, by the movie player.
enum Layer { kImageLayer = 0, kStatusLayer = 1, kMovieLayer = 2, kLayerCount = 3 };
bool SetLayerSize(Layer layer, int w, int h);
void UpdateLayer(Layer layer, const Rect& r, const uint8_t* pixels, int stride);
// One paint: fill, draw layers, show.
void BeginPaint();
void FillRect(const Rect& r, uint8_t red, uint8_t green, uint8_t blue);
// w, h: only the top-left part of that size (0: the whole layer).
void DrawLayer(Layer layer, int x, int y, int w = 0, int h = 0);
void EndPaint();
// The next EndPaint reads what it shows into *bgr (24-bit blue, green, red,
// rows top first) before showing it; *w and *h get the size (0 when nothing
// was read). Null pointers cancel a capture no paint took.
void CaptureNextPaint(std::vector<uint8_t>* bgr, int* w, int* h);

}  // namespace plat
