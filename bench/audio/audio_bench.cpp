// Sound benchmarks:
//   BM_Mix16Streams   the mixer with 16 playing buffers (4 of them resampled
//                     from 22050 Hz, all with volume and pan); the "core%"
//                     counter is the share of one core that mixing takes in
//                     real time at 44.1 kHz.
//   BM_OggReader      the Ogg Vorbis reader (re-opening the file for every
//                     4096-byte piece, as streams do) against
//   BM_Vorbisfile     libvorbisfile decoding the same file alone; "xRT" is
//                     seconds of audio decoded per second.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/device.h"
#include "audio/engine.h"
#include "audio/stream.h"

namespace {

constexpr int kBlock = 1024;

void BM_Mix16Streams(benchmark::State& state) {
  snd::ShutdownAudio();
  snd::SetEngineMode(snd::EngineMode::kManual);
  snd::OpenDevice(snd::DeviceMode::kManual);
  std::vector<snd::DeviceBuffer*> buffers;
  std::vector<int16_t> fill(snd::kBufferSize / 2);
  for (size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
  for (int i = 0; i < 16; ++i) {
    bool resampled = i % 4 == 3;
    snd::WaveFormat f = snd::PcmFormat(resampled ? 1 : 2, resampled ? 22050 : 44100, 16);
    snd::DeviceBuffer* b = snd::CreateBuffer(f, snd::kBufferSize, fill.data());
    snd::SetBufferVolume(b, -100 * i);
    snd::SetBufferPan(b, (i - 8) * 1000);
    snd::PlayBuffer(b, true);
    buffers.push_back(b);
  }
  std::vector<int16_t> out(2 * kBlock);
  for (auto _ : state) {
    snd::MixFrames(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  double seconds_of_audio = static_cast<double>(state.iterations()) * kBlock / 44100.0;
  // CPU seconds per second of audio, as a percentage.
  state.counters["core%"] =
      benchmark::Counter(seconds_of_audio / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (snd::DeviceBuffer* b : buffers) snd::ReleaseBuffer(b);
  snd::CloseDevice();
}
BENCHMARK(BM_Mix16Streams)->Unit(benchmark::kMicrosecond);

// A 30-second stereo Ogg file made once with sox and oggenc.
const std::string& OggFile() {
  static std::string path;
  if (path.empty()) {
    std::string dir = (std::filesystem::temp_directory_path() / "velnor_audio_bench").string();
    std::filesystem::create_directories(dir);
    path = dir + "/music.ogg";
    std::string cmd = "cd " + dir + " && sox -n -r 44100 -c 2 -b 16 music.wav synth 30 pinknoise sine 440 gain -8"
                      " && oggenc -Q -q 5 -o music.ogg music.wav";
    if (!std::filesystem::exists(path) && std::system(cmd.c_str()) != 0) path = "-";
    if (::chdir(dir.c_str()) != 0) path = "-";
  }
  return path;
}

constexpr double kOggSeconds = 30.0;

void BM_OggReader(benchmark::State& state) {
  if (OggFile() == "-") return state.SkipWithError("sox and oggenc are needed");
  std::vector<uint8_t> out;
  for (auto _ : state) {
    snd::Stream s;
    if (snd::OggOpen("music.ogg", &s.src) != 0) return state.SkipWithError("open failed");
    s.output_format = s.src.output_format;
    while (s.stop_time == snd::kNoTime) {
      snd::OggDecode(&s, 35280, &out);
      benchmark::DoNotOptimize(out.data());
    }
    snd::CloseSource(&s.src);
  }
  state.counters["xRT"] = benchmark::Counter(kOggSeconds * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggReader)->Unit(benchmark::kMillisecond);

void BM_Vorbisfile(benchmark::State& state) {
  if (OggFile() == "-") return state.SkipWithError("sox and oggenc are needed");
  for (auto _ : state) {
    OggVorbis_File vf;
    if (ov_fopen("music.ogg", &vf) != 0) return state.SkipWithError("open failed");
    float** pcm;
    int section;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 1024, &section)) > 0) benchmark::DoNotOptimize(pcm);
    ov_clear(&vf);
  }
  state.counters["xRT"] = benchmark::Counter(kOggSeconds * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Vorbisfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
