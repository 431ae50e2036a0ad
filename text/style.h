// The text style record shared by every text output (message console and the
// fontout family), the antialias mode and render scale, and the per-style
// glyph-cache match flag.
#pragma once
#include <cstdint>

namespace txt {

constexpr int kFaceBytes = 32;  // face name with its terminating zero

struct TextStyle {
  char face[kFaceBytes];  // CP932 face name
  int32_t fill_line;      // a wrapped message line reports the rest of the line
  int32_t mincho;         // face contains "明朝"
  int32_t size;           // character height in pixels
  int32_t char_width;     // half-width character width in pixels
  int32_t line_pitch;     // distance between baselines
  int32_t color;          // 0x00BBGGRR
  int32_t edge;           // decoration kind in bits 24-30, colour in bits 0-23
  int32_t no_wait;        // message console only
  int32_t speed;          // message console only; -1 = the user's text speed
  int32_t page;           // target page handle
  int32_t x, y;           // pen: top-left of the next character
  int32_t left, top, width, height;  // text box (message console only)
  int32_t indent;         // message console only
  int32_t cache_match;    // the open glyph cache was made for this face and size
  TextStyle* prev;        // next-older entry of a style stack
};

// The screen page's handle (0 while there is none).
int32_t ScreenPageHandle();

// A copy of the default style, targeting the screen page.
TextStyle DefaultStyle();

// Assigns the face (cut to 31 bytes at a character boundary) and sets mincho.
void SetFace(TextStyle* s, const char* face);
bool FaceIsMincho(const char* face);

// Recomputes cache_match against the open glyph cache at the current render
// scale. Call whenever the face or the sizes change.
void UpdateCacheMatch(TextStyle* s);

// Antialias mode (0 plain, 1 antialiased, 2 antialiased except while
// skipping) and the render scale it gives now (1 or 4).
void SetAntialiasMode(int mode);
int AntialiasMode();
int RenderScale();

// True when the CP932 text contains the character (double-byte aware).
bool ContainsChar(const char* text, const char* ch);

}  // namespace txt
