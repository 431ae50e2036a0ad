// Text styles: the default record, face assignment and the cache match flag.
#include "text/style.h"

#include <cstring>

#include "graphics/compose.h"
#include "platform/cp932.h"
#include "runtime/vm.h"
#include "text/glyph_cache.h"
#include "text/text.h"

namespace txt {
namespace {
int g_antialias_mode = 1;
}  // namespace

int32_t ScreenPageHandle() {
  gfx::Page* p = gfx::ScreenPage();
  return p ? p->handle : 0;
}

TextStyle DefaultStyle() {
  TextStyle s{};
  SetFace(&s, SJ("ＭＳ ゴシック"));
  s.size = 20;
  s.char_width = 10;
  s.line_pitch = 25;
  s.color = 0x00FFFFFF;
  s.edge = -1;
  s.speed = -1;
  s.page = ScreenPageHandle();
  s.width = 640;
  s.height = 480;
  return s;
}

bool ContainsChar(const char* text, const char* ch) {
  size_t n = std::strlen(ch);
  for (const char* p = text; *p; p += plat::CharLen(p))
    if (std::strncmp(p, ch, n) == 0) return true;
  return false;
}

bool FaceIsMincho(const char* face) { return ContainsChar(face, SJ("明朝")); }

// Faces longer than the field are cut at the last whole character that fits,
// so a double-byte character is never split.
void SetFace(TextStyle* s, const char* face) {
  size_t n = 0;
  while (face[n] != '\0') {
    size_t len = static_cast<size_t>(plat::CharLen(face + n));
    if (n + len > kFaceBytes - 1) break;
    n += len;
  }
  std::memcpy(s->face, face, n);
  s->face[n] = '\0';
  s->mincho = FaceIsMincho(s->face) ? 1 : 0;
}

void UpdateCacheMatch(TextStyle* s) {
  const GlyphCache& c = OpenCache();
  int scale = RenderScale();
  s->cache_match = c.name[0] != '\0' && c.height4 == scale * s->size && c.width4 == scale * s->char_width &&
                           std::strcmp(c.name, s->face) == 0
                       ? 1
                       : 0;
}

void SetAntialiasMode(int mode) { g_antialias_mode = mode; }
int AntialiasMode() { return g_antialias_mode; }

int RenderScale() {
  switch (g_antialias_mode) {
    case 0: return 1;
    case 2: return rt::IsSkipping() ? 1 : 4;
    default: return 4;
  }
}

}  // namespace txt
