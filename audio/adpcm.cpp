// Microsoft ADPCM (WAVE format tag 2): blocks of a 7-byte header per channel
// (predictor index, delta, two history samples, the older first on output),
// then 4-bit codes, high nibble first, channels interleaved nibble by nibble.
#include <algorithm>

#include "audio/stream.h"

namespace snd {
namespace {

const int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMinDelta = 16;
// Hostile blocks can grow the delta threefold per code; held below the point
// where the adaptation product would overflow (no real stream comes close).
constexpr int kMaxDelta = 0x7FFFFFFF / 768;

struct ChannelState {
  int coef1, coef2;
  int delta;
  int sample1, sample2;  // the newest and the one before it
};

inline int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

inline int16_t DecodeNibble(ChannelState* c, int code) {
  int signed_code = code >= 8 ? code - 16 : code;
  // The prediction is a fixed-point product with 8 fractional bits; the
  // shift floors, as the reference encoder and decoder do.
  int64_t predicted = (static_cast<int64_t>(c->sample1) * c->coef1 + static_cast<int64_t>(c->sample2) * c->coef2) >> 8;
  int sample = static_cast<int>(std::clamp<int64_t>(predicted + static_cast<int64_t>(signed_code) * c->delta, -32768, 32767));
  c->delta = std::clamp((kAdaptation[code] * c->delta) >> 8, kMinDelta, kMaxDelta);
  c->sample2 = c->sample1;
  c->sample1 = sample;
  return static_cast<int16_t>(sample);
}

}  // namespace

size_t DecodeMsAdpcm(const uint8_t* src, size_t n, const WaveFormat& fmt, int16_t* out) {
  const int ch = fmt.channels;
  const size_t block = fmt.block_align;
  const size_t pairs = fmt.coefs.size() / 2;
  if ((ch != 1 && ch != 2) || block < static_cast<size_t>(7 * ch)) return 0;
  // Frames per block: the two header samples plus one per code; the format
  // may declare fewer (the rest of the block is padding).
  const size_t max_frames = 2 + (block - 7 * ch) * 2 / ch;
  size_t frames = max_frames;
  if (fmt.samples_per_block >= 2 && fmt.samples_per_block < max_frames) frames = fmt.samples_per_block;
  size_t written = 0;
  for (size_t at = 0; at + block <= n; at += block) {
    const uint8_t* b = src + at;
    ChannelState st[2];
    for (int c = 0; c < ch; ++c) {
      size_t predictor = b[c];
      if (predictor >= pairs) return 0;
      st[c].coef1 = fmt.coefs[2 * predictor];
      st[c].coef2 = fmt.coefs[2 * predictor + 1];
      st[c].delta = std::min<int>(Le16(b + ch + 2 * c), kMaxDelta);
      st[c].sample1 = Le16(b + 3 * ch + 2 * c);
      st[c].sample2 = Le16(b + 5 * ch + 2 * c);
    }
    for (int c = 0; c < ch; ++c) out[written++] = static_cast<int16_t>(st[c].sample2);
    for (int c = 0; c < ch; ++c) out[written++] = static_cast<int16_t>(st[c].sample1);
    const uint8_t* codes = b + 7 * ch;
    const size_t code_count = (frames - 2) * ch;
    for (size_t i = 0; i < code_count; ++i) {
      int code = i % 2 == 0 ? codes[i / 2] >> 4 : codes[i / 2] & 0x0F;
      out[written++] = DecodeNibble(&st[i % ch], code);
    }
  }
  return written;
}

}  // namespace snd
