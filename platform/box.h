// Message boxes at the OS boundary. Texts arrive as CP932 and are shown (and
// echoed) as UTF-8. Headless runs never block: answers come from a list given
// on the command line (--boxes=) or in VELNOR_BOXES, and every box is echoed
// to standard error as one line.
#pragma once
#include <string>

struct SDL_Window;

namespace plat {

enum class BoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class BoxIcon { None, Error, Warning, Question, Information };
enum class BoxAnswer { Ok, Cancel, Retry, Yes, No };

struct BoxRequest {
  const char* caption = "";  // CP932
  const char* text = "";     // CP932
  BoxButtons buttons = BoxButtons::Ok;
  BoxIcon icon = BoxIcon::None;
  bool topmost = false;
};

// Shows the box and returns the button chosen. Always echoes the box to
// standard error as "box <buttons> <icon>: <text>" (line breaks as \n).
BoxAnswer ShowBox(const BoxRequest& request);

// Headless mode: no window system; boxes answer from the list.
void SetHeadless(bool headless);
bool IsHeadless();

// Answers for headless boxes, comma-separated (ok, cancel, retry, yes, no).
// When the list is used up the affirmative answer (retry, ok or yes) is given.
void SetBoxAnswers(const std::string& list);

// The window boxes are owned by (none: boxes without owner).
void SetBoxOwner(SDL_Window* window);

// The text of a box as it is echoed: UTF-8, line breaks written as \n.
std::string BoxEchoText(const char* cp932);

}  // namespace plat
