/*
 * Shows message boxes. Every request is first echoed to standard error as one line. It is then
 * answered either by an SDL message box or, in headless mode, from a queue of scripted answers.
 * The queue is filled by SetBoxAnswers, or else, on the first headless box, from the
 * comma-separated words of the VELNOR_BOXES environment variable. Each scripted answer is fitted
 * to the buttons the box actually has. All shared state sits in one mutex-guarded record, and the
 * lock is dropped before an SDL box waits for the user.
 */
#include "platform/box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/cp932.h"

namespace plat {
namespace {

struct BoxState {
  std::mutex lock;  // boxes may be raised by the audio thread too
  bool headless = false;
  // This flag makes the environment variable be read at most once. SetBoxAnswers also sets it, so
  // an explicit list takes precedence.
  bool answers_read_from_env = false;
  std::deque<BoxAnswer> answers;
  SDL_Window* owner = nullptr;
} g_box;

const char* ButtonsName(BoxButtons b) {
  switch (b) {
    case BoxButtons::Ok: return "ok";
    case BoxButtons::OkCancel: return "ok_cancel";
    case BoxButtons::YesNo: return "yes_no";
    case BoxButtons::RetryCancel: return "retry_cancel";
  }
  return "?";
}

const char* IconName(BoxIcon i) {
  switch (i) {
    case BoxIcon::None: return "plain";
    case BoxIcon::Error: return "error";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Question: return "question";
    case BoxIcon::Information: return "information";
  }
  return "?";
}

void ParseAnswers(const std::string& list) {
  g_box.answers.clear();
  size_t start = 0;
  // The <= lets the loop read a trailing empty word. For example, "yes,,no," yields Yes and No,
  // skips the empty words silently, and warns only about unknown words.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (word == "ok") g_box.answers.push_back(BoxAnswer::Ok);
    else if (word == "cancel") g_box.answers.push_back(BoxAnswer::Cancel);
    else if (word == "retry") g_box.answers.push_back(BoxAnswer::Retry);
    else if (word == "yes") g_box.answers.push_back(BoxAnswer::Yes);
    else if (word == "no") g_box.answers.push_back(BoxAnswer::No);
    else if (!word.empty()) std::fprintf(stderr, "velnor: unknown box answer '%s' ignored\n", word.c_str());
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

bool IsAffirmative(BoxAnswer a) {
  return a == BoxAnswer::Ok || a == BoxAnswer::Yes || a == BoxAnswer::Retry;
}

// Fits an answer from the list to the buttons the box has: an affirmative
// answer becomes the box's first button, a negative one its second.
BoxAnswer FitAnswer(BoxButtons buttons, BoxAnswer a) {
  bool yes = IsAffirmative(a);
  switch (buttons) {
    case BoxButtons::Ok: return BoxAnswer::Ok;
    case BoxButtons::OkCancel: return yes ? BoxAnswer::Ok : BoxAnswer::Cancel;
    case BoxButtons::YesNo: return yes ? BoxAnswer::Yes : BoxAnswer::No;
    case BoxButtons::RetryCancel: return yes ? BoxAnswer::Retry : BoxAnswer::Cancel;
  }
  return a;
}

BoxAnswer NextHeadlessAnswer(BoxButtons buttons) {
  if (!g_box.answers_read_from_env) {
    g_box.answers_read_from_env = true;
    if (g_box.answers.empty()) {
      if (const char* env = std::getenv("VELNOR_BOXES")) ParseAnswers(env);
    }
  }
  // An empty queue answers Ok, which FitAnswer turns into the box's first button.
  BoxAnswer a = BoxAnswer::Ok;
  if (!g_box.answers.empty()) {
    a = g_box.answers.front();
    g_box.answers.pop_front();
  }
  return FitAnswer(buttons, a);
}

BoxAnswer ShowSdlBox(const BoxRequest& r, const std::string& caption, const std::string& text) {
  // Two entries suffice, because no button set has more than two buttons.
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  auto add = [&](BoxAnswer a, const char* label, Uint32 flags) {
    buttons[count].flags = flags;
    // The button id stores the BoxAnswer itself, so the pressed id converts straight back below.
    buttons[count].buttonid = static_cast<int>(a);
    buttons[count].text = label;
    ++count;
  };
  const Uint32 enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  const Uint32 escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  switch (r.buttons) {
    case BoxButtons::Ok: add(BoxAnswer::Ok, "OK", enter | escape); break;
    case BoxButtons::OkCancel: add(BoxAnswer::Ok, "OK", enter); add(BoxAnswer::Cancel, "Cancel", escape); break;
    case BoxButtons::YesNo: add(BoxAnswer::Yes, "Yes", enter); add(BoxAnswer::No, "No", escape); break;
    case BoxButtons::RetryCancel: add(BoxAnswer::Retry, "Retry", enter); add(BoxAnswer::Cancel, "Cancel", escape); break;
  }
  // Question and None both show the information icon.
  Uint32 flags = r.icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
               : r.icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
               : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = g_box.owner;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  // If the box fails to show or reports no button, the answer falls back to the first button.
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
    // No window system to ask: behave as a headless box would.
    return FitAnswer(r.buttons, BoxAnswer::Ok);
  }
  return static_cast<BoxAnswer>(pressed);
}

}  // namespace

std::string BoxEchoText(const char* cp932) {
  std::string utf8 = Utf8FromCp932(cp932 ? cp932 : "");
  std::string out;
  for (char c : utf8) {
    // Newlines are escaped and carriage returns dropped, so the echo stays on one stderr line.
    if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

BoxAnswer ShowBox(const BoxRequest& r) {
  std::string echo = BoxEchoText(r.text);
  std::fprintf(stderr, "box %s %s: %s\n", ButtonsName(r.buttons), IconName(r.icon), echo.c_str());
  std::fflush(stderr);
  // The lock is held while the queue is consumed, since the audio thread may raise boxes too. It
  // is released before an SDL box, so a box waiting for the user blocks no other box call.
  std::unique_lock<std::mutex> guard(g_box.lock);
  if (g_box.headless) return NextHeadlessAnswer(r.buttons);
  guard.unlock();
  return ShowSdlBox(r, Utf8FromCp932(r.caption ? r.caption : ""), Utf8FromCp932(r.text ? r.text : ""));
}

void SetHeadless(bool headless) {
  std::lock_guard<std::mutex> guard(g_box.lock);
  g_box.headless = headless;
}

bool IsHeadless() {
  std::lock_guard<std::mutex> guard(g_box.lock);
  return g_box.headless;
}

void SetBoxAnswers(const std::string& list) {
  std::lock_guard<std::mutex> guard(g_box.lock);
  // Marking the environment as read means VELNOR_BOXES is ignored once a list has been set here.
  g_box.answers_read_from_env = true;
  ParseAnswers(list);
}

void SetBoxOwner(SDL_Window* window) {
  std::lock_guard<std::mutex> guard(g_box.lock);
  g_box.owner = window;
}

}  // namespace plat
