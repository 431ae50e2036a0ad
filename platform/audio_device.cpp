// The audio output device over SDL2.
#include "platform/audio_device.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/box.h"

namespace plat {

bool AudioSubsystemRunning() { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }

bool StartAudioSubsystem() {
  if (IsHeadless() && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudioSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

uint32_t OpenAudioDevice(int rate, int channels, int frames, AudioCallback callback, void* user) {
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = static_cast<Uint16>(frames);
  want.callback = callback;
  want.userdata = user;
  // No allowed changes: SDL converts to whatever the hardware does, so the
  // caller always sees exactly the format it asked for.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void PauseAudioDevice(uint32_t device, bool pause) { SDL_PauseAudioDevice(device, pause ? 1 : 0); }
void CloseAudioDevice(uint32_t device) { SDL_CloseAudioDevice(device); }

}  // namespace plat
