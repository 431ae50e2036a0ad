// The message console: pending text, the show-text algorithm with its line
// layout and line-break rules, the control code interpreter, the text
// instructions' seams and the console builtins.
//
// "Run again" moves the executing frame's instruction pointer back itself,
// before any event is raised: a raised event opens the handler's frame on top
// of the same thread, so the frame to move back must be taken first.
#include "text/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/run_mode.h"
#include "config/config.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"
#include "text/history.h"
#include "text/raster.h"
#include "text/render.h"
#include "text/text.h"

namespace txt {
namespace {

// No speed override at start: the user's text speed is in force.
Console FreshConsole() {
  Console c;
  c.style.speed = -1;
  return c;
}

Console g_console = FreshConsole();

// --- text helpers (character-wise, so trail bytes are never matched) ---

// Byte offset of the first occurrence of seq starting at a character
// boundary, or npos.
size_t FindSeq(const std::string& text, const char* seq) {
  size_t n = std::strlen(seq);
  for (size_t i = 0; i < text.size(); i += static_cast<size_t>(plat::CharLen(text.c_str() + i)))
    if (text.compare(i, n, seq) == 0) return i;
  return std::string::npos;
}

// Cuts text to at most max bytes without splitting a character.
void CutToFit(std::string* text, size_t max) {
  if (text->size() <= max) return;
  size_t i = 0;
  while (i < text->size()) {
    size_t len = static_cast<size_t>(plat::CharLen(text->c_str() + i));
    if (i + len > max) break;
    i += len;
  }
  text->resize(i);
}

void AppendCut(std::string* to, const std::string& text, size_t max) {
  if (to->size() >= max) return;
  std::string part = text;
  CutToFit(&part, max - to->size());
  *to += part;
}

// Membership of a line-break list: two-byte characters only.
bool InList(const char* list, uint16_t code) {
  if (code <= 0xFF) return false;
  for (const char* p = list; *p;) {
    int len;
    uint16_t c = CharCode(p, &len);
    if (c == code) return true;
    p += len;
  }
  return false;
}

void LoadLists() {
  Console& c = g_console;
  if (c.lists_loaded) return;
  cfg::EnvString("GYOUTOUKINSOKU", c.line_start_list, sizeof c.line_start_list,
                 SJ("ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》"));
  cfg::EnvString("GYOUMATUKINSOKU", c.line_end_list, sizeof c.line_end_list, SJ("「『（【‘“〔［｛〈《"));
  c.lists_loaded = true;
}

// --- events ---

bool HaveThread() { return rt::CurThread() != nullptr; }

void Raise(uint32_t event) {
  if (HaveThread()) rt::RaiseEvent(event, 0, false);
}

void RaiseText(uint32_t event, const char* text) {
  if (!HaveThread()) return;
  rt::PushString(text);
  rt::RaiseEvent(event, 1, false);
}

// --- development mode: window title and text log ---

void UpdateTitle() {
  if (!base::IsDevMode() || !HaveThread()) return;
  rt::Frame* f = rt::CurFrame();
  std::string name = f->code && f->code->owner ? f->code->owner->name : "";
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  g_console.title_script = name;
  g_console.title_line = f->line;
  char title[256];
  std::snprintf(title, sizeof title, "%s(%d)", name.c_str(), f->line);
  if (g_text_hooks.set_window_title) g_text_hooks.set_window_title(title);
}

void LogText(const char* text) {
  if (base::IsDevMode()) AppendCut(&g_console.text_log, text, kMaxTextLog);
}

// --- control code operands ---

// Operand k (1-6): "0x" and 8 digits at bytes 10k-9 .. 10k; either case;
// missing or foreign digits read as 0.
int32_t Operand(const char* code, int k) {
  static const char kDigits[] = "00112233445566778899aAbBcCdDeEfF";
  size_t len = std::strlen(code);
  uint32_t v = 0;
  for (size_t i = 10 * k - 7; i <= static_cast<size_t>(10 * k); ++i) {
    const char* d = i < len ? std::strchr(kDigits, code[i]) : nullptr;
    uint32_t digit = d && code[i] != '\0' ? static_cast<uint32_t>(d - kDigits) / 2 : 0;
    v = v << 4 | digit;
  }
  return static_cast<int32_t>(v);
}

void SetPenToLineStart(Console& c) {
  c.style.x = c.style.left + c.style.indent;
  c.style.y += c.style.line_pitch;
  c.first_line = false;
}

// --- line layout ---

struct Placed {
  uint16_t code;
  int len;
  int32_t advance;
};

bool Flag(const char* key, int def) { return cfg::EnvInt(key, def) != 0; }

// Lays out one line from the front of the pending text into line.
void LayoutLine(Console& c, int32_t avail, bool pair, std::string* line) {
  TextStyle& s = c.style;
  const int kinsoku = cfg::EnvInt("KINSOKU_TYPE", 0);
  const bool space_indent = Flag("SPACEINDENT", 1);
  const int indent_offset = cfg::EnvInt("INDENTOFFSET", 0);
  const bool fresh_line = s.x == s.left + s.indent;
  int len0;
  const uint16_t open_kagi = CharCode(SJ("「"), &len0), close_kagi = CharCode(SJ("」"), &len0);
  const uint16_t open_paren = CharCode(SJ("（"), &len0), close_paren = CharCode(SJ("）"), &len0);
  const uint16_t open_kakko = CharCode(SJ("『"), &len0), close_kakko = CharCode(SJ("』"), &len0);
  std::vector<Placed> placed;
  int64_t total = 0;
  auto take_back = [&](int n) {  // moves the last n placed characters back to the pending text
    for (int i = 0; i < n; ++i) {
      const Placed& p = placed.back();
      c.pending.insert(0, *line, line->size() - static_cast<size_t>(p.len), static_cast<size_t>(p.len));
      line->resize(line->size() - static_cast<size_t>(p.len));
      total -= p.advance;
      placed.pop_back();
    }
  };
  while (!c.pending.empty()) {
    int len;
    uint16_t code = CharCode(c.pending.c_str(), &len);
    int32_t a = LayoutAdvance(s, code);
    total += a;
    const Placed* prev = placed.empty() ? nullptr : &placed.back();
    const Placed* prev2 = placed.size() < 2 ? nullptr : &placed[placed.size() - 2];
    // The early break keeps room at the end of the line; on a fresh line
    // with nothing placed yet it would leave every next line empty too (a
    // box narrower than that room), so the character is placed as below.
    if (kinsoku >= 2 && total > static_cast<int64_t>(avail) - 2LL * kinsoku * s.char_width &&
        !(prev && InList(c.line_end_list, prev->code)) && !InList(c.line_start_list, code) &&
        !(!prev && fresh_line)) {
      break;
    }
    if (total > avail) {
      total -= a;
      if (!prev) {
        // A character wider than a whole fresh line can never fit: it is
        // placed anyway (drawn clipped), so the console cannot go on moving
        // to new lines and pages for ever.
        if (fresh_line) {
          line->append(c.pending, 0, static_cast<size_t>(len));
          c.pending.erase(0, static_cast<size_t>(len));
        }
        break;
      }
      bool back_off;
      if (kinsoku == 0) {
        back_off = InList(c.line_end_list, prev->code) || InList(c.line_start_list, code);
      } else {
        if (total + 2LL * s.char_width <= avail) break;
        if (InList(c.line_start_list, prev->code)) break;
        back_off = true;
      }
      if (!back_off || !prev2) break;
      if (!InList(c.line_end_list, prev2->code)) take_back(1);
      else if (kinsoku != 0) take_back(2);
      break;
    }
    line->append(c.pending, 0, static_cast<size_t>(len));
    c.pending.erase(0, static_cast<size_t>(len));
    placed.push_back(Placed{code, len, a});
    if (code == open_kagi || (pair && (code == open_paren || code == open_kakko)))
      s.indent = space_indent ? indent_offset + static_cast<int32_t>(total) : 0;
    if (code == close_kagi || (pair && (code == close_paren || code == close_kakko))) s.indent = 0;
  }
  if (!c.pending.empty() && s.fill_line) SetFillWidth(s.left + s.width - s.x);
}

// Removes leading full-width spaces, then blanks, then full-width spaces.
void StripIndentSpaces(std::string* text) {
  const char* wide = SJ("　");
  auto strip_wide = [&]() {
    while (text->compare(0, 2, wide) == 0) text->erase(0, 2);
  };
  strip_wide();
  size_t n = 0;
  while (n < text->size() && (*text)[n] == ' ') ++n;
  text->erase(0, n);
  strip_wide();
}

// Deletes bytes [at, at + n) when the sequence occurs; true when it did.
bool DeleteInSeq(std::string* text, const char* seq, size_t at, size_t n) {
  size_t i = FindSeq(*text, seq);
  if (i == std::string::npos) return false;
  text->erase(i + at, n);
  return true;
}

}  // namespace

Console& TheConsole() { return g_console; }

void RaiseWithInts(uint32_t event, std::initializer_list<int32_t> values) {
  if (!HaveThread()) return;
  for (int32_t v : values) rt::PushInt(v);
  rt::RaiseEvent(event, static_cast<int>(values.size()), false);
}

void AppendPending(const char* text, size_t n) {
  Console& c = g_console;
  std::string add(text, strnlen(text, n));
  if (!c.has_pending) c.pending.clear();
  c.has_pending = true;
  AppendCut(&c.pending, add, kMaxPending);
}

bool ShowText() {
  Console& c = g_console;
  TextStyle& s = c.style;
  if (!HaveThread()) return false;
  rt::Frame* frame = rt::CurFrame();
  const uint8_t* position = rt::InstructionStart(*frame);
  bool again = false;
  auto run_again = [&]() {
    rt::RunAgain(frame);
    again = true;
  };
  // 1-3: nothing to show; recording; the window opens first.
  if (!c.has_pending) return false;
  if (c.pending.empty()) {
    c.has_pending = false;
    return false;
  }
  if (position != c.last_recorded) {
    if (!Replaying() && !RecordingSuspended()) RecordText(c.pending.c_str());
    c.last_recorded = position;
  }
  if (!c.window_shown && !Replaying()) {
    run_again();
    RaiseWithInts(kEventWindowOpen, {0, 0});
    c.window_shown = true;
    return true;
  }
  // 4-5: blanks, the speaking flag and the speaker name.
  for (size_t i = 0; i < c.pending.size(); i += static_cast<size_t>(plat::CharLen(c.pending.c_str() + i)))
    if (c.pending[i] == '|') c.pending[i] = ' ';
  if (FindSeq(c.pending, SJ("「")) != std::string::npos) c.speaking = true;
  if (FindSeq(c.pending, SJ("」")) != std::string::npos) c.speaking = false;
  bool open = false, close = false, pair = false;
  if (Flag("NAMEPOPUP", 1)) {
    size_t at = FindSeq(c.pending, SJ("「"));
    if (at != std::string::npos && at > 0) {
      run_again();
      std::string name = c.pending.substr(0, at);
      c.pending.erase(0, at);
      RaiseText(kEventSpeakerName, name.c_str());
      return true;
    }
    for (const char* seq : {SJ("「（"), SJ("「『")})
      if (DeleteInSeq(&c.pending, seq, 0, 2)) open = pair = true;
    for (const char* seq : {SJ("）」"), SJ("』」")})
      if (DeleteInSeq(&c.pending, seq, 2, 2)) close = pair = true;
    if (DeleteInSeq(&c.pending, SJ("「「"), 0, 4)) open = true;
    if (DeleteInSeq(&c.pending, SJ("」」"), 0, 4)) close = true;
  }
  const bool no_draw = rt::g_vm.skip.no_draw;
  // 6: the page is full.
  // A box too low for even one line is "full" with the pen at its origin
  // too; drawing there (clipped) instead of clearing again keeps the console
  // from clearing pages for ever.
  const bool at_origin = s.x == s.left && s.y == s.top;
  if (static_cast<int64_t>(s.y) > static_cast<int64_t>(s.top) + s.height - s.size && !at_origin) {
    if (!no_draw) rt::ScriptError(SJ("message : ページからはみ出しました\n%s"), c.pending.c_str());
    s.x = s.left;
    s.y = s.top;
    s.indent = 0;
    run_again();
    if (!no_draw) UpdateTitle();
    Raise(kEventPageClear);
    return true;
  }
  // 7-11: one line.
  std::string line;
  bool raise_skipped = false;
  if (no_draw) {
    c.pending.clear();
    raise_skipped = !(g_text_hooks.just_loaded && g_text_hooks.just_loaded());
  } else if (!c.pending.empty()) {
    if (Flag("SPACEINDENT", 1) && s.indent != 0 && s.x == s.left + s.indent) StripIndentSpaces(&c.pending);
    LoadLists();
    SelectRasterFor(s);
    int64_t avail = static_cast<int64_t>(s.left) + s.width - s.x;
    LayoutLine(c, static_cast<int32_t>(std::clamp<int64_t>(avail, INT32_MIN, INT32_MAX)), pair, &line);
  }
  // 12: nothing placed: the next line.
  if (line.empty()) {
    run_again();
    SetPenToLineStart(c);
    if (raise_skipped) Raise(kEventTextSkipped);
    return true;
  }
  // 13-17: draw the line.
  if (c.first_line && !RecordingSuspended() && !c.offset_mode) AppendCut(&c.first_line_text, line, kMaxFirstLine);
  if (FindSeq(line, SJ("「")) != std::string::npos || open) SpeechOpen(s.y);
  TextRect rect;
  int32_t w = RenderText(&s, s.page, line.c_str(), &rect, true);
  if (FindSeq(line, SJ("」")) != std::string::npos || (close && c.pending.empty())) SpeechClose(s.y, s.line_pitch);
  if (c.pending.empty()) {
    c.has_pending = false;
    s.x += w;
    c.last_recorded = nullptr;
  } else {
    SetPenToLineStart(c);
  }
  // 18: the line-drawn event.
  run_again();
  RaiseWithInts(kEventLineDrawn, {s.no_wait, rect.h, rect.w, rect.y, rect.x, s.page});
  return again;
}

void ExecuteControl(const char* code, int live) {
  Console& c = g_console;
  TextStyle& s = c.style;
  bool old_skip = c.skip_next_newline;
  c.skip_next_newline = false;
  if (Replaying() && live) return;
  if (std::strcmp(code, "n") == 0 && old_skip && s.x == s.left && s.y == s.top) return;
  if (!Replaying() && !RecordingSuspended()) RecordControl(code);
  switch (code[0]) {
    case 'N': case 'n':
      SetPenToLineStart(c);
      Raise(kEventNewline);
      LogText("\r\n");
      break;
    case 'c':
      s.color = Operand(code, 1);
      s.edge = Operand(code, 2);
      break;
    case 'f': {
      if (std::strlen(code) > 41) SetFace(&s, code + 41);
      int32_t size = Operand(code, 1), cw = Operand(code, 2), pitch = Operand(code, 3), fill = Operand(code, 4);
      s.size = size;
      s.char_width = cw == -1 ? size / 2 : cw;
      s.line_pitch = pitch == -1 ? static_cast<int32_t>(static_cast<int64_t>(size) * 5 / 4) : pitch;
      s.fill_line = fill == -1 ? 0 : fill;
      UpdateCacheMatch(&s);
      break;
    }
    case 'g': {
      int pushed = 0;
      for (int k = 6; k >= 1; --k) {
        int32_t v = Operand(code, k);
        if (v == -99 || !HaveThread()) continue;
        rt::PushInt(v);
        ++pushed;
      }
      if (HaveThread()) rt::RaiseEvent(kEventValue, pushed, false);
      break;
    }
    case 'l':
      s.x = Operand(code, 1);
      s.y = Operand(code, 2);
      break;
    case 'o':
      c.saved_style = s;
      c.offset_mode = true;
      s.x += Operand(code, 1);
      s.y += Operand(code, 2);
      break;
    case 'r':
      s = c.saved_style;
      UpdateCacheMatch(&s);
      c.offset_mode = false;
      break;
    case 'p':
      s.no_wait = 0;
      s.speed = -1;
      UpdateTitle();
      Raise(kEventPageWait);
      break;
    case 's':
      s.speed = Operand(code, 1);
      break;
    case 't':
      if (!s.no_wait) {
        c.wait_request = rt::VmNow() + Operand(code, 1);
        c.wait_requested = true;
      }
      break;
    case 'v': {
      int option = code[1] >= '0' && code[1] <= '9' ? code[1] - '0' : 0;
      const char* file = code[1] ? code + 2 : "";
      if (g_text_hooks.play_voice) g_text_hooks.play_voice(option, file, live);
      break;
    }
    case 'w': {
      SpeechClear();
      s.no_wait = 0;
      s.speed = -1;
      s.indent = 0;
      s.x = s.left;
      s.y = s.top;
      Raise(kEventPageClear);
      c.first_line = true;
      c.offset_mode = false;
      c.first_line_text.clear();
      if (base::IsDevMode()) {
        char head[160];
        std::snprintf(head, sizeof head, "%s.mjs(%d)\n", c.title_script.c_str(), c.title_line);
        c.text_log = head;
      }
      break;
    }
    case 'x':
      RaiseText(kEventCall, code + 1);
      break;
    case 'z':
      s.no_wait = 1;
      break;
    default:
      break;
  }
}

void ResetConsole() { g_console = FreshConsole(); }

const char* TextLog() { return g_console.text_log.c_str(); }

int32_t MessageSpeed() { return g_console.style.speed; }

int32_t TextStateValue() { return g_console.window_shown ? 1 : 0; }
void SetTextStateValue(int32_t value) { g_console.window_shown = value != 0; }

}  // namespace txt
