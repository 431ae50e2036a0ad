// The user settings record and its reads and writes of the settings store.
#include "config/user_settings.h"

#include <cstdio>

#include "config/config.h"
#include "platform/cp932.h"

namespace cfg {
namespace {

// The one settings record that User() hands out; LoadUserSettings fills it and the Write functions
// below read from it.
UserSettings g_user;

// Builds the store names "VoiceSetupLvl0" to "VoiceSetupLvl29" for the kVoiceCharacters levels; 32
// bytes hold the longest of them.
std::string LevelName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "VoiceSetupLvl%d", i);
  return name;
}

}  // namespace

UserSettings& User() { return g_user; }

// The reset buttons come back here, so the environment value is read again on each call and is not
// cached.
int DefaultEffectSpeed() { return EnvInt("EFFECTSPEED", 1000); }
int DefaultTextSpeed() { return EnvInt("MOJISPEED", 1000); }
int DefaultAutoSpeed() { return EnvInt("AUTOSPEED", 1000); }

void LoadUserSettings() {
  UserSettings& u = g_user;
  // Each setting takes its stored value first and the environment's value only as the fallback, so
  // a value saved by a dialog overrides the environment file.
  u.effect_speed = SettingInt("EffectSpeed", DefaultEffectSpeed());
  u.text_speed = SettingInt("MojiSpeed", DefaultTextSpeed());
  u.auto_speed = SettingInt("AutoSpeed", DefaultAutoSpeed());
  u.music_volume = SettingInt("MusicVolume", EnvInt("MUSICVOL", 650));
  u.voice_volume = SettingInt("VoiceVolume", EnvInt("VOICEVOL", 1000));
  u.sound_volume = SettingInt("SoundVolume", EnvInt("SOUNDVOL", 650));
  u.talk_male = SettingInt("TalkMale", EnvInt("ISTALKMALE", 1));
  u.talk_female = SettingInt("TalkFemale", EnvInt("ISTALKFEMALE", 1));
  u.play_music = SettingInt("PlayMusic", EnvInt("ISPLAYMUSIC", 1));
  u.play_sound = SettingInt("PlaySound", EnvInt("ISPLAYSOUND", 1));
  u.voice_continue = SettingInt("VoiceContinue", EnvInt("ISVOICECONTINUE", 0));
  u.voice_panning = SettingInt("VoicePanning", EnvInt("ISVOICEPANNING", 0));
  // These two have no environment counterpart and fall back to fixed numbers.
  u.voice_musicdown = SettingInt("VoiceMusicdown", 0);
  u.voice_musicdown_vol = SettingInt("VoiceMusicdownVol", 500);
  for (int i = 0; i < kVoiceCharacters; ++i) u.voice_level[i] = SettingInt(LevelName(i).c_str(), 1000);
  // The fallback is the record's current value, so when the store has no entry, whatever was set
  // before loading (the member default 0) is kept.
  u.fast_read_only = SettingInt("FastModeFlg_AR", u.fast_read_only);
}

void ResetUserSettings() { g_user = UserSettings{}; }

// Each Write function writes only its own group, so confirming one dialog leaves the other groups
// in the store untouched.
void WriteSpeedSettings() {
  SetSettingInt("EffectSpeed", g_user.effect_speed);
  SetSettingInt("MojiSpeed", g_user.text_speed);
  SetSettingInt("AutoSpeed", g_user.auto_speed);
}

void WriteVolumeSettings() {
  SetSettingInt("MusicVolume", g_user.music_volume);
  SetSettingInt("VoiceVolume", g_user.voice_volume);
  SetSettingInt("SoundVolume", g_user.sound_volume);
  SetSettingInt("TalkMale", g_user.talk_male);
  SetSettingInt("TalkFemale", g_user.talk_female);
  SetSettingInt("PlayMusic", g_user.play_music);
  SetSettingInt("PlaySound", g_user.play_sound);
}

void WriteVoiceOptionSettings() {
  SetSettingInt("VoiceContinue", g_user.voice_continue);
  SetSettingInt("VoicePanning", g_user.voice_panning);
  SetSettingInt("VoiceMusicdown", g_user.voice_musicdown);
  SetSettingInt("VoiceMusicdownVol", g_user.voice_musicdown_vol);
}

void WriteVoiceLevels() {
  for (int i = 0; i < kVoiceCharacters; ++i) SetSettingInt(LevelName(i).c_str(), g_user.voice_level[i]);
}

// Walks whole CP932 characters and stops before one that would pass byte 259 or run past the end
// of the string. With 258 single bytes followed by a double-byte character, i is 258, 258 + 2 >
// 259, and 258 bytes are kept. A null argument gives an empty name.
std::string FontNameLimit(const char* cp932) {
  std::string s = cp932 ? cp932 : "";
  size_t i = 0;
  while (i < s.size()) {
    size_t n = static_cast<size_t>(plat::CharLen(s.c_str() + i));
    if (n == 0 || i + n > 259 || i + n > s.size()) break;
    i += n;
  }
  return s.substr(0, i);
}

}  // namespace cfg
