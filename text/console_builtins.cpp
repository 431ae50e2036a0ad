// The text instructions' seams (append 0x840, show 0x841, control 0x842) and
// the builtins of the message console and of the glyph cache.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/run_mode.h"
#include "config/config.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/vm.h"
#include "text/builtin_util.h"
#include "text/console.h"
#include "text/glyph_cache.h"
#include "text/history.h"
#include "text/style.h"
#include "text/text.h"

namespace txt {

// Releases the arguments from the frame's top cell down to a.base, then cuts the frame's top back
// to a.base. This removes the call's slots before the result goes on, so a handler frame opened
// afterwards sits above a clean stack.
rt::BuiltinStatus FinishCall(rt::Args& a, int32_t result) {
  rt::Thread* t = rt::CurThread();
  rt::Frame* f = rt::CurFrame();
  for (int32_t k = f->top - 1; k >= a.base; --k) rt::ReleaseCell(t->stack[k]);
  f->top = a.base;
  if (!a.discard) rt::PushInt(result);
  return rt::kSelf;
}

int32_t CellInt(const rt::Cell& c) {
  if (c.kind == rt::kInt) return c.i;
  if (c.kind == rt::kFloat) return rt::FloatToInt(c.f);
  return 0;
}

namespace {

// --- the instructions ---

void AppendInstruction(const char* bytes, int n) {
  // strnlen stops at the first NUL within n bytes, so the NUL the compiler writes after the text
  // never reaches the pending text or the log.
  std::string text(bytes, strnlen(bytes, static_cast<size_t>(n)));
  if (base::IsDevMode()) {
    Console& c = TheConsole();
    // In development mode the raw text also goes to the log, cut by byte count to the room left
    // under kMaxTextLog.
    if (c.text_log.size() < kMaxTextLog) c.text_log.append(text, 0, kMaxTextLog - c.text_log.size());
  }
  AppendPending(text.c_str(), text.size());
}

// The result is always false because ShowText already calls RunAgain on the frame whenever the
// instruction must repeat.
bool ShowInstruction() {
  ShowText();
  return false;  // ShowText moved the frame back itself when needed
}

// The value of stack cell k from the top (1 = top), or null.
const rt::Cell* Value(int k) {
  // k counts from the top of the current frame's stack: k = 1 is the top cell. With a depth of 3,
  // k = 4 gives null, and IntValue and TextValue read that as 0 and "".
  if (rt::StackDepth() < k) return nullptr;
  rt::Frame* f = rt::CurFrame();
  return &rt::CurThread()->stack[f->top - k];
}
int32_t IntValue(int k) {
  const rt::Cell* c = Value(k);
  return c ? CellInt(*c) : 0;
}
const char* TextValue(int k) {
  const rt::Cell* c = Value(k);
  // A cell that is not a string, or a string cell with no object, reads as "".
  return c && c->kind == rt::kString && c->s ? c->s->text : "";
}
void PopValues(int n) {
  // Stops early once the frame's stack is empty, so asking for more pops than there are cells pops
  // only what exists.
  for (int i = 0; i < n && rt::StackDepth() > 0; ++i) rt::PopCell();
}

// The d code: the value joins the pending text. Arrays add nothing.
void AppendValue() {
  // An int becomes "%d" text and a float becomes "%f" text, so 1.5 gives "1.500000". Any other
  // kind gives empty text, but AppendPending still runs and marks the pending text as present.
  const rt::Cell* c = Value(1);
  if (!c) return;
  char buf[64];
  std::string text;
  if (c->kind == rt::kInt) std::snprintf(buf, sizeof buf, "%d", c->i), text = buf;
  else if (c->kind == rt::kFloat) std::snprintf(buf, sizeof buf, "%f", static_cast<double>(c->f)), text = buf;
  else if (c->kind == rt::kString && c->s) text = c->s->text;
  AppendPending(text.c_str(), text.size());
}

// A control code's t wait in progress on this frame: true while it lasts.
bool WaitGoesOn(rt::Frame* f) {
  rt::Thread* t = rt::CurThread();
  // The wait lasts only while the deadline is between 1 and 43200000 ahead of VmNow. A deadline
  // already passed, or one further ahead than that, ends it. A thread whose state is not 0 ends it
  // too, and so does thread 0 while skipping.
  int32_t left = f->wait_deadline - rt::VmNow();
  bool pending = left > 0 && left < 43200001;
  return t->state == 0 && !(t->id == 0 && rt::IsSkipping()) && pending;
}

void ControlInstruction(const char* bytes, int n) {
  std::string op(bytes, strnlen(bytes, static_cast<size_t>(n)));
  if (op.empty()) return;
  rt::Frame* f = rt::CurFrame();
  char letter = op[0];
  // A nonzero wait_deadline means the frame is re-executing a t code that RunAgain sent back. It
  // yields its slice while the wait lasts. When the wait ends, it clears the deadline and pops the
  // single operand that was left on the stack for this moment.
  if (letter == 't' && f->wait_deadline != 0) {  // resumed wait
    if (WaitGoesOn(f)) {
      rt::RunAgain(f);
      rt::g_vm.slice = rt::kSliceYield;
      return;
    }
    f->wait_deadline = 0;
    PopValues(1);
    return;
  }
  std::string code;
  int used = 0;
  // Operands are read from the top down, so the last value pushed is IntValue(1). For 'c' the
  // colour is at 2 and the edge at 1. For 'f' the cells are size 5, width 4, pitch 3, face 2 and
  // fill 1.
  switch (letter) {
    case 'c': code = FormatCode2('c', IntValue(2), IntValue(1)); used = 2; break;
    case 'd': AppendValue(); PopValues(1); return;
    case 'f': {
      std::string face = TextValue(2);
      code = FormatCodeF(IntValue(5), IntValue(4), IntValue(3), IntValue(1), face.c_str());
      used = 5;
      break;
    }
    case 'g':
      code = FormatCodeG(IntValue(6), IntValue(5), IntValue(4), IntValue(3), IntValue(2), IntValue(1));
      used = 6;
      break;
    case 'l': case 'o': code = FormatCode2(letter, IntValue(2), IntValue(1)); used = 2; break;
    case 's': case 't': code = FormatCode1(letter, IntValue(1)); used = 1; break;
    case 'x': code = std::string("x") + TextValue(1); used = 1; break;
    // Speech picks "N": ExecuteControl drops a newline after message_skip_newline only for an
    // exact "n", so a newline inside speech is never suppressed that way.
    case 'n': code = TheConsole().speaking ? "N" : "n"; break;
    default: code = op; break;
  }
  // A t code keeps its operand on the stack until the wait ends, when the pop at the end of this
  // function or the one in the resumed branch removes it.
  if (letter != 't') PopValues(used);
  Console& c = TheConsole();
  // Cleared first so that only the t code run now can set the request. ExecuteControl leaves it
  // unset when no_wait is on.
  c.wait_requested = false;
  ExecuteControl(code.c_str(), 1);
  if (letter != 't') return;
  // A request of 0 means no wait. Otherwise the deadline is stored on the frame, which lets the
  // re-executed instruction find it.
  if (c.wait_requested && c.wait_request != 0) {
    f->wait_deadline = c.wait_request;
    c.wait_requested = false;
    if (WaitGoesOn(f)) {
      rt::RunAgain(f);
      rt::g_vm.slice = rt::kSliceYield;
      return;
    }
    // The wait was already over at the first check, for example on thread 0 while skipping, so the
    // operand is popped at once.
    f->wait_deadline = 0;
  }
  c.wait_requested = false;
  PopValues(1);
}

// --- builtins ---

rt::BuiltinStatus font_antialias(rt::Args& a) {
  SetAntialiasMode(a.Int(1));
  return rt::Done(0);
}

rt::BuiltinStatus font_cache(rt::Args& a) {
  OpenGlyphCache(a.Text(1), a.Int(2), a.Int(3));
  return rt::Done(0);
}

// An unknown page raises a script error and falls back to the screen page. The pen is placed at
// the box origin.
rt::BuiltinStatus console_set(rt::Args& a) {
  TextStyle& s = TheConsole().style;
  int32_t page = a.Int(1);
  if (!gfx::IsPage(page)) {
    rt::ScriptError(SJ("console_set : ページが存在しません"));
    page = ScreenPageHandle();
  }
  s.page = page;
  s.left = s.x = a.Int(2);
  s.top = s.y = a.Int(3);
  s.width = a.Int(4);
  s.height = a.Int(5);
  return rt::Done(0);
}

// Builtins that execute a control code finish their call first: the code may
// raise an event whose handler runs on this thread.
rt::BuiltinStatus RunCode(rt::Args& a, const std::string& code) {
  // Finishing first lets an event raised by the code open its handler frame above a completed
  // call. live is 1, so replay skips the code.
  FinishCall(a, 0);
  ExecuteControl(code.c_str(), 1);
  return rt::kSelf;
}

// The edge defaults to -1 when the second argument is absent.
rt::BuiltinStatus message_color(rt::Args& a) { return RunCode(a, FormatCode2('c', a.Int(1), a.Int(2, -1))); }

rt::BuiltinStatus message_font(rt::Args& a) {
  std::string face = a.Text(1);
  int32_t size = a.Int(2, 20);
  int32_t width = a.Int(3, size / 2);
  // Derived defaults: size 20 gives width 10 and pitch 25. The pitch is computed in 64 bits before
  // narrowing.
  int32_t pitch = a.Int(4, static_cast<int32_t>(static_cast<int64_t>(size) * 5 / 4));
  int32_t fill = a.Int(5, 0);
  return RunCode(a, FormatCodeF(size, width, pitch, fill, face.c_str()));
}

rt::BuiltinStatus message_locate(rt::Args& a) { return RunCode(a, FormatCode2('l', a.Int(1), a.Int(2))); }

// This moves the pen directly, without a control code, so nothing is recorded, unlike
// message_locate.
rt::BuiltinStatus message_set_pen(rt::Args& a) {
  TextStyle& s = TheConsole().style;
  s.x = a.Int(1);
  s.y = a.Int(2);
  return rt::Done(0);
}

rt::BuiltinStatus message_clear(rt::Args& a) { return RunCode(a, "w"); }

rt::BuiltinStatus WindowEvent(rt::Args& a, bool open) {
  Console& c = TheConsole();
  // The arguments are read before FinishCall releases them.
  int32_t first = a.Int(1, 0), second = a.Int(2, 0);
  FinishCall(a, 0);
  // The event is raised only on a real change and outside replay. RaiseWithInts pushes second
  // first, so first ends on top. The shown state is updated even during replay.
  if (c.window_shown != open && !Replaying()) RaiseWithInts(open ? kEventWindowOpen : kEventWindowClose, {second, first});
  c.window_shown = open;
  return rt::kSelf;
}
rt::BuiltinStatus message_window_open(rt::Args& a) { return WindowEvent(a, true); }
rt::BuiltinStatus message_window_close(rt::Args& a) { return WindowEvent(a, false); }
rt::BuiltinStatus message_window_shown(rt::Args&) { return rt::Done(TheConsole().window_shown ? 1 : 0); }

rt::BuiltinStatus message_nowait_on(rt::Args&) {
  TheConsole().style.no_wait = 1;
  return rt::Done(0);
}
rt::BuiltinStatus message_nowait_off(rt::Args&) {
  TheConsole().style.no_wait = 0;
  return rt::Done(0);
}
rt::BuiltinStatus message_pen_x(rt::Args&) { return rt::Done(TheConsole().style.x); }
rt::BuiltinStatus message_pen_y(rt::Args&) { return rt::Done(TheConsole().style.y); }
rt::BuiltinStatus message_pen_dx(rt::Args&) {
  const TextStyle& s = TheConsole().style;
  // The subtraction is done unsigned, so extreme pen values wrap instead of overflowing a signed
  // int.
  return rt::Done(static_cast<int32_t>(static_cast<uint32_t>(s.x) - static_cast<uint32_t>(s.left)));
}
rt::BuiltinStatus message_pen_dy(rt::Args&) {
  const TextStyle& s = TheConsole().style;
  return rt::Done(static_cast<int32_t>(static_cast<uint32_t>(s.y) - static_cast<uint32_t>(s.top)));
}
rt::BuiltinStatus message_font_size(rt::Args&) { return rt::Done(TheConsole().style.size); }
rt::BuiltinStatus message_first_line(rt::Args&) { return rt::DoneText(TheConsole().first_line_text.c_str()); }
rt::BuiltinStatus message_skip_newline(rt::Args&) {
  // The flag is consumed by whichever control code runs next through ExecuteControl.
  TheConsole().skip_next_newline = true;
  return rt::Done(0);
}

}  // namespace

std::string FormatCode1(char letter, int32_t v) {
  char buf[16];
  // For example, 's' and 5 give "s0x00000005", which is 11 characters. Operand k of ExecuteControl
  // then reads the ten bytes from 10k-9 to 10k.
  std::snprintf(buf, sizeof buf, "%c0x%08x", letter, static_cast<uint32_t>(v));
  return buf;
}
std::string FormatCode2(char letter, int32_t v1, int32_t v2) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c0x%08x0x%08x", letter, static_cast<uint32_t>(v1), static_cast<uint32_t>(v2));
  return buf;
}
std::string FormatCodeF(int32_t size, int32_t width, int32_t pitch, int32_t fill, const char* face) {
  char buf[48];
  // The four operands fill 41 bytes. The face name follows from byte 41, which is where
  // ExecuteControl reads it with code + 41.
  std::snprintf(buf, sizeof buf, "f0x%08x0x%08x0x%08x0x%08x", static_cast<uint32_t>(size), static_cast<uint32_t>(width),
                static_cast<uint32_t>(pitch), static_cast<uint32_t>(fill));
  return std::string(buf) + face;
}
std::string FormatCodeG(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6) {
  std::string s = "g";
  // Each value is formatted with a placeholder letter that is then dropped, so six "0x%08x"
  // operands follow the g.
  for (int32_t v : {v1, v2, v3, v4, v5, v6}) s += FormatCode1('0', v).substr(1);
  return s;
}

// The entry points for the append, show and control text instructions.
void TextAppend(const char* bytes, int n) { AppendInstruction(bytes, n); }
bool TextShow() { return ShowInstruction(); }
void TextControl(const char* bytes, int n) { ControlInstruction(bytes, n); }

void RegisterConsoleBuiltins() {
  rt::RegisterBuiltin("font_antialias", font_antialias);
  rt::RegisterBuiltin("font_cache", font_cache);
  rt::RegisterBuiltin("console_set", console_set);
  rt::RegisterBuiltin("message_color", message_color);
  rt::RegisterBuiltin("message_font", message_font);
  rt::RegisterBuiltin("message_locate", message_locate);
  rt::RegisterBuiltin("message_set_pen", message_set_pen);
  rt::RegisterBuiltin("message_clear", message_clear);
  rt::RegisterBuiltin("message_window_open", message_window_open);
  rt::RegisterBuiltin("message_window_close", message_window_close);
  rt::RegisterBuiltin("message_window_shown", message_window_shown);
  rt::RegisterBuiltin("message_nowait_on", message_nowait_on);
  rt::RegisterBuiltin("message_nowait_off", message_nowait_off);
  rt::RegisterBuiltin("message_pen_x", message_pen_x);
  rt::RegisterBuiltin("message_pen_y", message_pen_y);
  rt::RegisterBuiltin("message_pen_dx", message_pen_dx);
  rt::RegisterBuiltin("message_pen_dy", message_pen_dy);
  rt::RegisterBuiltin("message_font_size", message_font_size);
  rt::RegisterBuiltin("message_first_line", message_first_line);
  rt::RegisterBuiltin("message_skip_newline", message_skip_newline);
}

}  // namespace txt
