// Helpers shared by the graphics tests: files, small pages made from
// literal pixels, and scratch folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/page.h"

namespace gfxtest {

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<std::string> ListFolder(const std::string& folder, const std::string& suffix);

// A fresh folder under the system's temporary folder, removed with its
// contents by the destructor.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::string path;
};

// A 24-bit page whose pixels are given as 0x00BBGGRR colour values, row by row.
gfx::Page* Page24(int32_t w, int32_t h, const std::vector<uint32_t>& colours);
// An 8-bit page with the given indices (grey ramp palette).
gfx::Page* Page8(int32_t w, int32_t h, const std::vector<uint8_t>& values);
// The colour value of a 24-bit pixel, or the index of an 8-bit pixel.
uint32_t At(const gfx::Page* p, int32_t x, int32_t y);
// A deterministic pseudo-random 24-bit page with flat areas and noise.
gfx::Page* TestImage24(int32_t w, int32_t h, uint32_t seed);
gfx::Page* TestImage8(int32_t w, int32_t h, uint32_t seed);
bool SamePixels(const gfx::Page* a, const gfx::Page* b);

}  // namespace gfxtest
