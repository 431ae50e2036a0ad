// Desktop services the scripts can ask for: opening a web page and setting
// the desktop wallpaper, and the builtins that reach the window (the page
// shown, key repeat, dropped files).
#pragma once
#include <string>

namespace host {

// Opens an http, https or mailto URL (UTF-8) with the desktop's handler;
// any other scheme is refused (false).
bool OpenUrl(const std::string& utf8);
// The wallpaper: style 0 centred, 1 tiled, 2 stretched. 0 set; 3 when the
// desktop has no setting tool; 4 when setting it failed (or no such file).
int SetDesktopWallpaper(const char* cp932_path, int style);

void RegisterDesktopBuiltins();

}  // namespace host
