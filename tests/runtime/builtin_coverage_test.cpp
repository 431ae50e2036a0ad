// Which builtins have a handler. Every hash of the builtin list has one,
// except the builtins of features that are not built yet, listed below by the
// feature they wait for. A listed builtin that gets a handler fails the test
// as well, so the list shrinks as features land and never hides one that
// works.
//
// The handlers are registered by the program's own start-up: a game that
// ends at once runs in this process, so the table checked is the one a game
// meets, whatever start-up wires in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "host/startup.h"
#include "runtime/builtin.h"

namespace {

struct Feature {
  const char* what;
  std::vector<const char*> builtins;
};

const std::vector<Feature> kNotBuilt = {
    // The mahjong script bridge and the computer players (the scorer is built).
    {"mahjong bridge and computer players",
     {"mahjong_add_dora", "mahjong_can_kan", "mahjong_can_win", "mahjong_chi", "mahjong_com_chi",
      "mahjong_com_complete", "mahjong_com_discard_slot", "mahjong_com_draw", "mahjong_com_plan", "mahjong_com_pon",
      "mahjong_com_show_hand", "mahjong_com_tenpai_discard", "mahjong_deal", "mahjong_draw", "mahjong_draw_kind",
      "mahjong_evaluate", "mahjong_exhaustive_draw", "mahjong_furiten", "mahjong_kan", "mahjong_new_wall",
      "mahjong_player_draw", "mahjong_pon", "mahjong_publish_result", "mahjong_return_tile",
      "mahjong_riichi_candidates", "mahjong_seat_winds", "mahjong_sort_hand", "mahjong_wait_count"}},
    // The menus and system requests: system menu, choice navigation, key repeat, desktop services.
    {"menus and system requests",
     {"sysmenu_begin", "sysmenu_end", "nextsel_mark", "nextsel_take", "prevsel_mark", "prevsel_take",
      "input_repeat_set", "set_wallpaper", "drop_files_accept", "drop_files_name", "open_url"}},
    // Display modes, full screen and the shown page.
    {"display modes and full screen",
     {"screen_area", "screen_shift", "screen_size", "screen_zoom", "fullscreen_height", "fullscreen_mode",
      "fullscreen_width", "get_frontbuffer", "set_frontbuffer"}},
    // Movie playback.
    {"movies", {"movie_play", "movie_play_loop", "movie_play_range", "movie_stat", "movie_stop", "movie_vol", "movie_wait"}},
};

// Runs a game whose entry ends the program, through the program's start-up
// and shutdown; the builtin table stays filled afterwards.
void RegisterAsTheProgramDoes() {
  vtest::Game g = vtest::MakeGame("coverage");
  vtest::Assemble(g, "start",
                  ".entry main\n.function \"$init@GLOBAL\" init\n"
                  "init:\n  push_i 0\n  ret\n"
                  "main:\n  bcall system_end 0\n  ret\n");
  for (const std::string& entry : vtest::GameEnvironment(g)) {
    const size_t eq = entry.find('=');
    ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
  host::Options options;
  options.game_dir = g.dir;
  options.headless = true;
  options.quit_after_ms = 30000;
  ASSERT_EQ(host::RunProgram(options), 0);
}

TEST(BuiltinCoverage, EveryBuiltinHasAHandlerExceptThoseOfFeaturesNotBuilt) {
  RegisterAsTheProgramDoes();
  int count = 0;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&count);

  std::map<std::string, std::string> not_built;  // builtin name -> feature
  for (const Feature& f : kNotBuilt)
    for (const char* name : f.builtins) EXPECT_TRUE(not_built.emplace(name, f.what).second) << name << " listed twice";
  std::set<std::string> in_list;
  for (int i = 0; i < count; ++i) in_list.insert(list[i].name);
  for (const auto& [name, what] : not_built) EXPECT_TRUE(in_list.count(name)) << name << " is not in the builtin list";

  for (int i = 0; i < count; ++i) {
    const rt::BuiltinListEntry& e = list[i];
    const bool handled = rt::FindBuiltin(e.hash) != nullptr;
    auto it = not_built.find(e.name);
    if (it == not_built.end()) {
      EXPECT_TRUE(handled) << e.name << " (" << e.subsystem << ") has no handler";
    } else {
      EXPECT_FALSE(handled) << e.name << " has a handler now: take it off the list of \"" << it->second << "\"";
    }
  }
}

}  // namespace
