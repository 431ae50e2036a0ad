// Script errors: the call trace of the current thread put before the
// message, then base's log line and error box.
#include "runtime/error.h"

#include <cstdio>
#include <string>

#include "base/boxes.h"
#include "base/log.h"
#include "base/run_mode.h"
#include "config/config.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace rt {
namespace {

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
  if (cfg::SettingInt("AutoOpenErrorLine", 1) == 0) return;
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
  base::LogLine(text.c_str());
  base::ErrorBoxOrExit(text.c_str());
}

}  // namespace

void ScriptError(const char* format, ...) {
  if (!base::IsDevMode()) return;
  va_list ap;
  va_start(ap, format);
  std::string message = base::FormatV(format, ap, 2047);
  va_end(ap);
  ReportScriptError(message);
}

void ScriptErrorAlways(const char* format, ...) {
  // The run mode becomes development for good: this error is shown and
  // logged in either mode, and the program only leaves it through Cancel.
  base::SetDevMode(true);
  va_list ap;
  va_start(ap, format);
  std::string message = base::FormatV(format, ap, 2047);
  va_end(ap);
  ReportScriptError(message);
}

}  // namespace rt
