// The user-settings builtins (speeds, volumes, voice options, fonts, quick
// confirmations, the Ctrl-skip rule) and the one place where the settings
// record reaches the engine: the sound masters and switches, and the skip
// rule the interpreter reads. The setters store values as given; the sound
// code clamps the effective levels where it uses them.
#include "config/config.h"
#include "config/user_settings.h"
#include "host/dialog.h"
#include "host/dialog_config.h"
#include "audio/sound.h"
#include "runtime/builtin.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace host {

// The current sound settings are the starting point, so fields not in the user record keep their
// values. Each master and the switches are then announced, so sound already playing follows. The
// skip rule is set last. This runs at startup and after every volume change.
void ApplyUserSettings() {
  const cfg::UserSettings& u = cfg::User();
  snd::SoundSettings s = snd::CurrentSoundSettings();
  s.music_volume = u.music_volume;
  s.voice_volume = u.voice_volume;
  s.sound_volume = u.sound_volume;
  s.talk_male = u.talk_male != 0;
  s.talk_female = u.talk_female != 0;
  s.play_music = u.play_music != 0;
  s.play_sound = u.play_sound != 0;
  // One level is copied for each of the kVoiceCharacters characters.
  for (int i = 0; i < cfg::kVoiceCharacters; ++i) s.voice_level[i] = u.voice_level[i];
  snd::SetSoundSettings(s);
  snd::MasterVolumeChanged(snd::Master::kMusic, snd::MusicMaster());
  snd::MasterVolumeChanged(snd::Master::kVoice, snd::VoiceMaster());
  snd::MasterVolumeChanged(snd::Master::kEffect, snd::EffectMaster());
  snd::SwitchesChanged();
  rt::g_vm.skip.read_only_fast = u.fast_read_only != 0;
}

void StartUserSettings() {
  // The stored settings must be loaded before they are applied.
  cfg::LoadUserSettings();
  ApplyUserSettings();
}

// The record, the stored "FastModeFlg_AR" setting and the VM flag are kept in step. Any nonzero
// value turns the rule on.
void SetFastReadOnly(int on) {
  cfg::User().fast_read_only = on;
  cfg::SetSettingInt("FastModeFlg_AR", on);
  rt::g_vm.skip.read_only_fast = on != 0;
}

namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

// An environment value or a fixed default (2 for quickload, 0 for quicksave) is used only when no
// stored setting exists.
int QuickloadDefault() { return cfg::EnvInt("QUICKLOAD_FAILSAFE", 2); }
int QuicksaveDefault() { return cfg::EnvInt("QUICKSAVE_FAILSAFE", 0); }

BuiltinStatus speed_effect_get(Args&) { return Done(cfg::User().effect_speed); }
BuiltinStatus speed_auto_get(Args&) { return Done(cfg::User().auto_speed); }
// A speed set by the console's control code wins while it lasts.
BuiltinStatus speed_text_get(Args&) {
  // -1 means the console has set no speed of its own.
  int32_t override_speed = txt::MessageSpeed();
  return Done(override_speed != -1 ? override_speed : cfg::User().text_speed);
}

// The value goes into the record and the stored setting. The getters read it back from the record.
BuiltinStatus SetSpeed(int* field, const char* value, int v) {
  *field = v;
  cfg::SetSettingInt(value, v);
  return Done(0);
}
BuiltinStatus speed_effect_set(Args& a) { return SetSpeed(&cfg::User().effect_speed, "EffectSpeed", a.Int(1)); }
BuiltinStatus speed_text_set(Args& a) { return SetSpeed(&cfg::User().text_speed, "MojiSpeed", a.Int(1)); }
BuiltinStatus speed_auto_set(Args& a) { return SetSpeed(&cfg::User().auto_speed, "AutoSpeed", a.Int(1)); }

// The field is written first because ApplyUserSettings reads the record, so the new level reaches
// the sound code at once. It is stored after that.
BuiltinStatus SetVolume(int* field, const char* value, int v) {
  *field = v;
  ApplyUserSettings();
  cfg::SetSettingInt(value, v);
  return Done(0);
}
BuiltinStatus volume_sound_set(Args& a) { return SetVolume(&cfg::User().sound_volume, "SoundVolume", a.Int(1)); }
BuiltinStatus volume_voice_set(Args& a) { return SetVolume(&cfg::User().voice_volume, "VoiceVolume", a.Int(1)); }
BuiltinStatus volume_music_set(Args& a) { return SetVolume(&cfg::User().music_volume, "MusicVolume", a.Int(1)); }

BuiltinStatus talk_male_get(Args&) { return Done(cfg::User().talk_male); }
BuiltinStatus talk_female_get(Args&) { return Done(cfg::User().talk_female); }
BuiltinStatus voice_continue_get(Args&) { return Done(cfg::User().voice_continue); }
BuiltinStatus voice_panning_get(Args&) { return Done(cfg::User().voice_panning); }
BuiltinStatus voice_musicdown_get(Args&) { return Done(cfg::User().voice_musicdown); }
BuiltinStatus voice_musicdown_vol_get(Args&) { return Done(cfg::User().voice_musicdown_vol); }

// The confirmations live only in the stored settings, not in the user record.
BuiltinStatus quickload_confirm_get(Args&) { return Done(cfg::SettingInt("QuickloadFailsafe", QuickloadDefault())); }
BuiltinStatus quicksave_confirm_get(Args&) { return Done(cfg::SettingInt("QuicksaveFailsafe", QuicksaveDefault())); }
BuiltinStatus quickload_confirm_set(Args& a) {
  cfg::SetSettingInt("QuickloadFailsafe", a.Int(1));
  return Done(0);
}
BuiltinStatus quicksave_confirm_set(Args& a) {
  cfg::SetSettingInt("QuicksaveFailsafe", a.Int(1));
  return Done(0);
}

// Defaults when unset: antialiasing, shadow and outline are 1, bold is 0.
BuiltinStatus font_anti_get(Args&) { return Done(cfg::SettingInt("FontAnti", 1)); }
BuiltinStatus font_shadow_get(Args&) { return Done(cfg::SettingInt("FontShadow", 1)); }
BuiltinStatus font_outline_get(Args&) { return Done(cfg::SettingInt("Fuchidori", 1)); }
BuiltinStatus font_bold_get(Args&) { return Done(cfg::SettingInt("FontBold", 0)); }

BuiltinStatus fastmode_read_only_set(Args& a) {
  // Any nonzero argument becomes 1.
  SetFastReadOnly(a.Int(1) != 0);
  return Done(0);
}

// The name is passed through FontNameLimit, and the second argument sets proportional spacing.
// Only the record changes, not the stored settings.
void SetFont(Args& a) {
  cfg::User().font_name = cfg::FontNameLimit(a.Text(1));
  cfg::User().font_proportional = a.Int(2);
}
BuiltinStatus font_set(Args& a) {
  SetFont(a);
  return Done(0);
}
BuiltinStatus font_get(Args&) { return rt::DoneText(cfg::User().font_name.c_str()); }
BuiltinStatus font_always(Args& a) {
  cfg::User().font_always = cfg::FontNameLimit(a.Text(1));
  return Done(0);
}
// The given font is set first so the dialog opens on it. The name afterwards is returned, which
// the dialog may have changed.
BuiltinStatus font_dialog(Args& a) {
  SetFont(a);
  FontDialog();
  return rt::DoneText(cfg::User().font_name.c_str());
}

// The settings dialogs always return 0, whatever the user chose.
BuiltinStatus config_dialog(Args&) {
  ConfigAllDialog();
  return Done(0);
}
BuiltinStatus config_dialog_1(Args&) {
  SpeedDialog();
  return Done(0);
}
BuiltinStatus config_dialog_2(Args&) {
  SoundDialog();
  return Done(0);
}

}  // namespace

// Each builtin is registered under its function's own name.
void RegisterSettingsDialogBuiltins() {
  rt::RegisterBuiltin("speed_effect_get", speed_effect_get);
  rt::RegisterBuiltin("speed_text_get", speed_text_get);
  rt::RegisterBuiltin("speed_auto_get", speed_auto_get);
  rt::RegisterBuiltin("speed_effect_set", speed_effect_set);
  rt::RegisterBuiltin("speed_text_set", speed_text_set);
  rt::RegisterBuiltin("speed_auto_set", speed_auto_set);
  rt::RegisterBuiltin("volume_sound_set", volume_sound_set);
  rt::RegisterBuiltin("volume_voice_set", volume_voice_set);
  rt::RegisterBuiltin("volume_music_set", volume_music_set);
  rt::RegisterBuiltin("talk_male_get", talk_male_get);
  rt::RegisterBuiltin("talk_female_get", talk_female_get);
  rt::RegisterBuiltin("voice_continue_get", voice_continue_get);
  rt::RegisterBuiltin("voice_panning_get", voice_panning_get);
  rt::RegisterBuiltin("voice_musicdown_get", voice_musicdown_get);
  rt::RegisterBuiltin("voice_musicdown_vol_get", voice_musicdown_vol_get);
  rt::RegisterBuiltin("quickload_confirm_get", quickload_confirm_get);
  rt::RegisterBuiltin("quicksave_confirm_get", quicksave_confirm_get);
  rt::RegisterBuiltin("quickload_confirm_set", quickload_confirm_set);
  rt::RegisterBuiltin("quicksave_confirm_set", quicksave_confirm_set);
  rt::RegisterBuiltin("font_anti_get", font_anti_get);
  rt::RegisterBuiltin("font_shadow_get", font_shadow_get);
  rt::RegisterBuiltin("font_outline_get", font_outline_get);
  rt::RegisterBuiltin("font_bold_get", font_bold_get);
  rt::RegisterBuiltin("fastmode_read_only_set", fastmode_read_only_set);
  rt::RegisterBuiltin("font_set", font_set);
  rt::RegisterBuiltin("font_get", font_get);
  rt::RegisterBuiltin("font_always", font_always);
  rt::RegisterBuiltin("font_dialog", font_dialog);
  rt::RegisterBuiltin("config_dialog", config_dialog);
  rt::RegisterBuiltin("config_dialog_1", config_dialog_1);
  rt::RegisterBuiltin("config_dialog_2", config_dialog_2);
}

}  // namespace host
