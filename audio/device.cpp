// The mixer device: secondary buffers as byte rings with a play cursor, mixed
// on the platform audio callback (or on demand in manual mode) into 16-bit output.
#include "audio/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_device.h"

namespace snd {

// One mixer buffer of raw PCM in its own format, read frame by frame into the stereo accumulator.
struct DeviceBuffer {
  std::vector<uint8_t> data;
  WaveFormat format;
  uint32_t frames = 0;     // data.size() / block align
  bool playing = false;
  bool looping = false;
  // Set from LockBuffer until UnlockBuffer; only one lock at a time.
  bool locked = false;
  uint64_t pos = 0;        // play position in frames, 32.32 fixed point
  uint64_t step = 0;       // source frames per output frame, 32.32
  int volume = 0;
  int pan = 0;
  uint32_t frequency = 0;  // 0: the format's rate
  // 32768 is unity gain.
  int32_t gain_l = 32768;  // Q15
  int32_t gain_r = 32768;
};

namespace {

// Requested device buffer size, and the chunk size of AdvanceDevice.
constexpr int kCallbackFrames = 1024;

struct DeviceState {
  // Recursive because LockBuffer holds the lock across calls and AdvanceDevice calls MixFrames
  // while holding it.
  std::recursive_mutex lock;
  bool open = false;
  DeviceMode mode = DeviceMode::kManual;
  uint32_t device_id = 0;
  bool started_subsystem = false;  // we started the audio subsystem
  WaveFormat out = PcmFormat(2, 44100, 16);
  std::vector<DeviceBuffer*> buffers;
  uint64_t frames_mixed = 0;
  // Reused each mix, with two entries per frame even for mono output.
  std::vector<int32_t> acc;
  bool capturing = false;
  uint64_t capture_max = 0;
  std::vector<int16_t> capture;
  // Makes LockBuffer fail; set by SimulateLockFailure.
  bool fail_locks = false;
};

DeviceState g_dev;

using Guard = std::lock_guard<std::recursive_mutex>;

void UpdateStep(DeviceBuffer* b) {
  uint32_t hz = b->frequency ? b->frequency : b->format.rate;
  // A 22050 Hz buffer on a 44100 Hz device gives step 0x80000000, half a source frame per output
  // frame.
  b->step = (static_cast<uint64_t>(hz) << 32) / g_dev.out.rate;
}

void UpdateGains(DeviceBuffer* b) {
  // A positive pan attenuates the left side by its amount, a negative one the
  // right side, on top of the volume.
  int left = b->volume - std::max(0, b->pan);
  int right = b->volume - std::max(0, -b->pan);
  b->gain_l = GainQ15(left);
  b->gain_r = GainQ15(right);
}

inline void FetchFrame(const DeviceBuffer* b, uint32_t idx, int32_t* l, int32_t* r) {
  ReadPcmFrame(b->data.data() + static_cast<size_t>(idx) * b->format.block_align, b->format, l, r);
}

// Unity-rate 16-bit copy without interpolation: the common case (buffers at
// the device rate), kept branch-free inside a run so it vectorises.
int MixRunUnity16(const DeviceBuffer* b, uint32_t idx, int32_t* acc, int n) {
  const int16_t* src = reinterpret_cast<const int16_t*>(b->data.data()) + static_cast<size_t>(idx) * b->format.channels;
  const int32_t gl = b->gain_l, gr = b->gain_r;
  if (b->format.channels == 2) {
    for (int i = 0; i < n; ++i) {
      acc[2 * i] += (src[2 * i] * gl) >> 15;
      acc[2 * i + 1] += (src[2 * i + 1] * gr) >> 15;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      acc[2 * i] += (src[i] * gl) >> 15;
      acc[2 * i + 1] += (src[i] * gr) >> 15;
    }
  }
  return n;
}

// Mixes one playing buffer into the stereo accumulator.
void MixBuffer(DeviceBuffer* b, int32_t* acc, int frames) {
  const uint64_t end = static_cast<uint64_t>(b->frames) << 32;
  int i = 0;
  while (i < frames && b->playing) {
    // A non-looping buffer stops and rewinds to 0. A looping one wraps with a modulo that keeps
    // the fraction.
    if (b->pos >= end) {
      if (!b->looping) {
        b->playing = false;
        b->pos = 0;
        break;
      }
      b->pos %= end;
    }
    uint32_t idx = static_cast<uint32_t>(b->pos >> 32);
    if (b->step == (1ull << 32) && (b->pos & 0xFFFFFFFFu) == 0 && b->format.bits == 16) {
      // The run ends at the buffer's last frame so the end check runs before the next run. For
      // example, 1000 frames, idx 900 and 1024 wanted give n = 100.
      int n = std::min<int64_t>(frames - i, static_cast<int64_t>(b->frames) - idx);
      MixRunUnity16(b, idx, acc + 2 * i, n);
      i += n;
      b->pos += static_cast<uint64_t>(n) << 32;
      continue;
    }
    int32_t l, r;
    FetchFrame(b, idx, &l, &r);
    // Bits 17..31 of the fraction as Q15: a fraction of 0x80000000 gives 0x4000, halfway.
    int32_t frac = static_cast<int32_t>((b->pos >> 17) & 0x7FFF);
    if (frac) {
      uint32_t next = idx + 1;
      // From the last frame a looping buffer interpolates toward frame 0; otherwise the frame
      // holds.
      if (next >= b->frames) next = b->looping ? 0 : idx;
      int32_t l2, r2;
      FetchFrame(b, next, &l2, &r2);
      l += ((l2 - l) * frac) >> 15;
      r += ((r2 - r) * frac) >> 15;
    }
    acc[2 * i] += (l * b->gain_l) >> 15;
    acc[2 * i + 1] += (r * b->gain_r) >> 15;
    b->pos += b->step;
    ++i;
  }
}

void Callback(void*, uint8_t* stream, int len) {
  // len is in bytes of 16-bit samples.
  int frame_bytes = 2 * g_dev.out.channels;
  MixFrames(reinterpret_cast<int16_t*>(stream), len / frame_bytes);
}

bool OpenSdl() {
  // The subsystem is stopped only if it was started here.
  if (!plat::AudioSubsystemRunning()) {
    if (!plat::StartAudioSubsystem()) return false;
    g_dev.started_subsystem = true;
  }
  // The first format that opens becomes the output format.
  static const struct { int rate, channels; } kTry[] = {{44100, 2}, {22050, 2}, {22050, 1}};
  for (const auto& t : kTry) {
    uint32_t id = plat::OpenAudioDevice(t.rate, t.channels, kCallbackFrames, Callback, nullptr);
    if (id == 0) continue;
    g_dev.device_id = id;
    g_dev.out = PcmFormat(t.channels, t.rate, 16);
    return true;
  }
  if (g_dev.started_subsystem) {
    plat::StopAudioSubsystem();
    g_dev.started_subsystem = false;
  }
  return false;
}

}  // namespace

std::recursive_mutex& DeviceLock() { return g_dev.lock; }

int32_t GainQ15(int centibels) {
  // At or below kVolumeMin the gain is silent, and it never amplifies. For example, -600 gives
  // 32768 × 10^-0.3 ≈ 16423.
  if (centibels <= kVolumeMin) return 0;
  if (centibels >= 0) return 32768;
  return static_cast<int32_t>(std::lround(32768.0 * std::pow(10.0, centibels / 2000.0)));
}

bool OpenDevice(DeviceMode mode) {
  {
    Guard g(g_dev.lock);
    // An open device keeps its mode; the mode given now is ignored.
    if (g_dev.open) return true;
    g_dev.mode = mode;
    g_dev.frames_mixed = 0;
    g_dev.out = PcmFormat(2, 44100, 16);
    // Manual mode opens no platform device and mixes only through AdvanceDevice, at 44100 Hz
    // stereo.
    if (mode == DeviceMode::kManual) {
      g_dev.open = true;
      return true;
    }
    if (!OpenSdl()) return false;
    g_dev.open = true;
  }
  plat::PauseAudioDevice(g_dev.device_id, false);
  return true;
}

void CloseDevice() {
  uint32_t id;
  {
    Guard g(g_dev.lock);
    if (!g_dev.open) return;
    // Marked closed first, so MixFrames outputs silence from here on.
    g_dev.open = false;
    id = g_dev.device_id;
    g_dev.device_id = 0;
  }
  // Closing waits for the callback, which takes the device lock: never close
  // while holding it.
  if (id) plat::CloseAudioDevice(id);
  Guard g(g_dev.lock);
  // Every buffer is deleted, so any DeviceBuffer pointer held elsewhere is invalid afterwards.
  for (DeviceBuffer* b : g_dev.buffers) delete b;
  g_dev.buffers.clear();
  if (g_dev.started_subsystem) {
    plat::StopAudioSubsystem();
    g_dev.started_subsystem = false;
  }
}

bool DeviceIsOpen() {
  Guard g(g_dev.lock);
  return g_dev.open;
}

DeviceMode CurrentDeviceMode() {
  Guard g(g_dev.lock);
  return g_dev.mode;
}

WaveFormat DeviceOutputFormat() {
  Guard g(g_dev.lock);
  return g_dev.out;
}

DeviceBuffer* CreateBuffer(const WaveFormat& format, uint32_t size, const void* fill) {
  Guard g(g_dev.lock);
  // fill, when given, must hold size bytes; otherwise the buffer starts silent. The device owns
  // the buffer until ReleaseBuffer or CloseDevice.
  if (!g_dev.open || !IsPlayablePcm(format) || size == 0 || size % format.block_align != 0) return nullptr;
  DeviceBuffer* b = new DeviceBuffer;
  b->format = format;
  b->data.assign(size, SilenceByte(format));
  if (fill) std::memcpy(b->data.data(), fill, size);
  b->frames = size / format.block_align;
  UpdateStep(b);
  UpdateGains(b);
  g_dev.buffers.push_back(b);
  return b;
}

void ReleaseBuffer(DeviceBuffer* b) {
  if (!b) return;
  Guard g(g_dev.lock);
  // A buffer missing from the list is still deleted.
  auto it = std::find(g_dev.buffers.begin(), g_dev.buffers.end(), b);
  if (it != g_dev.buffers.end()) g_dev.buffers.erase(it);
  delete b;
}

bool LockBuffer(DeviceBuffer* b, uint32_t offset, uint32_t bytes, uint8_t** p1, uint32_t* n1, uint8_t** p2,
                uint32_t* n2) {
  uint32_t size = static_cast<uint32_t>(b->data.size());
  g_dev.lock.lock();
  if (g_dev.fail_locks || bytes > size || offset >= size || b->locked) {
    g_dev.lock.unlock();
    return false;
  }
  b->locked = true;
  // A range past the end wraps to the start. With size 4096, offset 3000 and bytes 2000, 1096
  // bytes come at 3000 and 904 at 0.
  uint32_t first = std::min(bytes, size - offset);
  *p1 = b->data.data() + offset;
  *n1 = first;
  *p2 = first < bytes ? b->data.data() : nullptr;
  *n2 = bytes - first;
  // Holding the lock keeps the mixer from reading a half-written buffer. UnlockBuffer must run on
  // the same thread.
  return true;  // the device lock stays held until UnlockBuffer
}

bool UnlockBuffer(DeviceBuffer* b) {
  // Without a matching lock nothing is unlocked.
  if (!b->locked) return false;
  b->locked = false;
  g_dev.lock.unlock();
  return true;
}

uint32_t PlayCursor(const DeviceBuffer* b) {
  Guard g(g_dev.lock);
  // The fraction is dropped, and a position at or past the end reads as 0.
  uint64_t idx = b->pos >> 32;
  if (idx >= b->frames) idx = 0;
  return static_cast<uint32_t>(idx) * b->format.block_align;
}

bool IsPlaying(const DeviceBuffer* b) {
  Guard g(g_dev.lock);
  return b->playing;
}

void PlayBuffer(DeviceBuffer* b, bool looping) {
  Guard g(g_dev.lock);
  // The position is kept, so play resumes where it stopped.
  b->playing = true;
  b->looping = looping;
}

void StopBuffer(DeviceBuffer* b) {
  Guard g(g_dev.lock);
  b->playing = false;
}

void SetBufferPosition(DeviceBuffer* b, uint32_t byte_offset) {
  Guard g(g_dev.lock);
  uint32_t idx = byte_offset / b->format.block_align;
  // The offset is rounded down to a frame; one out of range gives 0.
  b->pos = static_cast<uint64_t>(idx < b->frames ? idx : 0) << 32;
}

void SetBufferVolume(DeviceBuffer* b, int centibels) {
  Guard g(g_dev.lock);
  b->volume = std::clamp(centibels, kVolumeMin, kVolumeMax);
  UpdateGains(b);
}

int BufferVolume(const DeviceBuffer* b) {
  Guard g(g_dev.lock);
  return b->volume;
}

void SetBufferPan(DeviceBuffer* b, int pan) {
  Guard g(g_dev.lock);
  b->pan = std::clamp(pan, kPanLeft, kPanRight);
  UpdateGains(b);
}

int BufferPan(const DeviceBuffer* b) {
  Guard g(g_dev.lock);
  return b->pan;
}

void SetBufferFrequency(DeviceBuffer* b, uint32_t hz) {
  Guard g(g_dev.lock);
  // 0 goes back to the format's rate.
  b->frequency = hz == 0 ? 0 : std::clamp(hz, kMinRate, kMaxRate);
  UpdateStep(b);
}

uint32_t BufferFrequency(const DeviceBuffer* b) {
  Guard g(g_dev.lock);
  return b->frequency ? b->frequency : b->format.rate;
}

int BufferCount() {
  Guard g(g_dev.lock);
  return static_cast<int>(g_dev.buffers.size());
}

void MixFrames(int16_t* out, int frames) {
  Guard g(g_dev.lock);
  const int ch = g_dev.out.channels;
  if (!g_dev.open) {
    std::memset(out, 0, static_cast<size_t>(frames) * ch * 2);
    return;
  }
  g_dev.acc.assign(static_cast<size_t>(frames) * 2, 0);
  int32_t* acc = g_dev.acc.data();
  for (DeviceBuffer* b : g_dev.buffers)
    if (b->playing && b->frames > 0) MixBuffer(b, acc, frames);
  if (ch == 2) {
    for (int i = 0; i < 2 * frames; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
  } else {
    for (int i = 0; i < frames; ++i)
      out[i] = static_cast<int16_t>(std::clamp((acc[2 * i] + acc[2 * i + 1]) / 2, -32768, 32767));
  }
  g_dev.frames_mixed += static_cast<uint64_t>(frames);
  // The final clamped output is kept, up to capture_max frames, and the rest is dropped.
  if (g_dev.capturing) {
    uint64_t have = g_dev.capture.size() / ch;
    uint64_t take = std::min<uint64_t>(frames, g_dev.capture_max > have ? g_dev.capture_max - have : 0);
    g_dev.capture.insert(g_dev.capture.end(), out, out + take * ch);
  }
}

void AdvanceDevice(int frames, std::vector<int16_t>* out) {
  Guard g(g_dev.lock);
  const int ch = g_dev.out.channels;
  std::vector<int16_t> block(static_cast<size_t>(kCallbackFrames) * ch);
  while (frames > 0) {
    // Mixes in chunks of at most kCallbackFrames; out is optional.
    int n = std::min(frames, kCallbackFrames);
    MixFrames(block.data(), n);
    if (out) out->insert(out->end(), block.begin(), block.begin() + n * ch);
    frames -= n;
  }
}

uint64_t FramesMixed() {
  Guard g(g_dev.lock);
  return g_dev.frames_mixed;
}

void StartCapture(uint64_t max_frames) {
  Guard g(g_dev.lock);
  // Capturing is never turned off here. After TakeCapture empties the store, up to capture_max
  // more frames are kept.
  g_dev.capturing = true;
  g_dev.capture_max = max_frames;
  g_dev.capture.clear();
}

std::vector<int16_t> TakeCapture() {
  Guard g(g_dev.lock);
  std::vector<int16_t> c;
  c.swap(g_dev.capture);
  return c;
}

void SimulateLockFailure(bool fail) {
  Guard g(g_dev.lock);
  g_dev.fail_locks = fail;
}

}  // namespace snd
