// The WAV reader: walks the RIFF chunks to the fmt and data chunks, then
// reads the data in chunks, opening the resource again for every read. PCM is
// passed through; any other format tag is decoded as Microsoft ADPCM.
#include <cstring>

#include "audio/stream.h"
#include "base/bytes.h"
#include "fs/fs.h"

namespace snd {
namespace {

// A fmt chunk is a few dozen bytes; anything past this is not a sound file.
constexpr uint32_t kMaxFmtChunk = 65536;
constexpr uint32_t kPcmChunk = 35280;   // 0.2 s of 44.1 kHz 16-bit stereo
constexpr uint32_t kAdpcmChunk = 8820;  // read size; decodes to about four times as much

// Reads a fmt chunk body (WAVEFORMATEX and, for ADPCM, its extension).
bool ParseFmt(const std::vector<uint8_t>& body, WaveFormat* f) {
  base::ByteCursor c(body);
  if (!c.has(16)) return false;
  *f = WaveFormat();
  f->tag = c.u16();
  f->channels = c.u16();
  f->rate = c.u32();
  f->bytes_per_sec = c.u32();
  f->block_align = c.u16();
  f->bits = c.u16();
  if (!c.has(2)) return true;
  // Two statements: as arguments of one call, left() could be taken before
  // the size field is read and count its two bytes twice.
  const size_t claimed = c.u16();
  size_t ext_size = std::min<size_t>(claimed, c.left());
  base::ByteCursor ext(c.data + c.pos, ext_size);
  if (ext_size < 4) return true;
  f->samples_per_block = ext.u16();
  // The pair count is believed only as far as the chunk holds pairs.
  size_t pairs = std::min<size_t>(ext.u16(), ext.left() / 4);
  for (size_t i = 0; i < pairs; ++i) {
    f->coefs.push_back(ext.i16());
    f->coefs.push_back(ext.i16());
  }
  return true;
}

}  // namespace

bool ParseWavHeader(vfs::FfFile* f, WavHeader* out) {
  uint8_t riff[12];
  if (vfs::FfRead(f, riff, 12) != 12) return false;
  bool have_fmt = false;
  for (;;) {
    uint8_t h[8];
    if (vfs::FfRead(f, h, 8) != 8) return false;
    uint32_t size = base::GetU32(h + 4);
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size > kMaxFmtChunk) return false;
      std::vector<uint8_t> body(size);
      if (vfs::FfRead(f, body.data(), size) != size || !ParseFmt(body, &out->format)) return false;
      have_fmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!have_fmt || out->format.block_align == 0) return false;
      out->data_offset = vfs::FfTell(f);
      // A size that claims more than the file holds is cut to what is there.
      int64_t size64 = std::min<int64_t>(size, f->size - out->data_offset);
      out->data_size = size64 - size64 % out->format.block_align;
      return true;
    } else if (!vfs::FfSeek(f, size, SEEK_CUR)) {
      return false;
    }
  }
}

bool SetupWavSource(const WavHeader& h, Source* out) {
  const WaveFormat& f = h.format;
  out->source_format = f;
  if (f.tag == kTagPcm) {
    if (!IsPlayablePcm(f)) return false;
    out->read_chunk = out->output_chunk = kPcmChunk - kPcmChunk % f.block_align;
    out->output_format = PcmFormat(f.channels, static_cast<int>(f.rate), f.bits);
    return true;
  }
  if ((f.channels != 1 && f.channels != 2) || f.rate < kMinRate || f.rate > kMaxRate || f.block_align < 7 * f.channels)
    return false;
  out->read_chunk = kAdpcmChunk - kAdpcmChunk % f.block_align;
  if (out->read_chunk == 0) out->read_chunk = f.block_align;  // a block larger than the read size: one block
  out->output_chunk = 4 * out->read_chunk;
  out->output_format = PcmFormat(f.channels, static_cast<int>(f.rate), 16);
  return true;
}

int WavOpen(const std::string& name, Source* out) {
  if (name.find(".wav") == std::string::npos) return -1;
  vfs::FfFile* f = vfs::FfopenTry(name.c_str(), "rb");
  if (!f) return 1;
  WavHeader h;
  bool ok = ParseWavHeader(f, &h);
  vfs::FfClose(f);
  Source src;
  if (!ok || !SetupWavSource(h, &src)) return 1;
  src.kind = ReaderKind::kWav;
  src.name = name;
  src.data_offset = h.data_offset;
  src.data_size = h.data_size;
  src.read_pos = 0;
  *out = src;
  return 0;
}

bool WavRead(Stream* s, int k, std::vector<uint8_t>* out) {
  Source& src = s->src;
  int64_t n = std::min<int64_t>(static_cast<int64_t>(k) * src.read_chunk, src.data_size - src.read_pos);
  bool ok = false;
  if (n > 0) {
    std::vector<uint8_t> raw(static_cast<size_t>(n));
    vfs::FfFile* f = vfs::FfopenTry(src.name.c_str(), "rb");
    bool read = f && vfs::FfSeek(f, src.data_offset + src.read_pos, SEEK_SET) &&
                vfs::FfRead(f, raw.data(), raw.size()) == raw.size();
    if (f) vfs::FfClose(f);
    if (read && src.source_format.tag == kTagPcm) {
      out->swap(raw);
      ok = true;
    } else if (read) {
      std::vector<int16_t> pcm(raw.size() * 2);
      size_t samples = DecodeMsAdpcm(raw.data(), raw.size(), src.source_format, pcm.data());
      out->resize(samples * 2);
      if (samples) std::memcpy(out->data(), pcm.data(), samples * 2);
      ok = samples > 0;
    }
  }
  if (!ok) out->assign(static_cast<size_t>(k) * src.read_chunk, SilenceByte(src.output_format));
  src.read_pos += n;
  if (src.read_pos >= src.data_size) {
    src.read_pos = 0;
    EndOfFile(s);  // may replace s->src
  }
  return true;
}

}  // namespace snd
