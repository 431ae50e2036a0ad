// The user settings in memory: speeds, volumes, voice options, the
// per-character voice levels, the Ctrl-skip rule and the font choice. They
// are read once at start-up (LoadUserSettings, with the environment file's
// defaults) and change only through the settings dialogs and builtins, which
// write the settings store where and when their description says; the text,
// sound and input code read them here.
#pragma once
#include <string>

namespace cfg {

constexpr int kVoiceCharacters = 30;

struct UserSettings {
  int effect_speed = 1000;         // "EffectSpeed", per mille (smaller is faster)
  int text_speed = 1000;           // "MojiSpeed"
  int auto_speed = 1000;           // "AutoSpeed"
  int music_volume = 650;          // "MusicVolume", 0 ... 1000
  int voice_volume = 1000;         // "VoiceVolume"
  int sound_volume = 650;          // "SoundVolume"
  int talk_male = 1;               // "TalkMale"
  int talk_female = 1;             // "TalkFemale"
  int play_music = 1;              // "PlayMusic"
  int play_sound = 1;              // "PlaySound"
  int voice_continue = 0;          // "VoiceContinue"
  int voice_panning = 0;           // "VoicePanning"
  int voice_musicdown = 0;         // "VoiceMusicdown"
  int voice_musicdown_vol = 500;   // "VoiceMusicdownVol"
  int voice_level[kVoiceCharacters] = {};  // "VoiceSetupLvl%d": 0 off, 1000 on
  int fast_read_only = 0;          // "FastModeFlg_AR": Ctrl skips read text only
  std::string font_name;           // CP932, at most 259 bytes; empty until font_set
  int font_proportional = 0;       // 0 fixed pitch, 1 proportional
  std::string font_always;         // listed whatever its pitch
};

UserSettings& User();
// Start-up: every setting from the settings store, the environment's
// defaults where a value is absent. The font choice is left as it is.
void LoadUserSettings();
void ResetUserSettings();  // tests

// The environment defaults the reset buttons restore.
int DefaultEffectSpeed();
int DefaultTextSpeed();
int DefaultAutoSpeed();

// Writes groups of values to the settings store, as the dialogs do after OK.
void WriteSpeedSettings();         // EffectSpeed, MojiSpeed, AutoSpeed
void WriteVolumeSettings();        // the three volumes and the four on-settings
void WriteVoiceOptionSettings();   // VoiceContinue, VoicePanning, VoiceMusicdown, VoiceMusicdownVol
void WriteVoiceLevels();           // VoiceSetupLvl0 ... 29

// Font names are kept to 259 bytes, cut at a whole CP932 character.
std::string FontNameLimit(const char* cp932);

}  // namespace cfg
