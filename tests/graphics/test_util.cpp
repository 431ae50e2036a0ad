/*
 * Gives the graphics tests whole-file byte reads and writes, sorted folder listings filtered by
 * name ending, a self-removing temporary folder, and builders for small pages. Pages come from
 * literal pixel values or from a seeded generator, and are returned as raw pointers that nothing
 * here frees. At and SamePixels read 24-bit pixels as blue, green, red bytes, the order Page24
 * writes, so a colour put in comes back unchanged.
 */
#include "test_util.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gfxtest {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and a failed close also counts as failure.
  return std::fclose(f) == 0 && ok;
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overload makes a missing folder give an empty list instead of throwing.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    // Only the last suffix.size() characters are compared, so an empty suffix matches every entry.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

ScratchDir::ScratchDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / "velnor-gfx-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // On failure path stays empty, and the destructor then removes nothing.
  if (mkdtemp(buf.data())) path = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

gfx::Page* Page24(int32_t w, int32_t h, const std::vector<uint32_t>& colours) {
  gfx::Page* p = gfx::CreatePage24(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // colours must hold at least w*h values, row by row; no bounds are checked.
      uint32_t c = colours[static_cast<size_t>(y) * w + x];
      uint8_t* px = gfx::Row(p, y) + x * 3;
      px[0] = gfx::ColourBlue(c);
      px[1] = gfx::ColourGreen(c);
      px[2] = gfx::ColourRed(c);
    }
  return p;
}

gfx::Page* Page8(int32_t w, int32_t h, const std::vector<uint8_t>& values) {
  gfx::Page* p = gfx::CreatePage8(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) gfx::Row(p, y)[x] = values[static_cast<size_t>(y) * w + x];
  return p;
}

uint32_t At(const gfx::Page* p, int32_t x, int32_t y) {
  const uint8_t* px = gfx::Row(p, y) + x * (p->eight_bit ? 1 : 3);
  if (p->eight_bit) return px[0];
  // With stored bytes {0x10, 0x20, 0x30}, this returns 0x102030: the red byte ends up lowest.
  return px[2] | px[1] << 8 | static_cast<uint32_t>(px[0]) << 16;
}

namespace {
uint32_t Next(uint32_t* s) {
  *s = *s * 1103515245u + 12345u;
  return *s >> 8;
}
}  // namespace

gfx::Page* TestImage24(int32_t w, int32_t h, uint32_t seed) {
  gfx::Page* p = gfx::CreatePage24(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = gfx::Row(p, y) + x * 3;
      // (x/8 + y/8) % 3 picks a kind for each 8x8 block: gradient, flat grey 17, or noise. For
      // example, block (1,1) gives 2, which is noise.
      if ((x / 8 + y / 8) % 3 == 0) {
        px[0] = static_cast<uint8_t>(x * 3);
        px[1] = static_cast<uint8_t>(y * 5);
        px[2] = 200;
      } else if ((x / 8 + y / 8) % 3 == 1) {
        px[0] = px[1] = px[2] = 17;
      } else {
        // seed is a local copy, so the result depends only on w, h, seed and the scan order.
        for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(Next(&seed));
      }
    }
  return p;
}

gfx::Page* TestImage8(int32_t w, int32_t h, uint32_t seed) {
  gfx::Page* p = gfx::CreatePage8(w, h);
  for (int i = 0; i < 256; ++i) {
    p->palette[i * 4] = static_cast<uint8_t>(Next(&seed));
    p->palette[i * 4 + 1] = static_cast<uint8_t>(i);
    p->palette[i * 4 + 2] = static_cast<uint8_t>(255 - i);
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      gfx::Row(p, y)[x] = (x / 5 + y / 3) % 2 ? static_cast<uint8_t>(Next(&seed)) : static_cast<uint8_t>(x + y);
  return p;
}

bool SamePixels(const gfx::Page* a, const gfx::Page* b) {
  if (a->width != b->width || a->height != b->height || a->eight_bit != b->eight_bit) return false;
  // Only width pixels per row are compared, so bytes past them do not count.
  const size_t row = static_cast<size_t>(a->width) * (a->eight_bit ? 1 : 3);
  for (int32_t y = 0; y < a->height; ++y)
    if (std::memcmp(gfx::Row(a, y), gfx::Row(b, y), row) != 0) return false;
  return true;
}

}  // namespace gfxtest
