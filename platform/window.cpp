/*
 * Runs the shell's single SDL window and keeps every piece of its state in g_win. InitVideo starts
 * SDL, CreateMainWindow makes the window and renderer hidden, and ShowMainWindow reveals them.
 * PollMessages drains SDL events through Translate, which turns each one into a Msg record for the
 * caller's sink and tracks the mouse buttons and position on the way. A paint is BeginPaint
 * (clear), then FillRect and DrawLayer calls that compose the streaming layer textures filled by
 * UpdateLayer, then EndPaint, which draws the overlay, may read pixels back, and presents. Full
 * screen and integer scale both go through ApplyLogicalSize.
 */
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp932.h"
#include "platform/imgui_backend.h"
#include "platform/keys.h"

namespace plat {
namespace {

// w and h are the texture's size, so SetLayerSize can keep a texture whose size is unchanged, and
// DrawLayer can clamp its source rectangle.
struct LayerTexture {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
};

struct WindowState {
  bool video = false;
  bool headless = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  LayerTexture layers[kLayerCount];
  uint32_t buttons = 0;  // MK_ flags of the mouse buttons held
  int mouse_x = 0, mouse_y = 0;
  // CaptureNextPaint sets these three pointers, and EndPaint clears capture once it has done the
  // read.
  std::vector<uint8_t>* capture = nullptr;  // the next paint is read into it
  int* capture_w = nullptr;
  int* capture_h = nullptr;
  // True only when full screen was asked for with a positive canvas, so GetClientSize and
  // ApplyLogicalSize can trust canvas_w and canvas_h whenever it is set.
  bool full = false;
  int canvas_w = 0, canvas_h = 0;  // the logical size being presented
  bool integer_scale = false;
  std::string dropped;  // UTF-8
  bool key_repeat = true;
  // Set when SetFullscreen fell back to a bordered-off window covering the display. The next
  // SetFullscreen call restores the border first.
  bool borderless_full = false;  // full screen without the window manager's help
} g_win;

// Window coordinates are logical pixels (the client size, or the
// full-screen canvas); the renderer scales them to the drawable's real
// pixels, with black bars where the aspect differs. A whole-number factor
// draws nearest-neighbour, anything else linear.
void ApplyLogicalSize() {
  // While windowed, the logical size equals the client size. The renderer then maps logical pixels
  // 1:1, or onto the larger HiDPI drawable.
  if (!g_win.renderer || !g_win.window) return;
  int w = g_win.canvas_w, h = g_win.canvas_h;
  if (!g_win.full) SDL_GetWindowSize(g_win.window, &w, &h);
  if (w <= 0 || h <= 0) return;
  SDL_RenderSetLogicalSize(g_win.renderer, w, h);
  SDL_RenderSetIntegerScale(g_win.renderer, g_win.integer_scale ? SDL_TRUE : SDL_FALSE);
}

SDL_ScaleMode CurrentScaleMode() {
  if (!g_win.renderer) return SDL_ScaleModeNearest;
  int lw = 0, lh = 0, dw = 0, dh = 0;
  SDL_RenderGetLogicalSize(g_win.renderer, &lw, &lh);
  SDL_GetRendererOutputSize(g_win.renderer, &dw, &dh);
  if (lw <= 0 || lh <= 0) return SDL_ScaleModeNearest;
  // The axis that limits the fit decides whether the factor is whole. Logical 640x480 on a
  // 1920x1080 drawable gives 921600 > 691200, so height limits, and 1080 % 480 = 120 means linear.
  // On a 1280x960 drawable, 614400 <= 614400, so width limits, and 1280 % 640 = 0 means nearest.
  bool whole = g_win.integer_scale || ((dw * lh <= dh * lw ? dw % lw == 0 : dh % lh == 0));
  return whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

// Button bits come from the state this file tracks. Shift and Control come from KeyDown, so they
// match what the key code currently holds.
uintptr_t MouseKeyFlags() {
  uintptr_t f = g_win.buttons;
  if (KeyDown(VK_SHIFT)) f |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

void TranslateKey(const SDL_KeyboardEvent& k, bool down, const std::function<void(const Msg&)>& sink) {
  int vk = VkFromScancode(k.keysym.scancode);
  // Scancodes with no virtual-key mapping are dropped. Auto-repeat presses are dropped while
  // SetKeyRepeat is off, but their releases still arrive.
  if (vk == 0 || (down && k.repeat && !g_win.key_repeat)) return;
  bool alt = (k.keysym.mod & KMOD_ALT) != 0;
  bool sys = alt || vk == VK_MENU || vk == VK_F1 + 9;  // Alt combinations and F10
  Msg m;
  m.id = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wparam = static_cast<uintptr_t>(vk);
  // The repeat count is 1 in the low word and the scancode's low byte sits in bits 16 to 23. A
  // release also sets bit 30 (previously down) and bit 31 (transition).
  intptr_t lp = 1 | (static_cast<intptr_t>(k.keysym.scancode & 0xFF) << 16);
  if (alt) lp |= kKeyAltDown;
  if (!down) lp |= kKeyPreviousDown | (intptr_t{1} << 31);
  else if (k.repeat) lp |= kKeyPreviousDown;
  m.lparam = lp;
  sink(m);
}

void TranslateButton(const SDL_MouseButtonEvent& b, bool down, const std::function<void(const Msg&)>& sink) {
  uint32_t downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  uint32_t ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  uint32_t dbls[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  uintptr_t flags[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  // Buttons other than these three produce no message and leave the tracked button state
  // untouched.
  int i = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : b.button == SDL_BUTTON_MIDDLE ? 2 : -1;
  if (i < 0) return;
  // The flag changes before wparam is computed, so a press message includes its own button and a
  // release message no longer does.
  if (down) g_win.buttons |= static_cast<uint32_t>(flags[i]);
  else g_win.buttons &= ~static_cast<uint32_t>(flags[i]);
  g_win.mouse_x = b.x;
  g_win.mouse_y = b.y;
  Msg m;
  // The second press of a double click arrives as the double-click message,
  // as the original window class (with double clicks enabled) delivers it.
  m.id = !down ? ups[i] : (b.clicks >= 2 && b.clicks % 2 == 0) ? dbls[i] : downs[i];
  m.wparam = MouseKeyFlags();
  m.lparam = MakeLparam(b.x, b.y);
  sink(m);
}

void TranslateWindowEvent(const SDL_WindowEvent& w, const std::function<void(const Msg&)>& sink) {
  Msg m;
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: m.id = WM_SETFOCUS; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: m.id = WM_KILLFOCUS; break;
    case SDL_WINDOWEVENT_LEAVE: m.id = WM_MOUSELEAVE; break;
    case SDL_WINDOWEVENT_EXPOSED: m.id = WM_PAINT; break;
    case SDL_WINDOWEVENT_CLOSE: m.id = WM_CLOSE; break;
    case SDL_WINDOWEVENT_MINIMIZED:
      m.id = WM_SIZE;
      m.wparam = SIZE_MINIMIZED;
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The logical size is refreshed before the client size is read, so the lparam carries the
      // new size. In full screen the canvas is fixed and GetClientSize returns it instead.
      if (!g_win.full) ApplyLogicalSize();
      int cw = 0, ch = 0;
      GetClientSize(&cw, &ch);
      m.id = WM_SIZE;
      m.wparam = w.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
      m.lparam = MakeLparam(cw, ch);
      break;
    }
    // Other window events send nothing to the sink.
    default: return;
  }
  sink(m);
}

void Translate(const SDL_Event& e, const std::function<void(const Msg&)>& sink) {
  switch (e.type) {
    case SDL_KEYDOWN: TranslateKey(e.key, true, sink); break;
    case SDL_KEYUP: TranslateKey(e.key, false, sink); break;
    case SDL_MOUSEMOTION: {
      g_win.mouse_x = e.motion.x;
      g_win.mouse_y = e.motion.y;
      Msg m{WM_MOUSEMOVE, MouseKeyFlags(), MakeLparam(e.motion.x, e.motion.y)};
      sink(m);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: TranslateButton(e.button, true, sink); break;
    case SDL_MOUSEBUTTONUP: TranslateButton(e.button, false, sink); break;
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports reversed y, so it is negated to keep one sign for one physical
      // direction.
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches == 0) break;
      // The delta is truncated to a signed 16-bit value for the high word of wparam. One notch
      // back gives -120 = 0xFF88, so wparam is 0xFF880000 with the key flags in the low bits. The
      // lparam uses the last tracked window position.
      uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * kWheelDelta));
      Msg m{WM_MOUSEWHEEL, (delta << 16) | MouseKeyFlags(), MakeLparam(g_win.mouse_x, g_win.mouse_y)};
      sink(m);
      break;
    }
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window, sink); break;
    case SDL_DROPFILE: {
      // The path is copied before SDL_free releases SDL's string. WM_DROPFILES itself carries
      // nothing, and the receiver reads the path through LastDroppedFile.
      g_win.dropped = e.drop.file ? e.drop.file : "";
      SDL_free(e.drop.file);
      Msg m{WM_DROPFILES, 0, 0};
      sink(m);
      break;
    }
    case SDL_TEXTINPUT: ImguiAddText(e.text.text); break;  // only while a dialog takes text
    case SDL_QUIT: {
      // Only a request from outside (a signal): the last-window-closed quit
      // is switched off, so a close box arrives as WM_CLOSE instead.
      Msg m{0xA00B, 0, 0};
      sink(m);
      break;
    }
    default: break;
  }
}

}  // namespace

bool InitVideo(bool headless) {
  // A second call is a no-op. The headless flag of the first call stays in effect.
  if (g_win.video) return true;
  g_win.headless = headless;
  if (headless) {
    // Driver hints only take effect when set before SDL_Init, so they come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // the runtime switches it itself
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // The screen-saver switch talks to the desktop over D-Bus; nothing else in
  // the program does, so its connection can be closed at the end.
  SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "velnor: cannot start video: %s\n", SDL_GetError());
    return false;
  }
  // Joysticks are optional: a failure is reported and start-up goes on.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    std::fprintf(stderr, "velnor: joysticks unavailable: %s\n", SDL_GetError());
  g_win.video = true;
  return true;
}

void QuitVideo() {
  // The window and its renderer go before SDL_Quit, because their handles are invalid after it.
  DestroyMainWindow();
  if (g_win.video) SDL_Quit();  // the last user of SDL: every subsystem ends here
  g_win.video = false;
}

bool CreateMainWindow(const char* caption, int x, int y, int w, int h) {
  // Only one window is allowed, and only after InitVideo succeeded.
  if (!g_win.video || g_win.window) return false;
  int px = x == kPosDefault ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
  int py = x == kPosDefault ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
  std::string title = Utf8FromCp932(caption ? caption : "");
  g_win.window = SDL_CreateWindow(title.c_str(), px, py, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!g_win.window) {
    std::fprintf(stderr, "velnor: cannot create the window: %s\n", SDL_GetError());
    return false;
  }
  // Headless runs ask for the software renderer directly. Otherwise, when the default renderer
  // fails, software is tried next. With no renderer at all the call still returns true, and every
  // paint function then does nothing.
  Uint32 flags = g_win.headless ? SDL_RENDERER_SOFTWARE : 0;
  g_win.renderer = SDL_CreateRenderer(g_win.window, -1, flags);
  if (!g_win.renderer) g_win.renderer = SDL_CreateRenderer(g_win.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_win.renderer) std::fprintf(stderr, "velnor: no renderer: %s\n", SDL_GetError());
  // The caps-lock state is seeded from SDL's modifier state at creation, so a lock already on when
  // the window opens is known.
  SetCapsLock((SDL_GetModState() & KMOD_CAPS) != 0);
  // The input method stays off for the game window: keys arrive as keys.
  SDL_StopTextInput();
  return true;
}

void DestroyMainWindow() {
  // Teardown order matters: the overlay's and layers' textures must be destroyed before the
  // renderer that owns them, and the renderer before the window.
  ImguiShutdown();  // its textures belong to the renderer
  for (LayerTexture& l : g_win.layers) {
    if (l.texture) SDL_DestroyTexture(l.texture);
    // Each layer is reset to empty, so the next SetLayerSize creates a fresh texture.
    l = LayerTexture{};
  }
  if (g_win.renderer) SDL_DestroyRenderer(g_win.renderer);
  if (g_win.window) SDL_DestroyWindow(g_win.window);
  g_win.renderer = nullptr;
  g_win.window = nullptr;
}

bool HasMainWindow() { return g_win.window != nullptr; }
SDL_Window* MainSdlWindow() { return g_win.window; }
SDL_Renderer* MainSdlRenderer() { return g_win.renderer; }

void ShowMainWindow() {
  if (!g_win.window) return;
  SDL_ShowWindow(g_win.window);
  SDL_RaiseWindow(g_win.window);
}

void SetWindowCaption(const char* cp932) {
  if (g_win.window) SDL_SetWindowTitle(g_win.window, Utf8FromCp932(cp932 ? cp932 : "").c_str());
}

bool GetWindowPosition(int* x, int* y) {
  if (!g_win.window) return false;
  SDL_GetWindowPosition(g_win.window, x, y);
  return true;
}

void SetWindowPosition(int x, int y) {
  if (g_win.window) SDL_SetWindowPosition(g_win.window, x, y);
}

void SetClientSize(int w, int h) {
  if (!g_win.window) return;
  SDL_SetWindowSize(g_win.window, w, h);
  ApplyLogicalSize();
}

void GetClientSize(int* w, int* h) {
  *w = *h = 0;
  if (!g_win.window) return;
  if (g_win.full) {
    *w = g_win.canvas_w;
    *h = g_win.canvas_h;
    return;
  }
  SDL_GetWindowSize(g_win.window, w, h);
}

// Whether a window manager runs on the window's X display (the desktop's
// full screen is the window manager's job); other video systems have one.
bool HasWindowManager() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Non-X11 systems, or a failed query, count as having a window manager.
  if (!SDL_GetWindowWMInfo(g_win.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* dpy = info.info.x11.display;
  // The atom is only looked up, not created. If no client ever created it, no EWMH window manager
  // has announced itself.
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  // An EWMH window manager sets this property on the root window. A successful read with a type
  // and at least one item means one is running.
  int rc = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type, &format,
                              &items, &left, &data);
  if (data) XFree(data);
  return rc == Success && type != None && items > 0;
}

void SetFullscreen(bool on, int canvas_w, int canvas_h) {
  if (!g_win.window || g_win.headless) return;
  // The canvas size is stored even when switching off, but full stays false unless both sizes are
  // positive.
  g_win.full = on && canvas_w > 0 && canvas_h > 0;
  g_win.canvas_w = canvas_w;
  g_win.canvas_h = canvas_h;
  // A previous borderless fallback is undone before the full-screen mode changes again.
  if (g_win.borderless_full) {
    SDL_SetWindowBordered(g_win.window, SDL_TRUE);
    g_win.borderless_full = false;
  }
  SDL_SetWindowFullscreen(g_win.window, g_win.full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Rect bounds;
  int display = SDL_GetWindowDisplayIndex(g_win.window);
  // A negative display index (the query failed) falls back to display 0. Without readable bounds
  // the desktop full-screen request is left as it is.
  if (g_win.full && !HasWindowManager() && SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
    // No window manager took the request (a bare X server): a borderless
    // window over the whole display looks and behaves the same.
    SDL_SetWindowFullscreen(g_win.window, 0);
    SDL_SetWindowBordered(g_win.window, SDL_FALSE);
    SDL_SetWindowPosition(g_win.window, bounds.x, bounds.y);
    SDL_SetWindowSize(g_win.window, bounds.w, bounds.h);
    g_win.borderless_full = true;
  }
  ApplyLogicalSize();
}

void SetIntegerScale(bool on) {
  g_win.integer_scale = on;
  ApplyLogicalSize();
}

void GetDrawableSize(int* w, int* h) {
  *w = *h = 0;
  if (g_win.renderer) SDL_GetRendererOutputSize(g_win.renderer, w, h);
}

std::vector<DisplayMode> DisplayModes() {
  std::vector<DisplayMode> out;
  if (!g_win.video) return out;
  // Only display 0 is listed. Modes that fail to read are skipped.
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    // X servers report true colour as 24 bits per pixel; the mode lists of
    // games call it 32.
    int bits = static_cast<int>(SDL_BITSPERPIXEL(m.format));
    out.push_back(DisplayMode{m.w, m.h, bits == 24 ? 32 : bits, m.refresh_rate});
  }
  return out;
}

void SetAlwaysOnTop(bool on) {
  if (g_win.window) SDL_SetWindowAlwaysOnTop(g_win.window, on ? SDL_TRUE : SDL_FALSE);
}

bool WindowHasFocus() {
  return g_win.window && (SDL_GetWindowFlags(g_win.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool WindowMinimised() {
  return g_win.window && (SDL_GetWindowFlags(g_win.window) & SDL_WINDOW_MINIMIZED) != 0;
}

Rect VirtualScreen() {
  // 640x480 at the origin is the answer when video is off or no display's bounds can be read.
  Rect r{0, 0, 640, 480};
  int n = g_win.video ? SDL_GetNumVideoDisplays() : 0;
  bool first = true;
  for (int i = 0; i < n; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (first) {
      r = {b.x, b.y, b.w, b.h};
      first = false;
      continue;
    }
    // Grows the rectangle to the union of the displays. With 0,0 1920x1080 and 1920,0 1280x1024,
    // the union is 0,0 3200x1080.
    int right = std::max(r.x + r.w, b.x + b.w), bottom = std::max(r.y + r.h, b.y + b.h);
    r.x = std::min(r.x, b.x);
    r.y = std::min(r.y, b.y);
    r.w = right - r.x;
    r.h = bottom - r.y;
  }
  return r;
}

Rect PrimaryScreen() {
  SDL_Rect b;
  if (!g_win.video || SDL_GetDisplayBounds(0, &b) != 0) return Rect{0, 0, 640, 480};
  return Rect{b.x, b.y, b.w, b.h};
}

// A fixed value: the desktop is never asked.
int CaptionHeight() { return 20; }

void PollMessages(const std::function<void(const Msg&)>& sink) {
  if (!g_win.video) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e, sink);
}

// With a null event pointer SDL only waits and leaves the event queued for the next PollMessages.
bool WaitForEvent(int ms) { return g_win.video && SDL_WaitEventTimeout(nullptr, ms) != 0; }

void SetKeyRepeat(bool on) { g_win.key_repeat = on; }

void AcceptDroppedFiles(bool on) {
  if (g_win.video) SDL_EventState(SDL_DROPFILE, on ? SDL_ENABLE : SDL_DISABLE);
}

std::string LastDroppedFile() { return g_win.dropped; }
void SetLastDroppedFile(const std::string& utf8_path) { g_win.dropped = utf8_path; }

bool GetMousePosition(int* x, int* y) {
  *x = g_win.mouse_x;
  *y = g_win.mouse_y;
  return g_win.window && SDL_GetMouseFocus() == g_win.window;
}

void WarpMouse(int x, int y) {
  // The tracked position changes even when headless, so later wheel messages and GetMousePosition
  // use the warped point.
  g_win.mouse_x = x;
  g_win.mouse_y = y;
  if (g_win.window && !g_win.headless) SDL_WarpMouseInWindow(g_win.window, x, y);
}

void CaptureMouse(bool on) {
  if (g_win.window && !g_win.headless) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void ClipCursor(const Rect* r) {
  if (!g_win.window || g_win.headless) return;
  if (!r) {
    SDL_SetWindowMouseRect(g_win.window, nullptr);
    return;
  }
  SDL_Rect s{r->x, r->y, r->w, r->h};
  SDL_SetWindowMouseRect(g_win.window, &s);
}

bool SetCursorVisible(bool visible) {
  // Without video the cursor counts as visible.
  if (!g_win.video) return true;
  bool was = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  return was;
}

bool SetLayerSize(Layer layer, int w, int h) {
  LayerTexture& l = g_win.layers[layer];
  // With the same size the existing texture and its pixels are kept.
  if (l.texture && l.w == w && l.h == h) return true;
  if (l.texture) SDL_DestroyTexture(l.texture);
  l = LayerTexture{};
  // After a failure the layer is empty, and UpdateLayer and DrawLayer skip it until a later
  // SetLayerSize succeeds.
  if (!g_win.renderer || w <= 0 || h <= 0) return false;
  // The movie layer takes 32-bit pixels with an unused byte, matching what window.h says the movie
  // player delivers. The other layers take packed 24-bit pixels.
  Uint32 format = layer == kMovieLayer ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_BGR24;
  l.texture = SDL_CreateTexture(g_win.renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!l.texture) return false;
  l.w = w;
  l.h = h;
  return true;
}

void UpdateLayer(Layer layer, const Rect& r, const uint8_t* pixels, int stride) {
  LayerTexture& l = g_win.layers[layer];
  if (!l.texture || r.w <= 0 || r.h <= 0) return;
  SDL_Rect s{r.x, r.y, r.w, r.h};
  // r is in the layer's own pixels, and stride is the byte distance between rows of pixels.
  SDL_UpdateTexture(l.texture, &s, pixels, stride);
}

void BeginPaint() {
  if (!g_win.renderer) return;
  SDL_SetRenderDrawColor(g_win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_win.renderer);
}

void FillRect(const Rect& r, uint8_t red, uint8_t green, uint8_t blue) {
  if (!g_win.renderer || r.w <= 0 || r.h <= 0) return;
  SDL_SetRenderDrawColor(g_win.renderer, red, green, blue, 255);
  SDL_Rect s{r.x, r.y, r.w, r.h};
  SDL_RenderFillRect(g_win.renderer, &s);
}

void DrawLayer(Layer layer, int x, int y, int w, int h) {
  LayerTexture& l = g_win.layers[layer];
  if (!g_win.renderer || !l.texture) return;
  // Sizes of 0 or less, or sizes beyond the texture, clamp to the layer's size. The destination
  // has the same size, so only the renderer's logical scaling stretches the image.
  SDL_Rect src{0, 0, w > 0 ? std::min(w, l.w) : l.w, h > 0 ? std::min(h, l.h) : l.h};
  SDL_Rect d{x, y, src.w, src.h};
  // The scale mode is set on every draw, because full screen, integer scale or the window size may
  // have changed the factor since the last one.
  SDL_SetTextureScaleMode(l.texture, CurrentScaleMode());
  SDL_RenderCopy(g_win.renderer, l.texture, &src, &d);
}

void CaptureNextPaint(std::vector<uint8_t>* bgr, int* w, int* h) {
  g_win.capture = bgr;
  g_win.capture_w = w;
  g_win.capture_h = h;
  // The outputs are zeroed up front, so a capture that no paint takes, or whose read fails,
  // reports 0 x 0.
  if (w) *w = 0;
  if (h) *h = 0;
}

void EndPaint() {
  if (!g_win.renderer) return;
  // The overlay is drawn before the read-back, so a capture includes it.
  ImguiPaintOverlay();
  if (g_win.capture && g_win.capture_w && g_win.capture_h) {
    int w = 0, h = 0;
    // The capture has the drawable's real pixel size, which on HiDPI or in full screen can differ
    // from the logical canvas.
    SDL_GetRendererOutputSize(g_win.renderer, &w, &h);
    if (w > 0 && h > 0) {
      // The buffer is zero-filled before the read. If the read fails, the zeros stay and the sizes
      // remain 0.
      g_win.capture->assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
      if (SDL_RenderReadPixels(g_win.renderer, nullptr, SDL_PIXELFORMAT_BGR24, g_win.capture->data(), w * 3) == 0) {
        *g_win.capture_w = w;
        *g_win.capture_h = h;
      }
    }
    g_win.capture = nullptr;
  }
  SDL_RenderPresent(g_win.renderer);
}

}  // namespace plat
