// The shell's part of the main window: its handler in the window handler
// chain (function keys, Alt+F2/F3, the close box, menu commands, dropped
// files, the outside shutdown message) and the direct actions a few
// commands take (screen capture, help file, always-on-top, skip modes).
#pragma once
#include <cstdint>
#include <string>

namespace host {

// Start-up: the menu set-up, the handler, the full-screen key.
void InitShell();
int ShellWindowHandler(uint32_t msg, uintptr_t wparam, intptr_t lparam);

// A menu command (WM_COMMAND) as if the item had been chosen.
void RunMenuCommand(int id);

// Direct actions.
void CaptureScreen();
void OpenHelpFile();
void ApplyAlwaysOnTop();

// Opens a URL or file with the desktop's handler; headless runs only say
// so on standard error ("velnor: open URL ..." / "velnor: open ...").
// False when nothing could be started.
bool OpenExternally(const std::string& utf8_target, bool is_url);

// The last file dropped on the window (CP932), and whether drops count.
const std::string& DroppedFileName();
void SetDropAccepted(bool on);

void ResetShell();

}  // namespace host
