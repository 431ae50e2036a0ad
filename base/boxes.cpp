// The message boxes: formatting, the pre-box and exit hooks, the clipboard
// copy of error texts and the headless deadline check before each wait.
#include "base/boxes.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/exit.h"
#include "platform/box.h"
#include "platform/clipboard.h"

namespace base {
namespace {

// Hooks and the caption provider installed at start-up; a null member means none. clipboard_append
// lasts for one copy only.
struct BoxState {
  BoxHook pre_box = nullptr;
  BoxHook exit_hook = nullptr;
  const char* (*caption)() = nullptr;
  bool clipboard_append = false;
} g_box;

// In append mode the old clipboard text and the new text are joined, but only while the two
// together stay under 4096 bytes. Otherwise the new text alone replaces it, cut to 4095 bytes:
// 3000 old plus 2000 new bytes leaves just the 2000 new ones.
void CopyToClipboard(const std::string& text) {
  if (g_box.clipboard_append) {
    std::string both = plat::GetClipboardText() + text;
    if (both.size() < 4096) plat::SetClipboardText(both.c_str());
    else plat::SetClipboardText(text.substr(0, 4095).c_str());
    // Cleared after one use, so only the next copying box appends.
    g_box.clipboard_append = false;
  } else {
    plat::SetClipboardText(text.c_str());
  }
}

plat::BoxAnswer Show(const std::string& text, plat::BoxButtons buttons, plat::BoxIcon icon,
                     bool topmost, bool copy) {
  // Checked first, so a headless run past its deadline ends before it touches the clipboard or
  // waits on a box.
  ExitIfPastHeadlessDeadline();
  if (copy) CopyToClipboard(text);
  plat::BoxRequest r;
  r.caption = BoxCaption();
  r.text = text.c_str();
  r.buttons = buttons;
  r.icon = icon;
  r.topmost = topmost;
  return plat::ShowBox(r);
}

}  // namespace

void RunPreBoxHook() {
  if (g_box.pre_box) g_box.pre_box();
}

std::string FormatV(const char* format, va_list ap, size_t limit) {
  char buf[4096];
  // The 4096-byte buffer cuts the formatted text at 4095 bytes before `limit` applies, so a limit
  // above 4095 has no further effect.
  std::vsnprintf(buf, sizeof buf, format, ap);
  std::string s(buf);
  if (s.size() > limit) s.resize(limit);
  return s;
}

void ErrorBoxOrExit(const char* text) {
  RunPreBoxHook();
  // Only Cancel ends the program; Retry returns to the caller. The exit hook runs before
  // ExitProgram's registered exit steps.
  if (Show(text, plat::BoxButtons::RetryCancel, plat::BoxIcon::Error, true, true) == plat::BoxAnswer::Cancel) {
    if (g_box.exit_hook) g_box.exit_hook();
    ExitProgram(-1);
  }
}

void RetryCancelBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  ErrorBoxOrExit(text.c_str());
}

void FatalBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  RunPreBoxHook();
  // Fatal only in name and icon: after OK this returns, and ending the program is left to the
  // caller.
  Show(text, plat::BoxButtons::Ok, plat::BoxIcon::Error, true, true);
}

void WarningBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  RunPreBoxHook();
  Show(text, plat::BoxButtons::Ok, plat::BoxIcon::Warning, true, true);
}

void InfoBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  RunPreBoxHook();
  // The information box does not copy its text to the clipboard.
  Show(text, plat::BoxButtons::Ok, plat::BoxIcon::None, true, false);
}

bool AskYesNo(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  RunPreBoxHook();
  // Not topmost and not copied; any answer other than Yes, including a closed box, gives false.
  return Show(text, plat::BoxButtons::YesNo, plat::BoxIcon::Question, false, false) == plat::BoxAnswer::Yes;
}

void SetPreBoxHook(BoxHook hook) { g_box.pre_box = hook; }
void SetExitHook(BoxHook hook) { g_box.exit_hook = hook; }
void SetCaptionProvider(const char* (*caption)()) { g_box.caption = caption; }
// Falls back to "Velnor" when no provider is installed.
const char* BoxCaption() { return g_box.caption ? g_box.caption() : "Velnor"; }
void SetClipboardAppend(bool append) { g_box.clipboard_append = append; }

}  // namespace base
