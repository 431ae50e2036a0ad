// Image names, the image cache and the decoder memories.
//
// The cache keeps protected pages of recently decoded images, most recent
// first, within a byte budget; repeated loads of one image become copies.
// The one-entry memories make the colour and alpha halves of one PNG or BMP,
// and a size query followed by a load, cost one decode.
#include "graphics/image.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "base/boxes.h"
#include "base/hash.h"
#include "fs/fs.h"
#include "graphics/codec.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "runtime/value.h"

namespace gfx {
namespace {

constexpr const char* kExtensions[] = {".png", ".bmp", ".jpg", ".rct", ".rc8"};
// Differential images may name differential bases; a chain longer than this
// (or one that loops back) stops being completed.
constexpr int kMaxBaseDepth = 4;

struct CacheEntry {
  std::string key;  // base name
  std::string ext;  // extension of the decoded file, with the dot
  size_t cost = 0;
  Page* page = nullptr;
};

// A decoded PNG or BMP file: colour page and 8-bit page (alpha or palette
// image), both protected, kept until the next file of the same kind.
struct PairMemory {
  std::string name;
  Page* colour = nullptr;
  Page* eight = nullptr;
};

struct ImageState {
  std::list<CacheEntry> cache;  // front: most recently used
  size_t total = 0;
  size_t budget = 0x400000;
  uint64_t lookups = 0, hits = 0;
  bool memo_valid = false;
  std::string memo_name, memo_file;
  PairMemory png, bmp;
  std::string jpeg_name = "NonCached";
  int32_t jpeg_w = 0, jpeg_h = 0;
  std::string rct_name;
  uint8_t rct_header[788] = {};
  uint8_t key[1024] = {};
  int base_depth = 0;
} g_img;

bool SameName(const std::string& a, const std::string& b) { return rt::CompareText(a.c_str(), b.c_str()) == 0; }

std::string Extension(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

bool ExtIs(const std::string& ext, const char* want) { return strcasecmp(ext.c_str(), want) == 0; }

std::string Stem(const std::string& base) { return base.substr(0, base.size() - 1); }

bool ReadResource(const std::string& name, std::vector<uint8_t>* out, size_t limit = 0) {
  vfs::FfFile* f = vfs::FfopenTry(name.c_str(), "rb");
  if (!f) return false;
  int64_t size = f->size;
  if (limit && size > static_cast<int64_t>(limit)) size = static_cast<int64_t>(limit);
  bool ok = size >= 0 && size <= kMaxImageFileBytes;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = vfs::FfRead(f, out->data(), out->size()) == out->size();
  }
  vfs::FfClose(f);
  return ok;
}

void ForgetPair(PairMemory* m) {
  ReleasePage(m->colour, true);
  ReleasePage(m->eight, true);
  *m = PairMemory{};
}

void PngErrorBox() {
  plat::BoxRequest box;
  box.caption = SJ("PNG エラー");
  box.text = SJ("PNG エラー");
  box.icon = plat::BoxIcon::Error;
  plat::ShowBox(box);
}

// Decodes the PNG (or BMP) file into its memory unless it is already there.
// False when the file cannot be read or decoded.
bool DecodePair(const std::string& real, bool png) {
  PairMemory& m = png ? g_img.png : g_img.bmp;
  if (!m.name.empty() && SameName(m.name, real)) return true;
  ForgetPair(&m);
  std::vector<uint8_t> bytes;
  Page* colour = nullptr;
  Page* eight = nullptr;
  bool ok = ReadResource(real, &bytes);
  if (ok) ok = png ? DecodePng(bytes.data(), bytes.size(), &colour, &eight)
                   : DecodeBmp(bytes.data(), bytes.size(), &colour, &eight);
  if (!ok) {
    if (png) PngErrorBox();
    return false;
  }
  if (colour) colour->protect = true;
  if (eight) eight->protect = true;
  m.name = real;
  m.colour = colour;
  m.eight = eight;
  return true;
}

// The page of a decoded PNG or BMP that a name stands for: the alpha (8-bit)
// page for an alpha name; for a plain name the colour page, or for an 8-bit
// BMP its 8-bit page. An alpha name needs a colour page beside the 8-bit one.
const Page* PairPage(const std::string& base, bool png) {
  const bool alpha = IsAlphaName(base.c_str());
  const std::string real = (alpha ? Stem(base) : base) + (png ? ".png" : ".bmp");
  if (!DecodePair(real, png)) return nullptr;
  const PairMemory& m = png ? g_img.png : g_img.bmp;
  if (alpha) return m.colour ? m.eight : nullptr;
  return m.colour ? m.colour : m.eight;
}

CacheEntry* FindEntry(const std::string& key) {
  for (CacheEntry& e : g_img.cache)
    if (SameName(e.key, key)) return &e;
  return nullptr;
}

size_t CostOf(const Page* p) {
  return static_cast<size_t>(p->stride) * static_cast<size_t>(p->height) + (p->eight_bit ? 1652 : 628);
}

// Inserts the page at the front and evicts from the back while over budget.
// False when the page itself had to go (it is then handed back unprotected
// instead of released).
bool Insert(const std::string& key, const std::string& ext, Page* page) {
  page->protect = true;
  g_img.cache.push_front(CacheEntry{key, ext, CostOf(page), page});
  g_img.total += g_img.cache.front().cost;
  bool kept = true;
  while (g_img.total > g_img.budget && !g_img.cache.empty()) {
    CacheEntry& last = g_img.cache.back();
    g_img.total -= last.cost;
    if (last.page == page) {
      page->protect = false;
      kept = false;
    } else {
      ReleasePage(last.page, true);
    }
    g_img.cache.pop_back();
  }
  return kept;
}

Page* DecodeFile(const std::string& file);

// Replaces pure red pixels of a differential image by the base image's.
void ApplyDifferential(Page* page, const std::string& base) {
  if (base.empty() || g_img.base_depth >= kMaxBaseDepth) return;
  std::string base_file;
  if (!ResolveImage(base.c_str(), &base_file)) {
    base::RetryCancelBox(SJ("差分元画像[%s]が存在しません"), base.c_str());
    return;
  }
  ++g_img.base_depth;
  bool cached = false;
  Page* b = GetImage(base_file, &cached);
  --g_img.base_depth;
  if (!b) return;
  if (!b->eight_bit) {
    const int32_t w = std::min(page->width, b->width), h = std::min(page->height, b->height);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = Row(page, y);
      const uint8_t* s = Row(b, y);
      for (int32_t x = 0; x < w; ++x)
        if (d[x * 3] == 0 && d[x * 3 + 1] == 0 && d[x * 3 + 2] == 255) std::memcpy(d + x * 3, s + x * 3, 3);
    }
  }
  DropImage(b, cached);
}

Page* DecodeRctFile(const std::string& file) {
  std::vector<uint8_t> bytes;
  if (!ReadResource(file, &bytes)) return nullptr;
  if (bytes.size() >= 20) {
    g_img.rct_name = file;
    std::memset(g_img.rct_header, 0, sizeof g_img.rct_header);
    std::memcpy(g_img.rct_header, bytes.data(), std::min(bytes.size(), sizeof g_img.rct_header));
  }
  std::string base;
  Page* page = DecodeRct(bytes.data(), bytes.size(), g_img.key, &base);
  if (page) ApplyDifferential(page, base);
  return page;
}

Page* DecodeFile(const std::string& file) {
  const std::string ext = Extension(file);
  const std::string base = ImageBaseName(file.c_str());
  if (ExtIs(ext, ".png") || ExtIs(ext, ".bmp")) {
    const Page* src = PairPage(base, ExtIs(ext, ".png"));
    return src ? ClonePage(src) : nullptr;
  }
  if (ExtIs(ext, ".jpg")) {
    std::vector<uint8_t> bytes;
    return ReadResource(file, &bytes) ? DecodeJpeg(bytes.data(), bytes.size()) : nullptr;
  }
  if (ExtIs(ext, ".rct")) return DecodeRctFile(file);
  std::vector<uint8_t> bytes;
  if (!ReadResource(file, &bytes)) return nullptr;
  if (bytes.size() >= 20) {
    g_img.rct_name = file;
    std::memset(g_img.rct_header, 0, sizeof g_img.rct_header);
    std::memcpy(g_img.rct_header, bytes.data(), std::min(bytes.size(), sizeof g_img.rct_header));
  }
  return DecodeRc8(bytes.data(), bytes.size());
}

bool HeaderSize(const std::string& file, int32_t* w, int32_t* h) {
  if (!SameName(g_img.rct_name, file)) {
    std::vector<uint8_t> bytes;
    if (!ReadResource(file, &bytes, sizeof g_img.rct_header) || bytes.size() < 20) return false;
    g_img.rct_name = file;
    std::memset(g_img.rct_header, 0, sizeof g_img.rct_header);
    std::memcpy(g_img.rct_header, bytes.data(), bytes.size());
  }
  RctHeader hd;
  if (!ReadRctHeader(g_img.rct_header, sizeof g_img.rct_header, &hd, true)) return false;
  *w = hd.width;
  *h = hd.height;
  return true;
}

}  // namespace

std::string ImageBaseName(const char* name) {
  const char* start = name;
  for (const char* p = name; *p; p += plat::CharLen(p))
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  const char* dot = nullptr;
  const char* end = start;
  for (const char* p = start; *p; p += plat::CharLen(p)) {
    if (*p == '.') dot = p;
    end = p + plat::CharLen(p);
  }
  return std::string(start, dot ? dot : end);
}

bool IsAlphaName(const char* name) {
  const std::string base = ImageBaseName(name);
  const char* last = nullptr;
  for (const char* p = base.c_str(); *p; p += plat::CharLen(p)) last = p;
  return last && plat::CharLen(last) == 1 && *last == '_';
}

bool ResolveImage(const char* name, std::string* file) {
  const std::string base = ImageBaseName(name);
  if (const CacheEntry* e = FindEntry(base)) {
    *file = base + e->ext;
    return true;
  }
  if (g_img.memo_valid && SameName(g_img.memo_name, base)) {
    *file = g_img.memo_file;
    return true;
  }
  const bool alpha = IsAlphaName(base.c_str());
  for (const char* ext : kExtensions) {
    const bool pair = ExtIs(ext, ".png") || ExtIs(ext, ".bmp");
    bool present;
    if (pair && alpha) {
      present = vfs::Ffexists((Stem(base) + ext).c_str()) && PairPage(base, ExtIs(ext, ".png")) != nullptr;
    } else {
      present = vfs::Ffexists((base + ext).c_str()) != 0;
    }
    if (present) {
      *file = base + ext;
      g_img.memo_valid = true;
      g_img.memo_name = base;
      g_img.memo_file = *file;
      return true;
    }
  }
  g_img.memo_valid = false;
  return false;
}

Page* GetImage(const std::string& file, bool* cached) {
  const std::string key = ImageBaseName(file.c_str());
  ++g_img.lookups;
  for (auto it = g_img.cache.begin(); it != g_img.cache.end(); ++it) {
    if (!SameName(it->key, key)) continue;
    ++g_img.hits;
    g_img.cache.splice(g_img.cache.begin(), g_img.cache, it);
    *cached = true;
    return g_img.cache.front().page;
  }
  Page* page = DecodeFile(file);
  if (!page) return nullptr;
  *cached = Insert(key, Extension(file), page);
  return page;
}

void DropImage(Page* page, bool cached) {
  if (page && !cached) ReleasePage(page, true);
}

Page* LoadImagePage(const std::string& file) {
  bool cached = false;
  Page* p = GetImage(file, &cached);
  if (!p || !cached) return p;
  return ClonePage(p);
}

bool ImageIsFullColour(const std::string& file) {
  bool cached = false;
  Page* p = GetImage(file, &cached);
  bool full = p && !p->eight_bit;
  DropImage(p, cached);
  return full;
}

bool ImageSize(const std::string& file, int32_t* w, int32_t* h) {
  *w = *h = 0;
  if (const CacheEntry* e = FindEntry(ImageBaseName(file.c_str()))) {
    *w = e->page->width;
    *h = e->page->height;
    return true;
  }
  const std::string ext = Extension(file);
  if (ExtIs(ext, ".png") || ExtIs(ext, ".bmp")) {
    const Page* p = PairPage(ImageBaseName(file.c_str()), ExtIs(ext, ".png"));
    if (!p) return false;
    *w = p->width;
    *h = p->height;
    return true;
  }
  if (ExtIs(ext, ".jpg")) {
    if (!SameName(g_img.jpeg_name, file)) {
      std::vector<uint8_t> bytes;
      if (!ReadResource(file, &bytes) || !JpegSize(bytes.data(), bytes.size(), &g_img.jpeg_w, &g_img.jpeg_h))
        return false;
      g_img.jpeg_name = file;
    }
    *w = g_img.jpeg_w;
    *h = g_img.jpeg_h;
    return true;
  }
  return HeaderSize(file, w, h);
}

void SetScrambleKey(const char* text) {
  if (text && *text) base::BuildNameKey(text, g_img.key);
}

void SetImageCacheBudget(size_t bytes) { g_img.budget = bytes; }

void SetImageCacheBudgetFromMemory() {
  size_t avail = 0;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
    std::fclose(f);
    avail = static_cast<size_t>(kb) * 1024;
  }
  size_t budget = avail / 2;
  if (budget < 0x400000) budget = 0x400000;
  if (budget > 0x10000000) budget = 0x10000000;
  g_img.budget = budget;
}

ImageCacheStats GetImageCacheStats() {
  ImageCacheStats s;
  s.hit_percent = g_img.lookups ? static_cast<int>(g_img.hits * 100 / g_img.lookups) : 0;
  s.entries = static_cast<int>(g_img.cache.size());
  s.budget = g_img.budget;
  return s;
}

void ResetImageState() {
  for (CacheEntry& e : g_img.cache) ReleasePage(e.page, true);
  ForgetPair(&g_img.png);
  ForgetPair(&g_img.bmp);
  const size_t budget = g_img.budget;
  g_img = ImageState{};
  g_img.budget = budget;
}

}  // namespace gfx
