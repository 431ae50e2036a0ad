// Converting a loop or queued file to the format of the stream's device
// buffer (see stream.h). The buffer keeps the format of the stream's first
// file; a later file of another rate, channel count or sample size is
// remixed (mono to both sides, stereo to their mean) and resampled by linear
// interpolation as it streams, so that music whose intro and loop were
// mastered differently plays on. The converter is exact in length: a file of
// N frames gives ceil(N × rate out / rate in) frames, the first one its own
// first frame, so the join with the next file stays sample-exact.
#include <algorithm>
#include <cstring>

#include "audio/engine.h"
#include "audio/stream.h"

namespace snd {
namespace {

// One input frame as 16-bit-scale values, mixed to the output's channel
// count (v[1] is the right side, unused for mono output).
void ReadFrame(const uint8_t* p, const WaveFormat& from, int out_channels, int32_t* v) {
  ReadPcmFrame(p, from, &v[0], &v[1]);
  if (from.channels == 2 && out_channels == 1) v[0] = (v[0] + v[1]) / 2;
}

void WriteFrame(const int32_t* v, const WaveFormat& to, std::vector<uint8_t>* out) {
  for (int c = 0; c < to.channels; ++c) {
    int32_t x = std::clamp(v[c], -32768, 32767);
    if (to.bits == 8) {
      out->push_back(static_cast<uint8_t>((x >> 8) + 128));
    } else {
      out->push_back(static_cast<uint8_t>(x & 0xFF));
      out->push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
    }
  }
}

}  // namespace

void ResetConverter(PcmConverter* c, const WaveFormat& from) {
  *c = PcmConverter();
  c->from = from;
}

void ConvertPcm(PcmConverter* c, const WaveFormat& to, const uint8_t* in, size_t n, bool flush,
                std::vector<uint8_t>* out) {
  const int och = to.channels;
  const size_t in_frames = n / c->from.block_align;
  // The frames to interpolate between: the one held from the last call,
  // then this call's.
  std::vector<int32_t> f;
  f.reserve((in_frames + 1) * 2);
  if (c->have_prev) f.insert(f.end(), c->prev, c->prev + 2);
  for (size_t i = 0; i < in_frames; ++i) {
    int32_t v[2];
    ReadFrame(in + i * c->from.block_align, c->from, och, v);
    f.insert(f.end(), v, v + 2);
  }
  const uint64_t m = f.size() / 2;
  const uint64_t R = to.rate, S = c->from.rate;
  for (;;) {
    const uint64_t i = c->phase / R;
    if (i >= m || (i + 1 >= m && !flush)) break;
    const uint64_t j = std::min(i + 1, m - 1);  // past the end of a file its last frame holds
    const int64_t frac = static_cast<int64_t>(c->phase % R);
    int32_t v[2];
    for (int k = 0; k < 2; ++k) {
      const int64_t a = f[i * 2 + k], b = f[j * 2 + k];
      v[k] = static_cast<int32_t>(a + (b - a) * frac / static_cast<int64_t>(R));
    }
    WriteFrame(v, to, out);
    c->phase += S;
  }
  if (flush) {
    ResetConverter(c, c->from);
  } else if (m > 0) {
    std::memcpy(c->prev, &f[(m - 1) * 2], sizeof c->prev);
    c->have_prev = true;
    c->phase -= (m - 1) * R;
  }
}

bool FitForConversion(Source* next, const WaveFormat& to) {
  // Bytes of converted output per byte the reader produces.
  const double growth = double(to.bytes_per_sec) / double(next->output_format.bytes_per_sec);
  if (growth <= 1) return true;
  const uint32_t block = next->kind == ReaderKind::kWav ? next->source_format.block_align : 1u;
  const uint32_t reads_per_out = next->read_chunk ? next->output_chunk / next->read_chunk : 1;
  uint32_t read = static_cast<uint32_t>(next->read_chunk / growth);
  read = std::max(read - read % block, block);
  // A block that alone converts to more than half the device buffer (an
  // ADPCM file of a very low rate under a fast stream) cannot be streamed.
  if (double(read) * reads_per_out * growth > kBufferSize / 2) return false;
  next->read_chunk = read;
  next->output_chunk = read * reads_per_out;
  return true;
}

}  // namespace snd
