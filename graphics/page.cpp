// The page store: page records, the registry of live pages (newest first) and
// the handle space that pages share with sprites.
#include "graphics/page.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/exit.h"


namespace gfx {
namespace {

struct HandleSlot {
  HandleKind kind;
  void* object;
};

// Pixel buffers of released pages, kept for reuse: a game releases and
// creates pages of the same few sizes all the time (backgrounds, work pages,
// image-cache copies), and a recycled buffer spares the fresh pages of
// memory the system would otherwise hand out one fault at a time.
struct SpareBuffer {
  size_t size;
  uint8_t* pixels;
};
constexpr size_t kSpareMinBytes = size_t{256} << 10;
constexpr size_t kSpareMaxTotal = size_t{48} << 20;
constexpr size_t kSpareGranule = size_t{64} << 10;

struct PageStore {
  Page* head = nullptr;
  int count = 0;
  std::unordered_map<int32_t, HandleSlot> handles;
  int32_t next_handle = kFirstHandle;
  static constexpr int32_t kFirstHandle = 0x1000;
  std::vector<SpareBuffer> spares;  // oldest first
  size_t spare_bytes = 0;
  // The spare buffers go with the store at exit (pages still live at exit
  // stay reachable through the registry).
  ~PageStore() {
    for (const SpareBuffer& b : spares) std::free(b.pixels);
  }
} g_store;

// The allocation size of a pixel buffer: the 32 spare bytes of the runtime's
// allocation rule, rounded up so that buffers of nearby sizes can be reused.
size_t BufferSize(size_t bytes) {
  size_t size = (bytes + 32 + 63) & ~size_t{63};
  if (size >= kSpareMinBytes) size = (size + kSpareGranule - 1) / kSpareGranule * kSpareGranule;
  return size;
}

// Pixel rows start on 64-byte boundaries so row loops vectorise cleanly.
uint8_t* AllocPixels(size_t bytes) {
  const size_t size = BufferSize(bytes);
  for (size_t i = g_store.spares.size(); i-- > 0;) {
    if (g_store.spares[i].size != size) continue;
    uint8_t* p = g_store.spares[i].pixels;
    g_store.spare_bytes -= size;
    g_store.spares.erase(g_store.spares.begin() + static_cast<ptrdiff_t>(i));
    return p;
  }
  void* p = std::aligned_alloc(64, size);
  if (!p) base::OutOfMemory("malloc");
  return static_cast<uint8_t*>(p);
}

void FreePixels(uint8_t* pixels, size_t bytes) {
  const size_t size = BufferSize(bytes);
  if (size < kSpareMinBytes || size > kSpareMaxTotal) {
    std::free(pixels);
    return;
  }
  while (!g_store.spares.empty() && g_store.spare_bytes + size > kSpareMaxTotal) {
    std::free(g_store.spares.front().pixels);
    g_store.spare_bytes -= g_store.spares.front().size;
    g_store.spares.erase(g_store.spares.begin());
  }
  g_store.spares.push_back(SpareBuffer{size, pixels});
  g_store.spare_bytes += size;
}

void GreyRamp(uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    palette[i * 4 + 0] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<uint8_t>(i);
    palette[i * 4 + 3] = 0;
  }
}

Page* NewPage(int32_t width, int32_t height, bool eight_bit, bool protect, bool clear) {
  if (width < 1 || height < 1) return nullptr;
  if (!PageSizeAllowed(width, height, eight_bit)) base::OutOfMemory("malloc");
  Page* p = new Page;
  p->width = width;
  p->height = height;
  p->stride = StrideFor(width, eight_bit);
  p->protect = protect;
  p->eight_bit = eight_bit;
  p->header.width = width;
  p->header.height = -height;
  p->header.bit_count = eight_bit ? 8 : 24;
  p->header.clr_used = eight_bit ? 256 : 0;
  size_t bytes = static_cast<size_t>(p->stride) * static_cast<size_t>(height);
  p->pixels = AllocPixels(bytes);
  if (clear) std::memset(p->pixels, 0, bytes);
  if (eight_bit) {
    p->palette = new uint8_t[1024];
    GreyRamp(p->palette);
  }
  p->handle = NewHandle(HandleKind::kPage, p);
  p->next = g_store.head;
  if (g_store.head) g_store.head->prev = p;
  g_store.head = p;
  ++g_store.count;
  return p;
}

void FreePage(Page* p) {
  if (p->prev) p->prev->next = p->next;
  else g_store.head = p->next;
  if (p->next) p->next->prev = p->prev;
  --g_store.count;
  FreeHandle(p->handle);
  FreePixels(p->pixels, static_cast<size_t>(p->stride) * static_cast<size_t>(p->height));
  delete[] p->palette;
  delete p;
}

}  // namespace

bool PageSizeAllowed(int32_t width, int32_t height, bool eight_bit) {
  if (width < 1 || height < 1) return false;
  const int64_t stride = ((eight_bit ? int64_t{width} : int64_t{width} * 3) + 3) & ~int64_t{3};
  return stride <= kMaxPageBytes / height;  // the product may not fit in 64 bits
}

Page* CreatePage24(int32_t w, int32_t h, bool protect) { return NewPage(w, h, false, protect, true); }
Page* CreatePage8(int32_t w, int32_t h, bool protect) { return NewPage(w, h, true, protect, true); }
Page* CreatePage24Raw(int32_t w, int32_t h, bool protect) { return NewPage(w, h, false, protect, false); }
Page* CreatePage8Raw(int32_t w, int32_t h, bool protect) { return NewPage(w, h, true, protect, false); }

Page* ClonePage(const Page* src, bool protect) {
  Page* p = NewPage(src->width, src->height, src->eight_bit, protect, false);
  if (!p) return nullptr;
  std::memcpy(p->pixels, src->pixels, static_cast<size_t>(src->stride) * static_cast<size_t>(src->height));
  if (src->eight_bit) std::memcpy(p->palette, src->palette, 1024);
  p->draw_mode = src->draw_mode;
  return p;
}

bool ReleasePage(Page* page, bool force) {
  if (!page) return false;
  if (page->protect && !force) return false;
  FreePage(page);
  return true;
}

void ReleasePageWithAlpha(Page* page) {
  if (!page) return;
  if (page->owns_alpha) {
    if (Page* a = FindPage(page->alpha)) ReleasePage(a);
  }
  ReleasePage(page);
}

Page* FindPage(int32_t handle) { return static_cast<Page*>(HandleObject(handle, HandleKind::kPage)); }

Page* AlphaPage(const Page* page) {
  if (!page || !page->alpha) return nullptr;
  Page* a = FindPage(page->alpha);
  if (!a || !a->eight_bit || a->width != page->width || a->height != page->height) return nullptr;
  return a;
}

Page* FirstPage() { return g_store.head; }

void ProtectAllPages() {
  for (Page* p = g_store.head; p; p = p->next) p->protect = true;
}

void ReleaseUnprotectedPages() {
  for (Page* p = g_store.head; p;) {
    Page* next = p->next;
    if (!p->protect) FreePage(p);
    p = next;
  }
}

void ReleaseAllPages() {
  while (g_store.head) FreePage(g_store.head);
  for (const SpareBuffer& b : g_store.spares) std::free(b.pixels);
  g_store.spares.clear();
  g_store.spare_bytes = 0;
}

int CountPages() { return g_store.count; }

int32_t NewHandle(HandleKind kind, void* object) {
  for (;;) {
    int32_t h = g_store.next_handle;
    g_store.next_handle = h == INT32_MAX ? PageStore::kFirstHandle : h + 1;
    if (g_store.handles.find(h) == g_store.handles.end()) {
      g_store.handles.emplace(h, HandleSlot{kind, object});
      return h;
    }
  }
}

void FreeHandle(int32_t handle) { g_store.handles.erase(handle); }

HandleKind KindOf(int32_t handle) {
  auto it = g_store.handles.find(handle);
  return it == g_store.handles.end() ? HandleKind::kNone : it->second.kind;
}

void* HandleObject(int32_t handle, HandleKind kind) {
  auto it = g_store.handles.find(handle);
  if (it == g_store.handles.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

}  // namespace gfx
