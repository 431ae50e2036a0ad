// The audio engine: device set-up, the stream table and its operations, and
// the streaming thread that opens, fills, fades and retires streams.
#include "audio/engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/device.h"
#include "audio/stream.h"
#include "base/boxes.h"
#include "base/exit.h"
#include "platform/clock.h"
#include "platform/cp932.h"

namespace snd {
namespace {

using RLock = std::unique_lock<std::recursive_mutex>;

// The manual-mode clock starts here rather than at 0, so a test's clock of 44100 frames mixed at
// 44100 Hz reads 1001000 ms and never hits the reserved value 0.
constexpr uint32_t kManualClockBase = 1000000;
// Caps how many chunks Refill writes into one stream per pass, so one starved stream cannot hold
// the locks for long.
constexpr int kMaxFillsPerPass = 4;

// Shared by the script-facing calls and the streaming thread; every field except the thread ones
// is read and written under stream_lock.
struct EngineState {
  std::recursive_mutex stream_lock;
  std::recursive_mutex pass_lock;
  EngineMode mode = EngineMode::kReal;
  bool ready = false;
  bool failed = false;
  bool exit_step = false;
  SoundBuffer* keep_alive = nullptr;
  Stream* head = nullptr;  // newest first
  int32_t next_id = 1;
  // One-shot settings from SetNextStreamFastVoice and SetNextStreamPan, consumed and cleared by
  // the next StreamPlay or by StopAllStreams.
  bool next_fast_voice = false;
  bool next_has_pan = false;
  int next_pan = 0;
  // The thread.
  std::thread thread;
  bool thread_running = false;
  std::mutex thread_mutex;
  std::condition_variable thread_wake;
  bool quit = false;
  uint32_t last_pass = 0;
  // Counts retirements made outside a pass, so that a pass that released
  // the locks knows whether the stream it holds may have gone.
  uint32_t outside_retirements = 0;
  std::vector<uint8_t> chunk;  // fill scratch, used under the stream lock
};

// Never destroyed: the streaming thread and the SDL callback may still run
// while the process ends.
EngineState& g = *new EngineState;

// In manual mode nothing sleeps, so test passes run without real delays.
void Sleep(int ms) {
  if (g.mode == EngineMode::kReal) plat::SleepMs(ms);
}

// The unsigned difference is read as signed, so wraparound of the millisecond clock is handled:
// t=1000, now=1500 gives d=-500 (passed); a t more than 79999 ms ahead also counts as passed.
bool TimePassed(uint32_t t, uint32_t now) {
  int32_t d = static_cast<int32_t>(t - now);
  return d <= 0 || d > kSanityWindowMs;
}

// Times are stored with 0 and 0xFFFFFFFF reserved.
uint32_t TimeValue(uint32_t t) { return t == kNoTime || t == kTimeToCompute ? 1 : t; }

// Ids are positive, so 0 or a negative id matches no stream.
Stream* Find(int32_t id) {
  if (id <= 0) return nullptr;
  for (Stream* s = g.head; s; s = s->next)
    if (s->id == id) return s;
  return nullptr;
}

// --- sound buffers ---

SoundBuffer* NewSoundBuffer(const WaveFormat& format, uint32_t size) {
  // The device buffer starts silent; null when the device refuses the format or size.
  DeviceBuffer* dev = CreateBuffer(format, size, nullptr);
  if (!dev) return nullptr;
  SoundBuffer* b = new SoundBuffer;
  b->dev = dev;
  return b;
}

// Accepts null, so Retire can free a stream that never opened its buffer.
void FreeSoundBuffer(SoundBuffer* b) {
  if (!b) return;
  StopBuffer(b->dev);
  ReleaseBuffer(b->dev);
  delete b;
}

// Sends an attenuation; a value equal to the last one goes out one lower (one
// higher at the bottom), so that a repeated volume always reaches the device.
void SendVolume(SoundBuffer* b, int centibels) {
  // last_volume stores the value actually sent, so repeating -500 alternates -501, -500, -501; at
  // -10000 the repeat goes out as -9999.
  if (b->has_volume && centibels == b->last_volume) centibels += centibels - 1 < kVolumeMin ? 1 : -1;
  SetBufferVolume(b->dev, centibels);
  b->has_volume = true;
  b->last_volume = centibels;
}

// --- the stream table ---

void Unlink(Stream* s) {
  // Only the neighbours and head are relinked; s keeps its own links, so the caller must delete it
  // or relink it.
  if (s->prev) s->prev->next = s->next;
  else g.head = s->next;
  if (s->next) s->next->prev = s->prev;
}

// After this, s is deleted: any pointer to it, including one saved before the call, must not be
// used.
void Retire(Stream* s) {
  FreeSoundBuffer(s->buffer);
  s->buffer = nullptr;
  CloseSource(&s->src);
  Unlink(s);
  delete s;
}

void WriteChunk(Stream* s, const std::vector<uint8_t>& bytes) {
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kBufferSize));
  // Rounded down to whole frames; a chunk smaller than one frame writes nothing.
  n -= n % s->output_format.block_align;
  if (n == 0) return;
  uint8_t *p1, *p2;
  uint32_t n1, n2;
  // A lock failure kills the stream, and StepStream retires it in the same step.
  if (!LockBuffer(s->buffer->dev, s->write_pos, n, &p1, &n1, &p2, &n2)) {
    s->alive = false;
    return;
  }
  std::memcpy(p1, bytes.data(), n1);
  if (n2) std::memcpy(p2, bytes.data() + n1, n2);
  // Unlock is retried up to ten times with 1 ms pauses; the write position advances whether or not
  // it finally succeeded.
  for (int tries = 0; !UnlockBuffer(s->buffer->dev) && tries < 10; ++tries) Sleep(1);
  s->write_pos = (s->write_pos + n) % kBufferSize;
}

// Turns a pending end or stop time into the moment the audio written so far
// will have played.
void ComputeTimes(Stream* s) {
  // Only acts when a time is pending (kTimeToCompute), so a fixed end or stop time is left as it
  // is.
  if (s->end_time != kTimeToCompute && s->stop_time != kTimeToCompute) return;
  s->play_pos = PlayCursor(s->buffer->dev);
  // Bytes written but not yet played: write 100000, play 600000 gives 205600 bytes, which at
  // 176400 bytes per second puts the moment 1165 ms after now.
  uint32_t unplayed = (s->write_pos + kBufferSize - s->play_pos) % kBufferSize;
  uint32_t at = AudioNow() + static_cast<uint32_t>(static_cast<uint64_t>(unplayed) * 1000 /
                                                   s->output_format.bytes_per_sec);
  if (s->end_time == kTimeToCompute) s->end_time = TimeValue(at);
  if (s->stop_time == kTimeToCompute) s->stop_time = TimeValue(at);
}

// Uses the shared scratch g.chunk, so it must run under the stream lock.
void FillChunk(Stream* s, int k) {
  ProduceChunks(s, k, &g.chunk);
  WriteChunk(s, g.chunk);
  ComputeTimes(s);
}

// Opens the stream's file and starts its buffer. False when the file cannot
// be opened or played.
bool OpenStream(Stream* s) {
  if (!OpenSource(s->file, &s->src)) return false;
  s->output_format = s->src.output_format;
  s->buffer = NewSoundBuffer(s->output_format, kBufferSize);
  if (!s->buffer) {
    CloseSource(&s->src);
    return false;
  }
  s->play_pos = s->write_pos = 0;
  // Two chunks are written before play starts so the ring has data ahead of the cursor; the buffer
  // loops because it is refilled as a ring.
  FillChunk(s, 2);
  SendVolume(s->buffer, VolumeToAttenuation(s->volume, 1000));
  if (s->pan_changed) SetBufferPan(s->buffer->dev, s->pan);
  if (s->frequency_changed) SetBufferFrequency(s->buffer->dev, s->frequency);
  // Cleared here so the next StepStream does not send the same pan and frequency again.
  s->pan_changed = s->frequency_changed = false;
  SetBufferPosition(s->buffer->dev, 0);
  PlayBuffer(s->buffer->dev, true);
  return true;
}

void Refill(Stream* s) {
  // More than one chunk when needed: with many streams a pass takes longer
  // than one chunk plays.
  for (int i = 0; i < kMaxFillsPerPass && s->alive; ++i) {
    s->play_pos = PlayCursor(s->buffer->dev);
    // The left side is the writable space from write_pos up to the play cursor; filling stops once
    // it is at most kRefillThreshold, i.e. at least 211681 bytes remain unplayed. Equal cursors
    // give 0 and also stop.
    if ((s->play_pos + kBufferSize - s->write_pos) % kBufferSize <= kRefillThreshold) break;
    FillChunk(s, 1);
  }
}

void Fade(Stream* s, uint32_t now) {
  // A fade_start of 0 means no fade is running; StreamSetVolume sets it that way to cancel one.
  if (s->fade_start == 0) return;
  // Absolute elapsed time, so a clock that moved backwards still advances the fade.
  int64_t t = std::abs(static_cast<int64_t>(static_cast<int32_t>(now - s->fade_start)));
  if (t > s->fade_duration) t = s->fade_duration;
  // Linear ramp: start 1000, delta -1000, duration 2000 ms, t=500 gives 750. The duration is at
  // least 1 as set by StreamFade.
  int64_t v = s->fade_start_volume + s->fade_delta * t / s->fade_duration;
  s->volume = static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  SendVolume(s->buffer, VolumeToAttenuation(s->volume, 1000));
  // At the end the fade is cleared, and a fade-out stop kills the stream, which is retired later
  // in this step.
  if (t == s->fade_duration) {
    s->fade_start = 0;
    if (s->stop_after_fade) s->alive = false;
  }
}

// The thread's work on one stream. A file that cannot be opened adds its name
// to *missing (the box is shown once the locks are released).
void StepStream(Stream* s, std::vector<std::string>* missing) {
  // Files are opened here on the thread, not by StreamPlay; a stream stopped before it opened is
  // retired without opening.
  if (!s->buffer) {
    if (!s->alive) {
      Retire(s);
      return;
    }
    if (!OpenStream(s)) {
      missing->push_back(s->file);
      Retire(s);
      return;
    }
  }
  // pause_state: 0 playing, 1 pause requested, -1 paused. A pause and a resume requested together
  // are applied in that order, ending in play.
  if (s->pause_state == 1) {
    StopBuffer(s->buffer->dev);
    s->pause_state = -1;
  }
  if (s->resume_request) {
    PlayBuffer(s->buffer->dev, true);
    s->pause_state = 0;
    s->resume_request = false;
  }
  if (s->volume_changed) SendVolume(s->buffer, VolumeToAttenuation(s->volume, 1000));
  if (s->pan_changed) SetBufferPan(s->buffer->dev, s->pan);
  if (s->frequency_changed) SetBufferFrequency(s->buffer->dev, s->frequency);
  s->volume_changed = s->pan_changed = s->frequency_changed = false;
  Refill(s);
  uint32_t now = AudioNow();
  Fade(s, now);
  // end_time is cleared once it is reported through ended, so a later end of the file can set a
  // new one.
  if (!s->ended && s->end_time != kNoTime && s->end_time != kTimeToCompute && TimePassed(s->end_time, now)) {
    s->ended = true;
    s->end_time = kNoTime;  // consumed: the next end of the file sets a new one
  }
  if (s->stop_time != kNoTime && s->stop_time != kTimeToCompute && TimePassed(s->stop_time, now)) s->alive = false;
  // Retiring deletes s, which is why PassLocked reads the next pointer before this call.
  if (!s->alive) Retire(s);
}

void ShowMissing(const std::vector<std::string>& missing) {
  // Called with every lock released, so the box never blocks other threads.
  for (const std::string& name : missing) base::FatalBox(SJ("ファイル[%s]が発見できませんでした。"), name.c_str());
}

// One pass over the table; the caller holds both locks (once). Between
// streams the locks are released for a moment so that script-side requests
// are never held up for long.
void PassLocked(RLock& streams, RLock& pass) {
  std::vector<std::string> missing;
  Stream* s = g.head;
  while (s) {
    // A retirement outside the pass while the locks are dropped could delete s, and the counter is
    // how the pass notices.
    uint32_t retirements = g.outside_retirements;
    // Released in the reverse of the lock order and taken back in order (stream lock first),
    // keeping the order engine.h requires.
    pass.unlock();
    streams.unlock();
    Sleep(kStreamGapMs);
    streams.lock();
    pass.lock();
    // Stops the pass if the device was released or streams were retired outside it; the next pass
    // starts from the head again.
    if (!g.ready || retirements != g.outside_retirements) break;
    Stream* next = s->next;  // only this pass retires streams
    StepStream(s, &missing);
    s = next;
  }
  if (missing.empty()) return;
  pass.unlock();
  streams.unlock();
  ShowMissing(missing);
  // The locks are retaken because the caller's RLock objects expect to own them when they unlock.
  streams.lock();
  pass.lock();
}

void ThreadMain() {
  std::unique_lock<std::mutex> wake(g.thread_mutex);
  for (;;) {
    // Wakes every kThreadPeriodMs, or at once when StopThread sets quit.
    g.thread_wake.wait_for(wake, std::chrono::milliseconds(kThreadPeriodMs), [] { return g.quit; });
    if (g.quit) return;
    // thread_mutex is released during the pass so StopThread can set quit without waiting for it.
    wake.unlock();
    {
      RLock streams(g.stream_lock);
      RLock pass(g.pass_lock);
      uint32_t now = AudioNow();
      // A pass is skipped if the last one, from this thread or RunStreamPass, began under 80 ms
      // ago in either direction of the clock.
      int32_t gap = static_cast<int32_t>(now - g.last_pass);
      if (g.ready && g.head && std::abs(gap) >= kMinPassGapMs) {
        g.last_pass = now;
        PassLocked(streams, pass);
      }
    }
    wake.lock();
  }
}

void EnsureThread() {
  // Only real mode gets a thread; it starts lazily on the first StreamPlay or StopAllStreams.
  if (g.mode != EngineMode::kReal || g.thread_running) return;
  g.quit = false;
  g.thread = std::thread(ThreadMain);
  g.thread_running = true;
}

void StopThread() {
  if (!g.thread_running) return;
  {
    std::lock_guard<std::mutex> wake(g.thread_mutex);
    // Set under thread_mutex so the wait's predicate cannot miss it; join then waits for any pass
    // in progress.
    g.quit = true;
  }
  g.thread_wake.notify_all();
  g.thread.join();
  g.thread_running = false;
}

void ExitStep(int) { ShutdownAudio(); }

// Needs both locks; the counter bump makes any pass that has dropped its locks break out.
void RetireAllOutsidePass() {
  while (g.head) Retire(g.head);
  ++g.outside_retirements;
}

void ReleaseDeviceLocked() {
  FreeSoundBuffer(g.keep_alive);
  g.keep_alive = nullptr;
  // Clearing ready makes a pass waiting to relock stop, and makes StopAllStreams retire streams
  // itself.
  g.ready = false;
  CloseDevice();
}

}  // namespace

void SetEngineMode(EngineMode mode) {
  RLock streams(g.stream_lock);
  g.mode = mode;
}

int AudioInit() {
  RLock streams(g.stream_lock);
  // The failure is sticky: later calls return -1 without retrying until ReleaseAudioDevice or
  // ShutdownAudio clears it.
  if (g.ready) return 0;
  if (g.failed) return -1;
  if (!g.exit_step) {
    base::AddExitStep(ExitStep);
    g.exit_step = true;
  }
  bool ok = OpenDevice(g.mode == EngineMode::kReal ? DeviceMode::kSdl : DeviceMode::kManual);
  if (ok) {
    // A silent looping buffer keeps the device running between sounds.
    g.keep_alive = NewSoundBuffer(PcmFormat(2, 44100, 16), kKeepAliveSize);
    ok = g.keep_alive != nullptr;
    if (ok) PlayBuffer(g.keep_alive->dev, true);
  }
  if (!ok) {
    CloseDevice();
    g.failed = true;
    base::WarningBox("%s", SJ("DirectSoundのイニシャライズに失敗しました"));
    return 1;
  }
  g.ready = true;
  return 0;
}

uint32_t AudioNow() {
  // TimeValue moves the reserved 0 and 0xFFFFFFFF to 1, so callers can use them as markers.
  if (g.mode == EngineMode::kReal) return TimeValue(plat::Millis());
  WaveFormat out = DeviceOutputFormat();
  return TimeValue(kManualClockBase + static_cast<uint32_t>(FramesMixed() * 1000 / out.rate));
}

int VolumeToAttenuation(int v, int full) {
  if (full <= 0) return 0;
  if (v <= 0) return kVolumeMin;
  // 500 of 1000 gives 2000 × log10(0.5) = -602.06, returned as -602; a v above full gives a
  // positive value, returned as 0.
  double c = 20.0 * 100.0 * std::log10(static_cast<double>(v) / full);
  if (c > 0) return 0;
  if (c < -9999) return kVolumeMin;
  return static_cast<int>(c);  // truncated toward zero
}

int32_t StreamPlay(const char* file, const char* loop_file, int volume, bool loop) {
  RLock streams(g.stream_lock);
  // 0 is never a valid id, so callers can test the result.
  if (AudioInit() != 0) return 0;
  Stream* s = new Stream;
  s->file = LowerName(file);
  s->loop_file = LowerName(loop_file ? loop_file : "");
  s->id = g.next_id++;
  if (g.next_id <= 0) g.next_id = 1;  // ids stay positive even after 2^31 streams
  s->volume = volume;
  s->loop = loop ? -1 : 0;
  s->fast_voice = g.next_fast_voice;
  if (g.next_has_pan) {
    s->pan = g.next_pan;
    s->pan_changed = true;
  }
  g.next_fast_voice = g.next_has_pan = false;
  // Pushed at the head, which keeps the table newest first.
  s->next = g.head;
  if (g.head) g.head->prev = s;
  g.head = s;
  EnsureThread();
  return s->id;
}

void StreamQueue(int32_t id, const char* file, const char* loop_file, bool loop) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  // Ignored for unknown or stopped streams; the queued file's loop flag goes to queued_loop.
  if (!s || !s->alive) return;
  s->ended = false;
  s->loop = -1;
  s->queued_loop = loop ? -1 : 0;
  s->end_time = kNoTime;
  s->queued_file = LowerName(file);
  s->queued_loop_file = LowerName(loop_file ? loop_file : "");
}

void StreamFade(int32_t id, int target, int ms) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  if (!s) return;
  s->fade_start = AudioNow();
  // A zero or negative duration becomes 1 ms; the delta is 64-bit so extreme volumes cannot
  // overflow it.
  s->fade_duration = ms < 1 ? 1 : ms;
  s->fade_start_volume = s->volume;
  s->fade_delta = static_cast<int64_t>(target) - s->volume;
  s->stop_after_fade = false;
}

void StreamSetVolume(int32_t id, int volume) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  if (!s) return;
  s->volume = volume;
  s->volume_changed = true;
  // Setting a volume cancels any running fade.
  s->fade_start = 0;
}

void StreamFadeOutStop(int32_t id, int target, int ms) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  if (!s) return;
  // The stream lock is recursive, so StreamFade can take it again here.
  StreamFade(id, target, ms);
  s->stop_after_fade = true;
  // A stream with no buffer yet, or a zero or negative duration, has nothing to fade and is
  // stopped outright.
  if (!s->buffer || ms <= 0) s->alive = false;
}

void StreamStop(int32_t id) {
  RLock streams(g.stream_lock);
  if (Stream* s = Find(id)) s->alive = false;
}

int StreamStatus(int32_t id) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  if (!s || !s->alive) return 0;
  return s->ended ? -1 : 1;
}

void StreamClearEnded(int32_t id) {
  RLock streams(g.stream_lock);
  if (Stream* s = Find(id)) s->ended = false;
}

void StreamPause(int32_t id) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  if (s && s->pause_state == 0) s->pause_state = 1;
}

void StreamResume(int32_t id) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  // Only after a pause was requested or done; the thread resumes it on its next pass.
  if (s && s->pause_state != 0) s->resume_request = true;
}

void StreamSetPan(int32_t id, int pan) {
  RLock streams(g.stream_lock);
  if (Stream* s = Find(id)) {
    s->pan = pan;
    s->pan_changed = true;
  }
}

void StreamSetFrequency(int32_t id, int hz) {
  RLock streams(g.stream_lock);
  if (Stream* s = Find(id)) {
    // Negative frequencies become 0, which the device reads as the format's own rate.
    s->frequency = hz < 0 ? 0 : static_cast<uint32_t>(hz);
    s->frequency_changed = true;
  }
}

void StopAllStreams() {
  {
    RLock streams(g.stream_lock);
    // In real mode the marked streams are retired by the thread's passes, so it must be running.
    EnsureThread();
    for (Stream* s = g.head; s; s = s->next) s->alive = false;
  }
  for (;;) {
    {
      RLock streams(g.stream_lock);
      if (!g.head) break;
      // Without a device no pass runs: the streams hold no buffers, so they
      // are retired here rather than waited for.
      if (!g.ready || g.mode == EngineMode::kManual) {
        RLock pass(g.pass_lock);
        RetireAllOutsidePass();
        break;
      }
    }
    // Polls with the stream lock released so the thread can take it and retire the streams.
    plat::SleepMs(50);
  }
  RLock streams(g.stream_lock);
  g.next_fast_voice = g.next_has_pan = false;
}

void SetNextStreamFastVoice() {
  RLock streams(g.stream_lock);
  g.next_fast_voice = true;
}

void SetNextStreamPan(int pan) {
  RLock streams(g.stream_lock);
  g.next_has_pan = true;
  g.next_pan = pan;
}

void RunStreamPass() {
  RLock streams(g.stream_lock);
  RLock pass(g.pass_lock);
  if (!g.ready || !g.head) return;
  g.last_pass = AudioNow();
  PassLocked(streams, pass);
}

void ReleaseAudioDevice() {
  StopAllStreams();
  RLock streams(g.stream_lock);
  RLock pass(g.pass_lock);
  ReleaseDeviceLocked();
  // Clears the sticky failure so the next AudioInit tries the device again.
  g.failed = false;
}

void ShutdownAudio() {
  // The thread is joined first, so no pass is left holding a stream that is about to be retired.
  StopThread();
  RLock streams(g.stream_lock);
  RLock pass(g.pass_lock);
  RetireAllOutsidePass();
  ReleaseDeviceLocked();
  g.failed = false;
  g.next_fast_voice = g.next_has_pan = false;
  g.last_pass = 0;
}

bool GetStreamInfo(int32_t id, StreamInfo* out) {
  RLock streams(g.stream_lock);
  Stream* s = Find(id);
  if (!s) return false;
  StreamInfo i;
  i.id = s->id;
  i.file = s->file;
  i.loop_file = s->loop_file;
  i.queued_file = s->queued_file;
  i.has_buffer = s->buffer != nullptr;
  i.alive = s->alive;
  i.ended = s->ended;
  i.in_loop = s->in_loop;
  i.loop = s->loop;
  i.volume = s->volume;
  i.pause_state = s->pause_state;
  // Device values are left at 0 for a stream that has not opened its buffer.
  if (s->buffer) {
    i.device_volume = BufferVolume(s->buffer->dev);
    i.device_pan = BufferPan(s->buffer->dev);
    i.device_frequency = BufferFrequency(s->buffer->dev);
  }
  i.stop_time = s->stop_time;
  i.end_time = s->end_time;
  i.fast_voice = s->fast_voice;
  *out = i;
  return true;
}

std::vector<int32_t> StreamIds() {
  RLock streams(g.stream_lock);
  std::vector<int32_t> ids;
  for (Stream* s = g.head; s; s = s->next) ids.push_back(s->id);
  return ids;
}

int StreamCount() {
  RLock streams(g.stream_lock);
  int n = 0;
  for (Stream* s = g.head; s; s = s->next) ++n;
  return n;
}

}  // namespace snd
