// The sound channels behind the builtins: music, the voice, four effect
// slots and twenty numbered voice and effect channels, each holding at most
// one stream of the engine. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "audio/sound.h"

namespace snd {

constexpr int kChannels = 20;
constexpr int kSlots = 4;

struct PendingPan {
  bool set = false;
  int value = 0;
};

struct MusicChannel {
  int32_t id = 0;
  int relative = 1000;
  int oneshot = 1000;
  std::string file, loop_file;  // as found, with extension
  int loop = 0;
  std::string saved_file, saved_loop_file;
  int saved_loop = 0;
};

struct VoiceChannel {
  int32_t id = 0;
  int relative = 1000;
  int oneshot = 1000;
  PendingPan pan;
  std::string name;  // as last given to voice_direct or voice
  bool male_next = false;
  bool skip_next = false;
};

struct SlotChannel {
  int32_t id = 0;
  int relative = 1000;
  int oneshot = 1000;
  PendingPan pan;
  std::string file, loop_file;
  int loop = 0;
};

struct NumberedVoices {
  int32_t id[kChannels] = {};
  std::string name[kChannels];
  PendingPan pan[kChannels];
  int oneshot = 1000;  // shared by all twenty
};

struct NumberedEffects {
  int32_t id[kChannels] = {};
  std::string name[kChannels];
  PendingPan pan;      // shared
  int oneshot = 1000;  // shared
};

struct SoundState {
  bool settings_loaded = false;
  SoundSettings settings;
  MusicChannel music;
  VoiceChannel voice;
  SlotChannel slot[kSlots];
  NumberedVoices voice_ch;
  NumberedEffects sound_ch;
  bool keep_playing = false;
  std::string character_names[30];
  std::string setup_labels[15];
};

SoundState& Sound();

// Resolves a script's sound name: its file-name part without extension, with
// ".wav" if that exists, else with ".ogg". False when neither exists.
bool FindSound(const char* given, std::string* found);
// The missing-file report shared by every channel ("ReprotNoVoice" shows it
// as a script error, "LogNoVoice" writes it to the log). who is the name the
// message starts with.
void ReportMissing(const char* who, const char* file);

// Operations shared by builtins, settings and saves.
void PlayMusic(const char* file, const char* loop_file, int loop);
void StopMusic();
void PlaySlot(int slot, const char* file, const char* loop_file, int loop);
void StopSlot(int slot);
void VoicePlayback(const char* name, int option, bool direct, bool male, bool skip);

// The name of an effect slot as builtins and messages spell it.
const char* SlotName(int slot);

}  // namespace snd
