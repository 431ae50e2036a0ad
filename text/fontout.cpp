// The fontout family: per-thread stacks of text styles, free text drawn into
// any page, and font files a game installs for the run.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/vm.h"
#include "text/raster.h"
#include "text/render.h"
#include "text/style.h"
#include "text/text.h"

namespace txt {
namespace {

// Gives each script thread a linked stack of text styles that the fontout builtins change and draw
// with, and installs game font files for the run. The stack head lives in the thread's text_styles
// field. Current creates a default style on first use, so the setters and fontout always have one
// to work on. The setters change only the top style; fontout draws with it and moves its pen.
// g_added_fonts keeps installed paths newest first.
std::vector<std::string> g_added_fonts;  // newest first (OS paths)

// Returns the field itself as a reference, so assigning through it changes the thread's stack
// head.
TextStyle*& StackTop(rt::Thread* t) { return reinterpret_cast<TextStyle*&>(t->text_styles); }

void PushFresh(rt::Thread* t) {
  // The new style starts from DefaultStyle, not from a copy of the current top, and the stack owns
  // it until font_pop or FreeThreadStyles deletes it.
  TextStyle* s = new TextStyle(DefaultStyle());
  s->prev = StackTop(t);
  StackTop(t) = s;
}

// The current style of the running thread, pushing a fresh one when empty.
TextStyle* Current() {
  rt::Thread* t = rt::CurThread();
  if (!StackTop(t)) PushFresh(t);
  return StackTop(t);
}

rt::BuiltinStatus font_push(rt::Args&) {
  PushFresh(rt::CurThread());
  return rt::Done(0);
}

rt::BuiltinStatus font_pop(rt::Args&) {
  TextStyle*& top = StackTop(rt::CurThread());
  // Popping an empty stack does nothing; the next use creates a default style.
  if (TextStyle* s = top) {
    top = s->prev;
    delete s;
  }
  return rt::Done(0);
}

rt::BuiltinStatus fontout_locate(rt::Args& a) {
  TextStyle* s = Current();
  int32_t page = a.Int(1);
  // A missing page is reported, and the pen still moves, onto the screen page.
  if (!gfx::IsPage(page)) {
    rt::ScriptError(SJ("fontout_locate: 出力先ページが存在しません"));
    page = ScreenPageHandle();
  }
  s->page = page;
  s->x = a.Int(2);
  s->y = a.Int(3);
  return rt::Done(0);
}

rt::BuiltinStatus fontout_color(rt::Args& a) {
  TextStyle* s = Current();
  s->color = a.Int(1);
  s->edge = a.Int(2, -1);
  return rt::Done(0);
}

rt::BuiltinStatus fontout_font(rt::Args& a) {
  TextStyle* s = Current();
  SetFace(s, a.Text(1));
  s->size = a.Int(2, 20);
  // Unless given, size 20 gives a char_width of 10 and a line_pitch of 25; the product is taken in
  // 64 bits so a large size cannot overflow.
  s->char_width = a.Int(3, s->size / 2);
  s->line_pitch = a.Int(4, static_cast<int32_t>(static_cast<int64_t>(s->size) * 5 / 4));
  s->fill_line = a.Int(5, 0);
  UpdateCacheMatch(s);
  return rt::Done(0);
}

rt::BuiltinStatus fontout(rt::Args& a) {
  TextStyle* s = Current();
  if (!gfx::IsPage(s->page)) {
    rt::ScriptError(SJ("fontout: 出力先ページが存在しません"));
    return rt::Done(0);
  }
  const char* text = a.Text(1);
  TextRect rect;
  // With fewer than three arguments the text draws at the pen and x advances by the returned
  // width.
  if (a.argc < 3) {
    s->x += RenderText(s, s->page, text, &rect, true);
    return rt::Done(0);
  }
  int32_t box_w = a.Int(2), box_h = a.Int(3), align = a.Int(4, 0);
  int32_t w, h;
  MeasureText(s, text, false, &w, &h);
  // align -2 right-aligns, -1 keeps the left edge and any other value centres: box_w 200 and a
  // width of 120 move x by 80 or 40.
  if (align == -2) s->x += box_w - w;
  else if (align != -1) s->x += (box_w - w) / 2;
  // The vertical centring applies only to this draw; x keeps the alignment offset plus the
  // advance.
  int32_t saved_y = s->y;
  s->y += (box_h - s->size) / 2;
  s->x += RenderText(s, s->page, text, &rect, true);
  s->y = saved_y;
  return rt::Done(0);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

rt::BuiltinStatus load_font(rt::Args& a) {
  const char* name = a.Text(1);
  std::string plain, under;
  // The name is tried as given first, then under the font folder; a failed path lookup leaves an
  // empty path, which IsFile rejects.
  std::string cp932_under = std::string("font\\") + name;
  if (!vfs::OsPath(name, &plain)) plain.clear();
  if (!vfs::OsPath(cp932_under.c_str(), &under)) under.clear();
  std::string path = IsFile(plain) ? plain : IsFile(under) ? under : "";
  if (path.empty()) {
    rt::ScriptError(SJ("load_font: ファイル[%s]が存在しません"), name);
    return rt::Done(0);
  }
  g_added_fonts.insert(g_added_fonts.begin(), path);
  AddApplicationFont(path.c_str());
  return rt::Done(0);
}

}  // namespace

void FreeThreadStyles(rt::Thread* t) {
  while (TextStyle* s = StackTop(t)) {
    StackTop(t) = s->prev;
    delete s;
  }
}

void RemoveAddedFonts() {
  // Unregisters fonts only when at least one was added; the list is cleared either way.
  if (!g_added_fonts.empty()) RemoveApplicationFonts();
  g_added_fonts.clear();
}

void RegisterFontoutBuiltins() {
  rt::RegisterBuiltin("font_push", font_push);
  rt::RegisterBuiltin("font_pop", font_pop);
  rt::RegisterBuiltin("fontout_locate", fontout_locate);
  rt::RegisterBuiltin("fontout_color", fontout_color);
  rt::RegisterBuiltin("fontout_font", fontout_font);
  rt::RegisterBuiltin("fontout", fontout);
  rt::RegisterBuiltin("load_font", load_font);
}

}  // namespace txt
