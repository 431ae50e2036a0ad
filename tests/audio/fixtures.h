// Test fixtures for the sound tests, made at test time: a scratch folder
// that becomes the working folder, WAV files written from samples, tones and
// recognisable sample patterns, sox and oggenc runs, and a manual-mode engine
// whose clock moves only when the test mixes frames.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

// A fresh folder under the temporary folder; the working folder while alive.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_cwd_;
};

// Little-endian helpers for hand-made files.
void Put16(std::string* s, uint16_t v);
void Put32(std::string* s, uint32_t v);
void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);

// A canonical WAV file: RIFF header, a 16-byte fmt chunk, a data chunk.
std::string WavBytes(int channels, int rate, int bits, const std::string& data);
void WriteWav16(const std::string& name, int channels, int rate, const std::vector<int16_t>& samples);
std::string Pcm16Bytes(const std::vector<int16_t>& samples);

// Interleaved 16-bit samples: a sine tone, and a pattern that never repeats
// within a file (frame i of pattern p is distinct and non-zero), so that a
// join can be checked sample by sample.
std::vector<int16_t> Sine(int frames, int channels, double hz, int rate, double amplitude = 12000);
std::vector<int16_t> Pattern(int frames, int channels, int p);
std::vector<int16_t> Repeat(const std::vector<int16_t>& s, int times);

// Runs a shell command line (sox, oggenc); false when it fails.
bool Shell(const std::string& command);
bool HaveTool(const char* tool);
// Reads a canonical 16-bit PCM WAV (as sox writes it) into samples.
bool ReadWav16(const std::string& name, std::vector<int16_t>* samples, int* channels = nullptr);

// The engine in manual mode with a device that only moves when told to.
class ManualEngine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Plays `ms` milliseconds: mixes 10 ms at a time and runs a pass of the
  // streaming thread every `pass_ms` (as the thread would, at most).
  void Play(int ms, int pass_ms = 100);
  // The left channel of what was mixed since the last TakeLeft.
  std::vector<int16_t> TakeLeft();
  std::vector<int16_t> mixed_;  // interleaved stereo

 private:
  int since_pass_ = 0;
};

// Index of the first occurrence of needle in hay at or after from; -1 none.
long Find(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t from = 0);
// Only channel c of interleaved samples.
std::vector<int16_t> Channel(const std::vector<int16_t>& s, int channels, int c);

}  // namespace audiotest
