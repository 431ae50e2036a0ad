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
    // The configuration dialogs, the user settings they edit, and the text-input dialog.
    {"settings and dialogs",
     {"config_dialog", "config_dialog_1", "config_dialog_2", "font_always", "font_anti_get",
      "font_bold_get", "font_dialog", "font_get", "font_outline_get", "font_set", "font_shadow_get",
      "speed_auto_get", "speed_auto_set", "speed_effect_get", "speed_effect_set", "speed_text_get",
      "speed_text_set", "volume_music_set", "volume_sound_set", "volume_voice_set", "talk_female_get",
      "talk_male_get", "voice_continue_get", "voice_musicdown_get", "voice_musicdown_vol_get",
      "voice_panning_get", "quickload_confirm_get", "quickload_confirm_set", "quicksave_confirm_get",
      "quicksave_confirm_set", "fastmode_read_only_set"}},
    // The load/save dialog (saves, slots and thumbnails are built).
    {"load/save dialog", {"loadsave_dialog"}},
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
