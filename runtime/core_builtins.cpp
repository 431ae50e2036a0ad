// Core builtins: diagnostics and boxes.
#include <string>

#include "host/save_root.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/seams.h"

namespace rt {

void RegisterThreadBuiltins();
void RegisterUnnamedBuiltins();

namespace {

// The value formatter over every argument of the call.
std::string FormatArgs(const Args& a) {
  const Cell* cells[64];
  int n = a.argc < 64 ? a.argc : 64;
  for (int k = 1; k <= n; ++k) cells[k - 1] = &a.cell(k);
  char buf[512];
  FormatValues(cells, n, buf, sizeof buf);
  return buf;
}

BuiltinStatus debugout(Args& a) {
  LogLine(FormatArgs(a).c_str());
  return Done(0);
}

// Before a script's own box: skipping off, the current frame presented.
void BeforeScriptBox() {
  SetSkipMode(0);
  if (g_seams.present_now) g_seams.present_now();
}

plat::BoxAnswer ScriptBox(const Args& a, plat::BoxButtons buttons, plat::BoxIcon icon) {
  BeforeScriptBox();
  std::string text = FormatArgs(a);
  plat::BoxRequest r;
  r.caption = BoxCaption();
  r.text = text.c_str();
  r.buttons = buttons;
  r.icon = icon;
  return plat::ShowBox(r);
}

using B = plat::BoxButtons;
using I = plat::BoxIcon;
using A = plat::BoxAnswer;

BuiltinStatus message_box(Args& a) { ScriptBox(a, B::Ok, I::None); return Done(0); }
BuiltinStatus message_box_ok_cancel(Args& a) { return Done(ScriptBox(a, B::OkCancel, I::None) == A::Ok); }
BuiltinStatus message_box_yes_no(Args& a) { return Done(ScriptBox(a, B::YesNo, I::None) == A::Yes); }
BuiltinStatus message_box_retry_cancel(Args& a) { return Done(ScriptBox(a, B::RetryCancel, I::None) == A::Retry); }
BuiltinStatus warning_box(Args& a) { ScriptBox(a, B::Ok, I::Warning); return Done(0); }
BuiltinStatus warning_box_ok_cancel(Args& a) { return Done(ScriptBox(a, B::OkCancel, I::Warning) == A::Ok); }
BuiltinStatus warning_box_yes_no(Args& a) { return Done(ScriptBox(a, B::YesNo, I::Warning) == A::Yes); }
BuiltinStatus question_box_retry_cancel(Args& a) { return Done(ScriptBox(a, B::RetryCancel, I::Question) == A::Retry); }
BuiltinStatus question_box(Args& a) { ScriptBox(a, B::Ok, I::Question); return Done(0); }
BuiltinStatus question_box_ok_cancel(Args& a) { return Done(ScriptBox(a, B::OkCancel, I::Question) == A::Ok); }
BuiltinStatus question_box_yes_no(Args& a) { return Done(ScriptBox(a, B::YesNo, I::Question) == A::Yes); }

// The error boxes exist in development mode only; release answers as the
// affirmative button without showing anything.
BuiltinStatus ErrorBox(Args& a, B buttons, A yes, int release_result) {
  if (!IsDevMode()) return Done(release_result);
  LogLine(FormatArgs(a).c_str());
  A got = ScriptBox(a, buttons, I::Error);
  return Done(buttons == B::Ok ? 0 : got == yes);
}
BuiltinStatus error_box(Args& a) { return ErrorBox(a, B::Ok, A::Ok, 0); }
BuiltinStatus error_box_ok_cancel(Args& a) { return ErrorBox(a, B::OkCancel, A::Ok, 1); }
BuiltinStatus error_box_yes_no(Args& a) { return ErrorBox(a, B::YesNo, A::Yes, 1); }
BuiltinStatus error_box_retry_cancel(Args& a) { return ErrorBox(a, B::RetryCancel, A::Retry, 1); }

}  // namespace

void RegisterCoreBuiltins() {
  RegisterBuiltin("debugout", debugout);
  RegisterBuiltin("message_box", message_box);
  RegisterBuiltin("message_box_ok_cancel", message_box_ok_cancel);
  RegisterBuiltin("message_box_yes_no", message_box_yes_no);
  RegisterBuiltin("message_box_retry_cancel", message_box_retry_cancel);
  RegisterBuiltin("warning_box", warning_box);
  RegisterBuiltin("warning_box_ok_cancel", warning_box_ok_cancel);
  RegisterBuiltin("warning_box_yes_no", warning_box_yes_no);
  RegisterBuiltin("question_box_retry_cancel", question_box_retry_cancel);
  RegisterBuiltin("question_box", question_box);
  RegisterBuiltin("question_box_ok_cancel", question_box_ok_cancel);
  RegisterBuiltin("question_box_yes_no", question_box_yes_no);
  RegisterBuiltin("error_box", error_box);
  RegisterBuiltin("error_box_ok_cancel", error_box_ok_cancel);
  RegisterBuiltin("error_box_yes_no", error_box_yes_no);
  RegisterBuiltin("error_box_retry_cancel", error_box_retry_cancel);
}

void RegisterRuntimeBuiltins() {
  RegisterUnnamedBuiltins();
  RegisterThreadBuiltins();
  RegisterCoreBuiltins();
}

}  // namespace rt
