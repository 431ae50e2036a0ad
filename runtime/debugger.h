// The debugger link: an outside debugger program attached with the
// "/DEBUG:PATH" switch sets breakpoints, steps through script lines and reads
// variables. The link is a Unix-domain SOCK_SEQPACKET socket that the
// debugger listens on; every packet is one window message of three
// little-endian words {message, wparam, lparam}. Messages from the debugger
// travel the main window's handler chain (the host pumps them and answers
// each with {0x80000000 | message, 0, result}); the runtime's own messages
// (0xA000 hello, 0xA001 the program ends, 0xA002 ready, copy data 0x004A)
// get no answer.
//
// What the debugger receives never holds an address: a string or array in a
// value cell travels as a token that the runtime checks when the debugger
// hands it back, and slot numbers and names are looked up, never followed.
#pragma once
#include <cstdint>

namespace rt {

struct Thread;
struct Frame;

// Message numbers of the link.
enum : uint32_t {
  kDbgHello = 0xA000,       // to the debugger: wparam the runtime's process id
  kDbgBye = 0xA001,         // to the debugger: the program ends
  kDbgReady = 0xA002,       // to the debugger: send breakpoints, then go
  kDbgGo = 0xA003,
  kDbgAddBreak = 0xA004,    // wparam object name hash, lparam line
  kDbgClearBreaks = 0xA005,
  kDbgStepOver = 0xA007,    // while stopped: until a line at the same or a shallower depth
  kDbgStepLine = 0xA008,    // while stopped: the very next line of this thread
  kDbgStepDeeper = 0xA009,  // while stopped: until a line at a deeper depth
  kDbgContinue = 0xA00A,    // while stopped: only breakpoints stop
  kDbgRemoveBreak = 0xA00C,
  kDbgPause = 0xA00D,
  kDbgSendVariable = 0xA00E,  // wparam name hash: copy data kind 1, a value cell
  kDbgSendText = 0xA00F,      // wparam string token: copy data kind 2, the text
  kDbgSendLocal = 0xA011,     // wparam slot: copy data kind 1
  kDbgLocalPayload = 0xA012,
  kDbgGlobalPayload = 0xA013,
  kDbgSendTrace = 0xA014,     // ours: copy data kind 3, the stopped thread's frames
  kDbgCopyData = 0x004A,
  kDbgReplyFlag = 0x80000000u,
};

// Copy data kinds.
enum : uint32_t { kCopyStop = 0, kCopyCell = 1, kCopyText = 2, kCopyTrace = 3 };

constexpr int kMaxBreakpoints = 64;
// A stop position and a trace entry: the object's normalised name (at most
// 63 bytes, zero-terminated) in 64 bytes, the line as i32, 4 unused bytes.
constexpr int kStopRecordSize = 72;
// A value cell as it travels: {hash, kind, scope, payload}.
constexpr int kWireCellSize = 16;

// Attaches the debugger listening at path ("" or "0": none), sends hello and
// ready and waits for go, asking whether to wait longer when the debugger
// stays silent (No ends the program with exit code 1). Development mode or
// not, a named debugger is always used. The host has put the debugger's
// message handler (DebuggerMessage) into the window's chain first.
void DebuggerConnect(const char* path);

extern bool g_debugger_attached;
inline bool DebuggerAttached() { return g_debugger_attached; }

// Called by the line instruction while a debugger is attached: stops the
// thread when a stop rule or a breakpoint says so, and pumps window messages
// until the debugger lets it go (or detaches, or the program is to end).
void DebuggerLine(Thread* t, Frame* f);

// One message from the debugger. DebuggerReceive gives the next well-formed
// one without waiting; a malformed packet is dropped with a line on standard
// error, and a closed link detaches the debugger.
struct DebuggerPacket {
  uint32_t msg = 0;
  uint32_t wparam = 0;
  int32_t lparam = 0;
};
bool DebuggerReceive(DebuggerPacket* out);
void DebuggerReply(uint32_t msg, int32_t result);

// The three words every packet of the link starts with, both directions
// (the runtime and velnor-dbg share them, so the layout lives in one place).
constexpr int kDbgWordsSize = 12;
void PutDebuggerWords(uint8_t* p, uint32_t msg, uint32_t wparam, int32_t lparam);
DebuggerPacket GetDebuggerWords(const uint8_t* p);

// The window handler for the link's messages: true when msg is one of them,
// with the procedure's answer in *result.
bool DebuggerMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t* result);

// The exit routine: tells the debugger that the program ends, and closes the
// link. Runs once, from any exit path.
void DebuggerExit();

// Forgets the link, the breakpoints and the stop state (tests).
void ResetDebugger();

}  // namespace rt
