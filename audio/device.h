// The mixer device: what the audio engine needs of a DirectSound-like layer,
// built on the platform audio callback. Secondary buffers are byte rings of a
// given size and PCM format, filled by lock/unlock; while playing, each has a
// play cursor that the mixer advances as it consumes samples (resampled from
// the buffer's frequency to the device rate), a volume in hundredths of a
// decibel and a pan (-10000 left only ... 10000 right only). The device mixes
// every playing buffer into 16-bit output and clips.
//
// One recursive lock (the device lock) guards the device, its buffer list and
// every buffer call; the SDL callback takes it too. Between LockBuffer and
// UnlockBuffer the caller holds the device lock, so the bytes it writes never
// race the mixer.
//
// Modes: kSdl opens the SDL audio device (SDL's dummy driver in headless
// runs). kManual opens no device at all: tests call AdvanceDevice to mix a
// number of frames and read them back, and the device clock (frames mixed)
// only moves when they do. Either mode can also capture everything it mixes.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/format.h"

namespace snd {

enum class DeviceMode { kSdl, kManual };

constexpr int kVolumeMin = -10000;  // silence
constexpr int kVolumeMax = 0;
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;

struct DeviceBuffer;  // opaque to callers

// The device lock (recursive). Held by every call below.
std::recursive_mutex& DeviceLock();

// Opens the device. The output format is searched as a primary buffer would
// be: 16-bit stereo 44100 Hz, 16-bit stereo 22050 Hz, 16-bit mono 22050 Hz,
// the first the system accepts. False when none is.
bool OpenDevice(DeviceMode mode);
// Stops output and releases every buffer. Harmless when not open.
void CloseDevice();
bool DeviceIsOpen();
DeviceMode CurrentDeviceMode();
WaveFormat DeviceOutputFormat();

// Buffers. CreateBuffer fails (null) for a format the mixer cannot play, a
// size that is not a positive multiple of the block align, or a closed
// device. The buffer is filled with `fill` (size bytes) or silence.
DeviceBuffer* CreateBuffer(const WaveFormat& format, uint32_t size, const void* fill);
void ReleaseBuffer(DeviceBuffer* b);

// Lock gives one or two regions (the second when the range wraps) that the
// caller may write until Unlock. False when the range is larger than the
// buffer, the buffer is already locked, or a lock failure is being simulated.
bool LockBuffer(DeviceBuffer* b, uint32_t offset, uint32_t bytes, uint8_t** p1, uint32_t* n1,
                uint8_t** p2, uint32_t* n2);
bool UnlockBuffer(DeviceBuffer* b);

uint32_t PlayCursor(const DeviceBuffer* b);  // byte offset of the next frame to play
bool IsPlaying(const DeviceBuffer* b);
void PlayBuffer(DeviceBuffer* b, bool looping);  // from the current position
void StopBuffer(DeviceBuffer* b);                // keeps the position
void SetBufferPosition(DeviceBuffer* b, uint32_t byte_offset);
void SetBufferVolume(DeviceBuffer* b, int centibels);  // clamped to -10000 ... 0
int BufferVolume(const DeviceBuffer* b);
void SetBufferPan(DeviceBuffer* b, int pan);           // clamped to -10000 ... 10000
int BufferPan(const DeviceBuffer* b);
void SetBufferFrequency(DeviceBuffer* b, uint32_t hz);  // 0: the format's rate; clamped to 100 ... 200000
uint32_t BufferFrequency(const DeviceBuffer* b);
int BufferCount();  // live buffers (tests)

// Linear gain of an attenuation in hundredths of a decibel, in Q15 (32768 is
// unity); -10000 and below give 0.
int32_t GainQ15(int centibels);

// Mixes `frames` output frames of every playing buffer into out (interleaved
// in the output format) and advances their cursors. The SDL callback calls
// it; benchmarks call it directly.
void MixFrames(int16_t* out, int frames);

// Manual mode: mixes `frames` frames and appends them to *out when given.
void AdvanceDevice(int frames, std::vector<int16_t>* out);
// Output frames mixed since the device was opened (the device clock).
uint64_t FramesMixed();

// Capture of the mixed output (both modes), up to max_frames frames; the
// captured samples are taken (and the capture emptied) by TakeCapture.
void StartCapture(uint64_t max_frames);
std::vector<int16_t> TakeCapture();

// Tests: makes LockBuffer fail while set.
void SimulateLockFailure(bool fail);

}  // namespace snd
