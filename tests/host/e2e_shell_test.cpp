// End-to-end runs of the real binary, headless, for the shell a player
// touches: function keys and menu commands become system requests that
// reach the game's event hooks; the busy request, the interrupt event and
// the input lock; the close box with and without the game's own exit
// screen; and the screen and desktop builtins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "host_e2e.h"

namespace {

using host_e2e::Lines;
using host_e2e::RunWithInput;

// A game whose initialiser hooks every request event to a handler that
// logs its name, runs the body, then waits (the scripted input arrives
// meanwhile) and says "end".
std::string Game(const std::string& body, const std::string& more = "") {
  return R"(
func $init() {
  hook_add_last(EV_LOAD_MENU, $on_load);
  hook_add_last(EV_SAVE_MENU, $on_save);
  hook_add_last(EV_F11, $on_f11);
  hook_add_last(EV_FULLSCREEN, $on_fullscreen);
  hook_add_last(EV_WINDOWED, $on_windowed);
  hook_add_last(EV_WIDE_MODE, $on_wide);
  hook_add_last(EV_CLOSE, $on_close);
  hook_add_last(EV_NEXT_CHOICE, $on_next);
  hook_add_last(EV_PREV_CHOICE, $on_prev);
  hook_add_last(EV_HELP, $on_help);
  hook_add_last(EV_CONFIG, $on_config);
  hook_add_last(EV_INTERRUPT, $on_interrupt);
}
func $on_load() { debugout("load"); }
func $on_save() { debugout("save"); }
func $on_f11() { debugout("f11"); }
func $on_fullscreen() { debugout("fullscreen"); }
func $on_windowed() { debugout("windowed"); }
func $on_wide(int _wide) { debugout("wide", _wide); }
func $on_close() { debugout("close"); }
func $on_next() { debugout("next"); }
func $on_prev() { debugout("prev"); }
func $on_help() { debugout("help"); }
func $on_config() { debugout("config"); }
func $on_interrupt() { debugout("interrupt"); }
)" + more + body +
         R"(
wait(1500);
debugout("end");
system_end();
)";
}

// The source with one handler's body replaced.
std::string WithHandler(std::string source, const std::string& from, const std::string& to) {
  size_t at = source.find(from);
  if (at != std::string::npos) source.replace(at, from.size(), to);
  return source;
}

struct Case {
  const char* name;
  const char* env;    // velnor.env lines besides the title
  const char* body;   // script statements before the wait
  const char* input;  // --input lines
  std::vector<std::string> expected;
  const char* boxes = "";  // --boxes answers
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Game g = vtest::MakeGame(std::string("shell_") + c.name, std::string("TITLEBAR shell\n") + c.env);
    ASSERT_TRUE(vtest::Compile(g, "start", Game(c.body)));
    vtest::Run r = RunWithInput(g, c.input, 20000, {std::string("--boxes=") + c.boxes, "--dialogs="});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected = c.expected;
    expected.push_back("end");
    EXPECT_EQ(Lines(g), expected) << r.err;
  }
}

// VK: F1 0x70 ... F12 0x7B; Alt 0x12; Enter 0x0D.
TEST(Shell, KeysReachTheirEvents) {
  RunCases({
      {"f3", "", "", "100 key_down 0x72\n", {"load"}},
      {"menu_load", "", "", "100 menu 40010\n", {"load"}},
      {"f2_saving", "", "save_enable();\n", "100 key_down 0x71\n", {"save"}},
      {"menu_save", "", "save_enable();\n", "100 menu 40009\n", {"save"}},
      {"f2_not_saving", "", "", "100 key_down 0x71\n", {}},
      {"menu_save_greyed", "", "", "100 menu 40009\n", {}},
      {"f12", "", "", "100 key_down 0x7B\n", {"help"}},
      {"f9_noconfig", "NOCONFIG 1\n", "", "100 key_down 0x78\n", {"config"}},
      {"menu_config", "NOCONFIG 1\n", "", "100 menu 40030\n", {"config"}},
      {"f9_config_built_in", "", "", "100 key_down 0x78\n", {}},
      {"bri_f9_previous", "BRIMENU 1\n", "", "100 key_down 0x78\n", {"prev"}},
      {"bri_f3_config", "BRIMENU 1\nNOCONFIG 1\n", "", "100 key_down 0x72\n", {"config"}},
      {"bri_f1_help", "BRIMENU 1\n", "", "100 key_down 0x70\n", {"help"}},
  });
}

// Menu commands, only for items the variant shows enabled.
TEST(Shell, MenuCommandsReachTheirEvents) {
  RunCases({
      {"bri_menu_help", "BRIMENU 1\n", "", "100 menu 40042\n", {"help"}},
      {"main_has_no_40042", "", "", "100 menu 40042\n", {}},
      {"menu_next_marked", "QENMENU 1\n", "nextsel_mark();\n", "100 menu 40048\n", {"next"}},
      {"menu_next_unmarked", "QENMENU 1\n", "", "100 menu 40048\n", {}},
      {"menu_previous", "RETLASTSEL_ENABLE 1\n", "prevsel_mark();\n", "100 menu 40047\n", {"prev"}},
      {"menu_previous_removed", "", "prevsel_mark();\n", "100 menu 40047\n", {}},
      {"menu_wide", "WIDEMODEMENU 1\n", "", "100 menu 40049\n300 menu 40049\n", {"wide 1", "wide 0"}},
      {"ignorescreenmode_f4", "IGNORESCREENMODE 1\n", "", "100 key_down 0x73\n", {"fullscreen"}},
      {"ignorescreenmode_alt_enter", "IGNORESCREENMODE 1\n", "fullscreen_mode(1);\n",
       "100 key_down 0x12\n110 key_down 0x0D\n120 key_up 0x0D\n130 key_up 0x12\n", {"windowed"}},
      {"ignorescreenmode_menu", "IGNORESCREENMODE 1\n", "", "100 menu 40002\n", {"fullscreen"}},
      {"guiexitdlg_close", "GUIEXITDLG 1\n", "", "100 close\n", {"close"}},
      {"guiexitdlg_menu_exit", "GUIEXITDLG 1\n", "", "100 menu 40001\n", {"close"}},
  });
}

// Release mode keeps no debug log: the F11 handler leaves its mark in the
// settings store instead.
TEST(Shell, F11InReleaseMode) {
  vtest::Game g = vtest::MakeGame("shell_f11", "TITLEBAR f11\n", false);
  std::string source = WithHandler(Game(""), "func $on_f11() { debugout(\"f11\"); }",
                                   "func $on_f11() { reg_write_int(\"SeenF11\", 7); }");
  ASSERT_TRUE(vtest::Compile(g, "start", source));
  vtest::Run r = RunWithInput(g, "100 key_down 0x7A\n", 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string ini = vtest::ReadFile(g.dir + "/.config/velnor/VELNOR_SYSTEM/VELNOR_RUNTIME.ini");
  EXPECT_NE(ini.find("SeenF11"), std::string::npos) << ini;
  EXPECT_NE(ini.find("7"), std::string::npos) << ini;
}

// Commands that act at once: the skip modes (flags: 1 forced, 2 read,
// 4 auto) and the return to the title.
TEST(Shell, DirectCommands) {
  const char* flags = "wait(600);\ndebugout(\"flags\", skip_flags_get());\n";
  RunCases({
      {"f6_auto", "", flags, "100 key_down 0x75\n", {"flags 4"}},
      // Read skip holds while every line counts as read.
      {"f7_read", "", "readmark_always_read(\"START.MJO\");\nwait(600);\ndebugout(\"flags\", skip_flags_get());\n",
       "100 key_down 0x76\n", {"flags 2"}},
      {"f8_forced", "", flags, "100 key_down 0x77\n", {"flags 1"}},
      {"menu_auto", "", flags, "100 menu 40014\n", {"flags 4"}},
      {"fndisable", "FNDISABLE 1\n", flags, "100 key_down 0x75\n200 menu 40014\n", {"flags 0"}},
      {"title_yes", "", "debugout(\"start\");\n", "100 menu 40017\n", {"start", "start"}, "yes"},
      {"title_no", "", "debugout(\"start\");\n", "100 menu 40017\n", {"start"}, "no"},
  });
}

TEST(Shell, RequestRules) {
  RunCases({
      // Two presses before the interpreter's next pass post the request once.
      {"f3_twice_at_once", "", "", "100 key_down 0x72\n100 key_up 0x72\n100 key_down 0x72\n", {"load"}},
      // Menu "load" right after a load was processed does nothing; the key does.
      {"menu_load_after_load", "", "", "100 key_down 0x72\n400 menu 40010\n700 key_down 0x72\n", {"load", "load"}},
      // While input is locked only 92 to 95 pass.
      {"input_lock", "GUIEXITDLG 1\n", "input_lock();\n", "100 key_down 0x72\n300 key_down 0x7B\n500 close\n",
       {"close"}},
      // Alt+F2 and Alt+F3 are requests 4 and 2: their file dialogs open (and
      // are cancelled here), nothing reaches the scripts, and F3 afterwards works.
      {"alt_f3", "", "", "100 key_down 0x12\n110 key_down 0x72\n120 key_up 0x72\n130 key_up 0x12\n400 key_down 0x72\n",
       {"load"}},
  });
}

// The busy request: a second post of the code being served is refused; any
// other post raises the interrupt event and waits until sysmenu_end.
TEST(Shell, BusyRequestAndInterrupt) {
  vtest::Game g = vtest::MakeGame("shell_busy", "TITLEBAR busy\n");
  const std::string more = R"(
func $serve() {
  debugout("begin", sysmenu_begin());
}
func $finish() {
  debugout("finish", sysmenu_end());
}
)";
  // The load handler starts serving; the interrupt handler finishes.
  std::string source = WithHandler(Game("", more), "func $on_load() { debugout(\"load\"); }",
                                   "func $on_load() { debugout(\"load\"); $serve(); }");
  source = WithHandler(source, "func $on_interrupt() { debugout(\"interrupt\"); }",
                       "func $on_interrupt() { debugout(\"interrupt\"); $finish(); }");
  ASSERT_TRUE(vtest::Compile(g, "start", source));
  vtest::Run r = RunWithInput(g, "100 key_down 0x72\n400 key_down 0x72\n700 key_down 0x7B\n", 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"load", "begin 0", "interrupt", "finish 0", "help", "end"})) << r.err;
}

// The close box without GUIEXITDLG asks; Yes ends the run at once, No
// carries on with "AbnormalTerminateFlg" at 1 (until the orderly end).
TEST(Shell, CloseAsksTheQuestion) {
  struct Answer {
    const char* box;
    std::vector<std::string> expected;
  };
  for (const Answer& a : {Answer{"yes", {}}, Answer{"no", {"flag 1", "end"}}}) {
    SCOPED_TRACE(a.box);
    vtest::Game g = vtest::MakeGame(std::string("shell_close_") + a.box, "TITLEBAR close\n");
    ASSERT_TRUE(vtest::Compile(g, "start", Game("wait(500);\ndebugout(\"flag\", reg_read_int(\"AbnormalTerminateFlg\"));\n")));
    vtest::Run r = RunWithInput(g, "100 close\n", 20000, {std::string("--boxes=") + a.box});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("終了してよろしいですか？"), std::string::npos) << r.err;
    std::vector<std::string> expected = a.expected;
    EXPECT_EQ(Lines(g), expected);
  }
}

// The screen builtins' results, headless (the dummy display's one mode is
// 1024 x 768).
TEST(Shell, ScreenBuiltins) {
  vtest::Game g = vtest::MakeGame("shell_screen", "TITLEBAR screen\nCLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n");
  ASSERT_TRUE(vtest::Compile(g, "start", R"(
func $init() {}
debugout("mode", fullscreen_mode());
debugout("size", fullscreen_width(640, 480), fullscreen_height(640, 480));
debugout("on", fullscreen_mode(1));
debugout("off", fullscreen_mode(0));
int _p = page_create(32, 32);
int _screen = get_frontbuffer();
debugout("previous is screen", set_frontbuffer(_p) == _screen);
debugout("shown", get_frontbuffer() == _p);
page_release(_p);
debugout("back to screen", get_frontbuffer() == _screen);
debugout("take", nextsel_take());
nextsel_mark();
debugout("take", nextsel_take());
debugout("take", nextsel_take());
system_end();
)"));
  vtest::Run r = vtest::RunVelnor(g, {}, 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(g), (std::vector<std::string>{"mode 0", "size 640 480", "on 1", "off 0", "previous is screen 1",
                                                "shown 1", "back to screen 1", "take 0", "take 1", "take 0"}))
      << r.err;
}

// Headless runs start no other program: they say what they would open.
TEST(Shell, DesktopServicesHeadless) {
  vtest::Game g = vtest::MakeGame("shell_desktop", "TITLEBAR desktop\n");
  vtest::WriteFile(g, "wall.png", "not really an image");
  ASSERT_TRUE(vtest::Compile(g, "start", R"(
func $init() {}
open_url("example.com/page");
debugout("wallpaper", set_wallpaper("wall.png", 2));
debugout("missing", set_wallpaper("missing.png", 0));
set_frontbuffer(12345);
system_end();
)"));
  vtest::Run r = vtest::RunVelnor(g, {}, 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("velnor: open URL http://example.com/page"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("velnor: set wallpaper " + g.dir + "/wall.png stretched"), std::string::npos) << r.err;
  EXPECT_NE(r.log.find("ページが存在しません"), std::string::npos) << r.log;
  std::vector<std::string> lines = Lines(g);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "wallpaper 0"), lines.end()) << r.log;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "missing 4"), lines.end()) << r.log;
}

// Menu commands that open the runtime's dialogs and the error log: each
// opens its own, and only where the menu variant shows the item.
TEST(Shell, MenuCommandsOpenTheirDialogs) {
  struct DialogCase {
    const char* env;
    int id;
    const char* opened;  // the first line on standard error that names it
  };
  const DialogCase cases[] = {
      {"", 40005, "dialog open SPEEDCONFIG"},
      {"", 40006, "dialog open VOLUMECONFIG"},
      {"", 40034, "dialog open SCREENOPTION"},
      {"FONTSEL 1\n", 40035, "dialog open SELFONT"},
      {"VOICESEL 1\n", 40038, "dialog open VOICE_SETUP"},
      {"USEEXTRASETUP 1\n", 40050, "dialog open EXTRASETUP"},
      {"", 40004, "dialog open ABOUTDIALOG_DEBUG"},
      {"BRIMENU 1\nSUPPORTSTR one▼two\n", 40041, "dialog open USERSUPPORT"},
      {"", 40037, "velnor: open "},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.id);
    vtest::Game g = vtest::MakeGame("shell_dialog_" + std::to_string(c.id), std::string("TITLEBAR shell\n") + c.env);
    ASSERT_TRUE(vtest::Compile(g, "start", Game("")));
    vtest::Run r = RunWithInput(g, "100 menu " + std::to_string(c.id) + "\n", 20000, {"--dialogs=press:2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(c.opened), std::string::npos) << r.err;
    EXPECT_EQ(Lines(g).back(), "end");
  }
  // With Ctrl held, the About dialog (the statistics line, and in
  // development mode the script position in the caption) opens all the same.
  // Ctrl is the skip key: it is let go in the same pump, so the game's wait
  // is not skipped.
  {
    vtest::Game g = vtest::MakeGame("shell_dialog_about_ctrl", "TITLEBAR shell\n");
    ASSERT_TRUE(vtest::Compile(g, "start", Game("")));
    vtest::Run r = RunWithInput(g, "150 key_down 0x11\n150 menu 40004\n150 key_up 0x11\n", 20000, {"--dialogs=press:2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("dialog close ABOUTDIALOG_DEBUG cancel"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(g).back(), "end");
  }
  // The item the variant lacks does nothing.
  vtest::Game g = vtest::MakeGame("shell_dialog_absent", "TITLEBAR shell\n");
  ASSERT_TRUE(vtest::Compile(g, "start", Game("")));
  vtest::Run r = RunWithInput(g, "100 menu 40041\n100 menu 40050\n", 20000, {"--dialogs=press:2"});
  EXPECT_EQ(r.err.find("dialog open"), std::string::npos) << r.err;
}

// A movie start that never returned (the flag left set) moves the stored
// method on at the next start-up: the default to the other method, that one
// back to the default, the default chosen explicitly, and every value that
// plays no movie, to 0 (movies off).
TEST(Shell, MovieMethodAfterACrashedStart) {
  struct Case {
    int moviemethod;  // MOVIEMETHOD
    int stored;       // "MoviePlayMethod" before (-9: never written)
    int expected;
  } cases[] = {{1, -9, 1}, {1, 2, 0}, {1, 1, 2}, {1, 7, 0}, {0, -9, 2}, {0, 2, 1}, {0, 1, 0}, {0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.moviemethod) + " " + std::to_string(c.stored));
    vtest::Game g = vtest::MakeGame("shell_movie_method_" + std::to_string(&c - cases), "TITLEBAR mm\nMOVIEMETHOD " + std::to_string(c.moviemethod) + "\n");
    std::string write = c.stored == -9 ? "" : "reg_write_int(\"MoviePlayMethod\", " + std::to_string(c.stored) + ");\n";
    ASSERT_TRUE(vtest::Compile(g, "start", "func $init() {}\n" + write +
                                               "reg_write_int(\"AbnormalMovieTerminateFlg\", 1);\nsystem_end();\n"));
    ASSERT_EQ(vtest::RunVelnor(g, {}, 20000).exit_code, 0);
    ASSERT_TRUE(vtest::Compile(g, "start", "func $init() {}\ndebugout(\"method\", reg_read_int(\"MoviePlayMethod\", -9), "
                                           "reg_read_int(\"AbnormalMovieTerminateFlg\", -9));\nsystem_end();\n"));
    vtest::Run r = vtest::RunVelnor(g, {}, 20000);
    EXPECT_EQ(Lines(g), std::vector<std::string>{"method " + std::to_string(c.expected) + " 0"}) << r.err;
  }
}

}  // namespace
