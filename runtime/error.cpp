// Script errors, boxes, the diagnostic log and the program's exit path.
#include "runtime/error.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "config/config.h"
#include "host/save_root.h"
#include "platform/box.h"
#include "platform/clock.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "runtime/memory.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace rt {
namespace {

struct ErrorState {
  std::atomic<bool> dev{false};
  BoxHook pre_box = nullptr;
  BoxHook exit_hook = nullptr;
  const char* (*caption)() = nullptr;
  bool clipboard_append = false;
  std::vector<void (*)(int)> exit_steps;
  std::atomic<bool> exiting{false};
  std::atomic<uint32_t> quit_deadline{0};  // 0: none
} g_err;

std::mutex g_log_lock;

std::string FormatV(const char* format, va_list ap, size_t limit) {
  char buf[4096];
  std::vsnprintf(buf, sizeof buf, format, ap);
  std::string s(buf);
  if (s.size() > limit) s.resize(limit);
  return s;
}

void CopyToClipboard(const std::string& text) {
  if (g_err.clipboard_append) {
    std::string both = plat::GetClipboardText() + text;
    if (both.size() < 4096) plat::SetClipboardText(both.c_str());
    else plat::SetClipboardText(text.substr(0, 4095).c_str());
    g_err.clipboard_append = false;
  } else {
    plat::SetClipboardText(text.c_str());
  }
}

void CheckQuitDeadline() {
  uint32_t deadline = g_err.quit_deadline.load();
  if (deadline && plat::IsHeadless() && static_cast<int32_t>(plat::Millis() - deadline) >= 0) {
    std::fprintf(stderr, "velnor: the run's time is up while a box waits; ending\n");
    ExitProgram(0);
  }
}

plat::BoxAnswer Show(const std::string& text, plat::BoxButtons buttons, plat::BoxIcon icon,
                     bool topmost, bool copy) {
  CheckQuitDeadline();
  if (copy) CopyToClipboard(text);
  plat::BoxRequest r;
  r.caption = BoxCaption();
  r.text = text.c_str();
  r.buttons = buttons;
  r.icon = icon;
  r.topmost = topmost;
  return plat::ShowBox(r);
}

void RunPreBoxHook() {
  if (g_err.pre_box) g_err.pre_box();
}

// The retry/cancel error box; Cancel ends the program.
void ErrorBoxOrExit(const std::string& text) {
  RunPreBoxHook();
  if (Show(text, plat::BoxButtons::RetryCancel, plat::BoxIcon::Error, true, true) == plat::BoxAnswer::Cancel) {
    if (g_err.exit_hook) g_err.exit_hook();
    ExitProgram(-1);
  }
}

const char* FrameObjectName(const Frame& f) {
  Object* o = f.ip ? FindObjectAt(f.ip) : nullptr;
  if (!o && f.code && f.code->owner) o = f.code->owner;
  return o ? o->name : "?";
}

// The call-trace prefix and the caller's message, cut to 2047 bytes.
std::string ComposeTrace(const std::string& message) {
  Thread* t = CurThread();
  if (!t) return message;
  Frame* cur = &t->frames[t->depth];
  if (!cur->ip || !FindObjectAt(cur->ip)) return message;
  int d = t->depth;
  char buf[2048];
  auto at = [&](int k) { return &t->frames[k]; };
  if (d == 0) {
    std::snprintf(buf, sizeof buf, "%s(%d) : %s", FrameObjectName(*cur), cur->line, message.c_str());
  } else if (d == 1) {
    std::snprintf(buf, sizeof buf, "%s(%d).%s(%d) : %s", FrameObjectName(*at(0)), at(0)->line,
                  FrameObjectName(*cur), cur->line, message.c_str());
  } else if (d == 2) {
    std::snprintf(buf, sizeof buf, "%s(%d).%s(%d).%s(%d) : %s", FrameObjectName(*at(0)), at(0)->line,
                  FrameObjectName(*at(1)), at(1)->line, FrameObjectName(*cur), cur->line, message.c_str());
  } else {
    std::snprintf(buf, sizeof buf, "%s(%d).%s(%d).%s(%d).%s(%d) : \n%s", FrameObjectName(*at(d - 3)),
                  at(d - 3)->line, FrameObjectName(*at(d - 2)), at(d - 2)->line, FrameObjectName(*at(d - 1)),
                  at(d - 1)->line, FrameObjectName(*cur), cur->line, message.c_str());
  }
  return buf;
}

void OpenErrorLine() {
  if (cfg::SettingInt("AutoOpenErrorLine", 0) == 0) return;
  Thread* t = CurThread();
  if (!t) return;
  Frame* cur = &t->frames[t->depth];
  Object* o = cur->ip ? FindObjectAt(cur->ip) : nullptr;
  if (!o) return;
  g_seams.open_editor_at(o, cur->line);
}

void ReportScriptError(const std::string& message) {
  g_seams.refresh_watch_list();
  OpenErrorLine();
  std::string text = ComposeTrace(message);
  SetSkipMode(0);
  LogLine(text.c_str());
  ErrorBoxOrExit(text);
}

}  // namespace

bool IsDevMode() { return g_err.dev.load(); }
void SetDevMode(bool dev) { g_err.dev.store(dev); }

void ScriptError(const char* format, ...) {
  if (!IsDevMode()) return;
  va_list ap;
  va_start(ap, format);
  std::string message = FormatV(format, ap, 2047);
  va_end(ap);
  ReportScriptError(message);
}

void ScriptErrorAlways(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string message = FormatV(format, ap, 2047);
  va_end(ap);
  ReportScriptError(message);
}

void RetryCancelBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  ErrorBoxOrExit(text);
}

void FatalBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  RunPreBoxHook();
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
  Show(text, plat::BoxButtons::Ok, plat::BoxIcon::None, true, false);
}

bool AskYesNo(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatV(format, ap, 1023);
  va_end(ap);
  RunPreBoxHook();
  return Show(text, plat::BoxButtons::YesNo, plat::BoxIcon::Question, false, false) == plat::BoxAnswer::Yes;
}

void LogLine(const char* text) {
  if (!IsDevMode()) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::lock_guard<std::mutex> guard(g_log_lock);
  std::string path = host::SaveRootOsPath("debugout.log");
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  std::string utf8 = plat::Utf8FromCp932(text);
  std::fprintf(f, "%02d%02d%02d_%02d%02d %s\n", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
               tm.tm_min, utf8.c_str());
  std::fclose(f);
}

void OutOfMemory(const char* caption) {
  plat::BoxRequest r;
  r.caption = caption;
  r.text = SJ("メモリ容量が不足しています。処理を中断します。");
  r.buttons = plat::BoxButtons::Ok;
  r.icon = plat::BoxIcon::Error;
  plat::ShowBox(r);
  std::fflush(nullptr);
  _exit(3);  // nothing more can be trusted to run
}

void SetPreBoxHook(BoxHook hook) { g_err.pre_box = hook; }
void SetExitHook(BoxHook hook) { g_err.exit_hook = hook; }
void SetCaptionProvider(const char* (*caption)()) { g_err.caption = caption; }
const char* BoxCaption() { return g_err.caption ? g_err.caption() : "Velnor"; }
void SetClipboardAppend(bool append) { g_err.clipboard_append = append; }

void AddExitStep(void (*step)(int)) { g_err.exit_steps.push_back(step); }

void SetHeadlessQuitDeadline(uint32_t ms) { g_err.quit_deadline.store(ms ? ms : 1); }

void ExitProgram(int code) {
  if (!g_err.exiting.exchange(true)) {
    for (auto step : g_err.exit_steps) step(code);
  }
  std::fflush(nullptr);
  _exit(code & 0xFF);
}

void* Alloc(size_t size) {
  void* p = std::malloc(size + 32);
  if (!p) OutOfMemory("malloc");
  return p;
}

void* Realloc(void* block, size_t size) {
  void* p = std::realloc(block, size + 32);
  if (!p) OutOfMemory("realloc");
  return p;
}

}  // namespace rt
