/*
 * Writes the capture and stream report requested through environment variables.
 * StartReportFromEnvironment starts a capture only when VELNOR_SOUND_CAPTURE is set. FinishReport
 * then prints each stream's info to standard error when VELNOR_SOUND_STREAMS begins with '1'.
 * After that it writes the captured samples as a 16-bit stereo 44.1 kHz WAV file.
 */
#include "audio/sound_report.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/device.h"
#include "audio/engine.h"
#include "platform/file.h"

namespace snd {
namespace {

// Appends the low `bytes` bytes of v, least significant first: Put(s, 0x1234, 2) appends 0x34 then
// 0x12.
void Put(std::string* s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void WriteCapture(const char* path) {
  std::vector<int16_t> pcm = TakeCapture();
  std::string w = "RIFF";
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16) and the
  // data header (8), plus the sample bytes. So 1000 samples give 36 + 2000 = 2036.
  Put(&w, static_cast<uint32_t>(36 + pcm.size() * 2), 4);
  w += "WAVEfmt ";
  Put(&w, 16, 4);
  Put(&w, 1, 2);
  Put(&w, 2, 2);
  Put(&w, 44100, 4);
  // Byte rate and block align follow from 2 channels of 2 bytes each: 44100 × 4 = 176400 bytes per
  // second, 4 bytes per frame.
  Put(&w, 44100 * 4, 4);
  Put(&w, 4, 2);
  Put(&w, 16, 2);
  w += "data";
  Put(&w, static_cast<uint32_t>(pcm.size() * 2), 4);
  for (int16_t v : pcm) Put(&w, static_cast<uint16_t>(v), 2);
  plat::WriteFileAtomic(path, w.data(), w.size(), false);
}

}  // namespace

void StartReportFromEnvironment() {
  if (std::getenv("VELNOR_SOUND_CAPTURE")) StartCapture(44100ull * 120);
}

void FinishReport() {
  const char* streams = std::getenv("VELNOR_SOUND_STREAMS");
  if (streams && *streams == '1') {
    for (int32_t id : StreamIds()) {
      StreamInfo i;
      // A stream whose info cannot be read is left out of the report.
      if (!GetStreamInfo(id, &i)) continue;
      std::fprintf(stderr, "stream %s loop=%s volume=%d repeat=%d status=%d\n", i.file.c_str(), i.loop_file.c_str(),
                   i.volume, i.loop, StreamStatus(id));
    }
  }
  // The variable's value is the output path, and the capture is written only here, at the end.
  if (const char* capture = std::getenv("VELNOR_SOUND_CAPTURE")) WriteCapture(capture);
}

}  // namespace snd
