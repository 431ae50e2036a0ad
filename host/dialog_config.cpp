// The settings dialogs. Each settings group is a "page": a function that adds
// its controls to a dialog, one that resets them ("初期化") and one that
// stores them (OK). The single dialogs show one page; "CONFIG_ALL" shows the
// four under its tabs, so the same ids live on several pages and every page
// looks its controls up on its own page.
#include "host/dialog_config.h"

#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "audio/sound.h"
#include "config/config.h"
#include "config/user_settings.h"
#include "host/dialog.h"
#include "host/display_modes.h"
#include "host/shell_state.h"
#include "host/shell_window.h"
#include "platform/cp932.h"
#include "platform/font_list.h"
#include "platform/imgui_backend.h"
#include "platform/window.h"

namespace host {


namespace {

// The id of the tab control in "CONFIG_ALL"; its value is the shown page, 0 to 3.
constexpr int kTabs = 1048;
// The "初期化" button id; each dialog's on_press resets the shown page when it is pressed.
constexpr int kReset = 1000;
constexpr int kSingle = -1;  // a dialog without tabs: controls on every page

// Matches on both id and page because "CONFIG_ALL" reuses ids such as 1004 on several pages; the
// single dialogs pass kSingle. The first match wins, and nullptr means there is no such control.
Control* Ctl(Dialog& d, int id, int page) {
  for (Control& c : d.controls)
    if (c.id == id && c.page == page) return &c;
  return nullptr;
}

// A missing or removed control reads as 0, so a Store function can read ids a page never added.
int Val(Dialog& d, int id, int page) {
  Control* c = Ctl(d, id, page);
  return c && !c->removed ? c->value : 0;
}

// Silently does nothing for a missing control, which lets a Reset function name ids its page may
// not have.
void SetVal(Dialog& d, int id, int page, int v) {
  if (Control* c = Ctl(d, id, page)) c->value = v;
}

// Every page control goes through here (or Slider) so that its page is set and Ctl can find it.
Control& Add(Dialog& d, int page, CtlKind kind, int id, const char* label, int value = 0) {
  Control& c = AddControl(d, kind, id, label, value);
  c.page = page;
  return c;
}

// Sliders run from 0 to hi, and the start value is clamped into that range: 6000 on a 5000 slider
// shows 5000.
Control& Slider(Dialog& d, int page, int id, const char* label, int hi, int value) {
  Control& c = AddSlider(d, id, label, 0, hi, std::clamp(value, 0, hi));
  c.page = page;
  return c;
}

int EnvInt(const char* key, int def) { return cfg::EnvInt(key, def); }

// The setting is read into a 160-byte buffer and converted from CP932 to UTF-8 for the labels.
std::string EnvText(const char* key, const char* def) {
  char buf[160];
  return plat::Utf8FromCp932(cfg::EnvString(key, buf, sizeof buf, def));
}

// --- speeds ("SPEEDCONFIG" and the "システム" page) ---

// The page's sliders show a setting relative to the game's default; a default
// of 0 or less would divide by zero and counts as 1000.
int Base(int def) { return def > 0 ? def : 1000; }
// With scaling the slider shows the setting per mille of the game's default: default 500 and
// setting 250 give 250*1000/500 = 500, and FromSlider turns 500 back into 500*500/1000 = 250. The
// 64-bit product keeps v*1000 from overflowing int. Without scaling both calls pass the value
// through.
int ToSlider(int v, int def, bool scaled) { return scaled ? static_cast<int>(int64_t{v} * 1000 / Base(def)) : v; }
int FromSlider(int v, int def, bool scaled) { return scaled ? static_cast<int>(int64_t{v} * Base(def) / 1000) : v; }

// With QUICKLOAD_FAILSAFE at 2 (also its default) both quick-save confirmation boxes are removed,
// and StoreSpeedPage then writes neither setting.
bool QuickBoxesHidden() { return EnvInt("QUICKLOAD_FAILSAFE", 2) == 2; }

// The single "SPEEDCONFIG" dialog (scaled false) shows raw values and only the first four
// controls; the "システム" page adds the skip and quick-confirm boxes.
void AddSpeedPage(Dialog& d, int page, bool scaled) {
  const cfg::UserSettings& u = cfg::User();
  Slider(d, page, 1001, "画面効果の速度（左端：高速）", 5000, ToSlider(u.effect_speed, cfg::DefaultEffectSpeed(), scaled));
  Slider(d, page, 1002, "文字表示の速度（左端：高速）", 5000, ToSlider(u.text_speed, cfg::DefaultTextSpeed(), scaled));
  Slider(d, page, 1003, "オートモードの待ち時間（左端：高速）", 5000, ToSlider(u.auto_speed, cfg::DefaultAutoSpeed(), scaled));
  // Box 1004 exists only when CTRLKEYDEF is nonzero; StoreSpeedPage checks its removed flag before
  // applying it.
  Add(d, page, CtlKind::Check, 1004, "CTRLキーのスキップ動作は既読のみ", u.fast_read_only).removed = EnvInt("CTRLKEYDEF", 0) == 0;
  if (!scaled) return;
  Add(d, page, CtlKind::Check, 1005, "選択肢後もスキップを継続", cfg::SettingInt("KEEPFASTSKIP", 0));
  Add(d, page, CtlKind::Check, 1006, "クイックロード時に確認ダイアログを表示する",
      cfg::SettingInt("QuickloadFailsafe", EnvInt("QUICKLOAD_FAILSAFE", 2))).removed = QuickBoxesHidden();
  Add(d, page, CtlKind::Check, 1008, "クイックセーブ時に確認ダイアログを表示する",
      cfg::SettingInt("QuicksaveFailsafe", EnvInt("QUICKSAVE_FAILSAFE", 0))).removed = QuickBoxesHidden();
}

// In scaled form the default is always 1000 per mille, which is why the sliders reset to 1000
// rather than to the game's values.
void ResetSpeedPage(Dialog& d, int page, bool scaled) {
  SetVal(d, 1001, page, scaled ? 1000 : cfg::DefaultEffectSpeed());
  SetVal(d, 1002, page, scaled ? 1000 : cfg::DefaultTextSpeed());
  SetVal(d, 1003, page, scaled ? 1000 : cfg::DefaultAutoSpeed());
  // The default for "read only" skipping is on only when CTRLKEYDEF is exactly 1.
  SetVal(d, 1004, page, EnvInt("CTRLKEYDEF", 0) == 1);
  if (!scaled) return;
  SetVal(d, 1005, page, cfg::SettingInt("KEEPFASTSKIP", 0));
  SetVal(d, 1006, page, EnvInt("QUICKLOAD_FAILSAFE", 2));
  SetVal(d, 1008, page, EnvInt("QUICKSAVE_FAILSAFE", 0));
}

// Must run on a dialog built by AddSpeedPage with the same page and scaled flag: box 1004 is
// dereferenced without a null check.
void StoreSpeedPage(Dialog& d, int page, bool scaled) {
  cfg::UserSettings& u = cfg::User();
  u.effect_speed = FromSlider(Val(d, 1001, page), cfg::DefaultEffectSpeed(), scaled);
  u.text_speed = FromSlider(Val(d, 1002, page), cfg::DefaultTextSpeed(), scaled);
  u.auto_speed = FromSlider(Val(d, 1003, page), cfg::DefaultAutoSpeed(), scaled);
  if (!Ctl(d, 1004, page)->removed) SetFastReadOnly(Val(d, 1004, page) != 0);
  if (!scaled) return;
  cfg::SetSettingInt("KEEPFASTSKIP", Val(d, 1005, page));
  if (QuickBoxesHidden()) return;
  cfg::SetSettingInt("QuickloadFailsafe", Val(d, 1006, page));
  cfg::SetSettingInt("QuicksaveFailsafe", Val(d, 1008, page));
}

// --- sound ("VOLUMECONFIG" and the "サウンド" page) ---

void VoiceBoxLabels(Dialog& d, int page) {
  // Both boxes must already exist on this page, so this runs right after AddSoundPage adds them.
  Control* male = Ctl(d, 1004, page);
  Control* female = Ctl(d, 1005, page);
  std::string alt = EnvText("ALTGENDER", "-");
  // An ALTGENDER value other than the "-" default turns the male box into that label and the
  // female box into a single voice-off box; otherwise a nonzero GENDERFREE removes the male box
  // and relabels the female one.
  if (alt != "-") {
    male->label = alt;
    female->label = "音声をＯＦＦ";
  } else if (EnvInt("GENDERFREE", 0) != 0) {
    male->removed = true;
    female->label = "音声をＯＦＦ";
  }
}

// The boxes are checked when the feature is off, hence the negations, and StoreSoundPage negates
// them back.
void AddSoundPage(Dialog& d, int page, bool extended) {
  const cfg::UserSettings& u = cfg::User();
  Slider(d, page, 1002, "音声の音量（左端：最小）", 1000, u.voice_volume);
  Slider(d, page, 1001, "音楽の音量（左端：最小）", 1000, u.music_volume);
  Slider(d, page, 1003, "効果音の音量（左端：最小）", 1000, u.sound_volume);
  Add(d, page, CtlKind::Check, 1004, "男性の音声をＯＦＦ", !u.talk_male);
  Add(d, page, CtlKind::Check, 1005, "女性の音声をＯＦＦ", !u.talk_female);
  Add(d, page, CtlKind::Check, 1006, "音楽をＯＦＦ", !u.play_music);
  Add(d, page, CtlKind::Check, 1008, "効果音をOFF", !u.play_sound);
  VoiceBoxLabels(d, page);
  if (!extended) return;
  Add(d, page, CtlKind::Check, 1015, "次テキスト表示時に音声を停止する", !u.voice_continue);
  Add(d, page, CtlKind::Check, 1014, "人物の場所に合わせて音声をパンニング", u.voice_panning);
  Add(d, page, CtlKind::Check, 1016, "音声再生中にBGM音量を下げる", u.voice_musicdown);
  Slider(d, page, 1062, "音声再生中のBGM音量", 1000, u.voice_musicdown_vol);
}

// The reset stores the on-settings in memory at once (Cancel keeps them).
void ResetSoundPage(Dialog& d, int page, bool extended) {
  cfg::UserSettings& u = cfg::User();
  SetVal(d, 1001, page, std::clamp(EnvInt("MUSICVOL", 650), 0, 1000));
  SetVal(d, 1002, page, std::clamp(EnvInt("VOICEVOL", 1000), 0, 1000));
  SetVal(d, 1003, page, std::clamp(EnvInt("SOUNDVOL", 650), 0, 1000));
  // These four flags are written straight into the user settings rather than only into the boxes,
  // so a later Cancel does not undo them.
  u.talk_male = EnvInt("ISTALKMALE", 1);
  u.talk_female = EnvInt("ISTALKFEMALE", 1);
  u.play_music = EnvInt("ISPLAYMUSIC", 1);
  u.play_sound = EnvInt("ISPLAYSOUND", 1);
  SetVal(d, 1004, page, !u.talk_male);
  SetVal(d, 1005, page, !u.talk_female);
  SetVal(d, 1006, page, !u.play_music);
  SetVal(d, 1008, page, !u.play_sound);
  if (extended) {
    u.voice_panning = EnvInt("ISVOICEPANNING", 0);
    u.voice_continue = 1;
    u.voice_musicdown = 0;
    u.voice_musicdown_vol = 500;
    SetVal(d, 1015, page, 0);
    SetVal(d, 1014, page, u.voice_panning);
    SetVal(d, 1016, page, 0);
    SetVal(d, 1062, page, 500);
  }
  // Pushes the reset settings to the engine at once, and the music master level is set from the
  // reset slider so the change is heard while the dialog is still open.
  ApplyUserSettings();
  snd::MasterVolumeChanged(snd::Master::kMusic, Val(d, 1001, page));
}

void StoreSoundPage(Dialog& d, int page, bool extended) {
  cfg::UserSettings& u = cfg::User();
  u.music_volume = Val(d, 1001, page);
  u.voice_volume = Val(d, 1002, page);
  u.sound_volume = Val(d, 1003, page);
  // When the male box was removed (GENDERFREE), talk_male is left as it was; with ALTGENDER the
  // relabelled box still drives talk_male.
  if (!Ctl(d, 1004, page)->removed) u.talk_male = !Val(d, 1004, page);
  u.talk_female = !Val(d, 1005, page);
  u.play_music = !Val(d, 1006, page);
  u.play_sound = !Val(d, 1008, page);
  if (!extended) return;
  u.voice_continue = !Val(d, 1015, page);
  u.voice_panning = Val(d, 1014, page);
  u.voice_musicdown = Val(d, 1016, page);
  u.voice_musicdown_vol = Val(d, 1062, page);
}

// Moving the music slider is heard at once.
void SoundChanged(Dialog& d, int id, int page) {
  // Only the music slider is applied live; the other sliders take effect when OK stores them.
  if (id == 1001 && Ctl(d, 1001, page)) snd::MasterVolumeChanged(snd::Master::kMusic, Val(d, 1001, page));
}

// --- fonts ("SELFONT" and the "フォント" page) ---

const char kSample[] = "文字サンプルです。１２３４";

// The faces listed in the font combo, in item order; the combo's value indexes this vector, and
// both the sample and StoreFontPage read it.
struct FontPageState {
  std::vector<plat::FontFamily> fonts;
} g_fonts;

// Vertical faces, whose names start with '@', are skipped. When proportional fonts are off, only
// fixed-pitch faces are kept, plus the face named by font_always (compared without case).
std::vector<plat::FontFamily> ListedFonts() {
  const cfg::UserSettings& u = cfg::User();
  std::string always = plat::Utf8FromCp932(u.font_always);
  std::vector<plat::FontFamily> out;
  for (const plat::FontFamily& f : plat::JapaneseFontFamilies()) {
    if (f.name.empty() || f.name[0] == '@') continue;  // vertical faces
    bool pitch_ok = u.font_proportional != 0 || f.fixed_pitch || strcasecmp(f.name.c_str(), always.c_str()) == 0;
    if (pitch_ok) out.push_back(f);
  }
  return out;
}

// Loads the chosen face at 24 pixels with the face's name and the sample line as the text to
// render; an out-of-range index such as -1 for an empty list leaves the sample as it was.
void UpdateSample(Dialog& d, int page) {
  int i = Val(d, 1009, page);
  if (i < 0 || i >= static_cast<int>(g_fonts.fonts.size())) return;
  std::string text = g_fonts.fonts[i].name + kSample;
  plat::ImguiSetSampleFont(g_fonts.fonts[i].file, 24.0f, text.c_str());
}

// Refills the shared face list each time a font page is built, so the combo and g_fonts always
// agree.
void AddFontPage(Dialog& d, int page, bool extended) {
  g_fonts.fonts = ListedFonts();
  std::string current = plat::Utf8FromCp932(cfg::User().font_name);
  Control& list = Add(d, page, CtlKind::Combo, 1009, "フォント");
  // -1 selects nothing when no face is listed; otherwise the first face is shown unless the
  // current font name matches one, ignoring case.
  list.value = g_fonts.fonts.empty() ? -1 : 0;
  for (int i = 0; i < static_cast<int>(g_fonts.fonts.size()); ++i) {
    list.items.push_back(g_fonts.fonts[i].name);
    if (strcasecmp(g_fonts.fonts[i].name.c_str(), current.c_str()) == 0) list.value = i;
  }
  UpdateSample(d, page);
  if (!extended) return;
  Add(d, page, CtlKind::Check, 1004, "アンチエイリアス", cfg::SettingInt("FontAnti", 1));
  Add(d, page, CtlKind::Check, 1005, "影付き", cfg::SettingInt("FontShadow", 1));
  Add(d, page, CtlKind::Check, 1006, "縁取り", cfg::SettingInt("Fuchidori", 1));
  Add(d, page, CtlKind::Check, 1008, "太字", cfg::SettingInt("FontBold", 0));
}

// Only the rendering boxes are reset; the chosen face is kept. On the single "SELFONT" dialog
// these ids are absent and SetVal skips them.
void ResetFontPage(Dialog& d, int page) {
  SetVal(d, 1004, page, 1);
  SetVal(d, 1005, page, 1);
  SetVal(d, 1006, page, 1);
  SetVal(d, 1008, page, 0);
}

void StoreFontPage(Dialog& d, int page, bool extended) {
  int i = Val(d, 1009, page);
  if (i >= 0 && i < static_cast<int>(g_fonts.fonts.size())) {
    std::string cp932;
    // If the name cannot be converted back to CP932, font_name keeps its old value; otherwise
    // FontNameLimit is applied to the converted name.
    if (plat::Cp932FromUtf8(g_fonts.fonts[i].name, &cp932)) cfg::User().font_name = cfg::FontNameLimit(cp932.c_str());
  }
  if (!extended) return;
  cfg::SetSettingInt("FontAnti", Val(d, 1004, page));
  cfg::SetSettingInt("FontShadow", Val(d, 1005, page));
  cfg::SetSettingInt("Fuchidori", Val(d, 1006, page));
  cfg::SetSettingInt("FontBold", Val(d, 1008, page));
}

// The chosen face's name and the sample line, in that face.
void DrawFontSample(Dialog& d, int page) {
  // Draws nothing until a face is chosen and its sample font has been loaded by UpdateSample.
  int i = Val(d, 1009, page);
  ImFont* f = plat::ImguiSampleFont();
  if (i < 0 || i >= static_cast<int>(g_fonts.fonts.size()) || !f) return;
  ImGui::Spacing();
  ImGui::PushFont(f);
  // The colour and font are popped in the reverse order of their pushes, as ImGui's stacks
  // require.
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::TextUnformatted(g_fonts.fonts[i].name.c_str());
  ImGui::TextUnformatted(kSample);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// --- screen ("SCREENOPTION" and the "スクリーン" page) ---

int MonitorKind() {
  plat::Rect s = plat::PrimaryScreen();
  // Classifies the screen by width per hundred of height: 1280x1024 gives 125, so 0; 1680x1050
  // gives 160, so 1; 1920x1080 gives 177, so 2. A zero height counts as 0.
  int ratio = s.h > 0 ? s.w * 100 / s.h : 0;
  return ratio <= 135 ? 0 : ratio < 175 ? 1 : 2;
}

int GameW() { return EnvInt("CLIENT_WIDTH", 640); }
int GameH() { return EnvInt("CLIENT_HEIGHT", 480); }

// Adds the two wide modes and, when a larger fit size suits the screen, the optimised-scale
// entries. For the dialog gw is fixed at 800, so a game of 800x600 on a screen of at least
// 1024x768 gets 1024x768; on the page only the width has to be 800.
void AddWideEntries(std::vector<ScreenChoice>* out, bool for_page, int kind) {
  out->push_back(ScreenChoice{"標準(16:10優先)/高速", 1, GameW(), GameH(), 0, 0});
  out->push_back(ScreenChoice{"標準(16:9優先)/高速", 2, GameW(), GameH(), 0, 0});
  plat::Rect s = plat::PrimaryScreen();
  int gw = for_page ? GameW() : 800;
  int fw = 0, fh = 0;
  // The second case covers 1024-wide games on screens of at least 1280x1024; any other game size
  // adds no fit entry.
  if (gw == 800 && (for_page || GameH() == 600) && s.w >= 1024 && s.h >= 768) fw = 1024, fh = 768;
  else if (GameW() == 1024 && s.w >= 1280 && s.h >= 1024) fw = 1280, fh = 1024;
  if (fw == 0) return;
  out->push_back(ScreenChoice{"ワイド対策 - 最適化拡大/やや高速", 3, fw, fh, 0, 0});
  // The second fit entry is offered only on kind-1 screens (ratio 136 to 174).
  if (kind == 1) out->push_back(ScreenChoice{"ワイド対策 - 最適化拡大２/中速", 4, fw, fh, 0, 0});
}

// An entry matches only when all five stored fields agree; anything else, including a first run
// with no settings, selects entry 0.
int FindChoice(const std::vector<ScreenChoice>& list) {
  int freq = cfg::SettingInt("FullScFreq", 0), bits = cfg::SettingInt("FullScBits", 0);
  int kind = cfg::SettingInt("FullScWide5", MonitorKind());
  int w = cfg::SettingInt("RegWidth3", 0), h = cfg::SettingInt("RegHeight3", 0);
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const ScreenChoice& c = list[i];
    if (c.refresh == freq && c.bits == bits && c.wide_kind == kind && c.width == w && c.height == h) return i;
  }
  return 0;
}

void AddScreenPage(Dialog& d, int page, bool for_page) {
  Control& list = Add(d, page, CtlKind::Combo, 1009, "フルスクリーン時の解像度");
  for (const ScreenChoice& c : BuildScreenChoices(for_page)) list.items.push_back(c.label);
  // The list is rebuilt here, so the index found matches the items only because BuildScreenChoices
  // returns the same order both times.
  list.value = FindChoice(BuildScreenChoices(for_page));
  if (for_page) {
    bool full = IsFullScreen();
    // Both radios are in group 1 and only on the page; StoreScreenPage reads 1055 to choose full
    // screen or window.
    AddRadio(d, 1054, "ウインドウモード", 1, !full).page = page;
    AddRadio(d, 1055, "フルスクリーンモード", 1, full).page = page;
  }
  Add(d, page, CtlKind::Check, 1005, "常に手前に表示", Shell().topmost);
  if (for_page) {
    Add(d, page, CtlKind::Check, 1006, "終了時にウィンドウの位置を保存", Shell().save_screenpos);
  } else {
    Add(d, page, CtlKind::Check, 1006, "全画面時に拡大する（中～低速にパフォーマンスは低下）",
        cfg::SettingInt("FullScreenFit", 0)).removed = EnvInt("FITTOSCREEN", 0) == 0;
  }
}

void ApplyTopmost(int on) {
  Shell().topmost = on;
  ApplyAlwaysOnTop();
}

// FullScreenFit is written for kinds 3 and 4 even when nothing else changed: kind 3 stores
// MonitorKind()+1 and kind 4 stores 4. The stored choice and the full-screen mode change only when
// at least one field differs.
void ApplyScreenChoice(const ScreenChoice& c) {
  int kind_stored = cfg::SettingInt("FullScWide5", MonitorKind());
  bool differs = c.refresh != cfg::SettingInt("FullScFreq", 0) || c.bits != cfg::SettingInt("FullScBits", 0) ||
                 c.wide_kind != kind_stored || c.width != cfg::SettingInt("RegWidth3", 0) ||
                 c.height != cfg::SettingInt("RegHeight3", 0);
  if (c.wide_kind == 3 || c.wide_kind == 4) cfg::SetSettingInt("FullScreenFit", c.wide_kind == 3 ? MonitorKind() + 1 : 4);
  if (!differs) return;
  cfg::SetSettingInt("FullScWide5", c.wide_kind);
  cfg::SetSettingInt("RegWidth3", c.width);
  cfg::SetSettingInt("RegHeight3", c.height);
  Shell().fullsc_freq = c.refresh;
  Shell().fullsc_bits = c.bits;
  cfg::SetSettingInt("FullScFreq", c.refresh);
  cfg::SetSettingInt("FullScBits", c.bits);
  // Leaves full screen before the new choice is set; with wide detection off the choice is always
  // kind 0 at the game's size.
  LeaveFullScreen();
  bool detect = EnvInt("DETECTWIDEMONITOR", 1) != 0;
  // The refresh rate and depth are kept for the record only: the display
  // mode itself never changes.
  SetFullScreenChoice(detect ? c.wide_kind : 0, detect ? c.width : GameW(), detect ? c.height : GameH());
}

// Topmost is applied before the choice, and on the page the radio then decides whether to enter or
// leave full screen.
void StoreScreenPage(Dialog& d, int page, bool for_page) {
  std::vector<ScreenChoice> list = BuildScreenChoices(for_page);
  ApplyTopmost(Val(d, 1005, page));
  if (for_page) {
    Shell().save_screenpos = Val(d, 1006, page);
    cfg::SetSettingInt("SaveScreenpos", Shell().save_screenpos);
  } else if (!Ctl(d, 1006, page)->removed && Val(d, 1006, page) != cfg::SettingInt("FullScreenFit", 0)) {
    LeaveFullScreen();
    cfg::SetSettingInt("FullScreenFit", Val(d, 1006, page));
  }
  int i = Val(d, 1009, page);
  if (i >= 0 && i < static_cast<int>(list.size())) ApplyScreenChoice(list[i]);
  if (!for_page) return;
  if (Val(d, 1055, page) != 0) EnterFullScreen();
  else LeaveFullScreen();
}

// Selects the list entry whose index equals the stored wide kind, clamped to the list: kind 2 with
// five entries selects index 2.
void ResetScreenPage(Dialog& d, int page) {
  int kind = cfg::SettingInt("FullScWide5", MonitorKind());
  Control* list = Ctl(d, 1009, page);
  if (list) list->value = std::clamp(kind, 0, static_cast<int>(list->items.size()) - 1);
  bool full = IsFullScreen();
  SetVal(d, 1054, page, !full);
  SetVal(d, 1055, page, full);
  SetVal(d, 1005, page, 0);
  SetVal(d, 1006, page, 1);
}

// --- the dialogs ---

void WriteSoundAndSpeedValues() {
  cfg::WriteVolumeSettings();
  cfg::WriteVoiceOptionSettings();
  cfg::WriteSpeedSettings();
}

}  // namespace

// Entry 0 is always the game size with kind 0. Modes of 14 bits or less, or smaller than the game,
// are skipped, and with wide detection off only modes of exactly the game's size remain.
std::vector<ScreenChoice> BuildScreenChoices(bool for_page) {
  std::vector<ScreenChoice> out;
  bool detect = EnvInt("DETECTWIDEMONITOR", 1) != 0;
  out.push_back(ScreenChoice{detect ? (for_page ? "標準(4:3優先)" : "標準(4:3優先)/高速") : "標準", 0, GameW(), GameH(), 0, 0});
  int kind = MonitorKind();
  if (detect && kind != 0) AddWideEntries(&out, for_page, kind);
  for (const plat::DisplayMode& m : plat::DisplayModes()) {
    if (m.bits <= 14 || m.w < GameW() || m.h < GameH()) continue;
    if (!detect && (m.w != GameW() || m.h != GameH())) continue;
    bool seen = false;
    // A mode is listed once per depth, size and refresh rate. The fixed entries have bits 0, so
    // they never count as seen for a mode that passed the depth test.
    for (const ScreenChoice& c : out)
      if (c.bits == m.bits && c.width == m.w && c.height == m.h && c.refresh == m.refresh) seen = true;
    if (seen) continue;
    char label[64];
    if (m.refresh) std::snprintf(label, sizeof label, "%dx%d %dBit %dHz", m.w, m.h, m.bits, m.refresh);
    else std::snprintf(label, sizeof label, "%dx%d %dBit", m.w, m.h, m.bits);
    // Modes wider than 1.35:1 get kind 1: 1920x1080 gives 177, so 1, and 1024x768 gives 133, so 0.
    out.push_back(ScreenChoice{label, m.w * 100 / m.h > 135 ? 1 : 0, m.w, m.h, m.bits, m.refresh});
  }
  return out;
}

void SpeedDialog() {
  Dialog d = MakeDialog("SPEEDCONFIG", "スピード設定", 380, 250);
  AddSpeedPage(d, kSingle, false);
  AddControl(d, CtlKind::Button, kReset, "初期化");
  AddOkCancel(d);
  // The reset button never closes the dialog; only the page's values change.
  d.on_press = [](Dialog& dd, int id, bool*) {
    if (id == kReset) ResetSpeedPage(dd, kSingle, false);
  };
  // On Cancel nothing is stored or written.
  if (!RunDialog(d)) return;
  StoreSpeedPage(d, kSingle, false);
  cfg::WriteSpeedSettings();
}

void SoundDialog() {
  Dialog d = MakeDialog("VOLUMECONFIG", "サウンド設定", 380, 300);
  AddSoundPage(d, kSingle, false);
  AddControl(d, CtlKind::Button, kReset, "初期化");
  AddOkCancel(d);
  d.on_press = [](Dialog& dd, int id, bool*) {
    if (id == kReset) ResetSoundPage(dd, kSingle, false);
  };
  // Lets the music slider be heard while it moves; ApplyUserSettings below restores the stored
  // level after Cancel.
  d.on_change = [](Dialog& dd, int id) { SoundChanged(dd, id, kSingle); };
  if (RunDialog(d)) {
    StoreSoundPage(d, kSingle, false);
    cfg::WriteVolumeSettings();
  }
  ApplyUserSettings();  // also takes back a music level only tried on the slider
}

void VoiceDialog() {
  // One box per voice character, in character order; the same index is used for voice_level.
  static const int kBoxes[cfg::kVoiceCharacters] = {1004, 1005, 1006, 1008, 1013, 1014, 1015, 1016, 1017, 1018,
                                                    1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028,
                                                    1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038};
  static const int kLabels[15] = {1049, 1050, 1057, 1063, 1064, 1065, 1066, 1067,
                                  1068, 1069, 1070, 1071, 1072, 1073, 1074};
  Dialog d = MakeDialog("VOICE_SETUP", "音声個別設定", 420, 470);
  const cfg::UserSettings& u = cfg::User();
  // Labels with no text are hidden rather than removed, and character boxes whose name is empty
  // are removed, so both read as unchecked.
  for (int i = 0; i < 15; ++i) {
    std::string label = plat::Utf8FromCp932(snd::VoiceSetupLabel(i));
    AddControl(d, CtlKind::Label, kLabels[i], label).hidden = label.empty();
  }
  for (int i = 0; i < cfg::kVoiceCharacters; ++i) {
    std::string name = plat::Utf8FromCp932(snd::VoiceCharacterName(i));
    // A checked box means the character is silent (voice_level 0); OK stores 0 for checked boxes
    // and 1000 for the others.
    AddControl(d, CtlKind::Check, kBoxes[i], name, u.voice_level[i] == 0).removed = name.empty();
  }
  AddControl(d, CtlKind::Check, 1039, "音声は全てOFF", !u.talk_female);
  AddControl(d, CtlKind::Button, kReset, "初期化");
  AddControl(d, CtlKind::Button, 1, "OK");  // no Cancel button: right click or Escape cancels
  d.on_press = [](Dialog& dd, int id, bool*) {
    if (id != kReset) return;
    // Reset unchecks every character box and the all-off box 1039.
    for (int box : kBoxes) SetControlValue(dd, box, 0);
    SetControlValue(dd, 1039, 0);
  };
  if (!RunDialog(d)) return;
  cfg::UserSettings& w = cfg::User();
  // The all-off box is the inverse of talk_female, and the flag is written under both
  // "IsTalkFemale" and "TalkFemale".
  w.talk_female = !ControlValue(d, 1039);
  cfg::SetSettingInt("IsTalkFemale", w.talk_female);
  // A removed box reads as unchecked, as a missing control does.
  for (int i = 0; i < cfg::kVoiceCharacters; ++i) w.voice_level[i] = Val(d, kBoxes[i], kSingle) ? 0 : 1000;
  cfg::WriteVoiceLevels();
  cfg::SetSettingInt("TalkFemale", w.talk_female);
  ApplyUserSettings();
}

void FontDialog() {
  Dialog d = MakeDialog("SELFONT", "フォント選択", 420, 220);
  AddFontPage(d, kSingle, false);
  AddOkCancel(d);
  d.on_change = [](Dialog& dd, int id) {
    if (id == 1009) UpdateSample(dd, kSingle);
  };
  d.draw_extra = [](Dialog& dd) { DrawFontSample(dd, kSingle); };
  if (RunDialog(d)) StoreFontPage(d, kSingle, false);
}

void ScreenDialog() {
  Dialog d = MakeDialog("SCREENOPTION", "スクリーン詳細設定", 420, 200);
  AddScreenPage(d, kSingle, false);
  AddOkCancel(d);
  // The box is applied live by on_change, so Cancel has to put back the value taken here.
  int topmost_before = Shell().topmost;
  d.on_change = [](Dialog& dd, int id) {
    if (id == 1005) ApplyTopmost(ControlValue(dd, 1005));  // applied at once
  };
  if (RunDialog(d)) StoreScreenPage(d, kSingle, false);
  else ApplyTopmost(topmost_before);
}

void ExtraDialog() {
  struct Group {
    const char* value;
    std::vector<std::pair<int, const char*>> buttons;
    bool hidden;
  };
  // Each group stores in its setting the index of its checked radio; the hidden groups are still
  // built, so their stored choice is kept.
  static const Group kGroups[] = {
      {"WindowColor",
       {{1054, "緑"}, {1055, "青"}, {1075, "深青"}, {1076, "パープル"}, {1077, "プラム"}, {1078, "茶"}, {1079, "深緑"}, {1089, "灰"}},
       false},
      {"KokkaWait", {{1081, "クリックを待つ"}, {1082, "クリックを待たない"}}, false},
      {"HSceneNormal", {{1083, "0"}, {1084, "1"}, {1085, "2"}}, true},
      {"HSceneYuri", {{1086, "0"}, {1087, "1"}, {1088, "2"}}, true},
      {"SpkCont", {{1090, "音声を消去"}, {1091, "音声継続"}}, false},
  };
  Dialog d = MakeDialog("EXTRASETUP", "拡張設定", 380, 420);
  // The loop count matches the five entries of kGroups.
  for (int g = 0; g < 5; ++g) {
    int stored = cfg::SettingInt(kGroups[g].value, 0);
    // The group frame has id 0, so ControlValues never reports it.
    AddControl(d, CtlKind::Group, 0, "").hidden = kGroups[g].hidden;
    for (int i = 0; i < static_cast<int>(kGroups[g].buttons.size()); ++i)
      AddRadio(d, kGroups[g].buttons[i].first, kGroups[g].buttons[i].second, g + 1, stored == i).hidden = kGroups[g].hidden;
  }
  AddControl(d, CtlKind::Check, 1004, "♂ボイスをカット", cfg::SettingInt("HOnseiMale", 0));
  AddControl(d, CtlKind::Check, 1005, "♀ボイスをカット", cfg::SettingInt("HOnseiFemale", 0));
  AddOkCancel(d);
  if (!RunDialog(d)) return;
  // A group with no checked radio leaves its setting unchanged.
  for (const Group& g : kGroups)
    for (int i = 0; i < static_cast<int>(g.buttons.size()); ++i)
      if (ControlValue(d, g.buttons[i].first)) cfg::SetSettingInt(g.value, i);
  cfg::SetSettingInt("HOnseiMale", ControlValue(d, 1004));
  cfg::SetSettingInt("HOnseiFemale", ControlValue(d, 1005));
}

void ConfigAllDialog() {
  Dialog d = MakeDialog("CONFIG_ALL", "コンフィグレーション", 460, 420);
  d.tab_control = kTabs;
  // The last page shown is reopened, clamped to 0 to 3 in case the stored value is out of range.
  Control& tabs = AddControl(d, CtlKind::Tab, kTabs, "", std::clamp(cfg::SettingInt("CONFIG_LASTPAGE", 0), 0, 3));
  tabs.items = {"システム", "サウンド", "スクリーン", "フォント"};
  AddSpeedPage(d, 0, true);
  AddSoundPage(d, 1, true);
  AddScreenPage(d, 2, true);
  AddFontPage(d, 3, true);
  AddControl(d, CtlKind::Button, kReset, "初期化");
  AddOkCancel(d, "OK", "ｷｬﾝｾﾙ");
  d.on_press = [](Dialog& dd, int id, bool*) {
    if (id != kReset) return;
    // Reset acts only on the page shown by the tab; the other three keep their values.
    switch (ControlValue(dd, kTabs)) {
      case 0: ResetSpeedPage(dd, 0, true); break;
      case 1: ResetSoundPage(dd, 1, true); break;
      case 2: ResetScreenPage(dd, 2); break;
      default: ResetFontPage(dd, 3); break;
    }
  };
  d.on_change = [](Dialog& dd, int id) {
    // Changes are routed by the visible page, since ids such as 1001 and 1009 exist on more than
    // one page.
    if (ControlValue(dd, kTabs) == 1) SoundChanged(dd, id, 1);
    if (ControlValue(dd, kTabs) == 3 && id == 1009) UpdateSample(dd, 3);
  };
  d.draw_extra = [](Dialog& dd) {
    if (ControlValue(dd, kTabs) == 3) DrawFontSample(dd, 3);
  };
  // On OK all four pages are stored, whichever tab is shown.
  bool ok = RunDialog(d);
  if (ok) {
    StoreSpeedPage(d, 0, true);
    StoreSoundPage(d, 1, true);
    StoreScreenPage(d, 2, true);
    StoreFontPage(d, 3, true);
  }
  // The tab is remembered even after Cancel, while the sound and speed values are written only on
  // OK. ApplyUserSettings runs either way, undoing a music level only tried or applying a reset.
  cfg::SetSettingInt("CONFIG_LASTPAGE", ControlValue(d, kTabs));
  if (ok) WriteSoundAndSpeedValues();
  ApplyUserSettings();
}

}  // namespace host
