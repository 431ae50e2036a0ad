// The rasteriser: CP932 characters drawn with FreeType into 8-bit coverage
// buffers (255 background, 0 ink), the way the engine's text code expects a
// monochrome system font to draw them: black, transparent background, each
// character centred horizontally on the x it is drawn at, its cell's top at
// y. Faces are found by name through fontconfig; a face that is not
// installed falls back to IPA Gothic, or IPA Mincho when its name contains
// "明朝".
//
// Font geometry follows the system font model the scripts were written for:
// the requested height is the cell height (ascent + descent) and the
// requested width the average character width, which for Japanese faces is
// the half-width advance.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace txt {

// An 8-bit coverage buffer, rows top first, stride = width.
struct Coverage {
  std::vector<uint8_t> px;
  int width = 0;
  int height = 0;
  void Resize(int w, int h);
  void Fill(uint8_t v);
  uint8_t* Row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

struct RasterFace;  // an opened font file (shared by every size)

// One font at one size, the equivalent of a created system font.
struct RasterFont {
  std::string face;  // CP932 name as requested
  int height = 0;    // cell height in pixels
  int width = 0;     // average (half-width) character width in pixels
  RasterFace* file = nullptr;
  void* size = nullptr;  // FreeType size object of this font
  int ascent = 0;        // pixels from the cell top to the baseline
  std::vector<int16_t> extents;  // per character code, -1 = not measured yet
};

// Largest cell height or width the rasteriser creates; larger requests are
// drawn at this size (a request beyond it is a script mistake, and the work
// buffers must stay bounded).
constexpr int kMaxRasterSize = 2048;

// Opens (or re-targets) the font. False only when no face at all can be had.
bool OpenRasterFont(RasterFont* f, const char* face, int height, int width);
void CloseRasterFont(RasterFont* f);

// The advance of one character in pixels (the system's text extent).
int CharExtent(RasterFont* f, uint16_t code);

// Draws the character with the cell's top at y, centred on x; ink sets the
// covered bytes to 0 and leaves the others as they are.
void DrawChar(RasterFont* f, uint16_t code, Coverage* dib, int x, int y);

// The 4 × 4 reduction of antialiased rendering: output (r, c), for r < rows
// and c < cols, is the sum of the block with top-left (col0 + 4c, 4r), its
// four centre bytes counted twice, divided by 20. Bytes outside the buffer
// count as background (255).
void Reduce4x4(const Coverage& dib, int col0, int rows, int cols, uint8_t* dst, size_t dst_stride);

// The Unicode scalar for a character code (lead + 256 × trail, or the byte);
// 0 when it has none.
uint32_t CodeToUnicode(uint16_t code);

// The character code of the character at s and its byte length.
inline uint16_t CharCode(const char* s, int* len) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(s);
  bool two = ((u[0] >= 0x81 && u[0] <= 0x9F) || (u[0] >= 0xE0 && u[0] <= 0xFC)) && u[1] != 0;
  *len = two ? 2 : 1;
  return two ? static_cast<uint16_t>(u[0] | u[1] << 8) : u[0];
}

// Resolution of a face name to a font file (fontconfig), cached by name.
bool ResolveFace(const char* cp932_face, std::string* path, int* index);
// Adds a font file for this process (load_font) and forgets resolved names.
bool AddApplicationFont(const char* os_path);
// Removes every font file added for this process.
void RemoveApplicationFonts();

// Frees every opened face and the FreeType library.
void ShutdownRaster();

}  // namespace txt
