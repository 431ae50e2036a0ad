// Display modes: how the game image sits in the main window. Windowed, the
// window is exactly the client size. Full screen is the desktop's full
// screen: the chosen full-screen resolution W x H is a logical canvas that
// the fit rules fill (scale and centring as computed here, in canvas pixels)
// and the canvas is shown on the real display scaled to fit with black bars.
// The display mode itself is never changed. Also the window <-> image
// coordinate rules of every mode (through host/presentation.h), the
// full-screen toggle with its debounce and busy guard, and the builtins.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace host {

// Start-up: the stored display settings and the window's first size.
void InitDisplayModes(int client_w, int client_h);
// The saved screen mode is restored at the end of start-up (unless the
// environment keeps the mode with the scripts).
void RestoreSavedScreenMode(int win_stat);
// BeginRun: the image offset screen_size set goes back to 0.
void BeginRunDisplay();

bool IsFullScreen();
int ClientWidth();
int ClientHeight();
// The full-screen canvas (chosen resolution), 0 before it is chosen.
int FullScreenWidth();
int FullScreenHeight();
int FitRule();

// Enter or leave now (force: re-apply the current mode). Enter returns
// whether full screen is on afterwards.
bool EnterFullScreen(bool force = false);
void LeaveFullScreen(bool force = false);
// The toggle the keys, the maximise button and focus loss use: nothing
// within 1000 ms of the last toggle, nothing while a toggle runs.
void ToggleFullScreen(bool enter);
// The screen-mode request: at once, or posted to the scripts (requests 92
// and 93) when IGNORESCREENMODE is set.
void ScreenModeRequest(bool full_screen);
// Before a message box or an outside program: back to a window (posted to
// the scripts when IGNORESCREENMODE is set).
void SwitchToWindowMode();
// A full-screen choice of the screen dialogs: the wide kind and the size
// (0 x 0: chosen by the resolution search). Takes effect at the next entry.
void SetFullScreenChoice(int wide_kind, int width, int height);
// The full-screen key (F4; F2 in the BRI menu variant).
void SetFullScreenKey(int vk);

// Time source of the debounce (tests of the toggle use their own clock).
void SetDisplayClock(uint32_t (*now_ms)());

// The handler of the window chain for the mode keys and window changes.
int DisplayWindowHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam);

void RegisterDisplayBuiltins();
void ResetDisplayModes();

// Aspect class of a w x h mode (0 up to 4:3-like, 1 16:10-like, 2 wider).
int AspectClass(int w, int h);
// A mode the display offers, as the platform lists it.
using DisplayModeEntry = plat::DisplayMode;
// The resolution search: for the client size, the wide mode and the modes
// the display offers. Writes W and H; both are the client size when
// nothing fits (or wide mode is 0).
void ChooseFullScreenSize(int client_w, int client_h, int wide_mode, const DisplayModeEntry* modes, int count,
                          int* W, int* H);
// The fit rule's display scale in thousandths (1000 x 1000 for none).
void FitScale(int rule, int client_w, int client_h, int W, int H, int* sx, int* sy);

}  // namespace host
