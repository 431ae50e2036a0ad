// Wave formats: the description of sample data shared by the sound file
// readers and the mixer device. It carries what a WAVEFORMATEX carries, plus
// the Microsoft ADPCM coefficient table read from the format's extension.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace snd {

constexpr uint16_t kTagPcm = 1;

struct WaveFormat {
  uint16_t tag = kTagPcm;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
  // ADPCM only: samples per block from the extension (0 when absent) and the
  // coefficient pairs, flattened (coef1, coef2, coef1, coef2, ...).
  uint16_t samples_per_block = 0;
  std::vector<int16_t> coefs;
};

// A PCM format: block align and bytes per second follow from the rest.
inline WaveFormat PcmFormat(int channels, int rate, int bits) {
  WaveFormat f;
  f.tag = kTagPcm;
  f.channels = static_cast<uint16_t>(channels);
  f.rate = static_cast<uint32_t>(rate);
  f.bits = static_cast<uint16_t>(bits);
  f.block_align = static_cast<uint16_t>(channels * bits / 8);
  f.bytes_per_sec = f.rate * f.block_align;
  return f;
}

// Frequencies a device buffer accepts (as DirectSound's limits).
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;

// True for PCM the mixer can play: 8- or 16-bit, mono or stereo, a rate in
// range and a block align that matches.
inline bool IsPlayablePcm(const WaveFormat& f) {
  return f.tag == kTagPcm && (f.bits == 8 || f.bits == 16) && (f.channels == 1 || f.channels == 2) &&
         f.rate >= kMinRate && f.rate <= kMaxRate && f.block_align == f.channels * f.bits / 8;
}

inline bool SamePcm(const WaveFormat& a, const WaveFormat& b) {
  return a.channels == b.channels && a.rate == b.rate && a.bits == b.bits;
}

// The byte value of silence in data of this format.
inline uint8_t SilenceByte(const WaveFormat& f) { return f.bits == 8 ? 0x80 : 0x00; }

// One frame of playable PCM at p as 16-bit-scale values: left and right, a
// mono sample on both sides.
inline void ReadPcmFrame(const uint8_t* p, const WaveFormat& f, int32_t* l, int32_t* r) {
  if (f.bits == 16) {
    int16_t s0, s1;
    std::memcpy(&s0, p, 2);
    if (f.channels == 2) {
      std::memcpy(&s1, p + 2, 2);
    } else {
      s1 = s0;
    }
    *l = s0;
    *r = s1;
  } else {
    *l = (static_cast<int32_t>(p[0]) - 128) * 256;
    *r = f.channels == 2 ? (static_cast<int32_t>(p[1]) - 128) * 256 : *l;
  }
}

}  // namespace snd
