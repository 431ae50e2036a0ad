/*
 * Moves clipboard text between the program's CP932 strings and the system's UTF-8 through SDL,
 * doing nothing when headless or when SDL video is not initialised.
 */
#include "platform/clipboard.h"

#include <SDL.h>

#include <string>

#include "platform/box.h"
#include "platform/cp932.h"

namespace plat {

void SetClipboardText(const char* cp932) {
  if (IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_SetClipboardText(Utf8FromCp932(cp932).c_str());
}

std::string GetClipboardText() {
  if (IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string out;
  // Clipboard text with no CP932 form gives an empty string rather than a partial one, and SDL's
  // buffer is freed either way.
  if (text && !Cp932FromUtf8(text, &out)) out.clear();
  SDL_free(text);
  return out;
}

}  // namespace plat
