// End-to-end runs of the real binary with the runtime's own dialogs: the
// user-settings builtins and what they store, each settings dialog answered
// with --dialogs (OK stores, the next run reads, Cancel and right click
// change nothing, the reset's keep-after-Cancel rule), the load/save dialog,
// save-as and load-by-name, input_string, a dialog clicked by position
// through --input, and a screenshot taken while a dialog is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

const char kPrelude[] =
    ".entry main\n"
    ".function \"$init@GLOBAL\" init\n"
    "init:\n"
    "  push_i 0\n"
    "  ret\n";

std::string Program(const std::string& body, const std::string& functions = "") {
  return std::string(kPrelude) + functions + "main:\n" + body + "  bcallp system_end 0\n  ret\n";
}

// Calls a builtin without arguments and logs its result under a label.
std::string LogCall(const std::string& name) {
  return "  push_s \"" + name + "\"\n  bcall " + name + " 0\n  bcallp debugout 2\n";
}

std::string CallWith(const std::string& name, int v) {
  return "  push_i " + std::to_string(v) + "\n  bcallp " + name + " 1\n";
}

vtest::Game Game(const std::string& name, const std::string& env = "") {
  vtest::Game g = vtest::MakeGame(name);
  vtest::WriteFile(g, "velnor.env", "TITLEBAR " + name + "\n" + env);
  return g;
}

vtest::Run Play(const vtest::Game& g, const std::string& script, const std::vector<std::string>& args = {},
               int quit_ms = 8000) {
  vtest::Assemble(g, "start", script);
  return vtest::RunVelnor(g, args, quit_ms);
}

// Every settings file the game's runs wrote, as one text.
std::string SettingsText(const vtest::Game& g) {
  std::string all;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(g.dir + "/.config", ec))
    if (e.is_regular_file()) all += vtest::ReadFile(e.path().string());
  return all;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stderr line of a dialog event ("dialog open NAME ...").
std::string DialogLine(const std::string& err, const std::string& start) {
  size_t p = err.find(start);
  if (p == std::string::npos) return "";
  return err.substr(p, err.find('\n', p) - p);
}

TEST(SettingsBuiltins, GettersGiveTheEnvironmentDefaultsAndSettersStore) {
  struct Case {
    const char* getter;
    const char* expected;
  };
  const Case defaults[] = {
      {"speed_effect_get", "700"},     {"speed_text_get", "1000"},       {"speed_auto_get", "1000"},
      {"talk_male_get", "0"},          {"talk_female_get", "1"},         {"voice_continue_get", "1"},
      {"voice_panning_get", "0"},      {"voice_musicdown_get", "0"},     {"voice_musicdown_vol_get", "500"},
      {"quickload_confirm_get", "2"},  {"quicksave_confirm_get", "1"},   {"font_anti_get", "1"},
      {"font_shadow_get", "1"},        {"font_outline_get", "1"},        {"font_bold_get", "0"},
  };
  vtest::Game g = Game("settings_defaults", "EFFECTSPEED 700\nISTALKMALE 0\nISVOICECONTINUE 1\nQUICKSAVE_FAILSAFE 1\n");
  std::string body;
  for (const Case& c : defaults) body += LogCall(c.getter);
  body += "  push_s \"\"\n  bcall font_get 0\n  bcallp debugout 2\n";
  vtest::Run r = Play(g, Program(body));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = vtest::LogLines(g.dir);
  ASSERT_GE(lines.size(), std::size(defaults));
  for (size_t i = 0; i < std::size(defaults); ++i)
    EXPECT_EQ(lines[i], std::string(defaults[i].expected) + " " + defaults[i].getter);

  // The setters answer 0 and write their values; the next run reads them.
  std::string set = CallWith("speed_effect_set", 1500) + CallWith("speed_text_set", 250) +
                    CallWith("speed_auto_set", 3000) + CallWith("volume_music_set", 400) +
                    CallWith("volume_voice_set", 900) + CallWith("volume_sound_set", 100) +
                    CallWith("quickload_confirm_set", 1) + CallWith("quicksave_confirm_set", 0) +
                    CallWith("fastmode_read_only_set", 1);
  vtest::Run w = Play(g, Program(set));
  EXPECT_EQ(w.exit_code, 0) << w.err;
  std::string store = SettingsText(g);
  for (const char* v : {"EffectSpeed=1500", "MojiSpeed=250", "AutoSpeed=3000", "MusicVolume=400", "VoiceVolume=900",
                        "SoundVolume=100", "QuickloadFailsafe=1", "QuicksaveFailsafe=0", "FastModeFlg_AR=1"})
    EXPECT_TRUE(Has(store, v)) << v << "\n" << store;
  vtest::Run again = Play(g, Program(LogCall("speed_effect_get") + LogCall("speed_text_get") +
                                    LogCall("speed_auto_get") + LogCall("quickload_confirm_get")));
  std::vector<std::string> next = vtest::LogLines(g.dir);
  ASSERT_GE(next.size(), 4u);
  std::vector<std::string> tail(next.end() - 4, next.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"1500 speed_effect_get", "250 speed_text_get", "3000 speed_auto_get",
                                             "1 quickload_confirm_get"}));
}

TEST(SettingsBuiltins, FontNameIsEmptyUntilSetAndKeptToItsLimit) {
  vtest::Game g = Game("font_names");
  std::string longname(300, 'x');
  vtest::Run r = Play(g, Program("  bcall font_get 0\n  push_s \"[\"\n  bcallp debugout 2\n"
                                "  push_i 1\n  push_s \"IPAGothic\"\n  bcallp font_set 2\n"
                                "  bcall font_get 0\n  bcallp debugout 1\n"
                                "  push_i 0\n  push_s \"" + longname + "\"\n  bcallp font_set 2\n"
                                "  bcall font_get 0\n  bcall string_length 1\n  bcallp debugout 1\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = vtest::LogLines(g.dir);
  ASSERT_EQ(lines.size(), 3u) << r.log;
  EXPECT_EQ(lines[0], "[");
  EXPECT_EQ(lines[1], "IPAGothic");
  EXPECT_EQ(lines[2], "259");
}

// The end of a scene that saves: after a load it logs "resumed".
const char kResumed[] = R"(resumed:
  push_s "resumed"
  bcallp debugout 1
  push_i 0
  ret
)";

// A one-second mono 16-bit WAV of a square wave.
std::string SquareWav() {
  std::string data;
  for (int i = 0; i < 44100; ++i) {
    int16_t v = (i / 50) % 2 ? 8000 : -8000;
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>((v >> 8) & 0xFF);
  }
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(44100) +
         u32(88200) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) + data;
}

TEST(SoundSettings, TheVolumeBuiltinAndTheSoundDialogChangeThePlayingMusic) {
  vtest::Game g = Game("music_volume");
  vtest::WriteFile(g, "pat.wav", SquareWav());
  std::string play = "  push_s \"pat\"\n  bcall music 1\n  pop\n";
  vtest::Assemble(g, "start", Program(play + CallWith("volume_music_set", 200) + "  push_i 300\n  bcall wait 1\n  pop\n"));
  vtest::Launch l;
  l.env = {"VELNOR_SOUND_STREAMS=1"};
  vtest::Run r = vtest::Play(g, l);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "stream pat.wav loop= volume=200 ")) << r.err;
  // "音楽をＯＦＦ" in the sound dialog silences it at once.
  vtest::Assemble(g, "start", Program(play + "  bcallp config_dialog_2 0\n  push_i 300\n  bcall wait 1\n  pop\n"));
  l.args = {"--dialogs=set:1006=1;press:1"};
  vtest::Run off = vtest::Play(g, l);
  EXPECT_TRUE(Has(off.err, "stream pat.wav loop= volume=0 ")) << off.err;
}

TEST(SpeedDialog, OkStoresTheSlidersAndTheNextRunReadsThem) {
  vtest::Game g = Game("speed_dialog", "CTRLKEYDEF 1\n");
  std::string body = "  bcallp config_dialog_1 0\n" + LogCall("speed_text_get") + LogCall("speed_effect_get");
  vtest::Run r = Play(g, Program(body), {"--dialogs=set:1002=2500;set:1001=400;set:1004=1;press:1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DialogLine(r.err, "dialog open S"), "dialog open SPEEDCONFIG 1001=1000 1002=1000 1003=1000 1004=0");
  EXPECT_EQ(DialogLine(r.err, "dialog close S"), "dialog close SPEEDCONFIG ok 1001=400 1002=2500 1003=1000 1004=1");
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"2500 speed_text_get", "400 speed_effect_get"}));
  std::string store = SettingsText(g);
  EXPECT_TRUE(Has(store, "MojiSpeed=2500") && Has(store, "EffectSpeed=400") && Has(store, "FastModeFlg_AR=1")) << store;

  // Cancel, and an entry without OK (followed by Cancel), change nothing;
  // without CTRLKEYDEF the Ctrl box is absent and naming it is reported.
  vtest::Game h = Game("speed_cancel");
  vtest::Run c = Play(h, Program("  bcallp config_dialog_1 0\n  bcallp config_dialog_1 0\n" + LogCall("speed_text_get")),
                     {"--dialogs=set:1002=2500;press:2,set:1002=10;set:1004=1"});
  EXPECT_EQ(vtest::LogLines(h.dir), std::vector<std::string>{"1000 speed_text_get"});
  EXPECT_TRUE(Has(c.err, "dialog close SPEEDCONFIG cancel 1001=1000 1002=2500 1003=1000\n")) << c.err;
  EXPECT_TRUE(Has(c.err, "dialog SPEEDCONFIG: no control 1004")) << c.err;
  EXPECT_FALSE(Has(SettingsText(h), "MojiSpeed=")) << SettingsText(h);
}

TEST(SoundDialog, ResetThenCancelKeepsTheOnSettingsButNotTheSliders) {
  vtest::Game g = Game("sound_reset", "ALTGENDER 男\n");
  // Stored first: male voices off, music off, music at 100.
  std::string body = "  bcallp config_dialog_2 0\n" + LogCall("talk_male_get") +
                     "  bcallp config_dialog_2 0\n" + LogCall("talk_male_get");
  vtest::Run r = Play(g, Program(body),
                     {"--dialogs=set:1004=1;set:1006=1;set:1001=100;press:1,press:1000;set:1003=5;press:2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"0 talk_male_get", "1 talk_male_get"}));
  std::string store = SettingsText(g);
  EXPECT_TRUE(Has(store, "MusicVolume=100") && Has(store, "TalkMale=0") && Has(store, "PlayMusic=0")) << store;
  // The second dialog opens with the stored values; after the reset and
  // Cancel the slider values are gone but the on-settings stay in memory.
  EXPECT_TRUE(Has(r.err, "dialog open VOLUMECONFIG 1002=1000 1001=100 1003=650 1004=1 1005=0 1006=1 1008=0")) << r.err;
  EXPECT_TRUE(Has(r.err, "dialog close VOLUMECONFIG cancel 1002=1000 1001=650 1003=5 1004=0 1005=0 1006=0 1008=0"))
      << r.err;
}

TEST(SoundDialog, RightClickInsideCancelsAndAClickOnOkByPositionStores) {
  vtest::Game g = Game("sound_mouse");
  // The dialog is centred on the 640 x 480 image: a right click in its
  // middle cancels the first one; the second is closed with its own OK
  // button, found on the screen by position.
  std::string body = "  bcallp config_dialog_2 0\n  bcallp config_dialog_2 0\n" + LogCall("talk_male_get");
  vtest::WriteFile(g, "input.txt",
                   "300 mouse_move 320 240\n320 button_down right\n340 button_up right\n"
                   "900 mouse_move 280 354\n920 button_down left\n960 button_up left\n");
  vtest::Run r = Play(g, Program(body), {"--input=" + g.dir + "/input.txt"}, 10000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "dialog close VOLUMECONFIG cancel")) << r.err;
  EXPECT_TRUE(Has(r.err, "dialog close VOLUMECONFIG ok")) << r.err;
  EXPECT_TRUE(Has(SettingsText(g), "MusicVolume=650")) << "OK writes the values";
}

TEST(ConfigAll, SystemPageScalesByTheGameDefaultAndHidesTheQuickBoxes) {
  vtest::Game g = Game("config_all", "EFFECTSPEED 500\nQUICKLOAD_FAILSAFE 2\n");
  std::string body = CallWith("speed_effect_set", 500) + "  bcallp config_dialog 0\n" + LogCall("speed_effect_get") +
                     LogCall("voice_panning_get");
  vtest::Run r = Play(g, Program(body), {"--dialogs=set:1001=2000;set:1006=1;tab:1;set:1014=1;tab:3;press:1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DialogLine(r.err, "dialog open C"), "dialog open CONFIG_ALL 1048=0 1001=1000 1002=1000 1003=1000 1005=0");
  EXPECT_TRUE(Has(r.err, "dialog CONFIG_ALL: no control 1006")) << r.err;
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"1000 speed_effect_get", "1 voice_panning_get"}));
  std::string store = SettingsText(g);
  EXPECT_TRUE(Has(store, "CONFIG_LASTPAGE=3") && Has(store, "VoicePanning=1") && Has(store, "EffectSpeed=1000"))
      << store;
  EXPECT_FALSE(Has(store, "QuickloadFailsafe")) << store;

  // The next run opens on the last page.
  vtest::Run next = Play(g, Program("  bcallp config_dialog 0\n"), {"--dialogs="});
  EXPECT_TRUE(Has(DialogLine(next.err, "dialog open C"), "dialog open CONFIG_ALL 1048=3 1009=")) << next.err;
}

TEST(InputString, ReturnsTheTypedTextAndCancelKeepsTheOffer) {
  vtest::Game g = Game("input_string");
  std::string ask = "  push_s \"はじめ\"\n  push_s \"名前\"\n  bcall input_string 2\n  bcallp debugout 1\n";
  vtest::Run r = Play(g, Program(ask + ask), {"--dialogs=text:1001=太郎%2C次郎;press:1,text:1001=x;press:2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"太郎,次郎", "はじめ"}));
  EXPECT_EQ(DialogLine(r.err, "dialog open E"), "dialog open ENTER_STRING 1001=はじめ");
}

TEST(Dialogs, QuitWhileOpenEndsFromTheLoopAndTheScreenshotShowsTheDialog) {
  vtest::Game g = Game("dialog_quit");
  vtest::Assemble(g, "start", Program("  bcallp config_dialog_1 0\n  push_s \"after\"\n  bcallp debugout 1\n"));
  vtest::Launch l;
  l.quit_after_ms = 1500;
  l.screenshot = true;
  vtest::Run r = vtest::Play(g, l);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "dialog open SPEEDCONFIG")) << r.err;
  EXPECT_FALSE(Has(r.err, "dialog close SPEEDCONFIG")) << "no Cancel actions";
  EXPECT_TRUE(vtest::LogLines(g.dir).empty()) << "the script does not go on";
  ASSERT_FALSE(r.screen.empty());
  // The game's screen is black; the dialog's light face covers its middle.
  EXPECT_EQ(r.screen.Rgb(5, 5), 0x000000u);
  uint32_t mid = r.screen.Rgb(320, 300);
  EXPECT_GT(mid & 0xFF, 0xC0u) << std::hex << mid;
}

TEST(LoadSaveDialog, ChoosesASlotOnAPageAndLoadsIt) {
  vtest::Game g = Game("loadsave");
  const std::string scene = R"(scene:
  push_s "第二章∵森の中"
  bcallp save_point 1
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  push_i 203
  bcallp save_write 1
  push_s "saved"
  bcallp debugout 1
  push_i 0
  ret
)" + std::string(kResumed);
  // One program for both runs: the first saves slot 203, the second
  // chooses it in the dialog and loads it.
  std::string body =
      "  locals s\n  load i eternal \"#phase\"\n  jt choose\n"
      "  bcallp save_enable 0\n  bcallp snapshot_arm 0\n  call \"$scene@GLOBAL\" 0\n  pop\n"
      "  bcallp system_end 0\n  ret\n"
      "choose:\n"
      "  push_i 0\n  push_i 1\n  bcall loadsave_dialog 2\n  bcallp debugout 1\n"
      "  push_i 0\n  push_i 1\n  bcall loadsave_dialog 2\n  set_i_pop i local \"_s\" hint=0\n"
      "  load i local \"_s\" hint=0\n  bcallp debugout 1\n"
      "  load i local \"_s\" hint=0\n  bcallp load_slot 1\n";
  std::string program = ".function \"$scene@GLOBAL\" scene\n" + Program(body, scene);
  vtest::Run first = Play(g, program);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(vtest::FileExists(g.dir + "/savedata/velnor_0203.sav"));
  // Row 3 of page 2 is slot 203; an empty row cannot be
  // chosen in load mode, so OK on it does nothing and the entry cancels.
  vtest::Run r = Play(g, program, {"--dialogs=tab:1;set:1010=4;press:1,tab:1;set:1010=2;press:1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"saved", "-1", "203", "resumed"})) << r.err;
  EXPECT_TRUE(Has(SettingsText(g), "LOADSAVEDLG_NumBase=201"));
  // The first dialog opens on page 1; the second on the page the first left.
  EXPECT_TRUE(Has(r.err, "dialog open LOADSAVE 1048=0 1010=-1")) << r.err;
  EXPECT_TRUE(Has(r.err, "dialog open LOADSAVE 1048=1 1010=-1")) << r.err;
  EXPECT_TRUE(Has(r.err, "dialog close LOADSAVE ok 1048=1 1010=2")) << r.err;
}

TEST(FileDialogs, SaveAsWritesALoadableFileAndLoadByNameLoadsIt) {
  vtest::Game g = Game("save_as");
  const std::string scene = R"(scene:
  push_s "章/一㊥x"
  bcallp save_point 1
  load i eternal "#phase"
  jt resumed
  push_i 1
  set_i_pop i eternal "#phase"
  bcall save_as 0
  push_s "save_as"
  bcallp debugout 2
  bcall load_by_name 0
  push_s "load_by_name"
  bcallp debugout 2
  push_i 0
  ret
)" + std::string(kResumed);
  std::string save = "  bcallp save_enable 0\n  bcallp snapshot_arm 0\n  call \"$scene@GLOBAL\" 0\n  pop\n";
  vtest::Run r = Play(g, ".function \"$scene@GLOBAL\" scene\n" + Program(save, scene),
                     {"--dialogs=text:1152=mine;press:1,text:1152=mine.sav;press:1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(vtest::FileExists(g.dir + "/savedata/mine.sav")) << r.err;
  EXPECT_EQ(vtest::LogLines(g.dir), (std::vector<std::string>{"save_as 0", "resumed"})) << r.err;
  // The proposed name: the comment up to "㊥", its slash made full width.
  EXPECT_TRUE(Has(r.err, "dialog open SAVEFILE 1120=-1 1152=章／一（")) << r.err;
  EXPECT_TRUE(Has(r.err, "日 ")) << r.err;

  // Cancelled, both answer -1.
  vtest::Game h = Game("save_as_cancel");
  vtest::Run c = Play(h, Program("  bcall save_as 0\n  bcallp debugout 1\n  bcall load_by_name 0\n  bcallp debugout 1\n"),
                     {"--dialogs="});
  EXPECT_EQ(vtest::LogLines(h.dir), (std::vector<std::string>{"-1", "-1"})) << c.err;
}

}  // namespace
