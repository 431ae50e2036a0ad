// Presentation: the screen page goes to the window through a streaming
// texture that is updated only in the rectangles composition reports. With a
// display scale other than 1:1 a scaled copy is kept instead, refreshed per
// cell of a 3 x 4 grid (with a 2-pixel margin so that the filter sees its
// neighbours at cell borders).
#include "host/presentation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/codec.h"
#include "graphics/compose.h"
#include "graphics/page.h"
#include "host/window_chain.h"
#include "movie/movie.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/ui_text.h"
#include "platform/window.h"

namespace host {
namespace {

// The scaled copy is refreshed cell by cell. InvalidateScreenRect maps image rectangles to cells
// of img_w/4 by img_h/3, and RefreshScaledCopy recomputes cells of copy_w/4 by copy_h/3.
constexpr int kGridRows = 3, kGridCols = 4;

struct PresentState {
  int img_w = 0, img_h = 0;  // the screen page as composed
  int area_w = 0, area_h = 0;  // the part presented (0: all of it)
  // Scale per axis in thousandths: 1000 is 1:1 and 1500 is 1.5 times. It is set to 0 only to make
  // SetDisplayScale rebuild.
  int sx = 1000, sy = 1000;
  // Shift of the image in window pixels. The border and scroll offsets are subtracted from it in
  // every mapping.
  int off_x = 0, off_y = 0;
  int border_x = 0, border_y = 0;
  int scroll_x = 0, scroll_y = 0;
  // Subtracted in ImageTop and in the grey fill below the image.
  int menu_shift = 0;
  int top = 0;  // the menu strip above the image (window mode)
  bool white_bars = false;
  bool has_screen = false;
  // The scaled copy (when the scale is not 1:1).
  bool scaled = false;
  int copy_w = 0, copy_h = 0;
  std::vector<uint8_t> copy;
  // True when a cell of the copy must be recomputed before it is next drawn.
  bool stale[kGridRows][kGridCols] = {};
  // Status strip.
  int strip_h = 0;
  std::string status;  // CP932
  bool status_dirty = true;
  // Paint does nothing unless this is set; every change to what the window shows sets it.
  bool paint_pending = true;
  int32_t shown = 0;  // set_frontbuffer's page; 0: the screen page
} g_pr;

// The page set_frontbuffer shows, while it exists and can be shown.
gfx::Page* ShownOverride() {
  // A page counts only while it exists, is not 8-bit, has pixels and is not the screen page.
  // Otherwise shown is reset to 0, so later calls skip the lookup.
  if (g_pr.shown == 0) return nullptr;
  gfx::Page* p = gfx::FindPage(g_pr.shown);
  gfx::Page* screen = gfx::ScreenPage();
  if (!p || p->eight_bit || !p->pixels || p == screen) {
    g_pr.shown = 0;  // released (or the screen page itself): back to the screen page
    return nullptr;
  }
  return p;
}

// The image to present: the shown page, else the composed screen.
bool ShownImage(gfx::ScreenImage* out) {
  if (gfx::Page* p = ShownOverride()) {
    out->pixels = p->pixels;
    out->width = p->width;
    out->height = p->height;
    out->stride = p->stride;
    return true;
  }
  return gfx::CurrentScreen(out);
}

// An area of 0 means the whole image, and a larger area is clamped: an area of 800 on a 640-wide
// image gives 640.
int AreaWidth() { return g_pr.area_w > 0 ? std::min(g_pr.area_w, g_pr.img_w) : g_pr.img_w; }
int AreaHeight() { return g_pr.area_h > 0 ? std::min(g_pr.area_h, g_pr.img_h) : g_pr.img_h; }

bool AnyOffset() {
  return g_pr.border_x || g_pr.border_y || g_pr.scroll_x || g_pr.scroll_y;
}

int ImageLeft() { return g_pr.off_x - g_pr.border_x - g_pr.scroll_x; }
int ImageTop() { return g_pr.top + g_pr.off_y - g_pr.border_y - g_pr.scroll_y - g_pr.menu_shift; }

void MarkWholeCopyStale() {
  for (auto& row : g_pr.stale)
    for (bool& b : row) b = true;
}

// The source is clipped to the presented area. Each stale cell is widened by 2 pixels on each side
// and clamped: with copy_w 960, column 1 spans 240..480 and grows to 238..482. Overlapping margins
// come out the same from either cell. Only that rectangle is uploaded, at a row stride of
// copy_w*3.
void RefreshScaledCopy() {
  gfx::ScreenImage src;
  if (!ShownImage(&src) || src.width <= 0 || src.height <= 0) return;
  src.width = std::min(src.width, AreaWidth());
  src.height = std::min(src.height, AreaHeight());
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridCols; ++c) {
      if (!g_pr.stale[r][c]) continue;
      g_pr.stale[r][c] = false;
      int x0 = std::max(0, c * g_pr.copy_w / kGridCols - 2), x1 = std::min(g_pr.copy_w, (c + 1) * g_pr.copy_w / kGridCols + 2);
      int y0 = std::max(0, r * g_pr.copy_h / kGridRows - 2), y1 = std::min(g_pr.copy_h, (r + 1) * g_pr.copy_h / kGridRows + 2);
      if (x1 <= x0 || y1 <= y0) continue;
      ScaleIntoCopy(src, g_pr.copy.data(), g_pr.copy_w, g_pr.copy_h, g_pr.sx, g_pr.sy, x0, y0, x1, y1);
      plat::Rect rect{x0, y0, x1 - x0, y1 - y0};
      plat::UpdateLayer(plat::kImageLayer, rect, g_pr.copy.data() + (static_cast<size_t>(y0) * static_cast<size_t>(g_pr.copy_w) + static_cast<size_t>(x0)) * 3, g_pr.copy_w * 3);
    }
  }
}

// Grey 0xD4 background with the CP932 text converted to UTF-8. The text size is the strip height
// minus 11, at least 8, so a height of 24 gives 13. The width follows PresentedWidth, which is why
// a scale change marks the strip dirty. The layer is updated only if SetLayerSize succeeds.
void RenderStatusStrip() {
  if (!g_pr.status_dirty || g_pr.strip_h <= 0) return;
  g_pr.status_dirty = false;
  int w = std::max(1, PresentedWidth());
  std::vector<uint8_t> strip(static_cast<size_t>(w) * static_cast<size_t>(g_pr.strip_h) * 3, 0xD4);
  std::string utf8 = plat::Utf8FromCp932(g_pr.status);
  plat::DrawUiText(utf8.c_str(), std::max(8, g_pr.strip_h - 11), strip.data(), w, g_pr.strip_h, w * 3, 0, 0, 0);
  if (plat::SetLayerSize(plat::kStatusLayer, w, g_pr.strip_h))
    plat::UpdateLayer(plat::kStatusLayer, plat::Rect{0, 0, w, g_pr.strip_h}, strip.data(), w * 3);
}

// The movie's newest frame goes to its layer; drawn over the image, so that
// nothing the frame painter composes covers it.
void UploadMovieFrame() {
  // A new frame sets paint_pending even when the picture cannot be read afterwards.
  if (!movie::UpdateMoviePicture()) return;
  g_pr.paint_pending = true;
  movie::MoviePicture pic;
  if (!movie::CurrentMoviePicture(&pic)) return;
  if (plat::SetLayerSize(plat::kMovieLayer, pic.width, pic.height))
    plat::UpdateLayer(plat::kMovieLayer, plat::Rect{0, 0, pic.width, pic.height}, pic.pixels, pic.width * 4);
}

// A movie over the whole image hides it: the image is not drawn then.
bool MovieCovers(int left, int top, int w, int h) {
  // Compares in window coordinates, the same ones DrawMovie draws at.
  movie::MoviePicture pic;
  return movie::CurrentMoviePicture(&pic) && pic.x <= left && pic.y <= top && pic.x + pic.width >= left + w &&
         pic.y + pic.height >= top + h;
}

void DrawMovie() {
  movie::MoviePicture pic;
  if (movie::CurrentMoviePicture(&pic)) plat::DrawLayer(plat::kMovieLayer, pic.x, pic.y);
}

// Paint requests, and a repaint of everything when the focus comes back.
int PaintHandler(uint32_t msg, uintptr_t, intptr_t) {
  // An invalidation with zero size marks the whole image, so every cell goes stale when scaled.
  // The handler returns 0 here and 1 for WM_PAINT.
  if (msg == plat::WM_SETFOCUS) {
    InvalidateScreenRect(0, 0, 0, 0);
    Paint();
    return 0;
  }
  if (msg != plat::WM_PAINT) return 0;
  g_pr.paint_pending = true;
  Paint();
  return 1;
}

}  // namespace

// Forces a paint even when nothing was invalidated.
void PresentNow() {
  g_pr.paint_pending = true;
  Paint();
}

// The bilinear scale with 14 fraction bits, for the destination rectangle
// [x0, x1) x [y0, y1) of the scaled copy. Source and destination centres are
// aligned; samples beyond the image edge use the edge pixel as their
// neighbour, so every cell of the copy is filled.
void ScaleIntoCopy(const gfx::ScreenImage& src, uint8_t* dst, int dst_w, int dst_h, int sx, int sy, int x0, int y0,
                   int x1, int y1) {
  // fx and fy are the source step per destination pixel in units of 1/16384 of a pixel; sx 2000
  // gives 8192, half a source pixel. gx0 places destination column dst_w/2 on the source centre,
  // and fx/2 - 8192 moves from pixel edges to pixel centres. Negative positions clamp to 0, and at
  // the last column and row the pixel is used as its own neighbour.
  const int64_t fx = 16384LL * 1000 / sx, fy = 16384LL * 1000 / sy;
  const int64_t gx0 = static_cast<int64_t>(src.width / 2) * 16384 + fx / 2 - fx * (dst_w / 2) - 8192;
  const int64_t gy0 = static_cast<int64_t>(src.height / 2) * 16384 + fy / 2 - fy * (dst_h / 2) - 8192;
  for (int y = y0; y < y1; ++y) {
    int64_t m = std::max<int64_t>(0, gy0 + fy * y);
    int row0 = std::min(static_cast<int>(m >> 14), src.height - 1);
    int row1 = std::min(row0 + 1, src.height - 1);
    // Vertical blending uses 8 fraction bits (bits 6 to 13); horizontal blending uses all 14.
    int wy = static_cast<int>((m >> 6) & 255);
    const uint8_t* r0 = src.pixels + static_cast<size_t>(row0) * static_cast<size_t>(src.stride);
    const uint8_t* r1 = src.pixels + static_cast<size_t>(row1) * static_cast<size_t>(src.stride);
    uint8_t* out = dst + (static_cast<size_t>(y) * static_cast<size_t>(dst_w) + static_cast<size_t>(x0)) * 3;
    for (int x = x0; x < x1; ++x, out += 3) {
      int64_t g = std::max<int64_t>(0, gx0 + fx * x);
      int col0 = std::min(static_cast<int>(g >> 14), src.width - 1);
      int col1 = std::min(col0 + 1, src.width - 1);
      int f = static_cast<int>(g & 16383);
      for (int c = 0; c < 3; ++c) {
        int a = (r0[col0 * 3 + c] * (16384 - f) + r0[col1 * 3 + c] * f) >> 14;
        int b = (r1[col0 * 3 + c] * (16384 - f) + r1[col1 * 3 + c] * f) >> 14;
        // The weights sum to 257, so equal inputs survive: a = b = 100 gives 25700 >> 8 = 100, and
        // 255 gives 65535 >> 8 = 255.
        out[c] = static_cast<uint8_t>(((wy + 1) * b + (256 - wy) * a) >> 8);
      }
    }
  }
}

void InitPresentation() {
  gfx::SetPresenter(Present);
  AddWindowHandler(PaintHandler);
}

// Everything except the status strip height returns to its defaults: scale 1000, no offsets, no
// screen, no shown page.
void ResetPresentation() {
  int strip = g_pr.strip_h;
  g_pr = PresentState{};
  g_pr.strip_h = strip;
}

// A non-positive size drops the screen and the copy, and Paint then fills the window white. The
// same size returns early and keeps the offsets. A new size clears every offset, and zeroing sx
// and sy makes SetDisplayScale(1000, 1000) pass its equality check.
void SetScreenSize(int w, int h) {
  if (w <= 0 || h <= 0) {
    g_pr.has_screen = false;
    g_pr.scaled = false;
    g_pr.copy.clear();
    return;
  }
  if (w == g_pr.img_w && h == g_pr.img_h) return;
  g_pr.img_w = w;
  g_pr.img_h = h;
  g_pr.off_x = g_pr.off_y = g_pr.border_x = g_pr.border_y = g_pr.scroll_x = g_pr.scroll_y = 0;
  g_pr.sx = g_pr.sy = 0;  // forces the scale below to rebuild
  SetDisplayScale(1000, 1000);
}

// Called by composition with changed rectangles in screen pixels, each clipped to the screen.
// Unscaled, the rows go straight into the texture at the screen's stride. Scaled, only the cells
// are marked stale, and the copy is rebuilt in Paint.
void Present(const gfx::ScreenImage& screen, const gfx::PresentRect* rects, int count) {
  if (!screen.pixels || screen.width <= 0 || screen.height <= 0) return;
  SetScreenSize(screen.width, screen.height);
  g_pr.has_screen = true;
  if (!g_pr.scaled) plat::SetLayerSize(plat::kImageLayer, screen.width, screen.height);
  for (int i = 0; i < count; ++i) {
    int x0 = std::max(0, rects[i].x), y0 = std::max(0, rects[i].y);
    int x1 = std::min(screen.width, rects[i].x + rects[i].w), y1 = std::min(screen.height, rects[i].y + rects[i].h);
    if (x1 <= x0 || y1 <= y0) continue;
    if (g_pr.scaled) {
      InvalidateScreenRect(x0, y0, x1 - x0, y1 - y0);
      continue;
    }
    const uint8_t* p = screen.pixels + static_cast<size_t>(y0) * static_cast<size_t>(screen.stride) + static_cast<size_t>(x0) * 3;
    plat::UpdateLayer(plat::kImageLayer, plat::Rect{x0, y0, x1 - x0, y1 - y0}, p, screen.stride);
    g_pr.paint_pending = true;
  }
  Paint();
}

// Non-positive values are ignored, and an unchanged scale returns early. Offsets follow the scale:
// off_x 100 going from 1000 to 1500 becomes 150. scaled is false only for exactly 1000 by 1000.
// The copy is the presented size plus any negative offset, so width 960 shifted left by 50 gives a
// copy 1010 wide, filled with zeros.
void SetDisplayScale(int sx, int sy) {
  if (sx <= 0 || sy <= 0) return;
  if (sx == g_pr.sx && sy == g_pr.sy) return;
  // Offsets are kept in window pixels: rescale them with the image.
  int old_sx = g_pr.sx > 0 ? g_pr.sx : 1000, old_sy = g_pr.sy > 0 ? g_pr.sy : 1000;
  g_pr.off_x = static_cast<int>(static_cast<int64_t>(g_pr.off_x) * sx / old_sx);
  g_pr.off_y = static_cast<int>(static_cast<int64_t>(g_pr.off_y) * sy / old_sy);
  g_pr.sx = sx;
  g_pr.sy = sy;
  g_pr.scaled = sx != 1000 || sx != sy;
  g_pr.copy.clear();
  if (g_pr.scaled && g_pr.img_w > 0) {
    g_pr.copy_w = std::max(1, PresentedWidth() + std::max(0, -g_pr.off_x));
    g_pr.copy_h = std::max(1, PresentedHeight() + std::max(0, -g_pr.off_y));
    g_pr.copy.assign(static_cast<size_t>(g_pr.copy_w) * static_cast<size_t>(g_pr.copy_h) * 3, 0);
    plat::SetLayerSize(plat::kImageLayer, g_pr.copy_w, g_pr.copy_h);
  } else if (g_pr.img_w > 0) {
    plat::SetLayerSize(plat::kImageLayer, g_pr.img_w, g_pr.img_h);
  }
  g_pr.status_dirty = true;
  InvalidateScreenRect(0, 0, 0, 0);
  movie::RepositionMovie();
}

void GetDisplayScale(int* sx, int* sy) {
  *sx = g_pr.sx > 0 ? g_pr.sx : 1000;
  *sy = g_pr.sy > 0 ? g_pr.sy : 1000;
}

// Offsets are in window pixels and are stored unscaled. Each setter invalidates the whole image
// and asks the movie to follow.
void SetImageOffset(int x, int y) {
  g_pr.off_x = x;
  g_pr.off_y = y;
  InvalidateScreenRect(0, 0, 0, 0);
  movie::RepositionMovie();
}
void SetBorderOffset(int x, int y) {
  g_pr.border_x = x;
  g_pr.border_y = y;
  InvalidateScreenRect(0, 0, 0, 0);
  movie::RepositionMovie();
}
void SetScrollOffset(int x, int y) {
  g_pr.scroll_x = x;
  g_pr.scroll_y = y;
  InvalidateScreenRect(0, 0, 0, 0);
  movie::RepositionMovie();
}
void SetMenuShift(int pixels) {
  g_pr.menu_shift = pixels;
  InvalidateScreenRect(0, 0, 0, 0);
  movie::RepositionMovie();
}
// Negative values clamp to 0. The strip top is added in ImageTop and in the Y mappings.
void SetMenuStripTop(int pixels) {
  g_pr.top = std::max(0, pixels);
  InvalidateScreenRect(0, 0, 0, 0);
}
int MenuStripTop() { return g_pr.top; }

// Paint covers everything to the right of and below the presented image with white.
void SetWhiteBars(bool on) {
  g_pr.white_bars = on;
  InvalidateScreenRect(0, 0, 0, 0);
}

// Zeroing sx and sy keeps SetDisplayScale from returning early on an unchanged scale, so the copy
// is resized to the new area.
void SetPresentedArea(int w, int h) {
  if (w == g_pr.area_w && h == g_pr.area_h) return;
  g_pr.area_w = std::max(0, w);
  g_pr.area_h = std::max(0, h);
  // The scaled copy follows the presented size.
  int sx = g_pr.sx, sy = g_pr.sy;
  g_pr.sx = g_pr.sy = 0;
  SetDisplayScale(sx > 0 ? sx : 1000, sy > 0 ? sy : 1000);
}

// Unscaled, only a repaint is needed. Scaled, on a 640x480 image the cells are 160 by 160, so the
// rectangle x 150, w 20, y 0, h 10 marks row 0, columns 0 and 1. Indices are clamped to the grid.
void InvalidateScreenRect(int x, int y, int w, int h) {
  g_pr.paint_pending = true;
  if (!g_pr.scaled) {
    // The texture already holds the image; repainting draws it again.
    return;
  }
  if (w <= 0 || h <= 0) {
    MarkWholeCopyStale();
    return;
  }
  int cw = std::max(1, g_pr.img_w / kGridCols), ch = std::max(1, g_pr.img_h / kGridRows);
  for (int r = std::max(0, y / ch); r <= std::min(kGridRows - 1, (y + h - 1) / ch); ++r)
    for (int c = std::max(0, x / cw); c <= std::min(kGridCols - 1, (x + w - 1) / cw); ++c) g_pr.stale[r][c] = true;
}

// A shown page other than the screen page goes to the window whole.
static void UploadShownPage() {
  // Paint sets paint_pending while a page is shown, so the page is uploaded whole on every paint.
  // When scaled, the whole copy is rebuilt from it instead.
  gfx::Page* p = ShownOverride();
  if (!p) return;
  if (g_pr.scaled) {
    MarkWholeCopyStale();
    return;
  }
  if (plat::SetLayerSize(plat::kImageLayer, p->width, p->height))
    plat::UpdateLayer(plat::kImageLayer, plat::Rect{0, 0, p->width, p->height}, p->pixels, p->stride);
}

// Handle 0, or the screen page's own handle, goes back to the screen page, which is uploaded whole
// when unscaled and passed to gfx::MarkAll. Any other handle is stored unchecked, and
// ShownOverride checks it when it is used.
void SetShownPage(int32_t handle) {
  gfx::Page* screen = gfx::ScreenPage();
  bool back = handle == 0 || (screen && screen->handle == handle);
  if (back && g_pr.shown != 0) {
    g_pr.shown = 0;
    // The screen page comes back whole.
    gfx::ScreenImage img;
    if (gfx::CurrentScreen(&img) && plat::SetLayerSize(plat::kImageLayer, img.width, img.height) && !g_pr.scaled)
      plat::UpdateLayer(plat::kImageLayer, plat::Rect{0, 0, img.width, img.height}, img.pixels, img.stride);
    if (screen) gfx::MarkAll(screen);
  } else if (!back) {
    g_pr.shown = handle;
  }
  InvalidateScreenRect(0, 0, 0, 0);
}

int32_t ShownPage() {
  if (gfx::Page* p = ShownOverride()) return p->handle;
  gfx::Page* screen = gfx::ScreenPage();
  return screen ? screen->handle : 0;
}

// The movie frame comes first because a new frame sets paint_pending. The order after that is the
// grey fill below the image (only without offsets), the image unless a movie covers it, the movie,
// the white bars, and last the status strip at the bottom, which nothing covers.
void Paint() {
  UploadMovieFrame();
  if (g_pr.shown != 0) g_pr.paint_pending = true;
  if (!g_pr.paint_pending || !plat::HasMainWindow()) return;
  UploadShownPage();
  g_pr.paint_pending = false;
  int win_w = 0, win_h = 0;
  plat::GetClientSize(&win_w, &win_h);
  plat::BeginPaint();
  if (!g_pr.has_screen) {
    plat::FillRect(plat::Rect{0, 0, win_w, win_h}, 255, 255, 255);
  } else {
    if (g_pr.scaled) RefreshScaledCopy();
    int left = ImageLeft(), top = ImageTop();
    int pw = PresentedWidth(), ph = PresentedHeight();
    if (!AnyOffset()) plat::FillRect(plat::Rect{0, g_pr.top + ph - g_pr.menu_shift, win_w, win_h}, 0xD4, 0xD0, 0xC8);
    if (!MovieCovers(left, top, pw, ph)) {  // under a movie that hides it all, nothing to draw
      if (g_pr.scaled) plat::DrawLayer(plat::kImageLayer, left, top);
      else plat::DrawLayer(plat::kImageLayer, left, top, AreaWidth(), AreaHeight());
    }
    DrawMovie();
    if (g_pr.white_bars) {
      plat::FillRect(plat::Rect{left + pw, 0, win_w, win_h}, 255, 255, 255);
      plat::FillRect(plat::Rect{0, top + ph, win_w, win_h}, 255, 255, 255);
    }
  }
  if (g_pr.strip_h > 0) {
    RenderStatusStrip();
    plat::DrawLayer(plat::kStatusLayer, 0, win_h - g_pr.strip_h);
  }
  plat::EndPaint();
}

void GameToWindow(int game_x, int game_y, int* window_x, int* window_y) {
  *window_x = ImageToWindowX(game_x);
  *window_y = ImageToWindowY(game_y);
}

// Arms capture of the next paint, forces one, then disarms. Callers must start w and h at 0, as
// WriteWindowPng does, so that a missed paint reads as failure.
bool CaptureWindow(std::vector<uint8_t>* bgr, int* w, int* h) {
  plat::CaptureNextPaint(bgr, w, h);
  PresentNow();
  plat::CaptureNextPaint(nullptr, nullptr, nullptr);  // when no paint happened
  return *w > 0 && *h > 0;
}

// Fails when nothing was captured, when encoding gives no bytes, or when the atomic write fails.
bool WriteWindowPng(const char* os_path) {
  std::vector<uint8_t> bgr;
  int w = 0, h = 0;
  if (!CaptureWindow(&bgr, &w, &h)) return false;
  std::vector<uint8_t> png = gfx::EncodePng24(bgr.data(), w, h, w * 3);
  return !png.empty() && plat::WriteFileAtomic(os_path, png.data(), png.size());
}

// Scale by thousandths, then apply the offsets: sx 1500, off_x 10 and x 100 give 160.
int ImageToWindowX(int x) { return static_cast<int>(static_cast<int64_t>(x) * g_pr.sx / 1000) + g_pr.off_x - g_pr.border_x - g_pr.scroll_x; }
int ImageToWindowY(int y) { return g_pr.top + static_cast<int>(static_cast<int64_t>(y) * g_pr.sy / 1000) + g_pr.off_y - g_pr.border_y - g_pr.scroll_y; }
// The inverse of the mapping above: 160 with off_x 10 at sx 1500 gives 150 * 1000 / 1500 = 100. It
// divides by sx and sy, which are 0 only briefly inside SetScreenSize and SetPresentedArea.
int WindowToImageX(int x) { return static_cast<int>(static_cast<int64_t>(g_pr.border_x + g_pr.scroll_x + x - g_pr.off_x) * 1000 / g_pr.sx); }
int WindowToImageY(int y) { return static_cast<int>(static_cast<int64_t>(g_pr.border_y + g_pr.scroll_y + y - g_pr.top - g_pr.off_y) * 1000 / g_pr.sy); }

bool InsideImage(int wx, int wy) {
  // Adds back scroll and border, removes the strip top, and then compares with the presented size.
  int ax = wx + g_pr.scroll_x + g_pr.border_x, ay = wy - g_pr.top + g_pr.scroll_y + g_pr.border_y;
  return ax >= 0 && ay >= 0 && ax < PresentedWidth() && ay < PresentedHeight();
}

// Area times scale: 640 at 1500 gives 960.
int PresentedWidth() { return static_cast<int>(static_cast<int64_t>(AreaWidth()) * (g_pr.sx > 0 ? g_pr.sx : 1000) / 1000); }
int PresentedHeight() { return static_cast<int>(static_cast<int64_t>(AreaHeight()) * (g_pr.sy > 0 ? g_pr.sy : 1000) / 1000); }

void SetStatusStripHeight(int pixels) {
  g_pr.strip_h = std::max(0, pixels);
  g_pr.status_dirty = true;
}
int StatusStripHeight() { return g_pr.strip_h; }

void SetStatusText(const char* cp932) {
  // Null counts as empty. Unchanged text returns early, so it causes no redraw.
  std::string t = cp932 ? cp932 : "";
  if (t == g_pr.status) return;
  g_pr.status = t;
  g_pr.status_dirty = true;
  g_pr.paint_pending = true;
}
const char* StatusText() { return g_pr.status.c_str(); }

}  // namespace host
