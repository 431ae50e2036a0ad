// Core builtins: diagnostics and boxes, skip and run control, and small
// questions about the host.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/boxes.h"
#include "base/log.h"
#include "base/run_mode.h"
#include "config/config.h"
#include "fs/fs.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/object.h"
#include "runtime/seams.h"

namespace rt {

// Registrars defined in the other runtime files; RegisterRuntimeBuiltins at the end of this file
// calls each of them.
void RegisterThreadBuiltins();
void RegisterUnnamedBuiltins();
void RegisterValueBuiltins();
void RegisterCallBuiltins();
void RegisterTextFileBuiltins();

namespace {

// The value formatter over every argument of the call.
std::string FormatArgs(const Args& a) {
  // At most 64 arguments are formatted; any beyond the 64th are left out. cells[k - 1] holds
  // argument k, so the formatter sees the arguments in call order (argument 1 is the top cell,
  // argument argc lies at base).
  const Cell* cells[64];
  int n = a.argc < 64 ? a.argc : 64;
  for (int k = 1; k <= n; ++k) cells[k - 1] = &a.cell(k);
  // The buffer's size is passed along, so FormatValues writes within these 512 bytes.
  char buf[512];
  FormatValues(cells, n, buf, sizeof buf);
  return buf;
}

// Logs the formatted arguments as one line and completes with int 0.
BuiltinStatus debugout(Args& a) {
  base::LogLine(FormatArgs(a).c_str());
  return Done(0);
}

// Before a script's own box: skipping off, the current frame presented.
void BeforeScriptBox() {
  // Skipping is switched off, and the current frame is presented through the seam, so the screen
  // behind the modal box is up to date.
  SetSkipMode(0);
  g_seams.present_now();
}

// Formats every argument into the box text and shows the box modally. r.text points into the local
// string, which must stay alive until ShowBox returns.
plat::BoxAnswer ScriptBox(const Args& a, plat::BoxButtons buttons, plat::BoxIcon icon) {
  BeforeScriptBox();
  std::string text = FormatArgs(a);
  plat::BoxRequest r;
  r.caption = base::BoxCaption();
  r.text = text.c_str();
  r.buttons = buttons;
  r.icon = icon;
  return plat::ShowBox(r);
}

using B = plat::BoxButtons;
using I = plat::BoxIcon;
using A = plat::BoxAnswer;

// One-button boxes complete with 0. Two-button boxes complete with 1 only when the affirmative
// button (Ok, Yes or Retry) was chosen, and 0 otherwise.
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
  // Release completes at once with release_result: 0 for error_box, 1 for the two-button kinds.
  // For example, error_box_yes_no gives 1, as if Yes had been chosen.
  if (!base::IsDevMode()) return Done(release_result);
  // In development mode the text is also written to the log, so it stays on record after the box
  // closes.
  base::LogLine(FormatArgs(a).c_str());
  A got = ScriptBox(a, buttons, I::Error);
  // With only an Ok button the result is always 0; otherwise it is 1 only when the answer matches
  // the affirmative button.
  return Done(buttons == B::Ok ? 0 : got == yes);
}
BuiltinStatus error_box(Args& a) { return ErrorBox(a, B::Ok, A::Ok, 0); }
BuiltinStatus error_box_ok_cancel(Args& a) { return ErrorBox(a, B::OkCancel, A::Ok, 1); }
BuiltinStatus error_box_yes_no(Args& a) { return ErrorBox(a, B::YesNo, A::Yes, 1); }
BuiltinStatus error_box_retry_cancel(Args& a) { return ErrorBox(a, B::RetryCancel, A::Retry, 1); }

// --- skip and run control ---

BuiltinStatus SkipMode(int mode) {
  // The five skip_mode_N handlers ignore their arguments and pass N straight to SetSkipMode.
  SetSkipMode(mode);
  return Done(0);
}
BuiltinStatus skip_mode_0(Args&) { return SkipMode(0); }
BuiltinStatus skip_mode_1(Args&) { return SkipMode(1); }
BuiltinStatus skip_mode_2(Args&) { return SkipMode(2); }
BuiltinStatus skip_mode_3(Args&) { return SkipMode(3); }
BuiltinStatus skip_mode_4(Args&) { return SkipMode(4); }

BuiltinStatus skip_nodraw_end(Args&) {
  // Switches to mode 7 only when no-draw skipping is on, and completes with 1 if it was on and 0
  // if it was not.
  bool was = g_vm.skip.no_draw;
  if (was) SetSkipMode(7);
  return Done(was);
}

BuiltinStatus skip_nodraw_get(Args&) { return Done(g_vm.skip.no_draw); }

BuiltinStatus skip_flags_get(Args&) {
  // While the ctrl_down seam reports true, the result is 0, whatever flags are stored.
  if (g_seams.ctrl_down()) return Done(0);
  const SkipState& s = g_vm.skip;
  // Packs the flags into bits as skip_flags_set stores them: forced is bit 0, read is bit 1,
  // auto_play is bit 2. For example, forced 1, read 0 and auto_play 1 give 5.
  return Done(s.forced + 2 * s.read + 4 * s.auto_play);
}

BuiltinStatus skip_flags_set(Args& a) {
  // The inverse of skip_flags_get, and bits above bit 2 are ignored. For example, x = 6 sets
  // forced 0, read 1 and auto_play 1.
  int32_t x = a.Int(1);
  g_vm.skip.forced = x & 1;
  g_vm.skip.read = (x >> 1) & 1;
  g_vm.skip.auto_play = (x >> 2) & 1;
  return Done(0);
}

BuiltinStatus auto_skip_allow(Args& a) {
  g_vm.skip.auto_allowed = a.Int(1) != 0;
  return Done(0);
}

BuiltinStatus is_skipping(Args&) { return Done(IsSkipping() ? 1 : 0); }

BuiltinStatus skip_suppress(Args&) {
  // Completes with 1 only for the first suppress since the counter was last zero.
  int32_t was_zero = g_vm.skip.suppress == 0;
  ++g_vm.skip.suppress;
  return Done(was_zero);
}

BuiltinStatus skip_unsuppress(Args&) {
  // Resets the counter to zero rather than decrementing it, so a single unsuppress undoes any
  // number of suppress calls.
  g_vm.skip.suppress = 0;
  return Done(0);
}

BuiltinStatus fastmode_read_only_set_ret(Args& a) {
  // The flag is kept both in the VM and in the setting store as 0 or 1, but the argument itself is
  // returned unchanged: 5 is stored as 1 and the result is 5.
  int32_t x = a.Int(1);
  g_vm.skip.read_only_fast = x != 0;
  cfg::SetSettingInt("FastModeFlg_AR", x != 0);
  return Done(x);
}

// --- host information ---

BuiltinStatus is_dev_mode(Args&) { return Done(base::IsDevMode()); }
// 640 and 480 are the defaults passed to cfg::EnvInt.
BuiltinStatus client_width(Args&) { return Done(cfg::EnvInt("CLIENT_WIDTH", 640)); }
BuiltinStatus client_height(Args&) { return Done(cfg::EnvInt("CLIENT_HEIGHT", 480)); }

// The four development options are the developer settings the shell reads at
// start-up; the two user settings are the difficulty and the game speed.
BuiltinStatus DevOption(const char* name) { return Done(base::IsDevMode() ? cfg::SettingInt(name, 0) : 0); }
// Outside development mode all four options complete with 0 without reading the settings.
BuiltinStatus dev_option_1(Args&) { return DevOption("ReprotNoVoice"); }
BuiltinStatus dev_option_2(Args&) { return DevOption("ReprotNoPic"); }
BuiltinStatus dev_option_3(Args&) { return DevOption("LogNoVoice"); }
BuiltinStatus dev_option_4(Args&) { return DevOption("LogNoPic"); }
// Scripts see the two user settings in the ranges start-up clamps them to,
// whatever the store holds.
BuiltinStatus setting_1(Args&) { return Done(std::clamp(cfg::SettingInt("NANIDO", 1), 0, 4)); }
BuiltinStatus setting_2(Args&) { return Done(std::clamp(cfg::SettingInt("GameSpeed", 1), 0, 3)); }


BuiltinStatus search_folder_add(Args& a) {
  // Only FileNamePart of the argument is registered or dropped, not the whole text.
  vfs::AddSearchFolder(FileNamePart(a.Text(1)).c_str(), 0);
  return Done(0);
}

BuiltinStatus search_folder_drop(Args& a) {
  vfs::DropSearchFolder(FileNamePart(a.Text(1)).c_str());
  return Done(0);
}

// Windows locale ids, from the language of the user's locale.
BuiltinStatus system_locale(Args&) {
  // The first non-empty variable wins, in the order LC_ALL, LC_MESSAGES, LANG. An empty value
  // counts as unset.
  const char* lang = std::getenv("LC_ALL");
  if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
  if (!lang || !*lang) lang = std::getenv("LANG");
  std::string l = lang ? lang : "";
  struct {
    const char* prefix;
    int id;
  } ids[] = {{"ja", 1041}, {"en_GB", 2057}, {"en", 1033}, {"zh_TW", 1028}, {"zh", 2052},
             {"ko", 1042}, {"de", 1031},    {"fr", 1036}, {"es", 3082},    {"it", 1040}};
  // Prefixes are tested in table order and the first match wins. That is why en_GB comes before en
  // and zh_TW before zh: "en_GB.UTF-8" gives 2057, while "en_US" falls through to 1033. An unset
  // or unmatched locale gives 1033.
  for (auto& e : ids)
    if (l.rfind(e.prefix, 0) == 0) return Done(e.id);
  return Done(1033);
}

}  // namespace

// Each name here must appear in the builtin list. The handlers take their arguments through Args
// exactly as scripts pass them.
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
  RegisterBuiltin("skip_mode_0", skip_mode_0);
  RegisterBuiltin("skip_mode_1", skip_mode_1);
  RegisterBuiltin("skip_mode_2", skip_mode_2);
  RegisterBuiltin("skip_mode_3", skip_mode_3);
  RegisterBuiltin("skip_mode_4", skip_mode_4);
  RegisterBuiltin("skip_nodraw_end", skip_nodraw_end);
  RegisterBuiltin("skip_nodraw_get", skip_nodraw_get);
  RegisterBuiltin("skip_flags_get", skip_flags_get);
  RegisterBuiltin("skip_flags_set", skip_flags_set);
  RegisterBuiltin("auto_skip_allow", auto_skip_allow);
  RegisterBuiltin("is_skipping", is_skipping);
  RegisterBuiltin("skip_suppress", skip_suppress);
  RegisterBuiltin("skip_unsuppress", skip_unsuppress);
  RegisterBuiltin("fastmode_read_only_set_ret", fastmode_read_only_set_ret);
  RegisterBuiltin("is_dev_mode", is_dev_mode);
  RegisterBuiltin("client_width", client_width);
  RegisterBuiltin("client_height", client_height);
  RegisterBuiltin("dev_option_1", dev_option_1);
  RegisterBuiltin("dev_option_2", dev_option_2);
  RegisterBuiltin("dev_option_3", dev_option_3);
  RegisterBuiltin("dev_option_4", dev_option_4);
  RegisterBuiltin("setting_1", setting_1);
  RegisterBuiltin("setting_2", setting_2);
  RegisterBuiltin("search_folder_add", search_folder_add);
  RegisterBuiltin("search_folder_drop", search_folder_drop);
  RegisterBuiltin("system_locale", system_locale);
}

// Calls the six runtime registrars in this order, RegisterCoreBuiltins among them.
// RegisterCoreBuiltins is also declared in the header and can be called on its own.
void RegisterRuntimeBuiltins() {
  RegisterUnnamedBuiltins();
  RegisterThreadBuiltins();
  RegisterCoreBuiltins();
  RegisterValueBuiltins();
  RegisterCallBuiltins();
  RegisterTextFileBuiltins();
}

}  // namespace rt
