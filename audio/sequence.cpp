// File sequencing shared by both readers: producing a stream's next chunks,
// and the end-of-file rule that moves from a first file to its loop file, to
// a queued replacement, back to the start, or to the stream's end.
#include <algorithm>
#include <cstring>

#include "audio/stream.h"
#include "platform/cp932.h"

namespace snd {
namespace {

// Marks the stream's end: its status turns to ended once the audio written
// so far has played, and a stream that does not loop then stops.
void MarkEnd(Stream* s, bool stop) {
  if (!s->ended && s->end_time == kNoTime) s->end_time = kTimeToCompute;
  if ((stop || s->loop == 0) && s->stop_time == kNoTime) s->stop_time = kTimeToCompute;
}

// Opens the next file of the sequence in place of the current one. The
// device buffer keeps its format: a file whose PCM differs is converted to
// it as it is read (ProduceChunks).
bool SwitchTo(Stream* s, const std::string& name) {
  Source next;
  if (!OpenSource(name, &next)) return false;
  if (!SamePcm(next.output_format, s->output_format) && !FitForConversion(&next, s->output_format)) {
    CloseSource(&next);
    return false;
  }
  CloseSource(&s->src);
  s->src = next;
  return true;
}

}  // namespace

std::string LowerName(const char* name) {
  std::string out;
  for (const char* p = name; *p;) {
    int len = plat::CharLen(p);
    if (out.size() + static_cast<size_t>(len) > 259) break;
    if (len == 1 && *p >= 'A' && *p <= 'Z') out += static_cast<char>(*p - 'A' + 'a');
    else out.append(p, static_cast<size_t>(len));
    p += len;
  }
  return out;
}

void CloseSource(Source* src) {
  FreeOggReader(src->ogg);
  *src = Source();
}

bool OpenSource(const std::string& name, Source* out) {
  if (WavOpen(name, out) == 0) return true;
  return OggOpen(name, out) == 0;
}

EofAction EndOfFile(Stream* s) {
  if (!s->queued_file.empty() && (s->loop_file.empty() || s->in_loop)) {
    s->loop = s->queued_loop;
    s->file = s->queued_file;
    s->loop_file = s->queued_loop_file;
    s->queued_file.clear();
    s->queued_loop_file.clear();
    s->in_loop = false;
    if (s->end_time == kNoTime) s->end_time = kTimeToCompute;
    if (SwitchTo(s, s->file)) return EofAction::kSwitched;
    MarkEnd(s, true);
    return EofAction::kEnded;
  }
  if (!s->loop_file.empty() && !s->in_loop && s->loop != 0) {
    s->in_loop = true;
    if (SwitchTo(s, s->loop_file)) return EofAction::kSwitched;
    MarkEnd(s, true);
    return EofAction::kEnded;
  }
  MarkEnd(s, false);
  return s->loop != 0 ? EofAction::kRestart : EofAction::kEnded;
}

namespace {

// About 0.2 s of the buffer's format, whole frames: what one chunk of
// converted output gives at most.
uint32_t ConvertedChunk(const WaveFormat& f) {
  uint32_t n = f.bytes_per_sec / 5;
  return std::max<uint32_t>(n - n % f.block_align, f.block_align);
}

// Moves up to k chunks of converted frames to out.
void TakeConverted(Stream* s, int k, std::vector<uint8_t>* out) {
  size_t n = std::min<size_t>(s->converted.size(), size_t{ConvertedChunk(s->output_format)} * static_cast<size_t>(k));
  out->assign(s->converted.begin(), s->converted.begin() + static_cast<std::ptrdiff_t>(n));
  s->converted.erase(s->converted.begin(), s->converted.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

void ProduceChunks(Stream* s, int k, std::vector<uint8_t>* out) {
  out->clear();
  bool ok = false;
  if (!s->converted.empty()) {
    // What an earlier read converted goes first, so the order holds when
    // the next file needs no conversion.
    TakeConverted(s, k, out);
    ok = true;
  } else if (s->stop_time == kNoTime) {
    const WaveFormat read_as = s->src.output_format;
    if (s->src.kind == ReaderKind::kWav) ok = WavRead(s, k, out);
    else if (s->src.kind == ReaderKind::kOgg) ok = OggDecode(s, static_cast<size_t>(k) * s->src.output_chunk, out);
    if (ok && !SamePcm(read_as, s->output_format)) {
      if (!SamePcm(s->convert.from, read_as)) ResetConverter(&s->convert, read_as);
      // The file ended in this read when another format follows it.
      const bool last = !SamePcm(s->src.output_format, read_as);
      ConvertPcm(&s->convert, s->output_format, out->data(), out->size(), last, &s->converted);
      TakeConverted(s, k, out);
    }
  }
  if (!ok || out->empty()) out->assign(static_cast<size_t>(k) * s->src.output_chunk, SilenceByte(s->output_format));
  if (s->fast_voice && s->output_format.channels == 1 && s->output_format.bits == 16) ShortenForFastVoice(out);
}

}  // namespace snd
