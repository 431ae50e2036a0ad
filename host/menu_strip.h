// The menu strip on the screen (Dear ImGui): drawn from the menu model at
// most every 30 ms while the program pumps messages, above the image in
// window mode and as an overlay at the top edge in full screen.
#pragma once
#include <cstdint>

namespace host {

void InitMenuStrip();          // start-up: its handler in the window chain
void DrawMenuStrip();          // from the message pump
int MenuStripHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam);

}  // namespace host
