// Sound test fixtures (see fixtures.h).
#include "tests/audio/fixtures.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/device.h"
#include "audio/engine.h"
#include "fs/fs.h"

namespace audiotest {

// Saves the working folder, creates a unique folder from a template whose trailing XXXXXX mkdtemp
// replaces, moves into it, and only then resets the virtual file system, so that the start-up
// folders are registered after the move into the new folder.
ScratchFolder::ScratchFolder() {
  char cwd[4096];
  // When getcwd fails, for example on a path longer than 4096 bytes, "." is kept, and the
  // destructor's chdir then leaves the process where it is.
  old_cwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string tmpl = (std::filesystem::temp_directory_path() / "velnor_audio_XXXXXX").string();
  // mkdtemp rewrites the template in place, so it needs a writable NUL-terminated buffer rather
  // than the string's const c_str().
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  path_ = ::mkdtemp(buf.data());
  // EXPECT rather than ASSERT: a failed chdir is recorded, but construction goes on in the old
  // folder.
  EXPECT_EQ(::chdir(path_.c_str()), 0);
  // Resources are found in the scratch folder as in a game folder.
  vfs::ResetFileSystem();
  vfs::RegisterStartupFolders();
}

// Moves back out before removing the folder. The error_code overload keeps a failed removal from
// throwing out of the destructor.
ScratchFolder::~ScratchFolder() {
  if (::chdir(old_cwd_.c_str()) != 0) std::perror("chdir");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Writes the low byte first: 0x1234 gives the bytes 0x34, 0x12.
void Put16(std::string* s, uint16_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8));
}

// Writes the low byte first: 0x01020304 gives 04 03 02 01.
void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Truncates any existing file. Write errors are not reported.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Builds a 44-byte header followed by the data. The RIFF size is the file size minus 8, that is 36
// plus the data size. Example: 2 channels, 44100 Hz, 16 bits gives a byte rate of 176400 and a
// block align of 4. The format tag 1 means integer PCM.
std::string WavBytes(int channels, int rate, int bits, const std::string& data) {
  std::string s = "RIFF";
  Put32(&s, static_cast<uint32_t>(36 + data.size()));
  s += "WAVEfmt ";
  Put32(&s, 16);
  Put16(&s, 1);
  Put16(&s, static_cast<uint16_t>(channels));
  Put32(&s, static_cast<uint32_t>(rate));
  Put32(&s, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(&s, static_cast<uint16_t>(channels * bits / 8));
  Put16(&s, static_cast<uint16_t>(bits));
  s += "data";
  Put32(&s, static_cast<uint32_t>(data.size()));
  return s + data;
}

// Each sample becomes two little-endian bytes. Negative values keep their two's-complement bits
// through the unsigned cast.
std::string Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) Put16(&s, static_cast<uint16_t>(v));
  return s;
}

void WriteWav16(const std::string& name, int channels, int rate, const std::vector<int16_t>& samples) {
  WriteFile(name, WavBytes(channels, rate, 16, Pcm16Bytes(samples)));
}

// Computes one rounded value per frame and copies it to every channel. Example: 441 Hz at 44100 Hz
// has a 100-frame period, so frame 25 is the full amplitude, 12000 by default.
std::vector<int16_t> Sine(int frames, int channels, double hz, int rate, double amplitude) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) {
    int16_t v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    for (int c = 0; c < channels; ++c) s.push_back(v);
  }
  return s;
}

// Example: p=1, i=0 gives v = 4999 % 30000 + 1 = 5000. It is positive because p is odd. The second
// channel gets 5000/2+1 = 2501.
std::vector<int16_t> Pattern(int frames, int channels, int p) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) {
    // 1 ... 30000, distinct for 30000 frames (7 is prime to 30000), shifted
    // per pattern; odd patterns are positive, even ones negative.
    int v = (i * 7 + p * 4999) % 30000 + 1;
    int sign = p % 2 ? 1 : -1;
    s.push_back(static_cast<int16_t>(sign * v));
    // Only stereo gets a second sample per frame. Any other channel count yields one sample per
    // frame.
    if (channels == 2) s.push_back(static_cast<int16_t>(sign * (v / 2 + 1)));
  }
  return s;
}

// A times value of zero or less gives an empty vector.
std::vector<int16_t> Repeat(const std::vector<int16_t>& s, int times) {
  std::vector<int16_t> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Discards the command's output and error text. The result is true only when std::system returns
// 0.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Asks the shell's command -v whether the tool can be found on the search path.
bool HaveTool(const char* tool) { return Shell(std::string("command -v ") + tool); }

// Walks the chunks after the 12-byte RIFF header, reading sizes by memcpy, so it assumes a
// little-endian host. It takes the channel count from offset 10 of a fmt chunk (after the 8-byte
// header and the format tag) and stops at the first data chunk. It returns false when no data
// chunk is found. The WAVE tag is not checked, and a data chunk before fmt reports 0 channels.
bool ReadWav16(const std::string& name, std::vector<int16_t>* samples, int* channels) {
  std::string b = ReadFile(name);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return false;
  size_t at = 12;
  int ch = 0;
  while (at + 8 <= b.size()) {
    uint32_t size;
    std::memcpy(&size, b.data() + at + 4, 4);
    if (b.compare(at, 4, "fmt ") == 0) {
      uint16_t c;
      std::memcpy(&c, b.data() + at + 10, 2);
      ch = c;
    } else if (b.compare(at, 4, "data") == 0) {
      // Clamps to the bytes actually present. Example: a declared size of 1000 with 600 bytes left
      // gives 300 samples. An odd trailing byte is dropped by size / 2.
      size = std::min<uint32_t>(size, static_cast<uint32_t>(b.size() - at - 8));
      samples->resize(size / 2);
      std::memcpy(samples->data(), b.data() + at + 8, samples->size() * 2);
      if (channels) *channels = ch;
      return true;
    }
    // Chunks are padded to even length. Example: a 17-byte chunk advances the position by 8 + 17 +
    // 1 = 26.
    at += 8 + size + (size & 1);
  }
  return false;
}

// Shuts down whatever a previous test left running, and selects manual mode before AudioInit.
// Resetting since_pass_ makes the first Play step run a stream pass immediately.
void ManualEngine::SetUp() {
  snd::ShutdownAudio();
  snd::SetEngineMode(snd::EngineMode::kManual);
  ASSERT_EQ(snd::AudioInit(), 0);
  since_pass_ = 0;
}

// Also clears the simulated lock failure so the next test does not inherit it.
void ManualEngine::TearDown() {
  snd::ShutdownAudio();
  snd::SimulateLockFailure(false);
}

// Each step mixes 441 frames, which is 10 ms at 44100 Hz. A ms value that is not a multiple of 10
// rounds up: Play(15) makes two steps. since_pass_ persists between calls, so the pass cadence
// continues. Example: Play(250, 100) makes 25 steps and runs passes before steps 0, 10 and 20.
void ManualEngine::Play(int ms, int pass_ms) {
  for (int t = 0; t < ms; t += 10) {
    if (since_pass_ == 0) snd::RunStreamPass();
    snd::AdvanceDevice(441, &mixed_);
    since_pass_ += 10;
    if (since_pass_ >= pass_ms) since_pass_ = 0;
  }
}

// Takes samples 0, 2, 4, … of the stereo buffer, then empties it, so the next call sees only newer
// mixing.
std::vector<int16_t> ManualEngine::TakeLeft() {
  std::vector<int16_t> left = Channel(mixed_, 2, 0);
  mixed_.clear();
  return left;
}

// A linear scan. An empty needle gives -1, not from, and so does a from value past the last
// possible start.
long Find(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return -1;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<long>(i))) return static_cast<long>(i);
  return -1;
}

// Starts at index c and steps by channels. Example: {L0,R0,L1,R1} with c=1 gives {R0,R1}. channels
// must be positive.
std::vector<int16_t> Channel(const std::vector<int16_t>& s, int channels, int c) {
  std::vector<int16_t> out;
  for (size_t i = static_cast<size_t>(c); i < s.size(); i += static_cast<size_t>(channels)) out.push_back(s[i]);
  return out;
}

}  // namespace audiotest
