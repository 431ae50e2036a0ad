// The script machine's state: script threads with their frames and value
// stacks, the variable tables, the skip state and the script clock. All of it
// lives on the main thread; nothing here is locked.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/value.h"

namespace rt {

struct Object;
struct ReadMarks;

// A block of code that instruction pointers point into. An object owns its
// current block; a block replaced by a reload is retired but kept alive, so a
// frame still running in it never dangles.
struct CodeBlock {
  uint8_t* bytes;  // size bytes of code followed by zero padding
  uint32_t size;
  Object* owner;   // the object the block was read for
};

// A code address kept outside a frame (function, hook, restart targets).
struct CodeAddr {
  CodeBlock* code = nullptr;
  uint32_t offset = 0;
  bool valid() const { return code != nullptr; }
  uint8_t* ptr() const { return code->bytes + offset; }
};

enum MarksState : uint8_t { kMarksUnknown = 0, kMarksAbsent = 1, kMarksKnown = 2 };

// OpenFrame clears a new frame field by field: a field added here is cleared
// there too.
struct Frame {
  uint8_t* ip;           // next instruction; null when none
  CodeBlock* code;       // the block ip points into
  int32_t base;          // first stack cell of this level
  int32_t top;           // cells in use; the top cell is top - 1
  bool discard;          // the call made from this frame throws its result away
  uint16_t line;
  uint8_t* decide_target;
  uint8_t* cancel_target;
  uint8_t* skip_target;
  uint8_t* deferred_target;
  uint8_t* return_redirect;
  int32_t selection[6];  // owned by the hot-area builtins
  ReadMarks* marks;
  MarksState marks_state;
  int32_t wait_deadline;  // 0 not waiting, -1 waiting without limit
  int32_t wait_frame;
  // The instruction the general loop is executing in this frame, set before
  // it runs: where RunAgain steps back to.
  uint8_t* executing;
};

constexpr int kMaxFrames = 256;

enum Latch { kLatchDecide = 0, kLatchCancel = 1, kLatchSkip = 2 };

struct VarTable {
  Cell* cells = nullptr;
  int32_t count = 0;
  int32_t cap = 0;
};

struct Thread {
  int32_t depth;
  int32_t id;
  VarTable vars;
  Cell* stack;
  int32_t stack_cap;
  Thread* parent;
  Thread* prev;
  Thread* next;
  Frame frames[kMaxFrames];
  void* text_styles;  // owned by the text output builtins
  void* hot_areas;    // owned by the input subsystem
  CodeAddr restart;
  int32_t state;
  int32_t latch[3];   // decide, cancel, skip
};

// Slice states.
enum Slice { kSliceRun = 0, kSliceYield = 1, kSliceLoad = 2, kSliceSwitch = 4, kSliceFinished = 5 };

struct SkipState {
  bool forced = false;
  bool read = false;
  bool auto_play = false;
  bool no_draw = false;
  bool auto_allowed = false;
  bool read_only_fast = false;  // user setting "FastModeFlg_AR"
  int suppress = 0;
  bool line_read = false;
};

struct ScriptClock {
  float scale = 1.0f;
  uint32_t base = 0;   // timer value when the scale was set (0: scale 1)
  int32_t offset = 0;
  int32_t now = 0;     // current script time, sampled once per pass
};

struct EventHook {
  int32_t owner;
  uint32_t event;
  CodeAddr func;
  bool permanent;
};

struct Vm {
  Thread* head = nullptr;  // thread list, newest first
  Thread* cur = nullptr;   // thread being run
  int slice = kSliceRun;
  VarTable eternal;
  VarTable game;
  bool eternal_ready = false;
  SkipState skip;
  ScriptClock clock;
  uint32_t frame_counter = 0;
  bool frame_request = false;
  bool no_wait_run = false;
  bool return_to_start = false;
  bool initialising = false;  // "$init@GLOBAL" is running
  bool quit = false;          // the quit message was seen
  std::vector<EventHook> hooks;
  uint32_t next_thread_id = 0;  // 0: not yet seeded
  bool thread_ids_wrapped = false;
  uint32_t rand_state = 1;
};

extern Vm g_vm;

inline Thread* CurThread() { return g_vm.cur; }
inline Frame* CurFrame() { return &g_vm.cur->frames[g_vm.cur->depth]; }
inline int32_t VmNow() { return g_vm.clock.now; }

// --- value stack of the current thread ---
void GrowStack(Thread* t);
inline Cell* PushSlot() {
  Thread* t = g_vm.cur;
  Frame* f = &t->frames[t->depth];
  if (f->top >= t->stack_cap - 8) GrowStack(t);
  return &t->stack[f->top++];
}
void PushInt(int32_t v);
void PushFloat(float v);
void PushString(const char* text);
void PushStr(Str* s);        // takes over the reference
void PushCell(const Cell& c);  // takes over the cell's reference
Cell* TopCell();
void PopCell();
int32_t StackDepth();  // cells of the current frame above its base

// --- variables ---
// hint: the instruction's 16-bit hint slot (may be null); for locals the slot
// value is the local's number.
Cell* FindVariable(uint32_t hash, int scope, int16_t* hint);
Cell* StoreVariable(const Cell& source, int16_t* hint);
Cell* FindVariableAnyScope(uint32_t hash);
void ClearVarTable(VarTable* t);
Cell* AppendVariable(VarTable* t, const Cell& c);

// Full variable name as builtins take it: "@GLOBAL" appended when the name has
// no "@" after its first character.
void CompleteVariableName(const char* name, char* out, size_t size);

// --- threads ---
Thread* NewScriptThread(bool main_thread);
void ResetThread(Thread* t);
void FreeThread(Thread* t);
Thread* FindThread(int32_t id);
bool IsLiveThread(const Thread* t);
void FreeAllThreads();
void ApplyThreadStates();
int SleepTime();
void RaiseEvent(uint32_t event, int argc, bool want_result, int32_t only_owner = -2);
void RequestReturnToStart();
// The call protocol: every frame above frame 0 is opened here, by a call
// instruction, a builtin that calls into an object, an event hook or the host.
// The caller's argc arguments lie on top of its stack, argument 1 on top.
// Marks the caller's discard flag, pushes int argc and opens frame depth + 1
// at the target, its base just above the argc cell; the caller's top drops
// below the arguments, where the result arrives when the callee returns.
// Passing the nesting limit ends the program (see FramesExhausted).
Frame* OpenFrame(Thread* t, const CodeAddr& target, int argc, bool discard);
// The box and program end for one nested call too many.
[[noreturn]] void FramesExhausted();

// Makes the instruction that the frame is executing run again when the frame
// next runs: a builtin that must wait, a message the layout wants to show
// again, a control code still waiting, the return of a thread that ends. The
// instruction pointer goes back to the instruction's start, whatever its
// length.
inline void RunAgain(Frame* f) { f->ip = f->executing; }
// Where the instruction the frame is executing starts (where a snapshot
// taken inside it resumes).
inline const uint8_t* InstructionStart(const Frame& f) { return f.executing; }
// Listeners told when a thread is reset or freed (text styles, hot areas).
void AddThreadResetListener(void (*fn)(Thread*));

// --- skip state and clock ---
bool IsSkipping();
void SetSkipMode(int mode);
void SampleClock();
void SetTimeScale(float s);
void ResetClock();

// --- the machine ---
// Runs one slice of the thread (until it yields, switches or leaves).
void ExecuteSlice(Thread* t);
// Switches instruction fusion (the opcode table's fused pairs) on or off;
// VELNOR_FUSION=0 in the environment starts with it off.
void SetFusion(bool on);
// The main loop: 2 load requested, 5 no thread left or return to start,
// 0 the quit message was seen.
int RunScripts();
// Points the current frame at a code address.
void SetFrameCode(Frame* f, const CodeAddr& a);
// --- life cycle (host/startup.cpp calls these in order) ---
// RegisterRuntimeBuiltins (builtin.h) at start-up; then:
// BeginRun: resets every machine state for a new run (threads, game
// variables, hooks not made by the initialiser, skip state, clock).
void ResetMachine();
// Marks every hook existing now as permanent (after "$init@GLOBAL").
void ProtectHooks();
// Program end: frees threads, variables, hooks, text files and objects.
void ShutdownRuntime();
void CloseAllTextFiles();

// Ends the current thread after a bytecode fault: reports the script error
// and makes the thread free itself after its slice.
void BytecodeFault(const char* what);

// Inline, so that the interpreter's fast path opens frames with it too.
inline Frame* OpenFrame(Thread* t, const CodeAddr& target, int argc, bool discard) {
  if (t->depth + 1 >= kMaxFrames) FramesExhausted();
  Frame* caller = &t->frames[t->depth];
  caller->discard = discard;
  if (caller->top >= t->stack_cap - 8) GrowStack(t);
  t->stack[caller->top++] = IntCell(argc);
  Frame* f = &t->frames[++t->depth];
  // Cleared field by field: clearing the record whole compiles to a string
  // store that costs more than the rest of a call.
  f->ip = target.code ? target.code->bytes + target.offset : nullptr;
  f->code = target.code;
  f->base = f->top = caller->top;
  f->discard = false;
  f->line = caller->line;
  f->decide_target = f->cancel_target = f->skip_target = nullptr;
  f->deferred_target = f->return_redirect = nullptr;
  for (int32_t& w : f->selection) w = 0;
  f->marks = nullptr;
  f->marks_state = kMarksUnknown;
  f->wait_deadline = f->wait_frame = 0;
  f->executing = nullptr;
  caller->top -= argc + 1;
  return f;
}

// --- random generator (the C library's LCG) ---
void SeedRandom(uint32_t seed);
int32_t NextRandom();  // 0..32767

}  // namespace rt
