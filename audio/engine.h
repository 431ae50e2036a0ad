// The streaming audio engine: every sound is a stream that owns one device
// buffer, kept filled from its file by the streaming thread. Script-facing
// code only creates streams and sends them requests by id; volume changes,
// fades, pausing and stopping are carried out by the thread on its next pass,
// so the script thread never waits for audio work.
//
// Locks, always taken in this order: the stream lock (the stream table and
// every stream field), the pass lock (held by the thread with the stream lock
// while it works on a stream) and the device lock (device.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace snd {

constexpr uint32_t kBufferSize = 705600;        // 4 s of 44.1 kHz 16-bit stereo
constexpr uint32_t kRefillThreshold = 493919;   // refill when < 30 % is unplayed
constexpr int kThreadPeriodMs = 100;
constexpr int kMinPassGapMs = 80;
constexpr int kStreamGapMs = 10;
constexpr int32_t kSanityWindowMs = 79999;      // stop and end times further away count as passed
constexpr uint32_t kKeepAliveSize = 176400;

// How the engine runs. kReal: the SDL device and the streaming thread.
// kManual: the manual device (device.h), no thread; tests run passes with
// RunStreamPass and move the clock by mixing frames (AdvanceDevice). The
// engine clock then is a fixed base plus the frames mixed, in milliseconds.
enum class EngineMode { kReal, kManual };
void SetEngineMode(EngineMode mode);  // before the first AudioInit (or after ShutdownAudio)

// Sets up the device once: 0 ready, 1 failed now (one warning box), -1
// failed before. Every sound builtin calls it first.
int AudioInit();

int32_t StreamPlay(const char* file, const char* loop_file, int volume, bool loop);
void StreamQueue(int32_t id, const char* file, const char* loop_file, bool loop);
void StreamFade(int32_t id, int target, int ms);
void StreamSetVolume(int32_t id, int volume);
void StreamFadeOutStop(int32_t id, int target, int ms);
void StreamStop(int32_t id);
int StreamStatus(int32_t id);  // 0 none or not alive, -1 alive and ended, 1 alive
void StreamClearEnded(int32_t id);
void StreamPause(int32_t id);
void StreamResume(int32_t id);
void StreamSetPan(int32_t id, int pan);
void StreamSetFrequency(int32_t id, int hz);
// Retires every stream and waits until the table is empty.
void StopAllStreams();

// One-shot settings for the next StreamPlay.
void SetNextStreamFastVoice();
void SetNextStreamPan(int pan);

// Linear volume (0 ... full) to hundredths of a decibel (-10000 ... 0).
int VolumeToAttenuation(int v, int full);

// Milliseconds of the engine clock (the system clock, or the device clock in
// manual mode). Never 0.
uint32_t AudioNow();

// Runs one pass of the streaming thread over every stream, now (manual mode;
// the thread does the same on its own schedule).
void RunStreamPass();

// Releases the device completely (movies that play their own sound); every
// stream is retired first. The next AudioInit sets the device up again.
void ReleaseAudioDevice();
// Program end: stops the thread, retires every stream, closes the device.
void ShutdownAudio();

// What tests and diagnostics can see of a stream.
struct StreamInfo {
  int32_t id = 0;
  std::string file, loop_file, queued_file;
  bool has_buffer = false;
  bool alive = false;
  bool ended = false;
  bool in_loop = false;
  int loop = 0;
  int volume = 0;
  int pause_state = 0;
  int device_volume = 0;  // attenuation last sent, hundredths of a decibel
  int device_pan = 0;
  uint32_t device_frequency = 0;
  uint32_t stop_time = 0, end_time = 0;
  bool fast_voice = false;
};
bool GetStreamInfo(int32_t id, StreamInfo* out);
int StreamCount();
std::vector<int32_t> StreamIds();  // the table, newest first

}  // namespace snd
