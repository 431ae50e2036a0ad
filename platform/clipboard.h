// Clipboard text (CP932 in, converted to UTF-8 for the system). Silent when
// there is no window system.
#pragma once
#include <string>

namespace plat {

void SetClipboardText(const char* cp932);
std::string GetClipboardText();  // CP932; empty when none

}  // namespace plat
