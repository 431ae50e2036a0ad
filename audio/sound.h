// The sound subsystem as the rest of the program sees it: start-up and
// shutdown, the reset of every run, the builtins, the user's sound settings,
// the voice playback of the message console and the sound state of a save.
#pragma once
#include <cstddef>
#include <cstdint>

namespace snd {

// --- life cycle (host/startup.cpp calls these in order) ---
void RegisterBuiltins();
// Start-up: reads the sound settings and sets up the device (a failure shows
// its warning box once; sound is then silent for the whole run).
void Init();
// At every start or restart of the script program (BeginRun): stops every
// stream and clears the channels, unless end_all_threads asked to keep the
// sound playing, in which case only that request is cleared.
void BeginRun();
// After "$init@GLOBAL": sound holds nothing a script made that could be
// protected (every stream belongs to a channel that the reset clears), so
// this only exists to keep start-up uniform.
void ProtectInitialState();
// ExecOut: the same reset as BeginRun, before the script state goes.
void ExecOut();
// end_all_threads(k != 0): the next BeginRun leaves the sound alone.
void KeepSoundPlaying();
// Program end: stops every stream, the streaming thread and the device.
void Shutdown();
// Movies that play their own sound: every channel is reset and the device
// released; the next sound builtin sets it up again.
void ReleaseSoundForMovie();

// --- user settings (owned by the configuration dialogs; kept here too) ---
struct SoundSettings {
  int music_volume = 650;  // "MusicVolume", 0 ... 1000
  int voice_volume = 1000;  // "VoiceVolume"
  int sound_volume = 650;  // "SoundVolume"
  bool talk_male = true;    // "TalkMale"
  bool talk_female = true;  // "TalkFemale"
  bool play_music = true;   // "PlayMusic"
  bool play_sound = true;   // "PlaySound"
  int voice_level[30] = {}; // "VoiceSetupLvl%d", 0 or 1000
};
// The settings as stored (environment defaults MUSICVOL, VOICEVOL, SOUNDVOL,
// ISTALKMALE, ISTALKFEMALE, ISPLAYMUSIC, ISPLAYSOUND; levels 1000).
SoundSettings LoadSoundSettings();
// Replaces the settings in memory (the channels read them at every play).
void SetSoundSettings(const SoundSettings& s);
SoundSettings CurrentSoundSettings();

// The effective masters and switches derived from the settings.
int MusicMaster();   // MusicVolume when PlayMusic is on, else 0
int VoiceMaster();   // VoiceVolume
int EffectMaster();  // SoundVolume
bool EffectsEnabled();
bool MaleVoicesEnabled();
bool FemaleVoicesEnabled();

// A master volume changed: the music stream, the voice stream or the four
// effect slots take new master x relative / 1000. Numbered channels are not
// touched.
enum class Master { kMusic, kVoice, kEffect };
void MasterVolumeChanged(Master which, int new_master);
// The on/off switches changed: music that should play but has no stream
// starts again; disabled effects stop the four slots.
void SwitchesChanged();

// --- message voices ---
// Control code v: plays the voice with the one-shot male and skip options,
// then resets them (male 0, skip VOICESKIPDEF). direct is the code's live flag.
void PlayMessageVoice(const char* name, int option, bool direct);
// Plays a voice control code ("v" option digit, name) itself: what `voice`
// does when nothing records it in the message history.
void PlayVoiceCode(const char* code, bool live);

// --- calls to other subsystems ---
// Installed by host::WireSubsystems.
struct SoundSeams {
  // The message console's control-code interpreter, through which the
  // `voice` builtin plays so that the voice is recorded in the history.
  void (*execute_control)(const char* code, bool live) = PlayVoiceCode;
};
extern SoundSeams g_sound_seams;
// Texts for the per-character voice dialog (kept in memory only).
const char* VoiceCharacterName(int index);  // 0 ... 29; "" outside
const char* VoiceSetupLabel(int index);     // 0 ... 14; "" outside

// --- save files ---
// The sound state block of a save header (file offsets 172 ... 1947):
//   +0     music file (256 bytes, zero-terminated)
//   +256   music loop file (256)
//   +512   effect slots 1-4: file (128) and loop file (128) each, at +512,
//          +768, +1024, +1280; empty unless the slot loops and still plays
//   +1536  music relative volume (int32 little-endian)
//   +1544  music loop flag (int32)
//   +1568  voice relative volume (int32)
//   +1672  effect slots 1-4 relative volumes (int32 each)
// Other bytes are written as zero and ignored when read.
constexpr size_t kSoundStateSize = 1776;
void FillSoundState(uint8_t* block);
// After a load: plays the stored music and looping effects again.
void RestoreSoundState(const uint8_t* block);

}  // namespace snd
