// Headless runs never start another program or touch the desktop: the log
// that would open and the text that would reach the clipboard are written to
// standard error as one line each instead.
#include "host/dev_commands.h"

#include <cstdio>
#include <string>

#include "base/boxes.h"
#include "base/run_mode.h"
#include "base/save_root.h"
#include "platform/box.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "platform/system.h"
#include "platform/winmsg.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace host {
namespace {

// Line breaks written as \r and \n, so that one echo stays one line.
std::string OneLine(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

}  // namespace

void OpenLogFile() {
  base::RunPreBoxHook();
  std::string path = base::SaveRootOsPath("debugout.log");
  if (plat::IsHeadless()) {
    std::fprintf(stderr, "velnor: open %s\n", path.c_str());
    return;
  }
  if (!plat::OpenWithDesktop(path)) std::fprintf(stderr, "velnor: cannot start xdg-open for %s\n", path.c_str());
}

void CopyScriptPosition() {
  if (!base::IsDevMode()) return;
  std::string text = std::string(txt::TextLog()) + "\r\n\r\n";
  if (plat::IsHeadless()) std::fprintf(stderr, "velnor: clipboard %s\n", OneLine(plat::Utf8FromCp932(text)).c_str());
  else plat::SetClipboardText(text.c_str());
  base::SetClipboardAppend(true);
}

void OpenEditorAtCurrentLine() {
  if (!base::IsDevMode()) return;
  rt::Thread* t = rt::CurThread();
  if (!t || !rt::IsLiveThread(t)) return;
  rt::Frame* f = &t->frames[t->depth];
  rt::Object* o = f->code ? f->code->owner : nullptr;
  if (o) rt::g_seams.open_editor_at(o, f->line);
}

int DevKeyHandler(uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg != plat::WM_KEYDOWN || !base::IsDevMode()) return 0;
  if (wparam == 'C') CopyScriptPosition();
  else if (wparam == plat::VK_F1 + 10) OpenEditorAtCurrentLine();
  return 0;
}

}  // namespace host
