// The message history buffer, its page searches and the replay builtins (see
// history.h). Every read of the buffer is bounded by its 40000 bytes: the
// front may hold a fragment of an old record, and a save may bring any bytes.
#include "text/history.h"

#include <cstring>
#include <unordered_map>

#include "runtime/builtin.h"
#include "runtime/vm.h"
#include "text/builtin_util.h"
#include "text/console.h"

namespace txt {
namespace {

// Keeps a fixed log of shown text and control codes, searches it for page starts, replays pages
// through the console and tracks a small speech table. Records are appended at the end while older
// bytes shift toward the front; each is its content, a zero byte and a two-byte little-endian
// total size. Searches step back through the size trailers and forward past the zero byte. A page
// starts at a w record and, unless clear_only is set, at an n record right after a bare p or n
// record. Replay keeps a position per thread and handles one record per execution.
constexpr int32_t kEnd = static_cast<int32_t>(kHistorySize);
constexpr int kSpeechMax = 20;
constexpr size_t kVoiceBytes = 260;

struct SpeechEntry {
  int32_t top = 0;
  int32_t height = 0;
  // Set between SpeechOpen and SpeechClose; AttachVoice adds to this entry while it is set.
  bool open = false;
  char voice1[kVoiceBytes] = {};
  // The first voice name goes in voice1; later ones go in voice2, joined by commas and cut to fit.
  char voice2[kVoiceBytes] = {};
};

struct HistoryState {
  uint8_t buf[kHistorySize] = {};
  bool replaying = false;
  // Nesting count: each history_suspend needs a matching history_resume before RecordingSuspended
  // is false again.
  int32_t suspend = 0;
  bool clear_only = false;
  bool p_seen = false;
  // An absent or zero position means the thread's next replay call starts a new replay.
  std::unordered_map<int32_t, int32_t> replay_pos;  // by thread id
  SpeechEntry speech[kSpeechMax];
  int speech_count = 0;
} g_hist;

void Append(const char* prefix, const char* content) {
  size_t n = std::strlen(prefix) + std::strlen(content);
  size_t size = n + 3;
  // The size trailer has 16 bits, so larger records are dropped too; size counts the content, the
  // zero byte and the trailer.
  if (size > kHistorySize || size > 0xFFFF) return;  // a record larger than the whole buffer is not kept
  uint8_t* b = g_hist.buf;
  // Drops the oldest size bytes off the front, which can leave part of a record there.
  std::memmove(b, b + size, kHistorySize - size);
  uint8_t* r = b + kHistorySize - size;
  std::memcpy(r, prefix, std::strlen(prefix));
  std::memcpy(r + std::strlen(prefix), content, std::strlen(content));
  r[n] = 0;
  r[n + 1] = static_cast<uint8_t>(size);
  // E.g. RecordControl("w") writes a backslash, 'w', 0, 5, 0: the 5-byte w record that history_cut
  // keeps.
  r[n + 2] = static_cast<uint8_t>(size >> 8);
}

// Out-of-range positions read as 0, so checks near either end stay inside the buffer.
inline uint8_t At(int32_t p) { return p >= 0 && p < kEnd ? g_hist.buf[p] : 0; }
inline bool IsControl(int32_t p) { return At(p) == '\\'; }
inline bool IsCode(int32_t p, char k) { return IsControl(p) && At(p + 1) == static_cast<uint8_t>(k); }

// The position after the record at p (kEnd when it runs to the end).
int32_t NextRecord(int32_t p) {
  int32_t i = p;
  while (i < kEnd && g_hist.buf[i] != 0) ++i;
  // Steps past the zero byte and the two size bytes.
  return i + 3 >= kEnd ? kEnd : i + 3;
}

// The record's content (zero-terminated inside the buffer, or cut at its end).
std::string Content(int32_t p) {
  int32_t i = p;
  while (i < kEnd && g_hist.buf[i] != 0) ++i;
  return std::string(reinterpret_cast<const char*>(g_hist.buf + p), static_cast<size_t>(i - p));
}

void AttachVoice(const char* name) {
  int g = g_hist.speech_count;
  if (g >= kSpeechMax) return;
  // A voice joins the open entry; otherwise it fills the next slot, which SpeechOpen counts only
  // once it has a voice.
  if (g > 0 && g_hist.speech[g - 1].open) --g;
  SpeechEntry& e = g_hist.speech[g];
  if (e.voice1[0] == '\0') {
    std::strncpy(e.voice1, name, kVoiceBytes - 1);
  } else if (e.voice2[0] == '\0') {
    std::strncpy(e.voice2, name, kVoiceBytes - 1);
  } else {
    size_t used = std::strlen(e.voice2);
    std::string more = std::string(",") + name;
    std::strncat(e.voice2, more.c_str(), kVoiceBytes - 1 - used);
  }
}

bool ReplayWaitGoesOn(rt::Frame* f) {
  rt::Thread* t = rt::CurThread();
  int32_t left = f->wait_deadline - rt::VmNow();
  // Waiting goes on while the thread's state is 0, thread 0 is not skipping, and the deadline lies
  // ahead by no more than 43200000; a farther deadline ends the wait.
  return t->state == 0 && !(t->id == 0 && rt::IsSkipping()) && left > 0 && left < 43200001;
}

// Ends the replay: the speech in progress gets its height, the call completes.
rt::BuiltinStatus FinishReplay(rt::Args& a) {
  TextStyle& s = TheConsole().style;
  if (g_hist.speech_count != 0) {
    SpeechEntry& e = g_hist.speech[g_hist.speech_count - 1];
    // A speech left open takes its height from the console pen, as in SpeechClose.
    if (e.height == 0) e.height = s.y + s.line_pitch - e.top;
  }
  // Dropping the position makes the next call start a new replay.
  g_hist.replay_pos.erase(rt::CurThread()->id);
  s.no_wait = 0;
  g_hist.replaying = false;
  return FinishCall(a, 0);
}

// One execution of a replay: one record.
rt::BuiltinStatus Replay(rt::Args& a, bool nowait) {
  Console& c = TheConsole();
  rt::Frame* f = rt::CurFrame();
  rt::Thread* t = rt::CurThread();
  auto run_again = [&]() { rt::RunAgain(f); };
  if (nowait) c.style.no_wait = 1;
  if (f->wait_deadline != 0) {  // a replayed t code is waiting
    if (ReplayWaitGoesOn(f)) {
      run_again();
      rt::g_vm.slice = rt::kSliceYield;
      return rt::kSelf;
    }
    f->wait_deadline = 0;
  }
  // Text still pending is shown first; while ShowText returns true, the call returns kSelf without
  // moving on.
  if (c.has_pending && ShowText()) return rt::kSelf;
  bool first = false;
  auto it = g_hist.replay_pos.find(t->id);
  if (it == g_hist.replay_pos.end() || it->second == 0) {
    g_hist.replaying = true;
    g_hist.p_seen = false;
    g_hist.clear_only = false;
    int32_t pos = a.Int(1);
    // -1 and -2 both start from the newest page; PrevPageStart sets clear_only true for -1 and
    // false for -2, and the later steps use that rule.
    if (pos == -1) pos = PrevPageStart(-1);
    else if (pos == -2) pos = PrevPageStart(-2);
    g_hist.replay_pos[t->id] = pos;
    first = true;
  }
  int32_t& pos = g_hist.replay_pos[t->id];
  if (pos >= kEnd || pos < 0) return FinishReplay(a);
  const int32_t next = NextRecord(pos);
  if (!IsControl(pos)) {
    std::string text = Content(pos);
    c.pending.clear();
    c.has_pending = true;
    // The text is queued for the console rather than drawn here; the first step also runs a w
    // control.
    AppendPending(text.c_str(), text.size());
    pos = next;
    run_again();
    if (first) ExecuteControl("w", 0);
    return rt::kSelf;
  }
  std::string code = Content(pos).substr(1);
  char k = code.empty() ? '\0' : code[0];
  // A w after the first record is the next page's start, so the replay ends there.
  if (k == 'w' && !first) return FinishReplay(a);
  // Unless clear_only is set, an n that opens the replay is skipped with a w run, and an n after a
  // p record ends the replay.
  if (!g_hist.clear_only) {
    if (first && k == 'n') {
      pos = next;
      run_again();
      ExecuteControl("w", 0);
      return rt::kSelf;
    }
    if (!first && g_hist.p_seen && k == 'n') return FinishReplay(a);
  }
  // p and c records, and v records in no-wait mode, are only noted (a voice is still attached) and
  // never executed.
  if (k == 'p' || k == 'c' || (k == 'v' && c.style.no_wait)) {
    if (k == 'p') g_hist.p_seen = true;
    if (k == 'v' && code.size() >= 2) AttachVoice(code.c_str() + 2);
    pos = next;
    run_again();
    return rt::kSelf;
  }
  if (k == 'v' && code.size() >= 2) AttachVoice(code.c_str() + 2);
  pos = next;
  run_again();
  c.wait_requested = false;
  ExecuteControl(code.c_str(), 0);
  if (c.wait_requested) {
    c.wait_requested = false;
    // A wait asked for by the control becomes the frame's deadline; a zero request is stored as 1
    // so the deadline still reads as set.
    f->wait_deadline = c.wait_request != 0 ? c.wait_request : 1;
    rt::g_vm.slice = rt::kSliceYield;
  }
  // The first step ends with a w control unless the record was itself a w.
  if (first && k != 'w') ExecuteControl("w", 0);
  return rt::kSelf;
}

rt::BuiltinStatus history_replay(rt::Args& a) { return Replay(a, false); }
rt::BuiltinStatus history_replay_nowait(rt::Args& a) { return Replay(a, true); }

int32_t CountPages(bool clear) {
  // The first start is always found with the clear-only rule; the loop applies the requested rule
  // before each further step and counts until a search returns its own input.
  int32_t a = PrevPageStart(-1);
  int32_t count = 0;
  for (;;) {
    g_hist.clear_only = clear;
    int32_t b = PrevPageStart(a);
    ++count;
    if (b == a) break;
    a = b;
  }
  return count;
}

rt::BuiltinStatus history_count_pages_clear(rt::Args&) { return rt::Done(CountPages(true)); }
rt::BuiltinStatus history_count_pages(rt::Args&) { return rt::Done(CountPages(false)); }

rt::BuiltinStatus history_page_back(rt::Args& a) {
  int32_t n = a.Int(1);
  // Steps back from the newest page n - 1 more times; an n of 1 or less returns the newest page
  // start.
  int32_t p = PrevPageStart(-2);
  for (int32_t i = 1; i < n; ++i) {
    int32_t q = PrevPageStart(p);
    if (q == p) break;  // nothing further back: the rest of the steps change nothing
    p = q;
  }
  return rt::Done(p);
}

rt::BuiltinStatus Search(rt::Args& a, bool clear, bool forward) {
  // A position of -1 or -2 makes PrevPageStart reset clear_only, overriding this value.
  g_hist.clear_only = clear;
  int32_t p = a.Int(1);
  return rt::Done(forward ? NextPageStart(p) : PrevPageStart(p));
}
rt::BuiltinStatus history_prev(rt::Args& a) { return Search(a, false, false); }
rt::BuiltinStatus history_next(rt::Args& a) { return Search(a, false, true); }
rt::BuiltinStatus history_prev_clear(rt::Args& a) { return Search(a, true, false); }
rt::BuiltinStatus history_next_clear(rt::Args& a) { return Search(a, true, true); }

// Drops the newest pages: keeps everything before the page before the
// current one, plus that page's 5-byte w record.
rt::BuiltinStatus history_cut(rt::Args&) {
  // Both searches use the clear-only rule, so a is a w record; with no page start at all, a stays
  // kEnd, a + 5 exceeds the buffer and nothing changes.
  int32_t a = PrevPageStart(PrevPageStart(-1));
  if (a >= 0 && a + 5 <= kEnd) {
    size_t keep = static_cast<size_t>(a) + 5;
    // The kept bytes move to the end, so the record at a becomes the newest, and the freed front
    // is zeroed.
    std::memmove(g_hist.buf + kHistorySize - keep, g_hist.buf, keep);
    std::memset(g_hist.buf, 0, kHistorySize - keep);
  }
  return rt::Done(0);
}

rt::BuiltinStatus history_suspend(rt::Args&) {
  ++g_hist.suspend;
  return rt::Done(0);
}
rt::BuiltinStatus history_resume(rt::Args&) {
  --g_hist.suspend;
  return rt::Done(0);
}

const SpeechEntry* Entry(rt::Args& a) {
  int32_t n = a.Int(1);
  // Indices 0 to 19 are read even beyond speech_count; other indices give null, and the builtins
  // then return an empty name or 0.
  return n >= 0 && n < kSpeechMax ? &g_hist.speech[n] : nullptr;
}
rt::BuiltinStatus speech_count(rt::Args&) { return rt::Done(g_hist.speech_count); }
rt::BuiltinStatus speech_voice(rt::Args& a) { return rt::DoneText(Entry(a) ? Entry(a)->voice1 : ""); }
rt::BuiltinStatus speech_voice_more(rt::Args& a) { return rt::DoneText(Entry(a) ? Entry(a)->voice2 : ""); }
rt::BuiltinStatus speech_top(rt::Args& a) { return rt::Done(Entry(a) ? Entry(a)->top : 0); }
rt::BuiltinStatus speech_height(rt::Args& a) { return rt::Done(Entry(a) ? Entry(a)->height : 0); }

}  // namespace

void RecordText(const char* text) { Append("", text); }
void RecordControl(const char* code) { Append("\\", code); }
void ClearHistory() { std::memset(g_hist.buf, 0, kHistorySize); }
bool Replaying() { return g_hist.replaying; }
bool RecordingSuspended() { return g_hist.suspend != 0; }
const uint8_t* HistoryBytes() { return g_hist.buf; }

bool IsPageStart(int32_t p) {
  // Positions outside the buffer count as page starts, which ends walks at either end.
  if (p < 0 || p >= kEnd) return true;
  if (IsCode(p, 'w')) return true;
  if (g_hist.clear_only) return false;
  // Checks that the record just before is a 5-byte p or n record with no argument.
  return p >= 5 && IsCode(p, 'n') && At(p - 5) == '\\' && (At(p - 4) == 'p' || At(p - 4) == 'n');
}

int32_t PrevPageStart(int32_t p) {
  // -1 and -2 search back from the end with the clear-only rule on or off.
  if (p == -1 || p == -2) {
    g_hist.clear_only = p == -1;
    p = kEnd;
  }
  const int32_t start = p;
  const bool from_end = p == kEnd;
  if (p < 0 || p > kEnd) return start;
  bool passed = false;
  for (;;) {
    if (p < 2) return start;
    // The size trailer of the record ending at p; a zero size means the zeroed front, and reaching
    // the first bytes ends the walk, both returning the input unchanged.
    int32_t size = g_hist.buf[p - 2] | g_hist.buf[p - 1] << 8;
    if (size == 0) return start;
    int32_t q = p - size;
    if (q <= 2) return start;
    // A page start counts only once text or a p record has been passed, so starts enclosing
    // nothing are skipped; from the end, the first start found is taken.
    if (!IsControl(q) || IsCode(q, 'p')) passed = true;
    if (IsPageStart(q) && (passed || from_end)) return q;
    p = q;
  }
}

int32_t NextPageStart(int32_t p) {
  if (p < 0 || p >= kEnd) return kEnd;
  int32_t q = NextRecord(p);
  while (q < kEnd && !IsPageStart(q)) q = NextRecord(q);
  if (q >= kEnd) return p;
  int32_t result = q;
  // Moves on over further page starts and non-p control records, keeping the last start, so the
  // result is the start directly before the next text or p record.
  for (;;) {
    q = NextRecord(q);
    if (q >= kEnd) break;
    if (IsPageStart(q)) {
      result = q;
      continue;
    }
    if (IsControl(q) && !IsCode(q, 'p')) continue;
    break;
  }
  return result;
}

void SpeechOpen(int32_t pen_y) {
  int n = g_hist.speech_count;
  if (n >= kSpeechMax) return;
  SpeechEntry& e = g_hist.speech[n];
  e.open = true;
  // The slot is counted only once AttachVoice has given it a voice; top is set then too.
  if (e.voice1[0] != '\0') {
    e.top = pen_y;
    g_hist.speech_count = n + 1;
  }
}

void SpeechClose(int32_t pen_y, int32_t line_pitch) {
  if (g_hist.speech_count == 0) return;
  SpeechEntry& e = g_hist.speech[g_hist.speech_count - 1];
  e.open = false;
  // The height is set once; a later close keeps the first value.
  if (e.height == 0) e.height = pen_y + line_pitch - e.top;
}

void SpeechClear() {
  for (SpeechEntry& e : g_hist.speech) e = SpeechEntry{};
  g_hist.speech_count = 0;
}

std::vector<SpeechInfo> SpeechTable() {
  std::vector<SpeechInfo> out;
  for (int i = 0; i < g_hist.speech_count; ++i) {
    const SpeechEntry& e = g_hist.speech[i];
    out.push_back(SpeechInfo{e.top, e.height, e.voice1, e.voice2});
  }
  return out;
}

// Both copy the whole buffer; replay positions and speech entries are not included.
void CopyHistory(uint8_t out[kHistorySize]) { std::memcpy(out, g_hist.buf, kHistorySize); }
void RestoreHistory(const uint8_t in[kHistorySize]) { std::memcpy(g_hist.buf, in, kHistorySize); }

void ResetHistoryState() {
  g_hist.replaying = false;
  g_hist.suspend = 0;
  g_hist.clear_only = false;
  g_hist.p_seen = false;
  g_hist.replay_pos.clear();
}

void ForgetThreadReplay(int32_t thread_id) { g_hist.replay_pos.erase(thread_id); }

void RegisterHistoryBuiltins() {
  rt::RegisterBuiltin("history_replay", history_replay);
  rt::RegisterBuiltin("history_replay_nowait", history_replay_nowait);
  rt::RegisterBuiltin("history_count_pages_clear", history_count_pages_clear);
  rt::RegisterBuiltin("history_count_pages", history_count_pages);
  rt::RegisterBuiltin("history_page_back", history_page_back);
  rt::RegisterBuiltin("history_prev", history_prev);
  rt::RegisterBuiltin("history_next", history_next);
  rt::RegisterBuiltin("history_prev_clear", history_prev_clear);
  rt::RegisterBuiltin("history_next_clear", history_next_clear);
  rt::RegisterBuiltin("history_cut", history_cut);
  rt::RegisterBuiltin("history_suspend", history_suspend);
  rt::RegisterBuiltin("history_resume", history_resume);
  rt::RegisterBuiltin("speech_count", speech_count);
  rt::RegisterBuiltin("speech_voice", speech_voice);
  rt::RegisterBuiltin("speech_voice_more", speech_voice_more);
  rt::RegisterBuiltin("speech_top", speech_top);
  rt::RegisterBuiltin("speech_height", speech_height);
}

}  // namespace txt
