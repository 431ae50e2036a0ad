// Display modes: the client size, the full-screen resolution search with its
// aspect classes, the fit rules with their scale and centring, entering and
// leaving full screen with the debounce and busy guard, the window messages
// that change the mode, and the screen builtins. Offsets and scales go to
// the presentation, which converts window <-> image coordinates with them;
// "window" coordinates in full screen are canvas pixels (the platform maps
// the canvas onto the real display), so mouse input and hot areas hit the
// same image pixels in every mode.
#include "host/display_modes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/run_mode.h"
#include "config/config.h"
#include "graphics/compose.h"
#include "graphics/page.h"
#include "host/menu.h"
#include "host/presentation.h"
#include "host/shell_state.h"
#include "host/shell_window.h"
#include "host/system_requests.h"
#include "movie/movie.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "runtime/builtin.h"

namespace host {
namespace {

using namespace plat;

// Single global of the display state. Every mode change reads and writes it, and ResetDisplayModes
// restores all of it to these defaults, including the clock.
struct DisplayState {
  int w = 640, h = 480;  // client size
  int W = 0, H = 0;      // full-screen canvas; 0 until chosen
  bool stored_size = false;  // W x H come from the stored settings
  // The wide mode given to the resolution search. Values 1 and 2 choose the order in which aspect
  // classes are tried; any other value keeps the client size.
  int wide = 0;
  bool full = false;
  // Set only while ToggleFullScreen runs Enter or Leave, so a toggle that comes in during that
  // work is dropped.
  bool busy = false;
  bool toggled_once = false;  // the last-toggle time starts as "never"
  uint32_t last_toggle = 0;
  // The default full-screen key is three past F1; SetFullScreenKey replaces it.
  int toggle_vk = VK_F1 + 3;
  int fit_x = 0, fit_y = 0;      // centring the fit added to the scroll offset
  int shift_x = 0, shift_y = 0;  // screen_shift
  int area_w = 0, area_h = 0;    // screen_area (0: the client size)
  int win_x = 0, win_y = 0;      // the window's place before full screen
  // Time source of the toggle debounce; SetDisplayClock swaps it.
  uint32_t (*now)() = Millis;
} g_disp;

// The script's shift and the fit centring add up into one scroll offset. Whenever screen_shift,
// Enter or Leave changes either one, both are applied again here.
void ApplyScroll() { SetScrollOffset(g_disp.shift_x + g_disp.fit_x, g_disp.shift_y + g_disp.fit_y); }

bool IgnoreScreenMode() { return cfg::EnvInt("IGNORESCREENMODE", 0) != 0; }

// The resolution search over the modes the display offers now.
void SearchCanvas(int w, int h) {
  std::vector<DisplayMode> modes = DisplayModes();
  // The search writes straight into W and H and replaces any earlier choice.
  ChooseFullScreenSize(w, h, g_disp.wide, modes.data(), static_cast<int>(modes.size()), &g_disp.W, &g_disp.H);
}

// The resolution, unless the stored settings gave one.
void ChooseCanvas() {
  // A stored size wins only when both dimensions are positive. Otherwise the search runs again for
  // the current client size.
  if (g_disp.stored_size && g_disp.W > 0 && g_disp.H > 0) return;
  SearchCanvas(g_disp.w, g_disp.h);
}

void ClearScreenPage() {
  gfx::Page* p = gfx::ScreenPage();
  if (!p || !p->pixels) return;
  // Row length depends on the page format: one byte per pixel for eight-bit pages, three
  // otherwise. MarkAll then flags the whole page.
  for (int32_t y = 0; y < p->height; ++y) std::memset(gfx::Row(p, y), 0, static_cast<size_t>(p->width) * (p->eight_bit ? 1 : 3));
  gfx::MarkAll(p);
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// --- builtins ---

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

BuiltinStatus fullscreen_mode(Args& a) {
  if (a.has(1)) {
    if (a.Int(1) != 0) EnterFullScreen();
    else LeaveFullScreen();
  }
  return Done(IsFullScreen() ? 1 : 0);
}

int AreaW() { return g_disp.area_w > 0 ? g_disp.area_w : g_disp.w; }
int AreaH() { return g_disp.area_h > 0 ? g_disp.area_h : g_disp.h; }

BuiltinStatus screen_area(Args& a) {
  int w = a.Int(1), h = a.Int(2), x = a.Int(3, 0), y = a.Int(4, 0);
  if (w <= 0 || h <= 0) return Done(0);
  // Sizes are clamped to 1..16384. Non-positive sizes return earlier, before anything changes.
  g_disp.area_w = Clamp(w, 1, 16384);
  g_disp.area_h = Clamp(h, 1, 16384);
  int sx = 1000, sy = 1000;
  GetDisplayScale(&sx, &sy);
  SetPresentedArea(g_disp.area_w, g_disp.area_h);
  // The offset is scaled by the current display scale in thousandths, in 64 bits so large products
  // cannot overflow. An x of 10 at scale 2000 gives 20.
  SetImageOffset(static_cast<int>(static_cast<int64_t>(x) * sx / 1000), static_cast<int>(static_cast<int64_t>(y) * sy / 1000));
  ClearScreenPage();
  return Done(0);
}

BuiltinStatus screen_shift(Args& a) {
  g_disp.shift_x = Clamp(a.Int(1), -16384, 16384);
  g_disp.shift_y = Clamp(a.Int(2), -16384, 16384);
  ApplyScroll();
  return Done(0);
}

// The factor as a display scale in thousandths, even, about the centre of
// the presented area.
BuiltinStatus screen_zoom(Args& a) {
  double f = a.Float(1);
  // The negated test also rejects NaN.
  if (!(f > 0.0) || f > 64.0) return Done(0);
  int s = static_cast<int>(f * 1000.0);
  // The scale is rounded down to even thousandths: 1.5 gives 1500 and 1.001 gives 1000. A factor
  // below 0.002 ends at 0 and returns with nothing changed.
  if (s % 2 != 0) s -= 1;
  if (s <= 0) return Done(0);
  // A zoom drops any screen_area, so the whole client size is presented.
  g_disp.area_w = g_disp.area_h = 0;
  SetPresentedArea(0, 0);
  SetDisplayScale(s, s);
  // The image is centred in the client. A 640-wide client at 1500 gives (640 - 960) / 2 = -160 for
  // x.
  SetImageOffset((g_disp.w - g_disp.w * s / 1000) / 2, (g_disp.h - g_disp.h * s / 1000) / 2);
  return Done(0);
}

BuiltinStatus screen_size(Args& a) {
  int width = a.Int(1), height = a.Int(2), xs = a.Int(3, 1000), ys = a.Int(4, 1000);
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || xs <= 0 || ys <= 0 || xs > 64000 || ys > 64000)
    return Done(0);
  // These are read before g_disp.w and h change, so without a screen_area the centring uses the
  // old client size. A 640x480 client resized to 800x600 at scale 1000 gives offsets 80 and 60.
  int aw = AreaW(), ah = AreaH();
  SetPresentedArea(g_disp.area_w, g_disp.area_h);
  SetDisplayScale(xs, ys);
  ClearScreenPage();
  // Centred in the new client size.
  SetImageOffset((width - static_cast<int>(static_cast<int64_t>(xs) * aw / 1000)) / 2,
                 (height - static_cast<int>(static_cast<int64_t>(ys) * ah / 1000)) / 2);
  g_disp.w = width;
  g_disp.h = height;
  // The canvas is searched again for the new size unless a stored size is in force.
  ChooseCanvas();
  // In full screen the window keeps the canvas; the new client size applies at the next Leave.
  if (!g_disp.full) SetClientSize(width, MenuStripTop() + height + StatusStripHeight());
  return Done(0);
}

// The resolution, chosen now for width x height when it is not chosen yet.
void ChooseCanvasFor(Args& a) {
  // Unlike ChooseCanvas, this keeps any canvas already chosen, whether stored or searched.
  // Arguments below 1 are raised to 1.
  if (g_disp.W > 0 && g_disp.H > 0) return;
  SearchCanvas(std::max(1, a.Int(1)), std::max(1, a.Int(2)));
}

BuiltinStatus fullscreen_width(Args& a) {
  ChooseCanvasFor(a);
  return Done(g_disp.W);
}

BuiltinStatus fullscreen_height(Args& a) {
  ChooseCanvasFor(a);
  return Done(g_disp.H);
}

bool IntegerScaleSetting() { return cfg::SettingInt("IntegerScale", 0) != 0; }

}  // namespace

int AspectClass(int w, int h) {
  if (h <= 0) return 2;
  // The ratio is in hundredths. 1024x768 gives 133 (class 0), 1280x800 gives 160 (class 1) and
  // 1920x1080 gives 177 (class 2). A non-positive height counts as the widest class.
  unsigned r = static_cast<unsigned>(w) * 100u / static_cast<unsigned>(h);
  return r <= 135 ? 0 : r < 175 ? 1 : 2;
}

void ChooseFullScreenSize(int cw, int ch, int wide_mode, const DisplayModeEntry* modes, int count, int* W, int* H) {
  *W = cw;
  *H = ch;
  // For wide modes other than 1 and 2, W and H stay at the client size.
  if (wide_mode != 1 && wide_mode != 2) return;
  // Wide mode 1 tries class 1 before class 2, and wide mode 2 the reverse. The first class with
  // any match decides.
  const int order[2][2] = {{1, 2}, {2, 1}};
  for (int cls : order[wide_mode - 1]) {
    int bw = 10000, bh = 10000;
    bool found = false;
    for (int i = 0; i < count; ++i) {
      const DisplayModeEntry& m = modes[i];
      // Skipped are modes with 14 or fewer bits per pixel, modes of another class, and modes
      // smaller than the client in either dimension.
      if (m.bits <= 14 || AspectClass(m.w, m.h) != cls || m.w < cw || m.h < ch) continue;
      // A mode replaces the best only when it is no larger in both dimensions, so the starting
      // 10000 is an upper bound. Between two modes that are each smaller in a different dimension,
      // list order decides.
      if (m.w <= bw && m.h <= bh) {
        bw = m.w;
        bh = m.h;
        found = true;
      }
    }
    if (found) {
      *W = bw;
      *H = bh;
      return;
    }
  }
}

void FitScale(int rule, int w, int h, int W, int H, int* sx, int* sy) {
  *sx = *sy = 1000;
  if (w <= 0 || h <= 0) return;
  // k is the uniform factor, in fiftieths, that fits both axes; kv is the vertical one. Times 20
  // gives thousandths. A 640x480 client on a 1280x1024 canvas gives k = min(100, 106) = 100, a
  // scale of 2000.
  int k = std::min(W * 50 / w, H * 50 / h), kv = H * 50 / h;
  switch (rule) {
    case 1:
      // A k of 50 means the canvas already matches the client, so the scale stays 1000.
      if (k != 50) *sx = *sy = k * 20;
      break;
    case 2: *sy = w == 1024 ? 1300 : 1200; break;
    case 3: *sy = kv * 20; break;
    case 4:
      *sx = 1060;
      *sy = kv * 20;
      break;
    default: break;
  }
}

void InitDisplayModes(int client_w, int client_h) {
  g_disp.w = client_w;
  g_disp.h = client_h;
  Rect primary = PrimaryScreen();
  int monitor_kind = AspectClass(primary.w, primary.h);
  if (cfg::EnvInt("DETECTWIDEMONITOR", 1) != 0) {
    // A 4:3-like primary monitor forces wide mode 0. Otherwise the FullScWide5 setting applies,
    // defaulting to the monitor's own class.
    g_disp.wide = monitor_kind == 0 ? 0 : cfg::SettingInt("FullScWide5", monitor_kind);
    int rw = cfg::SettingInt("RegWidth3", 0), rh = cfg::SettingInt("RegHeight3", 0);
    // A stored width of 0 means none. Any other value is capped at 2560 and raised to at least the
    // client width.
    if (rw != 0) rw = rw >= 2560 ? 2560 : std::max(rw, client_w);
    if (rh != 0) {
      // With WideMode set, the stored height may go down to three quarters of the client height: a
      // 480 client allows 360.
      int least = cfg::SettingInt("WideMode", 0) != 0 ? client_h * 3 / 4 : client_h;
      rh = rh >= 2560 ? 2560 : std::max(rh, least);
    }
    // The stored size counts only when both dimensions are given. Otherwise ChooseCanvas searches
    // and overwrites the partial W and H.
    g_disp.stored_size = rw != 0 && rh != 0;
    g_disp.W = rw;
    g_disp.H = rh;
  } else {
    g_disp.wide = 0;
    // With detection off the canvas is the client size and is marked stored, so ChooseCanvas never
    // searches.
    g_disp.stored_size = true;
    g_disp.W = client_w;
    g_disp.H = client_h;
  }
  ChooseCanvas();
  SetIntegerScale(IntegerScaleSetting());
}

void RestoreSavedScreenMode(int win_stat) {
  if (IgnoreScreenMode()) return;
  if (win_stat != 0) EnterFullScreen();
}

void SetFullScreenChoice(int wide_kind, int width, int height) {
  g_disp.wide = wide_kind;
  g_disp.W = width;
  g_disp.H = height;
  g_disp.stored_size = width > 0 && height > 0;
  ChooseCanvas();
}

void BeginRunDisplay() { SetImageOffset(0, 0); }

bool IsFullScreen() { return g_disp.full; }
int ClientWidth() { return g_disp.w; }
int ClientHeight() { return g_disp.h; }
int FullScreenWidth() { return g_disp.W; }
int FullScreenHeight() { return g_disp.H; }
int FitRule() { return cfg::SettingInt("FullScreenFit", 0); }

bool EnterFullScreen(bool force) {
  // When already in full screen, this returns true without work. Force re-applies scale, canvas
  // and offsets in place.
  if (g_disp.full && !force) return true;
  ChooseCanvas();
  // The canvas is never smaller than the client.
  const int w = g_disp.w, h = g_disp.h, W = std::max(g_disp.W, w), H = std::max(g_disp.H, h);
  int sx = 1000, sy = 1000;
  FitScale(FitRule(), w, h, W, H, &sx, &sy);
  // Integer scaling rounds a uniform enlargement down to a whole multiple: 2130 becomes 2000.
  // Reductions and uneven scales stay as they are.
  if (IntegerScaleSetting() && sx == sy && sx > 1000) sx = sy = sx / 1000 * 1000;
  if (sx != 1000 || sy != 1000) {
    SetDisplayScale(sx, sy);
    // An enlargement gives a positive centring, which is added to the scroll offset. A width of
    // 640 at scale 2000 gives (640 - 1280) / -2 = 320.
    g_disp.fit_x = (w - w * sx / 1000) / -2;
    g_disp.fit_y = (h - h * sy / 1000) / -2;
  } else {
    g_disp.fit_x = g_disp.fit_y = 0;
  }
  // The window position is saved only on a real entry, so a forced re-apply keeps the position
  // from before full screen.
  if (!force) GetWindowPosition(&g_disp.win_x, &g_disp.win_y);
  SetFullscreen(true, W, H);
  SetMenuStripTop(0);  // the menu is an overlay in full screen
  g_disp.full = true;
  // The border offset centres the client inside the canvas: 640 on a 1280 canvas gives -320.
  SetBorderOffset((W - w) / -2, (H - h) / -2);
  ApplyScroll();
  RefreshMenu();
  return true;
}

void LeaveFullScreen(bool force) {
  if (!g_disp.full && !force) return;
  // The scale is reset only when the fit changed it or on force. A scale set by screen_zoom or
  // screen_size while in full screen with no fit therefore survives.
  if (g_disp.fit_x != 0 || g_disp.fit_y != 0 || force) SetDisplayScale(1000, 1000);
  g_disp.fit_x = g_disp.fit_y = 0;
  bool was = g_disp.full;
  g_disp.full = false;
  SetFullscreen(false);
  SetMenuStripTop(kMenuStripHeight);
  SetClientSize(g_disp.w, kMenuStripHeight + g_disp.h + StatusStripHeight());
  // The window goes back to its saved place only when leaving a real full screen.
  if (was && !force) SetWindowPosition(g_disp.win_x, g_disp.win_y);
  SetBorderOffset(0, 0);
  ApplyScroll();
  ApplyAlwaysOnTop();
  RefreshMenu();
}

void ToggleFullScreen(bool enter) {
  // Nothing happens while a toggle runs or when the mode already matches.
  if (g_disp.busy || enter == g_disp.full) return;
  uint32_t now = g_disp.now();
  // The unsigned difference stays correct across clock wrap. The first toggle is always allowed,
  // even within 1000 ms of clock zero.
  if (g_disp.toggled_once && now - g_disp.last_toggle < 1000) return;
  g_disp.toggled_once = true;
  g_disp.last_toggle = now;
  g_disp.busy = true;
  if (enter) EnterFullScreen();
  else LeaveFullScreen();
  g_disp.busy = false;
}

void ScreenModeRequest(bool full_screen) {
  if (IgnoreScreenMode()) {
    // With IGNORESCREENMODE set, the scripts get the request and the mode stays as it is.
    PostSystemRequest(full_screen ? kRequestFullScreen : kRequestWindowMode);
    return;
  }
  ToggleFullScreen(full_screen);
}

void SwitchToWindowMode() {
  if (!g_disp.full) return;
  if (IgnoreScreenMode()) PostSystemRequest(kRequestWindowMode);
  else LeaveFullScreen();
}

void SetFullScreenKey(int vk) { g_disp.toggle_vk = vk; }
// Null restores the default clock.
void SetDisplayClock(uint32_t (*now_ms)()) { g_disp.now = now_ms ? now_ms : Millis; }

int DisplayWindowHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // Only the low byte of wparam is taken as the key code.
  const int vk = static_cast<int>(wparam & 0xFF);
  switch (msg) {
    case WM_KEYDOWN:
      // The previous-down bit filters out auto-repeat, so holding the key toggles once. The key
      // message itself is not consumed.
      if (vk == g_disp.toggle_vk && !(lparam & kKeyPreviousDown)) ScreenModeRequest(!g_disp.full);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Enter toggles and returns 1, the only case this handler reports as handled.
      if (vk == VK_RETURN && (lparam & kKeyAltDown) && !(lparam & kKeyPreviousDown)) {
        ScreenModeRequest(!g_disp.full);
        return 1;
      }
      return 0;
    case WM_KILLFOCUS:
      if (g_disp.full && !movie::MoviePlaying()) ScreenModeRequest(false);  // a playing movie keeps full screen
      return 0;
    case WM_SIZE:
      // Minimising leaves full screen, and maximising toggles either way. Both go through the
      // debounce.
      if (wparam == SIZE_MINIMIZED && g_disp.full) ToggleFullScreen(false);
      else if (wparam == SIZE_MAXIMIZED) ToggleFullScreen(!g_disp.full);
      return 0;
    default: return 0;
  }
}

void RegisterDisplayBuiltins() {
  rt::RegisterBuiltin("fullscreen_mode", fullscreen_mode);
  rt::RegisterBuiltin("screen_area", screen_area);
  rt::RegisterBuiltin("screen_shift", screen_shift);
  rt::RegisterBuiltin("screen_zoom", screen_zoom);
  rt::RegisterBuiltin("screen_size", screen_size);
  rt::RegisterBuiltin("fullscreen_width", fullscreen_width);
  rt::RegisterBuiltin("fullscreen_height", fullscreen_height);
}

void ResetDisplayModes() { g_disp = DisplayState{}; }

}  // namespace host
