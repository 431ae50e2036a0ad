// Fuzzes the WAV reader: the RIFF chunk walk over an in-memory resource,
// the chunk sizes it derives, and Microsoft ADPCM decoding of the data it
// finds, with the output buffer sized as the reader sizes it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio/stream.h"
#include "fs/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!fp) return 0;
  vfs::FfFile f;
  f.fp = fp;
  f.size = static_cast<int64_t>(size);
  snd::WavHeader h;
  snd::Source src;
  if (snd::ParseWavHeader(&f, &h) && snd::SetupWavSource(h, &src)) {
    // As the reader does: whole read chunks of the data, clamped to it.
    for (int64_t pos = 0; pos < h.data_size; pos += src.read_chunk) {
      int64_t n = std::min<int64_t>(src.read_chunk, h.data_size - pos);
      const uint8_t* block = data + h.data_offset + pos;
      if (h.format.tag != snd::kTagPcm) {
        std::vector<int16_t> pcm(static_cast<size_t>(n) * 2);
        size_t samples = snd::DecodeMsAdpcm(block, static_cast<size_t>(n), h.format, pcm.data());
        if (samples > pcm.size() || samples * 2 > src.output_chunk) __builtin_trap();
      }
    }
  }
  std::fclose(fp);
  return 0;
}
