// Value stacks, variable tables, script threads, event hooks, the skip state,
// the script clock and RunScripts.
#include "runtime/vm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/boxes.h"
#include "base/exit.h"
#include "base/memory.h"
#include "config/config.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/seams.h"

namespace rt {

Vm g_vm;
Seams g_seams;

namespace {
// Listeners run in registration order from ResetThread, before the thread's hooks and state are
// cleared; FreeThread goes through ResetThread, so listeners see frees too.
std::vector<void (*)(Thread*)> g_reset_listeners;
}

// --- value stack ---

void GrowStack(Thread* t) {
  // Grows by 256 cells at a time; callers grow once they come within 8 cells of the capacity, so
  // one step leaves room for the pending push.
  t->stack_cap += 256;
  t->stack = static_cast<Cell*>(base::Realloc(t->stack, sizeof(Cell) * static_cast<size_t>(t->stack_cap)));
}

void PushInt(int32_t v) { *PushSlot() = IntCell(v); }
void PushFloat(float v) { *PushSlot() = FloatCell(v); }

void PushStr(Str* s) {
  Cell* c = PushSlot();
  *c = IntCell(0);
  // IntCell(0) above clears the remaining fields before the kind becomes string; the stack takes
  // over the reference to s.
  c->kind = kString;
  c->s = s;
}

void PushString(const char* text) { PushStr(NewStr(text)); }
void PushCell(const Cell& c) { *PushSlot() = c; }

// Precondition: the current frame holds at least one cell above its base.
Cell* TopCell() {
  Frame* f = CurFrame();
  return &g_vm.cur->stack[f->top - 1];
}

// Popping an empty frame does nothing, so the caller's cells below base are not released here.
void PopCell() {
  Frame* f = CurFrame();
  if (f->top <= f->base) return;
  ReleaseCell(g_vm.cur->stack[--f->top]);
}

int32_t StackDepth() {
  Frame* f = CurFrame();
  return f->top - f->base;
}

// --- variables ---

static void InitTable(VarTable* t, int32_t cap) {
  t->count = 0;
  t->cap = cap;
  // Only reserves memory; the cells are not cleared, and count bounds what is valid.
  t->cells = static_cast<Cell*>(base::Alloc(sizeof(Cell) * static_cast<size_t>(cap)));
}

Cell* AppendVariable(VarTable* t, const Cell& c) {
  // A table first used through here starts at 1024 cells. Growth is checked after storing: once
  // count comes within 8 of cap, 256 more are added, e.g. the 1016th append raises cap from 1024
  // to 1280.
  if (!t->cells) InitTable(t, 1024);
  t->cells[t->count++] = c;
  if (t->count + 8 >= t->cap) {
    t->cap += 256;
    t->cells = static_cast<Cell*>(base::Realloc(t->cells, sizeof(Cell) * static_cast<size_t>(t->cap)));
  }
  // Indexed after the growth above, so the pointer is into the current buffer.
  return &t->cells[t->count - 1];
}

// Releases each cell's reference but keeps the buffer and capacity for reuse.
void ClearVarTable(VarTable* t) {
  for (int32_t i = 0; i < t->count; ++i) ReleaseCell(t->cells[i]);
  t->count = 0;
}

// Local scope and unknown scopes give null, and thread scope gives null when no thread is current.
static VarTable* TableFor(int scope) {
  switch (scope) {
    case kEternal: return &g_vm.eternal;
    case kGame: return &g_vm.game;
    case kThreadScope: return g_vm.cur ? &g_vm.cur->vars : nullptr;
    default: return nullptr;
  }
}

// Variables are matched by name hash alone. The hint is tried first; on a miss, the scan records
// the index it found, if an int16 can hold it, so the next lookup from the same instruction is
// direct.
static Cell* SearchTable(VarTable* t, uint32_t hash, int16_t* hint) {
  if (hint && *hint >= 0 && *hint < t->count && t->cells[*hint].hash == hash) return &t->cells[*hint];
  for (int32_t i = 0; i < t->count; ++i) {
    if (t->cells[i].hash == hash) {
      if (hint && i <= 0x7FFF) *hint = static_cast<int16_t>(i);
      return &t->cells[i];
    }
  }
  return nullptr;
}

Cell* FindVariable(uint32_t hash, int scope, int16_t* hint) {
  // Locals live on the value stack: the hint holds the local's number counted from the frame base,
  // and the hash is not used; an index at or past the frame's top gives null.
  if (scope == kLocal) {
    if (!hint) return nullptr;
    Frame* f = CurFrame();
    int32_t idx = f->base + *hint;
    return idx >= 0 && idx < f->top ? &g_vm.cur->stack[idx] : nullptr;
  }
  VarTable* t = TableFor(scope);
  if (!t) return nullptr;
  // Thread-scope lookups skip the hint: the hint slot belongs to the instruction, which runs
  // against the tables of different threads.
  return SearchTable(t, hash, scope == kThreadScope ? nullptr : hint);
}

// Writes by the hash and scope carried in source itself. The table takes over source's reference,
// and the old value is released before being overwritten. On a miss, the new index becomes the
// hint, with the same int16 and thread-scope limits as lookups; local scope has no table, so a
// missing local yields null.
Cell* StoreVariable(const Cell& source, int16_t* hint) {
  Cell* v = FindVariable(source.hash, source.scope, hint);
  if (!v) {
    VarTable* t = TableFor(source.scope);
    if (!t) return nullptr;
    v = AppendVariable(t, source);
    if (hint && source.scope != kThreadScope && t->count - 1 <= 0x7FFF) *hint = static_cast<int16_t>(t->count - 1);
    return v;
  }
  ReleaseCell(*v);
  *v = source;
  return v;
}

// Search order is eternal, game, then the current thread's table; the first match wins, so a name
// in several tables resolves to the eternal one.
Cell* FindVariableAnyScope(uint32_t hash) {
  if (Cell* c = SearchTable(&g_vm.eternal, hash, nullptr)) return c;
  if (Cell* c = SearchTable(&g_vm.game, hash, nullptr)) return c;
  if (g_vm.cur) return SearchTable(&g_vm.cur->vars, hash, nullptr);
  return nullptr;
}

// The first character is skipped whole, measured with CharLen; e.g. "@x" becomes "@x@GLOBAL" while
// "a@b" is copied unchanged. snprintf cuts the result to size.
void CompleteVariableName(const char* name, char* out, size_t size) {
  bool has_group = false;
  const char* p = name;
  if (*p) p += plat::CharLen(p);
  for (; *p; p += plat::CharLen(p))
    if (*p == '@') has_group = true;
  std::snprintf(out, size, has_group ? "%s" : "%s@GLOBAL", name);
}

// --- threads ---

static void ClearFrame(Frame* f) { std::memset(static_cast<void*>(f), 0, sizeof *f); }

// Cell 0 holds a zero placeholder and frame 0 starts at 1, so the thread begins at depth 0 with an
// empty frame and no code. Cells are overwritten, not released; callers release them first.
static void ResetThreadState(Thread* t) {
  t->depth = 0;
  for (Frame& f : t->frames) ClearFrame(&f);
  t->stack[0] = IntCell(0);
  t->frames[0].base = 1;
  t->frames[0].top = 1;
  t->state = 0;
  t->restart = CodeAddr{};
  t->latch[0] = t->latch[1] = t->latch[2] = 0;
}

// Ids start at a random multiple of 65536 drawn on first use (NextRandom 3 gives 196608), nudged
// to 1 if zero. Zero belongs to the main thread, and the two top values are skipped. Only after
// the counter has wrapped back to 1 is each candidate checked against live threads for a
// duplicate.
static uint32_t NewThreadId() {
  if (g_vm.next_thread_id == 0) {
    uint32_t r = static_cast<uint32_t>(NextRandom());
    g_vm.next_thread_id = (r % 16386u) * 65536u;
    if (g_vm.next_thread_id == 0) g_vm.next_thread_id = 1;
  }
  for (;;) {
    uint32_t id = g_vm.next_thread_id++;
    if (g_vm.next_thread_id >= 0xFFFFFFFEu) {
      g_vm.next_thread_id = 1;
      g_vm.thread_ids_wrapped = true;
    }
    if (id == 0 || id >= 0xFFFFFFFEu) continue;
    if (!g_vm.thread_ids_wrapped || !FindThread(static_cast<int32_t>(id))) return id;
  }
}

// Each new thread goes at the head of the list. The main thread takes id 0; others take a fresh
// id.
Thread* NewScriptThread(bool main_thread) {
  Thread* t = static_cast<Thread*>(base::Alloc(sizeof(Thread)));
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  t->stack_cap = 1024;
  t->stack = static_cast<Cell*>(base::Alloc(sizeof(Cell) * 1024));
  InitTable(&t->vars, 1024);
  ResetThreadState(t);
  t->id = main_thread ? 0 : static_cast<int32_t>(NewThreadId());
  t->next = g_vm.head;
  if (g_vm.head) g_vm.head->prev = t;
  g_vm.head = t;
  return t;
}

void AddThreadResetListener(void (*fn)(Thread*)) { g_reset_listeners.push_back(fn); }

// Frames share one stack and nest upward, so releasing up to the deepest frame's top covers every
// level.
void ResetThread(Thread* t) {
  int32_t top = t->frames[t->depth].top;
  for (int32_t i = 0; i < top && i < t->stack_cap; ++i) ReleaseCell(t->stack[i]);
  for (auto fn : g_reset_listeners) fn(t);
  // Hooks owned by the thread go, except those made by the initialiser.
  auto& hooks = g_vm.hooks;
  for (size_t i = 0; i < hooks.size();) {
    if (hooks[i].owner == t->id && !hooks[i].permanent) hooks.erase(hooks.begin() + static_cast<long>(i));
    else ++i;
  }
  ResetThreadState(t);
}

// Children of the freed thread lose their parent, and any still at state 0 move to 1 for
// ApplyThreadStates. Clearing g_vm.cur keeps it from pointing at freed memory.
void FreeThread(Thread* t) {
  ResetThread(t);
  ClearVarTable(&t->vars);
  std::free(t->vars.cells);
  std::free(t->stack);
  if (t->prev) t->prev->next = t->next;
  else g_vm.head = t->next;
  if (t->next) t->next->prev = t->prev;
  for (Thread* o = g_vm.head; o; o = o->next)
    if (o->parent == t) o->parent = nullptr, o->state = o->state == 0 ? 1 : o->state;
  if (g_vm.cur == t) g_vm.cur = nullptr;
  std::free(t);
}

Thread* FindThread(int32_t id) {
  for (Thread* t = g_vm.head; t; t = t->next)
    if (t->id == id) return t;
  return nullptr;
}

bool IsLiveThread(const Thread* t) {
  for (Thread* o = g_vm.head; o; o = o->next)
    if (o == t) return true;
  return false;
}

void FreeAllThreads() {
  while (g_vm.head) FreeThread(g_vm.head);
}

// Reached from OpenFrame when nesting would reach kMaxFrames.
void FramesExhausted() {
  base::RetryCancelBox(SJ("スタックオーバーフロー : ネストが深すぎます"));
  base::ExitProgram(-1);
}

// The read-marks cache belongs to the previous code, so it is dropped and set back to unknown.
void SetFrameCode(Frame* f, const CodeAddr& a) {
  f->code = a.code;
  f->ip = a.code ? a.code->bytes + a.offset : nullptr;
  f->marks = nullptr;
  f->marks_state = kMarksUnknown;
}

// A copy of the list, so threads can be freed while the copy is walked.
static std::vector<Thread*> Snapshot() {
  std::vector<Thread*> list;
  for (Thread* t = g_vm.head; t; t = t->next) list.push_back(t);
  return list;
}

// First pass: a thread at state 0 whose parent has left state 0 is detached and set to 1. Second
// pass, by state: at 1, each frame with a return_redirect resumes there with its wait cleared and
// the thread goes to 2; otherwise every frame loses its ip and the thread falls to 3. At -1 the
// thread is freed, and at 3 it restarts or is freed.
void ApplyThreadStates() {
  for (Thread* t = g_vm.head; t; t = t->next) {
    if (t->parent && t->parent->state != 0 && t->state == 0) {
      t->parent = nullptr;
      t->state = 1;
    }
  }
  bool main_freed = false;
  for (Thread* t : Snapshot()) {
    if (!IsLiveThread(t)) continue;
    if (t->state == 1) {
      bool redirect = false;
      for (int d = 0; d <= t->depth; ++d) {
        Frame& f = t->frames[d];
        if (f.return_redirect) {
          f.ip = f.return_redirect;
          f.return_redirect = nullptr;
          f.wait_deadline = 0;
          f.wait_frame = 0;
          redirect = true;
        } else {
          f.ip = nullptr;
        }
      }
      if (redirect) {
        t->state = 2;
        continue;
      }
      t->state = 3;
    }
    if (t->state == -1) {
      main_freed |= t->id == 0;
      FreeThread(t);
    } else if (t->state == 3) {
      // A restart opens a fresh frame 0 above the current top with a zero placeholder below it:
      // top 40 puts the placeholder in cell 40 and base and top at 41. The thread moves to state 4
      // and the restart address is consumed.
      if (t->restart.valid()) {
        Frame* cur = &t->frames[t->depth];
        int32_t at = cur->top;
        if (at + 8 >= t->stack_cap) GrowStack(t);
        t->stack[at] = IntCell(0);
        t->depth = 0;
        ClearFrame(&t->frames[0]);
        t->frames[0].base = t->frames[0].top = at + 1;
        SetFrameCode(&t->frames[0], t->restart);
        t->state = 4;
        t->restart = CodeAddr{};
      } else {
        main_freed |= t->id == 0;
        FreeThread(t);
      }
    }
  }
  // Once the main thread (id 0) is gone, every thread still at state 0 is set to 1, to be handled
  // on a later pass.
  if (main_freed)
    for (Thread* t = g_vm.head; t; t = t->next)
      if (t->state == 0) t->state = 1;
}

// Returns 0 while skipping or if any thread's current frame is not waiting; waits without limit
// are ignored. result starts at 1, so the sleep is at most 1 ms: deadlines 30 and 5 ms away give
// 1, and an overdue one gives 0.
int SleepTime() {
  if (IsSkipping()) return 0;
  int32_t result = 1;
  for (Thread* t = g_vm.head; t; t = t->next) {
    int32_t d = t->frames[t->depth].wait_deadline;
    if (d == 0) return 0;
    if (d == -1) continue;
    int32_t left = d - VmNow();
    if (left < result) result = left;
  }
  return result < 0 ? 0 : result;
}

// --- event hooks ---

void RaiseEvent(uint32_t event, int argc, bool want_result, int32_t only_owner) {
  // Arguments come off the caller's stack in argument order, args[0] being the top cell, and their
  // references move into args. When a result is wanted, a zero cell takes their place. argc is
  // clipped to the cells the frame holds.
  Thread* caller = g_vm.cur;
  std::vector<Cell> args;
  if (caller) {
    Frame* f = CurFrame();
    if (argc > f->top - f->base) argc = f->top - f->base;
    for (int k = 1; k <= argc; ++k) args.push_back(caller->stack[f->top - k]);  // args[0] is argument 1
    f->top -= argc;  // the references move into args
    if (want_result) PushInt(0);
  }
  // Walks a copy, because entries are erased from g_vm.hooks inside the loop.
  std::vector<EventHook> hooks = g_vm.hooks;
  for (const EventHook& h : hooks) {
    if (h.event != event) continue;
    // only_owner -2 means every owner.
    if (only_owner != -2 && h.owner != only_owner) continue;
    Thread* owner = FindThread(h.owner);
    // A hook whose owner thread is gone is dropped unless it is permanent or the initialiser is
    // running; matching on owner, event and function address removes one entry.
    if (!owner) {
      if (!h.permanent && !g_vm.initialising) {
        for (size_t i = 0; i < g_vm.hooks.size(); ++i) {
          const EventHook& o = g_vm.hooks[i];
          if (o.owner == h.owner && o.event == h.event && o.func.code == h.func.code && o.func.offset == h.func.offset) {
            g_vm.hooks.erase(g_vm.hooks.begin() + static_cast<long>(i));
            break;
          }
        }
      }
      continue;
    }
    Thread* saved = g_vm.cur;
    g_vm.cur = owner;
    // Pushed in reverse so argument 1 lands on top of the owner's stack, as OpenFrame expects.
    // Each hook takes its own reference to an unnamed local copy. The frame is opened with discard
    // set; the hook's code is not run here.
    for (int k = argc - 1; k >= 0; --k) {
      Cell c = args[static_cast<size_t>(k)];
      RetainCell(c);
      c.hash = 0;
      c.scope = kLocal;
      PushCell(c);
    }
    OpenFrame(owner, h.func, argc, true);
    g_vm.cur = saved;
  }
  // Releases the references taken off the caller's stack, after every hook has retained its own.
  for (Cell& c : args) ReleaseCell(c);
}

// Hooks marked here survive ResetThread, ResetMachine and the dead-owner sweep in RaiseEvent.
void ProtectHooks() {
  for (EventHook& h : g_vm.hooks) h.permanent = true;
}

// Only a yes answer sets the flag; RunScripts checks it after pumping messages and returns 5.
void RequestReturnToStart() {
  if (!base::AskYesNo(SJ("タイトルに戻ります。よろしいですか？"))) return;
  g_vm.return_to_start = true;
}

// --- skip state ---

static bool SeamHeld(int button) { return g_seams.input_held(button); }

// suppress wins over every mode, then forced and no-draw skipping. Read skipping, from the mode or
// the caps input, holds only while line_read is set; otherwise read mode is dropped. With caps
// skip on and input 131 held, the edges for 130, 131 and 136 are consumed, read mode and caps are
// turned off and messages pumped. Auto play counts only when auto_allowed.
bool IsSkipping() {
  SkipState& s = g_vm.skip;
  if (s.suppress != 0) return false;
  if (s.forced || s.no_draw) return true;
  bool caps_skip = g_seams.caps_skip_input();
  if (caps_skip || s.read) {
    if (s.line_read) {
      if (caps_skip && SeamHeld(131)) {
        g_seams.input_edge(130);
        g_seams.input_edge(131);
        g_seams.input_edge(136);
        s.read = false;
        g_seams.caps_off();
        if (!g_seams.pump_messages()) g_vm.quit = true;
        return false;
      }
      return true;
    }
    s.read = false;
    return false;
  }
  bool caps_auto = g_seams.caps_auto_input();
  if ((caps_auto || s.auto_play) && s.auto_allowed) return true;
  return false;
}

// no_draw is cleared for every mode and set again only by 6. Mode 5 becomes 1 if TOVAMENU is
// nonzero, else 4. Mode 1 is forced skipping, or read skipping when read_only_fast is set. Mode 2
// leaves forced as it was.
void SetSkipMode(int mode) {
  SkipState& s = g_vm.skip;
  s.no_draw = false;
  if (mode == 5) mode = cfg::EnvInt("TOVAMENU", 0) != 0 ? 1 : 4;
  switch (mode) {
    case 0: case 7: s.forced = s.read = s.auto_play = false; break;
    case 1: s.forced = !s.read_only_fast; s.read = s.read_only_fast; s.auto_play = false; break;
    case 2: s.read = true; s.auto_play = false; break;
    case 3: s.forced = s.read = false; s.auto_play = true; break;
    case 4: s.forced = true; s.read = s.auto_play = false; break;
    case 6: s.forced = true; s.read = s.auto_play = false; s.no_draw = true; break;
    default: break;
  }
}

// --- clock ---

void SampleClock() {
  // At scale 1, now is timer plus offset. Otherwise the time elapsed since base is scaled: scale
  // 2, base 1000 and timer 1500 give 1000 + 1000 + offset. The int32 difference keeps the span
  // small across a timer wrap.
  ScriptClock& c = g_vm.clock;
  uint32_t timer = plat::Millis();
  if (c.scale == 1.0f) {
    c.now = static_cast<int32_t>(timer + static_cast<uint32_t>(c.offset));
  } else {
    double scaled = static_cast<double>(static_cast<int32_t>(timer - c.base)) * c.scale;
    c.now = static_cast<int32_t>(c.base + static_cast<uint32_t>(static_cast<int64_t>(scaled)) +
                                 static_cast<uint32_t>(c.offset));
  }
}

// Leaving scale 1 keeps now continuous: base equals the timer at the switch, so the scaled formula
// still gives timer + offset. Returning to 1 samples now under the old scale and folds it into
// offset, so time resumes from where it had reached. base stays nonzero while scaled, since 0
// marks scale 1.
void SetTimeScale(float s) {
  ScriptClock& c = g_vm.clock;
  if (s != 1.0f) {
    c.base = plat::Millis();
    if (c.base == 0) c.base = 1;
  } else {
    SampleClock();
    c.offset = static_cast<int32_t>(static_cast<uint32_t>(c.now) - plat::Millis());
    c.base = 0;
  }
  c.scale = s;
}

// Also clears skip suppression, the frame counter and no-wait running, then samples the clock so
// VmNow is current.
void ResetClock() {
  g_vm.clock = ScriptClock{};
  g_vm.skip.suppress = 0;
  g_vm.frame_counter = 0;
  g_vm.no_wait_run = false;
  SampleClock();
}

// --- random generator ---

void SeedRandom(uint32_t seed) { g_vm.rand_state = seed; }

// Bits 16 to 30 of the state: seed 1 gives state 2745024 and result 41.
int32_t NextRandom() {
  g_vm.rand_state = g_vm.rand_state * 214013u + 2531011u;
  return static_cast<int32_t>((g_vm.rand_state >> 16) & 0x7FFF);
}

// --- faults ---

void BytecodeFault(const char* what) {
  // State -1 makes ApplyThreadStates free the thread, and kSliceSwitch ends its slice.
  ScriptError(SJ("不正なコードです : %s"), what);
  if (Thread* t = CurThread()) t->state = -1;
  g_vm.slice = kSliceSwitch;
}

// --- the run loop ---

static void DeliverEventTargets() {
  // Edges are read once per pass and shared by all threads: 130, 131 and 136 feed the decide,
  // cancel and skip latches. With no press, decide counts as pressed while IsSkipping holds for
  // that thread, which is made current for the check.
  bool pressed[3] = {false, false, false};
  pressed[kLatchDecide] = g_seams.input_edge(130);
  pressed[kLatchCancel] = g_seams.input_edge(131);
  pressed[kLatchSkip] = g_seams.input_edge(136);
  for (Thread* t : Snapshot()) {
    if (!IsLiveThread(t)) continue;
    bool p[3] = {pressed[0], pressed[1], pressed[2]};
    for (int k = 0; k < 3; ++k)
      if (p[k]) t->latch[k] = 1;
    if (!p[0] && !p[1] && !p[2]) {
      Thread* saved = g_vm.cur;
      g_vm.cur = t;
      p[kLatchDecide] = IsSkipping();
      g_vm.cur = saved;
    }
    // Each frame, bottom up, takes the first pressed target that lies ahead of its ip; a target at
    // or behind ip, or a frame with no ip, is passed over. A jump clears all three targets and the
    // wait, and clears the latches only in the top frame.
    for (int d = 0; d <= t->depth; ++d) {
      Frame& f = t->frames[d];
      uint8_t* targets[3] = {f.decide_target, f.cancel_target, f.skip_target};
      for (int k = 0; k < 3; ++k) {
        if (!p[k] || !targets[k] || !f.ip || targets[k] <= f.ip) continue;
        f.ip = targets[k];
        f.decide_target = f.cancel_target = f.skip_target = nullptr;
        f.wait_deadline = 0;
        if (d == t->depth) t->latch[0] = t->latch[1] = t->latch[2] = 0;
        break;
      }
    }
  }
}

// AGGSKIP is read once and cached: 0 or less gives 0, 1 to 3 give 2 to 4, and 4 or more give 4.
static int DrawInterval() {
  static int interval = -1;
  if (interval < 0) {
    int v = cfg::EnvInt("AGGSKIP", 0);
    interval = v <= 0 ? 0 : v >= 4 ? 4 : v + 1;
  }
  return interval;
}

// Runs only when the host says a frame is due. While skipping with a nonzero interval, only every
// interval-th frame is presented (interval 3 shows counters 0, 3, 6); no_draw suppresses all. The
// counter advances either way.
static void FrameStep() {
  bool due = g_seams.frame_due(g_vm.frame_request);
  if (!due) return;
  int interval = DrawInterval();
  bool skip_draw = g_vm.skip.no_draw ||
                   (interval != 0 && g_vm.skip.suppress == 0 && IsSkipping() && g_vm.frame_counter % static_cast<uint32_t>(interval) != 0);
  if (!skip_draw) g_seams.present_frame();
  ++g_vm.frame_counter;
  g_vm.frame_request = false;
}

// Each pass samples the clock, runs one slice per thread, applies state changes, then presents,
// pumps and sleeps. It returns 0 on quit, the slice value on a load or finish request, 2 on a host
// system request, and 5 when no thread remains or a return to start was confirmed.
int RunScripts() {
  for (;;) {
    g_vm.return_to_start = false;
    // In no-wait running the clock is not sampled; that mode ends once script time and the timer
    // drift over 500 ms apart either way.
    if (!g_vm.no_wait_run) {
      SampleClock();
    } else if (static_cast<int32_t>(plat::Millis() - static_cast<uint32_t>(VmNow())) > 500 ||
               static_cast<int32_t>(static_cast<uint32_t>(VmNow()) - plat::Millis()) > 500) {
      g_vm.no_wait_run = false;
    }
    std::vector<Thread*> list = Snapshot();
    if (list.empty()) return 5;
    for (Thread* t : list) {
      if (!IsLiveThread(t)) continue;
      ExecuteSlice(t);
      if (g_vm.quit) return 0;
      // kSliceLoad and kSliceFinished equal 2 and 5, the codes this loop returns itself.
      if (g_vm.slice == kSliceLoad || g_vm.slice == kSliceFinished) return g_vm.slice;
    }
    bool changes = false;
    for (Thread* t = g_vm.head; t; t = t->next)
      if (t->state != 0 || (t->parent && t->parent->state != 0)) changes = true;
    if (changes) ApplyThreadStates();
    if (!g_vm.no_wait_run) {
      FrameStep();
      g_seams.poll_joystick();
      if (!g_seams.pump_messages()) g_vm.quit = true;
      if (g_vm.quit) return 0;
      // System requests and return to start are acted on only while rendering is not suspended.
      bool suspended = g_seams.rendering_suspended();
      if (!suspended) {
        if (g_seams.process_system_request()) return 2;
        if (g_vm.return_to_start) return 5;
      }
    }
    if (!g_vm.head) return 5;
    g_seams.input_snapshot();
    DeliverEventTargets();
    // No-wait running skips the refresh and the sleep.
    if (g_vm.no_wait_run) continue;
    g_seams.refresh_watch_list();
    plat::SleepMs(SleepTime());
  }
}

// Threads go first, so their listeners and hook removals run before the hooks and tables are
// emptied; reset tables allocate anew on the next append.
void ShutdownRuntime() {
  FreeAllThreads();
  g_vm.hooks.clear();
  for (VarTable* t : {&g_vm.game, &g_vm.eternal}) {
    ClearVarTable(t);
    std::free(t->cells);
    *t = VarTable{};
  }
  CloseAllTextFiles();
  FreeAllObjects();
}

// Keeps the eternal table and permanent hooks, resets everything else and makes a fresh main
// thread current.
void ResetMachine() {
  FreeAllThreads();
  for (size_t i = 0; i < g_vm.hooks.size();) {
    if (!g_vm.hooks[i].permanent) g_vm.hooks.erase(g_vm.hooks.begin() + static_cast<long>(i));
    else ++i;
  }
  ClearVarTable(&g_vm.game);
  SetSkipMode(0);
  g_vm.skip.line_read = false;
  ResetClock();
  g_vm.slice = kSliceRun;
  g_vm.return_to_start = false;
  g_vm.quit = false;
  g_vm.cur = NewScriptThread(true);
}

}  // namespace rt
