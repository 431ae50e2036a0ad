// Pages: the off-screen drawing surfaces that scripts create, decode images
// into, draw on and show through sprites; the screen image is a page too.
//
// A page is 24-bit colour (blue, green, red bytes) or 8-bit palettized, rows
// top first, each row padded to a multiple of 4 bytes. Its transparency, when
// it has any, is a separate 8-bit page of the same size (the alpha page, 0
// opaque .. 255 invisible) linked by handle, so a released alpha page is
// noticed instead of dereferenced.
//
// Scripts know pages by handle. Handles come from one space shared with
// sprites (a handle names a page or a sprite, never both) and every use looks
// the handle up in the live registry first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace gfx {

// The Windows bitmap header the page store keeps beside every page (40
// bytes). Height is negative: rows are stored top row first.
struct BitmapHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bit_count = 24;
  uint32_t compression = 0;
  uint32_t size_image = 0;
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
  uint32_t clr_used = 0;
  uint32_t clr_important = 0;
};
static_assert(sizeof(BitmapHeader) == 40, "the bitmap header is 40 bytes");

struct Page {
  int32_t handle = 0;
  int32_t width = 0;   // pixels per row
  int32_t height = 0;  // rows
  int32_t stride = 0;  // bytes per row, a multiple of 4
  bool protect = false;     // kept by page_release and by the runtime reset
  bool eight_bit = false;   // palettized
  bool owns_alpha = false;  // the alpha page was made with this page and goes with it
  int32_t draw_mode = 0;    // 0 normal, 1 additive, 3 multiply (24-bit pages only)
  int32_t alpha = 0;        // handle of the alpha page, 0 for none; check with AlphaPage
  BitmapHeader header;
  uint8_t* palette = nullptr;  // 8-bit pages: 256 entries of blue, green, red, 0
  uint8_t* pixels = nullptr;   // stride × height bytes
  Page* prev = nullptr;        // registry, newest first
  Page* next = nullptr;
};

// Largest page the store creates, in pixel bytes (rows padded to 4 bytes):
// what one allocation of the original 32-bit process could have held. There
// is no limit per side, so tall staff-roll pictures load. Image decoders
// check it before allocating anything.
constexpr int64_t kMaxPageBytes = int64_t{512} << 20;

// Bytes per row for a page of this width and depth.
inline int32_t StrideFor(int32_t width, bool eight_bit) {
  int64_t bytes = eight_bit ? int64_t{width} : int64_t{width} * 3;
  return static_cast<int32_t>((bytes + 3) & ~int64_t{3});
}

// True when a page of this size and depth may be created: both sides 1 or
// more, its pixels within kMaxPageBytes.
bool PageSizeAllowed(int32_t width, int32_t height, bool eight_bit = false);

inline uint8_t* Row(Page* p, int32_t y) { return p->pixels + static_cast<ptrdiff_t>(y) * p->stride; }
inline const uint8_t* Row(const Page* p, int32_t y) {
  return p->pixels + static_cast<ptrdiff_t>(y) * p->stride;
}

// --- creation: the new page is unprotected unless asked, at the registry head.
// Null only when a side is below 1. A page beyond kMaxPageBytes, like one
// for which memory runs out, shows the out-of-memory box and ends the
// program.
Page* CreatePage24(int32_t width, int32_t height, bool protect = false);  // black
Page* CreatePage8(int32_t width, int32_t height, bool protect = false);   // index 0, grey ramp
// The same without clearing the pixels, for decoders that overwrite every byte.
Page* CreatePage24Raw(int32_t width, int32_t height, bool protect = false);
Page* CreatePage8Raw(int32_t width, int32_t height, bool protect = false);
// A new page of the same size, depth, palette and draw mode (pixels copied).
Page* ClonePage(const Page* src, bool protect = false);

// Releases the page (unregisters it, frees its pixels). A protected page is
// kept unless forced. False when it was kept. The alpha page is not touched.
bool ReleasePage(Page* page, bool force = false);
// The page and, when it owns it, its live alpha page (protected ones kept).
void ReleasePageWithAlpha(Page* page);

// --- lookup
Page* FindPage(int32_t handle);  // the live page with this handle, or null
inline bool IsPage(int32_t handle) { return FindPage(handle) != nullptr; }
// The live alpha page, or null. A link to a page that is no longer live, not
// 8-bit or not of the page's size is ignored, so kernels may read the alpha
// page at every pixel position of the page.
Page* AlphaPage(const Page* page);
Page* FirstPage();                  // registry head (newest); follow next

// --- life cycle
void ProtectAllPages();            // after the initialiser
void ReleaseUnprotectedPages();    // the runtime reset (after the sprites)
void ReleaseAllPages();            // program end: everything, protected too
int CountPages();

// --- the handle space shared by pages and sprites
enum class HandleKind : uint8_t { kNone = 0, kPage = 1, kSprite = 2 };
int32_t NewHandle(HandleKind kind, void* object);  // nonzero, unique among live handles
void FreeHandle(int32_t handle);
HandleKind KindOf(int32_t handle);
void* HandleObject(int32_t handle, HandleKind kind);  // null unless live and of that kind

// The colour value scripts exchange: 0x00BBGGRR, red in the low byte.
inline uint8_t ColourRed(uint32_t c) { return static_cast<uint8_t>(c); }
inline uint8_t ColourGreen(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t ColourBlue(uint32_t c) { return static_cast<uint8_t>(c >> 16); }

// Marks a rectangle of the page as changed, so the sprites that show it are
// recomposed on the next frame. Every drawing operation calls it.
void MarkChanged(Page* page, int32_t x, int32_t y, int32_t w, int32_t h);
inline void MarkAll(Page* page) { MarkChanged(page, 0, 0, page->width, page->height); }

}  // namespace gfx
