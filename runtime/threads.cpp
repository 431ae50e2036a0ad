// The thread and wait builtins.
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/seams.h"
#include "config/config.h"
#include "platform/cp932.h"

namespace rt {
namespace {

// A wait is pending while script time is below the deadline and less than
// twelve hours below it; a deadline further ahead ends the wait at once.
bool DeadlinePending(int32_t deadline) {
  // Example: at script time 1000 a deadline of 1500 is pending, while a deadline of 1000 or
  // earlier is not.
  int32_t left = deadline - VmNow();
  return left > 0 && left < 43200001;
}

// Starts a thread at a function with arguments 2..argc of the call.
BuiltinStatus CreateThread(Args& a, bool child) {
  uint32_t hash = static_cast<uint32_t>(a.Raw(1));
  CodeAddr target = FindFunction(hash);
  Thread* caller = CurThread();
  Thread* t = NewScriptThread(false);
  // Switching g_vm.cur to the new thread around the pushes below directs them to its stack; the
  // caller is made current again before returning.
  g_vm.cur = t;
  // Copies argc - 1 caller cells in order from slot a.base: with argc 3, k = 3 reads a.base and k
  // = 2 reads a.base + 1.
  for (int k = a.argc; k >= 2; --k) {
    Cell c = caller->stack[a.base + a.argc - k];
    // The copy shares the caller's string or array object, so it takes its own reference, and it
    // becomes an anonymous local of the new thread.
    RetainCell(c);
    c.hash = 0;
    c.scope = kLocal;
    PushCell(c);
  }
  PushInt(a.argc > 0 ? a.argc - 1 : 0);
  Frame* f = &t->frames[0];
  // The first frame starts above the copied cells and their count.
  f->base = f->top;
  // A target offset at or past the end of its code leaves the frame's code unset.
  if (target.offset < target.code->size) SetFrameCode(f, target);
  g_vm.cur = caller;
  if (child) t->parent = caller;
  return Done(t->id);
}

BuiltinStatus thread_create(Args& a) { return CreateThread(a, false); }
BuiltinStatus thread_create_child(Args& a) { return CreateThread(a, true); }

BuiltinStatus thread_end(Args& a) {
  Thread* self = CurThread();
  int32_t id = a.has(1) ? a.Int(1) : self->id;
  // Thread 0 is only reported as an error here, never ended.
  if (id == 0) {
    ScriptError(SJ("thread(0)の終了には$system_end()を使用してください"));
    return Done(0);
  }
  Thread* t = FindThread(id);
  if (t == self) g_vm.slice = kSliceSwitch;
  if (t) {
    // A thread in state 0 is marked 1; the current thread in any other state goes to -1; an
    // unknown id changes nothing.
    if (t->state == 0) t->state = 1;
    else if (t == self) t->state = -1;
  }
  return Done(0);
}

void EndEveryThread() {
  for (Thread* t = g_vm.head; t; t = t->next)
    if (t->state == 0) t->state = 1;
  g_vm.slice = kSliceSwitch;
}

BuiltinStatus end_all_threads(Args& a) {
  // Argument 1 defaults to 0: nonzero keeps sound playing and 0 or above ends every thread, so -1
  // only keeps sound, 0 only ends threads and 1 does both.
  int32_t k = a.Int(1, 0);
  if (k != 0) g_seams.keep_sound_playing();
  if (k >= 0) EndEveryThread();
  return Done(0);
}

BuiltinStatus thread_exists(Args& a) { return Done(FindThread(a.Int(1)) ? 1 : 0); }

BuiltinStatus thread_set_restart(Args& a) {
  CodeAddr target = FindFunction(static_cast<uint32_t>(a.Raw(1)));
  if (target.offset < target.code->size) CurThread()->restart = target;
  return Done(0);
}

BuiltinStatus wait(Args& a) {
  Frame* f = CurFrame();
  Thread* t = CurThread();
  // A wait spans several calls: a zero deadline marks the first call, which sets the deadline and
  // returns kWait, and later calls only test for the end.
  if (f->wait_deadline == 0) {
    int32_t w = a.Int(1);
    // -2 sets a deadline already passed, so the next call ends the wait.
    if (w == -2) {
      g_vm.no_wait_run = true;
      f->wait_deadline = VmNow() - 10;
    } else if (w < 0) {
      // Other negative values wait with no time limit, until the thread is marked to end or thread
      // 0 skips; a deadline of -1 never ends by time.
      f->wait_deadline = -1;
    } else {
      f->wait_deadline = VmNow() + w;
      if (w == 0 && cfg::EnvInt("NOUPDATEONWAIT0", 0) != 0) g_vm.no_wait_run = true;
    }
    if (f->wait_deadline == 0) f->wait_deadline = 1;  // 0 would read as "not waiting"
    return kWait;
  }
  bool ends = t->state != 0 || (t->id == 0 && IsSkipping()) ||
              (f->wait_deadline != -1 && !DeadlinePending(f->wait_deadline));
  if (!ends) return kWait;
  f->wait_deadline = 0;
  g_vm.no_wait_run = false;
  return Done(0);
}

BuiltinStatus wait_until(Args& a) {
  Frame* f = CurFrame();
  int32_t base = a.Int(1), d = a.Int(2);
  if (f->wait_deadline == 0) {
    // Within 10 * d of base the deadline keeps to base + d, otherwise it counts from now. Example:
    // base 1000, d 50, now 1200: 200 is within 500, so the deadline 1050 has already passed and
    // the call ends at once.
    int32_t diff = VmNow() - base;
    int64_t span = 10 * static_cast<int64_t>(d);
    bool near = diff >= -span && diff <= span;
    f->wait_deadline = near ? base + d : VmNow() + d;
    if (f->wait_deadline == 0) f->wait_deadline = 1;
    if (DeadlinePending(f->wait_deadline)) return kWait;
  } else if (DeadlinePending(f->wait_deadline)) {
    return kWait;
  }
  int32_t result = f->wait_deadline;
  // The result is never more than 10 behind script time: in the example above, 1190 instead of
  // 1050.
  if (VmNow() - 10 > result) result = VmNow() - 10;
  f->wait_deadline = 0;
  return Done(result);
}

BuiltinStatus wait_frame(Args& a) {
  Frame* f = CurFrame();
  int32_t flag = a.argc >= 1 ? a.Int(2) : 0;
  if (f->wait_deadline == 0) {
    f->wait_deadline = VmNow() + 1;
    if (f->wait_deadline == 0) f->wait_deadline = 1;
    // Recording the frame counter lets later calls wait until it has changed.
    f->wait_frame = static_cast<int32_t>(g_vm.frame_counter);
    if (flag == 0) g_vm.frame_request = true;
    return kWait;
  }
  // While rendering is suspended the wait ends on the next call.
  bool suspended = g_seams.rendering_suspended();
  bool passed = VmNow() >= f->wait_deadline;
  if (!suspended) {
    if (!passed) return kWait;
    // Still the same frame after the deadline: wait one more millisecond.
    if (static_cast<uint32_t>(f->wait_frame) == g_vm.frame_counter) {
      f->wait_deadline = VmNow() + 1;
      return kWait;
    }
  }
  f->wait_deadline = 0;
  f->wait_frame = 0;
  return Done(0);
}

bool Edge(int button) { return g_seams.input_edge(button); }
bool Held(int button) { return g_seams.input_held(button); }

BuiltinStatus wait_button(Args&) {
  Frame* f = CurFrame();
  Thread* t = CurThread();
  if (f->wait_deadline == 0) {
    // The first call reads these three edges and discards the results, then checks at once below.
    Edge(33);
    Edge(34);
    Edge(147);
  } else if (VmNow() < f->wait_deadline) {
    return kWait;  // at most one check per millisecond
  }
  int32_t bits = 0;
  // Edges give bits 8, 16 and 32 and latches give 1, 2 and 4; for example a decide latch with
  // button 34's edge returns 17.
  if (Edge(33)) bits |= 8;
  if (Edge(34)) bits |= 16;
  if (Edge(147)) bits |= 32;
  if (t->latch[kLatchDecide]) bits |= 1;
  if (t->latch[kLatchCancel]) bits |= 2;
  if (t->latch[kLatchSkip]) bits |= 4;
  if (bits) {
    t->latch[0] = t->latch[1] = t->latch[2] = 0;
    f->wait_deadline = 0;
    return Done(bits);
  }
  f->wait_deadline = VmNow() + 1;
  if (f->wait_deadline == 0) f->wait_deadline = 1;
  return kWait;
}

BuiltinStatus wait_button_release(Args&) {
  Frame* f = CurFrame();
  Thread* t = CurThread();
  if (f->wait_deadline != 0 && VmNow() < f->wait_deadline) return kWait;
  // The wait ends only when none of the four buttons is held, and it then clears the first three
  // latch entries.
  if (!Held(130) && !Held(131) && !Held(136) && !Held(147)) {
    t->latch[0] = t->latch[1] = t->latch[2] = 0;
    f->wait_deadline = 0;
    return Done(0);
  }
  f->wait_deadline = VmNow() + 1;
  if (f->wait_deadline == 0) f->wait_deadline = 1;
  return kWait;
}

}  // namespace

void RegisterThreadBuiltins() {
  RegisterBuiltin("thread_create", thread_create);
  RegisterBuiltin("thread_create_child", thread_create_child);
  RegisterBuiltin("thread_end", thread_end);
  RegisterBuiltin("end_all_threads", end_all_threads);
  RegisterBuiltin("thread_exists", thread_exists);
  RegisterBuiltin("thread_set_restart", thread_set_restart);
  RegisterBuiltin("wait", wait);
  RegisterBuiltin("wait_until", wait_until);
  RegisterBuiltin("wait_frame", wait_frame);
  RegisterBuiltin("wait_button", wait_button);
  RegisterBuiltin("wait_button_release", wait_button_release);
}

}  // namespace rt
