// Builtins that reach the window and the desktop: the page shown in the
// window, key repeat, dropped files, the desktop wallpaper and opening a
// web page. Other programs are started with argument vectors only, never
// through a shell; headless runs start nothing and say on standard error
// what they would have done.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fs/fs.h"
#include "graphics/page.h"
#include "host/desktop.h"
#include "host/display_modes.h"
#include "host/presentation.h"
#include "host/shell_window.h"
#include "platform/box.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/window.h"
#include "runtime/builtin.h"
#include "runtime/error.h"

namespace host {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;

BuiltinStatus get_frontbuffer(Args&) { return Done(ShownPage()); }

BuiltinStatus set_frontbuffer(Args& a) {
  int32_t previous = ShownPage();
  int32_t p = a.Int(1);
  gfx::Page* page = gfx::FindPage(p);
  if (!page || page->eight_bit) {
    rt::ScriptError(SJ("set_frontbuffer : ページが存在しません"));
    return Done(previous);
  }
  SetShownPage(p);
  return Done(previous);
}

BuiltinStatus input_repeat_set(Args& a) {
  plat::SetKeyRepeat(a.Int(1, 1) != 0);
  return Done(0);
}

BuiltinStatus drop_files_accept(Args& a) {
  SetDropAccepted(a.Int(1) != 0);
  return Done(0);
}

BuiltinStatus drop_files_name(Args&) { return rt::DoneText(DroppedFileName().c_str()); }

BuiltinStatus set_wallpaper(Args& a) {
  int style = a.Int(2);
  if (style != 1 && style != 2) style = 0;
  return Done(SetDesktopWallpaper(a.Text(1), style));
}

// Only characters that belong in a URL: no blanks or control characters.
bool PlainUrl(const std::string& url) {
  if (url.empty()) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

BuiltinStatus open_url(Args& a) {
  std::string utf8 = plat::Utf8FromCp932(std::string("http://") + a.Text(1));
  if (!PlainUrl(utf8)) return Done(0);
  SwitchToWindowMode();
  OpenUrl(utf8);
  return Done(0);
}

}  // namespace

bool OpenUrl(const std::string& utf8) {
  static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
  bool allowed = false;
  for (const char* s : kSchemes)
    if (utf8.rfind(s, 0) == 0) allowed = true;
  if (!allowed) return false;
  return OpenExternally(utf8, true);
}

int SetDesktopWallpaper(const char* cp932_path, int style) {
  std::string os;
  if (!vfs::OsPath(cp932_path, &os)) return 4;
  char full[PATH_MAX];
  if (!::realpath(os.c_str(), full)) return 4;
  static const char* const kOptions[3] = {"centered", "wallpaper", "stretched"};
  if (plat::IsHeadless()) {
    std::fprintf(stderr, "velnor: set wallpaper %s %s\n", full, kOptions[style]);
    return 0;
  }
  if (!plat::ProgramOnPath("gsettings")) return 3;
  const std::string uri = std::string("file://") + full;
  const std::string schema = "org.gnome.desktop.background";
  if (plat::RunAndWait({"gsettings", "set", schema, "picture-uri", uri}) != 0) return 4;
  plat::RunAndWait({"gsettings", "set", schema, "picture-uri-dark", uri});  // absent on older desktops
  if (plat::RunAndWait({"gsettings", "set", schema, "picture-options", kOptions[style]}) != 0) return 4;
  return 0;
}

void RegisterDesktopBuiltins() {
  rt::RegisterBuiltin("get_frontbuffer", get_frontbuffer);
  rt::RegisterBuiltin("set_frontbuffer", set_frontbuffer);
  rt::RegisterBuiltin("input_repeat_set", input_repeat_set);
  rt::RegisterBuiltin("drop_files_accept", drop_files_accept);
  rt::RegisterBuiltin("drop_files_name", drop_files_name);
  rt::RegisterBuiltin("set_wallpaper", set_wallpaper);
  rt::RegisterBuiltin("open_url", open_url);
}

}  // namespace host
