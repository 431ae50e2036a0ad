// Dear ImGui inside the game window: the runtime's dialogs and the menu
// strip are drawn with it, over the presented frame.
//
// API (main thread only):
//   ImguiInit()            creates the context on the main window's renderer
//                          (lazily; every other call does it when needed).
//   ImguiShutdown()        releases it (QuitVideo does this too).
//   ImguiFeed(msg)         one window message (WM_MOUSEMOVE, buttons, wheel,
//                          keys) as the window chain saw it, real or scripted.
//                          Mouse coordinates are window pixels. Presses and
//                          releases are queued so that a press and its release
//                          in the same pump still make a click.
//   ImguiTextInput(on)     the input method (SDL text input) on or off; typed
//                          text arrives through the event poll by itself.
//   ImguiNeedText(utf8)    marks the characters of a text as used: the
//                          Japanese atlas (IPA Gothic) holds only the glyphs
//                          in use and is rebuilt before the next frame when a
//                          text brings new ones, so start-up loads no font.
//   ImguiBeginFrame()      starts a frame (atlas rebuilt first when needed).
//   ImguiEndFrame()        ends it; its drawing is kept and painted over the
//                          image by every EndPaint until ImguiClearOverlay().
//   ImguiClearOverlay()    nothing more is drawn over the image.
//   ImguiOverlayShown()    whether the last paint drew an overlay.
//   ImguiGlyphCount()      glyphs in the atlas now (tests, benchmark).
#pragma once
#include <cstdint>
#include <string>

#include "platform/winmsg.h"

struct ImFont;

namespace plat {

bool ImguiInit();
void ImguiShutdown();
void ImguiFeed(const Msg& m);
void ImguiAddText(const char* utf8);
void ImguiTextInput(bool on);
void ImguiNeedText(const char* utf8);
void ImguiBeginFrame();
void ImguiEndFrame();
void ImguiClearOverlay();
bool ImguiOverlayShown();
int ImguiGlyphCount();
// A second face in the atlas for painting a font sample: the file, its pixel
// height and the text it will paint (only those glyphs are built). An empty
// file removes it. The font is there from the next frame on (null before).
void ImguiSetSampleFont(const std::string& file, float pixels, const char* utf8_text);
ImFont* ImguiSampleFont();
// One picture for the dialogs (the load/save preview): 24-bit rows, blue-
// green-red, tightly packed. Returns the texture id ImGui::Image takes (null
// when it cannot be made); null pixels drop it.
void* ImguiSetPicture(const uint8_t* bgr, int w, int h);

// Called by the window's paint, after the layers and before the frame is
// shown (and read back, for a screenshot): draws the kept overlay.
void ImguiPaintOverlay();

}  // namespace plat
