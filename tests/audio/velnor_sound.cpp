// The velnor program with the sound subsystem wired in as start-up wires it,
// for end-to-end runs of scripts that use sound. Two test outputs:
//   VELNOR_SOUND_CAPTURE=FILE  the mixed output of the whole run, as a WAV
//   at the end, one line per stream still in the table on standard error:
//   "stream <file> loop=<file> volume=<v> repeat=<0|-1> status=<s>"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/device.h"
#include "audio/engine.h"
#include "audio/sound.h"
#include "host/startup.h"
#include "platform/file.h"
#include "runtime/builtin.h"
#include "runtime/hash.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace {

void Put(std::string* s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void WriteCapture(const char* path) {
  std::vector<int16_t> pcm = snd::TakeCapture();
  std::string w = "RIFF";
  Put(&w, static_cast<uint32_t>(36 + pcm.size() * 2), 4);
  w += "WAVEfmt ";
  Put(&w, 16, 4);
  Put(&w, 1, 2);
  Put(&w, 2, 2);
  Put(&w, 44100, 4);
  Put(&w, 44100 * 4, 4);
  Put(&w, 4, 2);
  Put(&w, 16, 2);
  w += "data";
  Put(&w, static_cast<uint32_t>(pcm.size() * 2), 4);
  for (int16_t v : pcm) Put(&w, static_cast<uint16_t>(v), 2);
  plat::WriteFileAtomic(path, w.data(), w.size(), false);
}

// Script controls these tests need that the runtime may not provide yet;
// the runtime's own handlers win once they are registered.
rt::BuiltinStatus SkipMode4(rt::Args&) {
  rt::SetSkipMode(4);
  return rt::Done(0);
}
rt::BuiltinStatus GetTime(rt::Args&) { return rt::Done(rt::VmNow()); }

void RegisterMissingControls() {
  rt::RegisterRuntimeBuiltins();
  if (!rt::FindBuiltin(rt::NameCrc32("skip_mode_4"))) rt::RegisterBuiltin("skip_mode_4", SkipMode4);
  if (!rt::FindBuiltin(rt::NameCrc32("get_time"))) rt::RegisterBuiltin("get_time", GetTime);
}

}  // namespace

int main(int argc, char** argv) {
  host::Options options;
  if (!host::ParseOptions(argc, argv, &options)) return 2;
  snd::RegisterAudioBuiltins();
  RegisterMissingControls();
  rt::g_seams.keep_sound_playing = snd::KeepSoundPlaying;
  const char* capture = std::getenv("VELNOR_SOUND_CAPTURE");
  if (capture) snd::StartCapture(44100ull * 120);
  int code = host::RunProgram(options);
  for (int32_t id : snd::StreamIds()) {
    snd::StreamInfo i;
    if (!snd::GetStreamInfo(id, &i)) continue;
    std::fprintf(stderr, "stream %s loop=%s volume=%d repeat=%d status=%d\n", i.file.c_str(), i.loop_file.c_str(),
                 i.volume, i.loop, snd::StreamStatus(id));
  }
  snd::ShutdownSound();
  if (capture) WriteCapture(capture);
  return code;
}
