// The audio output device: SDL's audio subsystem and one device fed by a
// callback on SDL's audio thread. The mixer (audio/device.cpp) sits on top
// and never sees SDL.
#pragma once
#include <cstdint>

namespace plat {

// Called on the audio thread for len bytes of output.
using AudioCallback = void (*)(void* user, uint8_t* stream, int len);

// The audio subsystem. Headless runs use SDL's dummy driver unless the
// environment (SDL_AUDIODRIVER) chose another. Start gives false when the
// subsystem cannot start.
bool AudioSubsystemRunning();
bool StartAudioSubsystem();
void StopAudioSubsystem();

// Opens the default output device for 16-bit native-endian samples at exactly
// this rate and channel count (SDL converts to whatever the hardware does),
// asking the callback for `frames` frames at a time. The device starts
// paused. 0 when the system refuses the format.
uint32_t OpenAudioDevice(int rate, int channels, int frames, AudioCallback callback, void* user);
void PauseAudioDevice(uint32_t device, bool pause);
// Waits for a running callback to return, then closes the device.
void CloseAudioDevice(uint32_t device);

}  // namespace plat
