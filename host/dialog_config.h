// The settings dialogs: each opens modally, and OK stores what it shows in
// the user settings and the settings store. The menu commands 40005, 40006,
// 40038, 40035, 40034 and 40050 open the first six; scripts open the
// combined dialog (config_dialog), the speed and sound dialogs
// (config_dialog_1, config_dialog_2) and the font dialog (font_dialog).
#pragma once
#include <string>
#include <vector>

namespace host {

void SpeedDialog();      // "SPEEDCONFIG"
void SoundDialog();      // "VOLUMECONFIG"
void VoiceDialog();      // "VOICE_SETUP"
void FontDialog();       // "SELFONT"
void ScreenDialog();     // "SCREENOPTION"
void ExtraDialog();      // "EXTRASETUP"
void ConfigAllDialog();  // "CONFIG_ALL"

// One entry of the full-screen list.
struct ScreenChoice {
  std::string label;  // UTF-8
  int wide_kind = 0;
  int width = 0, height = 0;
  int bits = 0, refresh = 0;
};
// The list of the screen dialog (for_page false) or the "スクリーン" page.
std::vector<ScreenChoice> BuildScreenChoices(bool for_page);


// The user settings: loaded at start-up, pushed to the engine after changes.
void StartUserSettings();
void ApplyUserSettings();
void SetFastReadOnly(int on);
void RegisterSettingsDialogBuiltins();

}  // namespace host
