// The dialogs the menu opens (per-character voices, screen, extended
// settings, About), run in process in a headless window and answered as
// --dialogs answers them: their controls, what OK stores and what Cancel
// leaves. Their stderr lines are read back from a captured stream.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "audio/sound.h"
#include "base/run_mode.h"
#include "base/save_root.h"
#include "config/config.h"
#include "config/user_settings.h"
#include "fs/fs.h"
#include "host/dialog.h"
#include "host/dialog_about.h"
#include "host/dialog_config.h"
#include "host/dialog_loadsave.h"
#include "host/presentation.h"
#include "host/shell_state.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "platform/window.h"
#include "game_fixture.h"

namespace {

// The dialogs apply sound settings, which start the audio engine; the window
// is made once for the whole program. Both are released before the process
// ends, as the program's shutdown would: an audio thread still running while
// the process exits races the exit's own clean-up.
struct DevicesEnvironment : ::testing::Environment {
  void TearDown() override {
    snd::Shutdown();
    plat::QuitVideo();
  }
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DevicesEnvironment);

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    plat::SetHeadless(true);
    vfs::ResetFileSystem();
    cfg::EnvReset();
    cfg::ForgetSettingsKeyNames();
    cfg::ResetUserSettings();
    base::SetSaveRoot(dir_.path.c_str());
    if (!plat::HasMainWindow()) {
      ASSERT_TRUE(plat::InitVideo(true));
      ASSERT_TRUE(plat::CreateMainWindow("dialogs", 0, 0, 640, 480));
      host::InitPresentation();
      host::SetScreenSize(640, 480);
    }
  }
  void TearDown() override {
    cfg::EnvReset();
    vfs::ResetFileSystem();
  }
  void Env(const std::string& text) {
    vtest::WriteFile(dir_ / "velnor.env", "TITLEBAR dialogs\n" + text);
    vfs::SetBaseFolder(dir_.path.c_str());
    ASSERT_EQ(cfg::EnvLoad("velnor.env"), 0);
  }
  // Runs the dialog with the answers and returns what it wrote to stderr.
  template <typename F>
  std::string Answered(const std::string& answers, F open) {
    host::SetDialogAnswers(answers);
    ::testing::internal::CaptureStderr();
    open();
    return ::testing::internal::GetCapturedStderr();
  }
  vtest::TempDir dir_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(DialogTest, VoiceSetupWithoutNamesKeepsOnlyTheAllOffBox) {
  Env("");
  cfg::User().voice_level[1] = 0;
  std::string err = Answered("set:1005=0;set:1013=1;set:1039=1;press:1", [] { host::VoiceDialog(); });
  // Without names every box is removed; the labels are hidden, 1039 stays.
  EXPECT_TRUE(Has(err, "dialog open VOICE_SETUP 1039=0\n")) << err;
  EXPECT_TRUE(Has(err, "dialog VOICE_SETUP: no control 1005")) << err;
  EXPECT_EQ(cfg::User().talk_female, 0);
  EXPECT_EQ(cfg::User().voice_level[1], 1000) << "a removed box counts as unchecked";
  EXPECT_EQ(cfg::SettingInt("IsTalkFemale", -1), 0);
  EXPECT_EQ(cfg::SettingInt("TalkFemale", -1), 0);
  EXPECT_EQ(cfg::SettingInt("VoiceSetupLvl1", -1), 1000);
}

TEST_F(DialogTest, ExtraSetupStoresEachRadioGroupAsAnIndex) {
  Env("");
  std::string err = Answered("set:1079=1;set:1082=1;set:1091=1;set:1005=1;press:1", [] { host::ExtraDialog(); });
  EXPECT_TRUE(Has(err, "dialog open EXTRASETUP 1054=1 1055=0")) << err;
  EXPECT_EQ(cfg::SettingInt("WindowColor", -1), 6);
  EXPECT_EQ(cfg::SettingInt("KokkaWait", -1), 1);
  EXPECT_EQ(cfg::SettingInt("SpkCont", -1), 1);
  EXPECT_EQ(cfg::SettingInt("HSceneNormal", -1), 0);
  EXPECT_EQ(cfg::SettingInt("HOnseiMale", -1), 0);
  EXPECT_EQ(cfg::SettingInt("HOnseiFemale", -1), 1);
  // Cancel stores nothing.
  Answered("set:1089=1;press:2", [] { host::ExtraDialog(); });
  EXPECT_EQ(cfg::SettingInt("WindowColor", -1), 6);
}

TEST_F(DialogTest, ScreenOptionListsTheStandardEntryFirstAndStoresTopmost) {
  Env("DETECTWIDEMONITOR 0\nFITTOSCREEN 1\n");
  std::vector<host::ScreenChoice> list = host::BuildScreenChoices(false);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].label, "標準");
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_EQ(list[i].width, 640) << "only modes of the game size without wide detection";
    EXPECT_EQ(list[i].height, 480);
  }
  std::string err = Answered("set:1005=1;set:1006=1;press:1", [] { host::ScreenDialog(); });
  EXPECT_TRUE(Has(err, "dialog open SCREENOPTION 1009=0 1005=0 1006=0")) << err;
  EXPECT_EQ(host::Shell().topmost, 1);
  EXPECT_EQ(cfg::SettingInt("FullScreenFit", -1), 1);
  host::Shell().topmost = 0;
}

TEST_F(DialogTest, FontDialogListsJapaneseFacesAndStoresTheChoice) {
  Env("");
  cfg::User().font_proportional = 1;
  std::string err = Answered("set:1009=0;press:1", [] { host::FontDialog(); });
  EXPECT_TRUE(Has(err, "dialog close SELFONT ok 1009=0")) << err;
  EXPECT_FALSE(cfg::User().font_name.empty()) << "the first listed face (IPA fonts are installed)";
}

TEST_F(DialogTest, AboutDebugTemplateWritesTheDeveloperOptions) {
  Env("APPNAME テスト\n");
  base::SetDevMode(true);
  host::ReadShellSettings();
  std::string err = Answered("set:1004=1;set:1006=0;text:1010=gedit +%L%25;text:1011=a%2Cb;press:1",
                             [] { host::AboutDialog(); });
  EXPECT_TRUE(Has(err, "dialog open ABOUTDIALOG_DEBUG 1004=0 1005=0 1006=1 1008=0 1013=1 1014=1 1011= 1010=none"))
      << err;
  EXPECT_EQ(cfg::SettingInt("ReprotNoVoice", -1), 1);
  EXPECT_EQ(cfg::SettingInt("AutoOpenErrorLine", -1), 0);
  char buf[64];
  cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), "Editor", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "gedit +%L%");
  cfg::RegReadString(cfg::RegGlobalName(), cfg::RegLocalName(), "WatchList", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "a,b");
  base::SetDevMode(false);
}

TEST(FileNames, TheProposedNameMakesForbiddenCharactersFullWidth) {
  EXPECT_EQ(host::FileNameSafe(plat::Cp932Literal("a/b:c*d?e<f>g|h\\i,j;k'l")),
            plat::Cp932Literal("a／b：c＊d？e＜f＞g｜h￥i，j；k”l"));
  // A trail byte 0x5C inside a double-byte character is not a backslash.
  EXPECT_EQ(host::FileNameSafe(plat::Cp932Literal("ソ表")), plat::Cp932Literal("ソ表"));
}

}  // namespace
