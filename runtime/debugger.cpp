// The debugger link's state and stop rules: the breakpoint table, the three
// stop flags with the remembered thread and depth, the go counter, and the
// tokens that stand for strings and arrays the debugger was sent.
//
// A debugger is a separate program and may die or misbehave at any moment:
// a closed link detaches it (a stop in progress resumes and the game runs
// on), a packet of the wrong size is dropped with a line on standard error,
// and every slot, name and token it sends is looked up and checked.
#include "runtime/debugger.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/boxes.h"
#include "base/bytes.h"
#include "base/exit.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/packet_socket.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace rt {

bool g_debugger_attached = false;

namespace {

struct Breakpoint {
  uint32_t hash;
  int32_t line;
};

// Tokens handed out in value cells; a token is an index + 1 into the list,
// which keeps a reference to what it names until the stop ends.
constexpr size_t kMaxTokens = 4096;

struct DebuggerState {
  int fd = -1;
  Breakpoint breaks[kMaxBreakpoints] = {};
  int break_count = 0;
  int32_t target_thread = -1;  // -1: any thread
  int32_t depth = 0;           // remembered by the step messages
  bool next_line = false;
  bool same_or_shallower = false;
  bool deeper = false;
  int go = 0;
  bool stopped = false;
  Thread* stopped_thread = nullptr;
  std::vector<Cell> tokens;
  bool exit_registered = false;
} g_dbg;

// --- sending ---

void Detach(const char* why);

void SendWords(uint32_t msg, uint32_t wparam, int32_t lparam) {
  uint8_t p[kDbgWordsSize];
  PutDebuggerWords(p, msg, wparam, lparam);
  if (!plat::PacketSend(g_dbg.fd, p, sizeof p)) Detach("the link failed");
}

// Copy data: the message header, {kind, size}, then the bytes.
void SendCopyData(uint32_t kind, const void* bytes, size_t n) {
  std::vector<uint8_t> p(20 + n);
  PutDebuggerWords(p.data(), kDbgCopyData, static_cast<uint32_t>(::getpid()), 0);
  base::PutU32(p.data() + 12, kind);
  base::PutU32(p.data() + 16, static_cast<uint32_t>(n));
  if (n) std::memcpy(p.data() + 20, bytes, n);
  if (!plat::PacketSend(g_dbg.fd, p.data(), p.size())) Detach("the link failed");
}

// --- tokens ---

void ReleaseTokens() {
  for (Cell& c : g_dbg.tokens) ReleaseCell(c);
  g_dbg.tokens.clear();
}

uint32_t TokenFor(const Cell& c) {
  if (g_dbg.tokens.size() >= kMaxTokens) ReleaseTokens();  // older tokens simply stop answering
  Cell kept = c;
  RetainCell(kept);
  g_dbg.tokens.push_back(kept);
  return static_cast<uint32_t>(g_dbg.tokens.size());
}

const Cell* TokenCell(uint32_t token) {
  if (token == 0 || token > g_dbg.tokens.size()) return nullptr;
  return &g_dbg.tokens[token - 1];
}

// The payload as the debugger sees it: the bits of an int or float, a token
// for a string or an array.
int32_t WirePayload(const Cell& c) { return IsRefKind(c.kind) ? static_cast<int32_t>(TokenFor(c)) : c.i; }

void SendCell(const Cell& c) {
  uint8_t w[kWireCellSize];
  base::PutU32(w, c.hash);
  base::PutU32(w + 4, static_cast<uint32_t>(c.kind));
  base::PutU32(w + 8, static_cast<uint32_t>(c.scope));
  base::PutU32(w + 12, static_cast<uint32_t>(WirePayload(c)));
  SendCopyData(kCopyCell, w, sizeof w);
}

// --- what the debugger asks about ---

// The thread the debugger's questions are about: the stopped one, else the
// one running now.
Thread* SubjectThread() {
  if (g_dbg.stopped && IsLiveThread(g_dbg.stopped_thread)) return g_dbg.stopped_thread;
  return g_vm.cur && IsLiveThread(g_vm.cur) ? g_vm.cur : nullptr;
}

Cell* GlobalVariable(uint32_t hash) {
  if (Cell* c = FindVariable(hash, kEternal, nullptr)) return c;
  if (Cell* c = FindVariable(hash, kGame, nullptr)) return c;
  Thread* t = SubjectThread();
  if (!t) return nullptr;
  for (int32_t i = 0; i < t->vars.count; ++i)
    if (t->vars.cells[i].hash == hash) return &t->vars.cells[i];
  return nullptr;
}

// A local of the current frame by its slot, as the instructions number them
// (arguments lie below the frame: negative slots); null outside the stack
// in use.
Cell* LocalVariable(uint32_t wire_slot) {
  Thread* t = SubjectThread();
  if (!t) return nullptr;
  Frame* f = &t->frames[t->depth];
  int64_t idx = static_cast<int64_t>(f->base) + static_cast<int32_t>(wire_slot);
  if (idx < 0 || idx >= f->top) return nullptr;
  return &t->stack[idx];
}

void PutPosition(uint8_t* rec, const Frame& f) {
  std::memset(rec, 0, kStopRecordSize);
  const char* name = f.code && f.code->owner ? f.code->owner->name : "?";
  size_t n = std::min<size_t>(std::strlen(name), 63);
  std::memcpy(rec, name, n);
  base::PutU32(rec + 64, static_cast<uint32_t>(static_cast<int32_t>(f.line)));
}

// Our addition to the link: the frames of the thread, outermost first, as
// stop records. Answers the number of frames, or -1 without a thread.
int32_t SendTrace() {
  Thread* t = SubjectThread();
  if (!t) return -1;
  std::vector<uint8_t> recs(static_cast<size_t>(t->depth + 1) * kStopRecordSize);
  for (int32_t k = 0; k <= t->depth; ++k) PutPosition(&recs[static_cast<size_t>(k) * kStopRecordSize], t->frames[k]);
  SendCopyData(kCopyTrace, recs.data(), recs.size());
  return t->depth + 1;
}

// --- breakpoints ---

int FindBreak(uint32_t hash, int32_t line) {
  for (int i = 0; i < g_dbg.break_count; ++i)
    if (g_dbg.breaks[i].hash == hash && g_dbg.breaks[i].line == line) return i;
  return -1;
}

int32_t AddBreak(uint32_t hash, int32_t line) {
  if (FindBreak(hash, line) >= 0) return 1;
  if (g_dbg.break_count >= kMaxBreakpoints) {
    base::FatalBox(SJ("BreakPointが多すぎます。"));
    return 1;
  }
  g_dbg.breaks[g_dbg.break_count++] = {hash, line};
  return 0;
}

int32_t RemoveBreak(uint32_t hash, int32_t line) {
  int i = FindBreak(hash, line);
  if (i < 0) return 1;
  g_dbg.breaks[i] = g_dbg.breaks[--g_dbg.break_count];
  return 0;
}

// --- stopping ---

void ClearStopFlags() { g_dbg.next_line = g_dbg.same_or_shallower = g_dbg.deeper = false; }

void Pause() {
  g_dbg.next_line = true;
  g_dbg.target_thread = -1;
}

// The step messages: only while stopped; each lets the stopped thread go.
void Step(uint32_t msg) {
  if (!g_dbg.stopped) return;
  Thread* t = g_dbg.stopped_thread;
  g_dbg.depth = t->depth;
  g_dbg.target_thread = msg == kDbgContinue ? -1 : t->id;
  ClearStopFlags();
  g_dbg.same_or_shallower = msg == kDbgStepOver;
  g_dbg.next_line = msg == kDbgStepLine;
  g_dbg.deeper = msg == kDbgStepDeeper;
  ++g_dbg.go;
}

bool StopRuleHolds(const Thread* t) {
  if (g_dbg.target_thread != -1 && g_dbg.target_thread != t->id) return false;
  return g_dbg.next_line || (g_dbg.same_or_shallower && t->depth <= g_dbg.depth) ||
         (g_dbg.deeper && t->depth > g_dbg.depth);
}

// Waits at the line until the debugger lets the thread go. The message pump
// keeps the window painted and answered; the program's end or the
// debugger's departure ends the wait too.
void StopAt(Thread* t, Frame* f) {
  uint8_t rec[kStopRecordSize];
  PutPosition(rec, *f);
  SendCopyData(kCopyStop, rec, sizeof rec);
  g_dbg.go = 0;
  ClearStopFlags();
  g_dbg.stopped = true;
  g_dbg.stopped_thread = t;
  while (g_dbg.go == 0 && g_debugger_attached) {
    if (!g_seams.pump_messages()) {
      g_vm.quit = true;
      break;
    }
    if (g_dbg.go == 0) plat::SleepMs(1);
  }
  g_dbg.stopped = false;
  g_dbg.stopped_thread = nullptr;
  ReleaseTokens();
}

void Detach(const char* why) {
  if (!g_debugger_attached && g_dbg.fd < 0) return;
  std::fprintf(stderr, "velnor: debugger detached (%s); the game runs on\n", why);
  plat::PacketClose(g_dbg.fd);
  g_dbg.fd = -1;
  g_debugger_attached = false;
  g_dbg.break_count = 0;
  ClearStopFlags();
  g_dbg.go = 1;  // a stop in progress resumes
}

void ExitRoutine() { DebuggerExit(); }
void ExitStep(int) { DebuggerExit(); }

bool SendHello() {
  SendWords(kDbgHello, static_cast<uint32_t>(::getpid()), 0);
  g_dbg.break_count = 0;
  SendWords(kDbgReady, 0, 0);
  return g_debugger_attached;
}

// Waits for the first go: 10000 rounds of pumping and 1 ms sleeps, then the
// question. A debugger that could not be reached yet is tried again now and
// then; one that was reached and left lets the game run on.
void WaitForGo(const char* path) {
  bool reached = false;
  for (;;) {
    for (int round = 0; round < 10000; ++round) {
      if (g_dbg.fd < 0 && round % 100 == 0) {
        g_dbg.fd = plat::PacketConnect(path);
        if (g_dbg.fd >= 0) {
          reached = g_debugger_attached = true;
          if (!SendHello()) return;
        }
      }
      if (!g_seams.pump_messages()) {
        g_vm.quit = true;
        return;
      }
      if (g_dbg.go > 0) return;
      if (reached && !g_debugger_attached) return;  // came and went
      plat::SleepMs(1);
    }
    if (!base::AskYesNo(SJ("デバッガが応答していません。もう１０秒待ちますか？"))) base::ExitProgram(1);
  }
}

}  // namespace

void DebuggerConnect(const char* path) {
  if (!path || !*path || std::strcmp(path, "0") == 0) return;
  if (!g_dbg.exit_registered) {
    g_dbg.exit_registered = true;
    std::atexit(ExitRoutine);
    base::AddExitStep(ExitStep);
  }
  g_dbg.go = 0;
  WaitForGo(path);
  if (!g_debugger_attached) {
    g_dbg.fd = -1;
    return;
  }
  Pause();  // the first line executed stops
}

void DebuggerLine(Thread* t, Frame* f) {
  if (!g_debugger_attached || g_dbg.stopped) return;
  bool stop = StopRuleHolds(t);
  const Object* o = f->code ? f->code->owner : nullptr;
  if (!stop && o) stop = FindBreak(o->name_hash, f->line) >= 0;
  if (stop) StopAt(t, f);
}

bool DebuggerReceive(DebuggerPacket* out) {
  while (g_debugger_attached) {
    uint8_t p[64];
    long n = plat::PacketReceive(g_dbg.fd, p, sizeof p);
    if (n == plat::kPacketNone) return false;
    if (n == plat::kPacketClosed) {
      Detach("the debugger closed the link");
      return false;
    }
    if (n != kDbgWordsSize) {
      std::fprintf(stderr, "velnor: debugger message of %ld bytes dropped (a message is 12 bytes)\n", n);
      continue;
    }
    *out = GetDebuggerWords(p);
    return true;
  }
  return false;
}

void PutDebuggerWords(uint8_t* p, uint32_t msg, uint32_t wparam, int32_t lparam) {
  base::PutU32(p, msg);
  base::PutU32(p + 4, wparam);
  base::PutI32(p + 8, lparam);
}

DebuggerPacket GetDebuggerWords(const uint8_t* p) {
  DebuggerPacket w;
  w.msg = base::GetU32(p);
  w.wparam = base::GetU32(p + 4);
  w.lparam = base::GetI32(p + 8);
  return w;
}

void DebuggerReply(uint32_t msg, int32_t result) {
  if (g_debugger_attached) SendWords(kDbgReplyFlag | msg, 0, result);
}

bool DebuggerMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t* result) {
  if (!g_debugger_attached) return false;
  uint32_t w = static_cast<uint32_t>(wparam);
  int32_t l = static_cast<int32_t>(lparam);
  *result = 0;
  switch (msg) {
    case kDbgGo: ++g_dbg.go; return true;
    case kDbgAddBreak: *result = AddBreak(w, l); return true;
    case kDbgClearBreaks: g_dbg.break_count = 0; return true;
    case 0xA006: case 0xA010: return true;
    case kDbgStepOver: case kDbgStepLine: case kDbgStepDeeper: case kDbgContinue: Step(msg); return true;
    case kDbgRemoveBreak: *result = RemoveBreak(w, l); return true;
    case kDbgPause: Pause(); return true;
    case kDbgSendVariable: {
      Cell* c = GlobalVariable(w);
      if (c) SendCell(*c);
      *result = c ? 0 : -1;
      return true;
    }
    case kDbgSendText: {
      const Cell* c = TokenCell(w);
      bool text = c && c->kind == kString && c->s;
      if (text) SendCopyData(kCopyText, c->s->text, static_cast<size_t>(c->s->size));
      *result = text ? 0 : -1;
      return true;
    }
    case kDbgSendLocal: {
      Cell* c = LocalVariable(w);
      if (c) SendCell(*c);
      *result = c ? 0 : -1;
      return true;
    }
    case kDbgLocalPayload: {
      Cell* c = LocalVariable(w);
      *result = c ? WirePayload(*c) : 0;
      return true;
    }
    case kDbgGlobalPayload: {
      Cell* c = GlobalVariable(w);
      *result = c ? WirePayload(*c) : 0;
      return true;
    }
    case kDbgSendTrace: *result = SendTrace(); return true;
    default: return false;
  }
}

void DebuggerExit() {
  if (g_dbg.fd >= 0 && g_debugger_attached) SendWords(kDbgBye, 0, 0);
  plat::PacketClose(g_dbg.fd);
  g_dbg.fd = -1;
  g_debugger_attached = false;
  ReleaseTokens();
}

void ResetDebugger() {
  plat::PacketClose(g_dbg.fd);
  ReleaseTokens();
  bool registered = g_dbg.exit_registered;
  g_dbg = DebuggerState{};
  g_dbg.exit_registered = registered;
  g_debugger_attached = false;
}

}  // namespace rt
