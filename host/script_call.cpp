#include "host/script_call.h"

#include "platform/cp932.h"
#include "runtime/error.h"
#include "runtime/object.h"

namespace host {
namespace {

// Marks a frame whose poll builtin has run its algorithm and waits to
// complete (kept in the frame's selection words, which belong to these
// builtins and are cleared with the frame).
constexpr int32_t kPollRan = 0x504F4C4C;  // "POLL"

// Opens a frame for one call on the current thread; false when the function
// does not exist (reported as a script error).
bool InsertCall(const ScriptCall& c, const char* name) {
  rt::CodeAddr addr;
  if (!rt::LookupFunction(c.func, nullptr, &addr) || addr.offset >= addr.code->size) {
    rt::ScriptError(SJ("%s : 関数[%08X]が見つかりません"), name, c.func);
    return false;
  }
  for (int k = c.argc - 1; k >= 0; --k) rt::PushInt(c.args[k]);
  rt::OpenFrame(rt::CurThread(), addr, c.argc, true);
  return true;
}

}  // namespace

rt::BuiltinStatus PollOnce(rt::Args&, const char* name, void (*run_once)(std::vector<ScriptCall>* calls)) {
  rt::Frame* f = rt::CurFrame();
  if (f->selection[0] == kPollRan) {
    f->selection[0] = 0;
    return rt::Done(0);
  }
  std::vector<ScriptCall> calls;
  run_once(&calls);
  f->selection[0] = kPollRan;
  bool any = false;
  for (const ScriptCall& c : calls) any |= c.func != 0;
  if (!any) return rt::kWait;  // complete on the next pass
  // Run again when the calls return; the last call opened runs first, so
  // open them in reverse order.
  rt::RunAgain(f);
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->func != 0 && rt::CurThread()->depth + 1 < rt::kMaxFrames) InsertCall(*it, name);
  return rt::kSelf;
}

}  // namespace host
