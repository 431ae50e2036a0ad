// The demo's pictures, drawn from shapes and gradients. Sizes and the places
// the scripts rely on (the message window's buttons, the probe colours the
// tests check) are given here and mirrored in scripts/common.mjh.
#pragma once
#include <cstdint>

#include "games/demo/generator/canvas.h"

namespace demo {

constexpr int kScreenW = 800, kScreenH = 600;

// Colours the end-to-end tests look for on the screen (0xRRGGBB).
constexpr uint32_t kTitleSkyTop = 0x0B1030;     // title: the sky's top row
constexpr uint32_t kTitleHill = 0x161230;       // title: the near hill, bottom rows
constexpr uint32_t kWindowFrame = 0xE8D8A8;     // message window: the frame's top edge
constexpr uint32_t kEndingSkyTop = 0x060A1E;    // ending picture: the sky's top row

Canvas TitlePicture();        // night sky, moon, hills: the title screen
Canvas RoomPicture(bool night);  // the club room by day, and at night (a differential image)
Canvas HillPicture();         // the hill at dusk (the scrambled image)
Canvas EndingPicture();       // a sky full of stars, two figures on the hill
Canvas CharacterSheet();      // Hikari: three cells (normal, blink, smile) side by side
Canvas SparkleSheet();        // four twinkle cells, few colours (8-bit)
Canvas MessageWindow();       // translucent window with a frame and three buttons
Canvas NamePlate();
Canvas ChoiceButton();        // two cells stacked: normal, highlighted

// The message window's buttons, relative to the window (shared with the
// scripts): three of kButtonW × kButtonH starting at kButtonX, kButtonY.
constexpr int kWindowW = 760, kWindowH = 160;
constexpr int kButtonX = 520, kButtonY = 128, kButtonW = 72, kButtonH = 24, kButtonGap = 8;
constexpr int kCharacterCellW = 280, kCharacterH = 520;
constexpr int kSparkleCell = 48;
constexpr int kChoiceW = 520, kChoiceH = 60;

}  // namespace demo
