// The main window at the OS boundary: SDL video start-up, the one top-level
// window, its events translated into window messages (platform/winmsg.h), the
// cursor, and the drawing surface the presentation paints into (streaming
// textures updated in rectangles, composed and shown once per paint).
// Headless runs use SDL's dummy video driver: the same code path, no screen.
#pragma once
#include <cstdint>
#include <functional>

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
void SetFullscreen(bool on);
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

// Mouse and cursor.
bool GetMousePosition(int* x, int* y);  // window coordinates; false outside
void WarpMouse(int x, int y);
void CaptureMouse(bool on);
void ClipCursor(const Rect* client_rect);  // null: no clipping
bool SetCursorVisible(bool visible);  // returns whether it was visible

// --- the drawing surface ---
// Layer 0 is the game image (screen page or its scaled copy), layer 1 the
// status strip. Pixels are 24-bit blue, green, red, rows top first.
enum Layer { kImageLayer = 0, kStatusLayer = 1, kLayerCount = 2 };
bool SetLayerSize(Layer layer, int w, int h);
void UpdateLayer(Layer layer, const Rect& r, const uint8_t* pixels, int stride);
// One paint: fill, draw layers, show.
void BeginPaint();
void FillRect(const Rect& r, uint8_t red, uint8_t green, uint8_t blue);
void DrawLayer(Layer layer, int x, int y);
void EndPaint();

}  // namespace plat
