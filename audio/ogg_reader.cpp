// The Ogg Vorbis reader, on libogg and libvorbis: the headers are parsed
// when the file opens, then pages are fed in 4096-byte pieces (the resource
// opened again for every piece) and decoded to 16-bit PCM on demand. At the
// end of the physical stream the end-of-file rule decides what follows.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

#include "audio/stream.h"
#include "fs/fs.h"

namespace snd {

struct OggReader {
  ogg_sync_state oy;
  ogg_stream_state os;
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  bool stream_ready = false;
  bool synthesis_ready = false;
  std::string name;
  int64_t size = 0;
  int64_t consumed = 0;   // bytes of the file fed to the sync layer
  bool eos = false;       // the end-of-stream page has been taken in
  bool ended = false;     // the file ended and nothing follows
  std::vector<uint8_t> leftover;
};

namespace {

constexpr size_t kPiece = 4096;
constexpr uint32_t kOggChunk = 35280;
// The first page must start within this many bytes (a page is at most
// 65307 bytes), so that a large file of something else is refused quickly.
constexpr int64_t kFirstPageWithin = 65536 + 4096;

enum class Feed { kFed, kEndOfData, kReadError };

Feed FeedPiece(OggReader* r) {
  if (r->consumed >= r->size) return Feed::kEndOfData;
  size_t want = static_cast<size_t>(std::min<int64_t>(kPiece, r->size - r->consumed));
  char* buf = ogg_sync_buffer(&r->oy, static_cast<long>(want));
  if (!buf) return Feed::kReadError;
  vfs::FfFile* f = vfs::FfopenTry(r->name.c_str(), "rb");
  bool ok = f && vfs::FfSeek(f, r->consumed, SEEK_SET) && vfs::FfRead(f, buf, want) == want;
  if (f) vfs::FfClose(f);
  if (!ok) return Feed::kReadError;
  ogg_sync_wrote(&r->oy, static_cast<long>(want));
  r->consumed += static_cast<int64_t>(want);
  return Feed::kFed;
}

bool ParseHeaders(OggReader* r) {
  ogg_sync_init(&r->oy);
  vorbis_info_init(&r->vi);
  vorbis_comment_init(&r->vc);
  ogg_page og;
  ogg_packet op;
  while (ogg_sync_pageout(&r->oy, &og) != 1) {
    if (r->consumed >= kFirstPageWithin || FeedPiece(r) != Feed::kFed) return false;
  }
  ogg_stream_init(&r->os, ogg_page_serialno(&og));
  r->stream_ready = true;
  if (ogg_stream_pagein(&r->os, &og) < 0 || ogg_stream_packetout(&r->os, &op) != 1 ||
      vorbis_synthesis_headerin(&r->vi, &r->vc, &op) < 0)
    return false;
  int headers = 1;
  while (headers < 3) {
    int res = ogg_sync_pageout(&r->oy, &og);
    if (res == 0) {
      if (FeedPiece(r) != Feed::kFed) return false;
      continue;
    }
    if (res < 0 || ogg_stream_pagein(&r->os, &og) < 0) continue;  // damaged bytes, or another stream's page
    while (headers < 3) {
      res = ogg_stream_packetout(&r->os, &op);
      if (res == 0) break;
      if (res < 0 || vorbis_synthesis_headerin(&r->vi, &r->vc, &op) < 0) return false;
      ++headers;
    }
  }
  if (vorbis_synthesis_init(&r->vd, &r->vi) != 0) return false;
  vorbis_block_init(&r->vd, &r->vb);
  r->synthesis_ready = true;
  return true;
}

void AppendPcm(float** pcm, int channels, int frames, std::vector<uint8_t>* out) {
  size_t at = out->size();
  out->resize(at + static_cast<size_t>(frames) * channels * 2);
  uint8_t* dst = out->data() + at;
  for (int j = 0; j < frames; ++j) {
    for (int c = 0; c < channels; ++c) {
      int16_t s = FloatToPcm16(pcm[c][j]);
      std::memcpy(dst, &s, 2);
      dst += 2;
    }
  }
}

// Reopens the current file from its start. False when it cannot be read.
bool RestartFile(Stream* s) {
  Source fresh;
  if (OggOpen(s->src.name, &fresh) != 0) return false;
  CloseSource(&s->src);
  s->src = fresh;
  return true;
}

}  // namespace

int16_t FloatToPcm16(float v) {
  float x = v * 32767.0f;
  if (x >= 32767.0f) return 32767;
  if (x <= -32768.0f) return -32768;
  if (x != x) return 0;  // NaN from a damaged packet
  return static_cast<int16_t>(x);
}

void FreeOggReader(OggReader* r) {
  if (!r) return;
  if (r->synthesis_ready) {
    vorbis_block_clear(&r->vb);
    vorbis_dsp_clear(&r->vd);
  }
  if (r->stream_ready) ogg_stream_clear(&r->os);
  vorbis_comment_clear(&r->vc);
  vorbis_info_clear(&r->vi);
  ogg_sync_clear(&r->oy);
  delete r;
}

int OggOpen(const std::string& name, Source* out) {
  if (name.find(".ogg") == std::string::npos) return -1;
  vfs::FfFile* f = vfs::FfopenTry(name.c_str(), "rb");
  if (!f) return 1;
  OggReader* r = new OggReader;
  r->name = name;
  r->size = f->size;
  vfs::FfClose(f);
  bool ok = ParseHeaders(r) && (r->vi.channels == 1 || r->vi.channels == 2) && r->vi.rate >= kMinRate &&
            r->vi.rate <= kMaxRate;
  if (!ok) {
    FreeOggReader(r);
    return 1;
  }
  Source src;
  src.kind = ReaderKind::kOgg;
  src.name = name;
  src.output_format = PcmFormat(r->vi.channels, static_cast<int>(r->vi.rate), 16);
  src.source_format = src.output_format;
  src.read_chunk = src.output_chunk = kOggChunk;
  src.ogg = r;
  *out = src;
  return 0;
}

bool OggDecode(Stream* s, size_t n, std::vector<uint8_t>* out) {
  OggReader* r = s->src.ogg;
  out->clear();
  if (!r->leftover.empty()) {
    out->swap(r->leftover);
  } else if (r->ended && s->loop == 0) {
    out->assign(n, 0);
    return true;
  } else {
    int ends_without_output = 0;  // an empty file that loops must not spin here
    while (out->size() < n && s->src.kind == ReaderKind::kOgg) {
      r = s->src.ogg;
      const int channels = r->vi.channels;
      float** pcm;
      int frames = vorbis_synthesis_pcmout(&r->vd, &pcm);
      if (frames > 0) {
        frames = std::min(frames, 4096 / channels);
        AppendPcm(pcm, channels, frames, out);
        vorbis_synthesis_read(&r->vd, frames);
        ends_without_output = 0;
        continue;
      }
      ogg_packet op;
      int res = ogg_stream_packetout(&r->os, &op);
      if (res == 1) {
        if (vorbis_synthesis(&r->vb, &op) == 0) vorbis_synthesis_blockin(&r->vd, &r->vb);
        continue;
      }
      if (res < 0) continue;  // a gap in the packets: go on with the next
      if (!r->eos) {
        ogg_page og;
        res = ogg_sync_pageout(&r->oy, &og);
        if (res == 1) {
          if (ogg_stream_pagein(&r->os, &og) == 0 && ogg_page_eos(&og)) r->eos = true;
          continue;
        }
        if (res < 0) continue;  // damaged bytes skipped
        Feed fed = FeedPiece(r);
        if (fed == Feed::kFed) continue;
        if (fed == Feed::kReadError) return false;
        // The data ran out without an end-of-stream page: the file ends here.
      }
      if (++ends_without_output > 2) break;
      const WaveFormat before = s->src.output_format;
      EofAction a = EndOfFile(s);
      // A file of another format is converted on its own: this read ends here.
      if (a == EofAction::kSwitched && !SamePcm(s->src.output_format, before)) break;
      if (a == EofAction::kRestart && !RestartFile(s)) a = EofAction::kEnded;
      if (a == EofAction::kEnded) {
        if (s->stop_time == kNoTime) s->stop_time = kTimeToCompute;
        s->src.ogg->ended = true;
        break;
      }
    }
  }
  if (s->src.kind == ReaderKind::kOgg && out->size() > 4 * n) {
    s->src.ogg->leftover.assign(out->begin() + static_cast<std::ptrdiff_t>(4 * n), out->end());
    out->resize(4 * n);
  }
  return true;
}

}  // namespace snd
