// The demo's music, sound effects and voices, synthesised.
#pragma once
#include <string>
#include <vector>

#include "games/demo/generator/synth.h"

namespace demo {

struct Sound {
  std::string name;  // file name without extension
  Track track;
};

// bgm_title_a (intro) and bgm_title_b (its loop), bgm_story, bgm_end.
std::vector<Sound> Music();
// se_cursor, se_decide, se_door, se_save, se_star.
std::vector<Sound> Effects();
// v_h01 ... : a beeping voice for each spoken line of the heroine.
std::vector<Sound> Voices();

}  // namespace demo
