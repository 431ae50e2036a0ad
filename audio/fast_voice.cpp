// Fast voice playback: halves the duration of a voice while keeping its
// pitch, by dropping every other stretch of about 256 to 510 samples, cut
// where the wave crosses zero downwards with the steepest drop.
#include <cstring>

#include "audio/stream.h"

namespace snd {
namespace {

constexpr size_t kMinBytes = 1024;
constexpr size_t kSearchFrom = 256;
constexpr size_t kSearchTo = 510;
constexpr size_t kWindow = 512;  // steps stop when fewer samples remain ahead
constexpr size_t kMinKept = 16;

// The cut point ahead of position p: the offset (256 ... 511) just after the
// steepest place where a sample >= 0 is followed by one < 0; 256 when there
// is none. The caller guarantees 512 samples ahead of p.
size_t CutPoint(const int16_t* s, size_t p) {
  size_t best = kSearchFrom;
  int best_drop = -1;
  for (size_t i = kSearchFrom; i <= kSearchTo; ++i) {
    int a = s[p + i], b = s[p + i + 1];
    if (a >= 0 && b < 0 && a - b > best_drop) {
      best_drop = a - b;
      best = i + 1;
    }
  }
  return best;
}

}  // namespace

void ShortenForFastVoice(std::vector<uint8_t>* bytes) {
  if (bytes->size() < kMinBytes) return;
  const size_t count = bytes->size() / 2;
  std::vector<int16_t> s(count);
  std::memcpy(s.data(), bytes->data(), count * 2);
  std::vector<int16_t> kept;
  kept.reserve(count / 2 + kWindow);
  size_t p = 0;
  bool skipping = true;
  while (count - p >= kWindow) {
    size_t cut = CutPoint(s.data(), p);
    if (!skipping) kept.insert(kept.end(), s.begin() + static_cast<std::ptrdiff_t>(p), s.begin() + static_cast<std::ptrdiff_t>(p + cut));
    p += cut;
    skipping = !skipping;
  }
  if (kept.size() <= kMinKept) return;
  bytes->resize(kept.size() * 2);
  std::memcpy(bytes->data(), kept.data(), kept.size() * 2);
}

}  // namespace snd
