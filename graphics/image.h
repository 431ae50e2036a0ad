// Images by name: scripts name an image by a bare name ("bg01", "chara_a");
// it is resolved to one file by trying a fixed list of extensions through the
// search folders, decoded into pages, and kept in a memory-bounded cache.
//
// A name ending in "_" is an alpha name: for PNG and BMP it designates the
// alpha channel of the image without the "_"; for JPEG, RCT and RC8 it is an
// ordinary file (usually the RC8 transparency image of an RCT image).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/page.h"

namespace gfx {

// The file-name part of a name, without folder and extension.
std::string ImageBaseName(const char* name);
// True when the file-name part ends in "_".
bool IsAlphaName(const char* name);

// Resolves a name to "base.ext"; false when no candidate exists.
bool ResolveImage(const char* name, std::string* file);

// A new unprotected page holding the resolved image (a copy of the cache
// entry when cached). Null when the file cannot be decoded.
Page* LoadImagePage(const std::string& file);
// The cached page itself (*cached true; do not release it), or a freshly
// decoded page that the caller releases with DropImage. Null on failure.
Page* GetImage(const std::string& file, bool* cached);
void DropImage(Page* page, bool cached);
// 1 when the resolved image decodes to a 24-bit page.
bool ImageIsFullColour(const std::string& file);
// Width and height without a full decode where the format allows; false when
// the file gives no size.
bool ImageSize(const std::string& file, int32_t* width, int32_t* height);

// The scramble key of "TS" images, built from a text (pic_set_key). Until a
// key is set the key is all zero bytes, which leaves the data as it is.
void SetScrambleKey(const char* text);

// The cache budget: half the memory available now, 4 MiB to 256 MiB.
void SetImageCacheBudgetFromMemory();
void SetImageCacheBudget(size_t bytes);
struct ImageCacheStats {
  int hit_percent = 0;  // hits × 100 / lookups, 0 before the first lookup
  int entries = 0;
  size_t budget = 0;
};
ImageCacheStats GetImageCacheStats();

// Forgets the cache, the decoder memories and the resolution memo, releasing
// their pages (program end, tests).
void ResetImageState();

// The largest resource the image loaders read into memory.
constexpr int64_t kMaxImageFileBytes = int64_t{1} << 30;

}  // namespace gfx
