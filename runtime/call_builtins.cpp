// Core builtins that reach across the machine: variables by name, calls and
// jumps into other script objects, and event hooks.
#include <cstring>
#include <string>

#include "base/hash.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/seams.h"

namespace rt {
namespace {

// --- variables by name ---

uint32_t NameHashOf(const char* name, std::string* full) {
  char buf[512];
  CompleteVariableName(name, buf, sizeof buf);
  *full = buf;
  return base::NameCrc32(buf);
}

BuiltinStatus PushVariable(Args& a, bool report) {
  std::string full;
  Cell* v = FindVariableAnyScope(NameHashOf(a.Text(1), &full));
  if (!v) {
    if (report) ScriptError(SJ("get_variable : 変数[ %s ]は存在しません"), full.c_str());
    return Done(0);
  }
  // Ints and floats give their payload. A string or an array gives 1: its
  // payload would be an address, never 0, and scripts only test the result
  // against 0 to learn whether the variable exists.
  return Done(IsRefKind(v->kind) ? 1 : v->i);
}

BuiltinStatus get_variable(Args& a) { return PushVariable(a, true); }
BuiltinStatus find_variable(Args& a) { return PushVariable(a, false); }

BuiltinStatus set_variable(Args& a) {
  const char* name = a.Text(1);
  std::string full;
  uint32_t hash = NameHashOf(name, &full);
  int scope;
  switch (name[0]) {
    case '#': scope = kEternal; break;
    case '@': scope = kGame; break;
    case '%': scope = kThreadScope; break;
    case '_':
      ScriptError(SJ("set_variable : [ %s ]ローカル変数は設定できません"), full.c_str());
      return Done(0);
    default:
      ScriptError(SJ("set_variable : [ %s ]変数名が間違っています"), full.c_str());
      return Done(0);
  }
  const Cell& value = a.cell(2);
  Cell* v = FindVariable(hash, scope, nullptr);
  if (a.has(2) && (IsRefKind(value.kind) || (v && IsRefKind(v->kind)))) {
    // A reference is stored as the value itself, never as its address.
    Cell c = value;
    RetainCell(c);
    c.hash = hash;
    c.scope = static_cast<int16_t>(scope);
    StoreVariable(c, nullptr);
    return Done(0);
  }
  int32_t payload = a.Raw(2);
  if (v) {
    v->i = payload;  // the payload as it is, the variable keeping its kind
  } else {
    Cell c = IntCell(payload);
    c.hash = hash;
    c.scope = static_cast<int16_t>(scope);
    StoreVariable(c, nullptr);
  }
  return Done(0);
}

// --- calls into other objects ---

void RunLoadObject(const char* name) {
  g_seams.load_object(name);
}

// Calls a function with the arguments that remain on the stack above the
// builtin's own leading arguments: the result arrives like a function result.
BuiltinStatus CallWithRemaining(Args& a, int leading, const CodeAddr& target) {
  Thread* t = CurThread();
  Frame* f = CurFrame();
  for (int k = 0; k < leading; ++k) PopCell();  // the leading arguments lie on top
  int argc = a.argc - leading;
  if (!target.valid() || target.offset >= target.code->size) {
    // No function to run: the arguments go, and the result is int 0.
    while (f->top > a.base) PopCell();
    if (!a.discard) PushInt(0);
    return kSelf;
  }
  OpenFrame(t, target, argc, a.discard);
  return kSelf;
}

BuiltinStatus load_library(Args& a) {
  std::string name = a.Text(1);
  RunLoadObject(name.c_str());
  Object* obj = ReadScriptObject(name.c_str());
  return CallWithRemaining(a, 1, ObjectEntry(obj));
}

CodeAddr FunctionIn(Object* obj, uint32_t hash) {
  CodeAddr target;
  while (!LookupFunction(hash, obj, &target))
    ScriptErrorAlways(SJ("関数 [%08X] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\nグループ指定(@～～)は正しく行われていますか？"),
                      hash);
  return target;
}

BuiltinStatus object_call_function(Args& a) {
  std::string name = a.Text(1);
  uint32_t hash = static_cast<uint32_t>(a.Raw(2));
  RunLoadObject(name.c_str());
  Object* obj = ReadScriptObject(name.c_str());
  return CallWithRemaining(a, 2, FunctionIn(obj, hash));
}

BuiltinStatus object_call_function_name(Args& a) {
  std::string name = a.Text(1);
  uint32_t hash = base::NameCrc32(a.Text(2));
  RunLoadObject(name.c_str());
  Object* obj = ReadScriptObject(name.c_str());
  return CallWithRemaining(a, 2, FunctionIn(obj, hash));
}

// Resets the calling thread and starts its frame 0 at the target with the
// remaining arguments, as a new thread would start.
BuiltinStatus JumpWithRemaining(Args& a, int leading, const CodeAddr& target) {
  Thread* t = CurThread();
  std::vector<Cell> args;
  for (int k = a.argc; k > leading; --k) {
    Cell c = a.cell(k);
    RetainCell(c);
    c.hash = 0;
    c.scope = kLocal;
    args.push_back(c);
  }
  ResetThread(t);
  for (const Cell& c : args) PushCell(c);
  PushInt(static_cast<int32_t>(args.size()));
  Frame* f = &t->frames[0];
  f->base = f->top;
  if (target.valid() && target.offset < target.code->size) SetFrameCode(f, target);
  g_vm.slice = kSliceYield;
  return kSelf;
}

BuiltinStatus object_jump(Args& a) {
  std::string name = a.Text(1);
  RunLoadObject(name.c_str());
  Object* obj = ReadScriptObject(name.c_str());
  CodeAddr entry = ObjectEntry(obj);
  if (!entry.valid()) ScriptError(SJ("[%s]実行関数が設定されていません。"), name.c_str());
  return JumpWithRemaining(a, 1, entry);
}

BuiltinStatus function_jump(Args& a) {
  CodeAddr target = FindFunction(static_cast<uint32_t>(a.Raw(1)));
  return JumpWithRemaining(a, 1, target);
}

BuiltinStatus program_restart(Args& a) {
  std::string name = a.Text(1);
  g_seams.set_next_script(name.c_str());
  RunLoadObject(name.c_str());
  for (Thread* t = g_vm.head; t; t = t->next)
    if (t->state == 0) t->state = 1;
  g_vm.slice = kSliceSwitch;
  return Done(0);
}

// --- event hooks ---

BuiltinStatus AddHook(Args& a, bool first) {
  EventHook h;
  h.owner = CurThread()->id;
  h.event = base::NameCrc32(a.Text(1));
  h.func = FindFunction(static_cast<uint32_t>(a.Raw(2)));
  h.permanent = g_vm.initialising;  // hooks of the initialiser live for the whole run
  if (first) g_vm.hooks.insert(g_vm.hooks.begin(), h);
  else g_vm.hooks.push_back(h);
  return Done(0);
}

BuiltinStatus hook_add_last(Args& a) { return AddHook(a, false); }
BuiltinStatus hook_add_first(Args& a) { return AddHook(a, true); }

BuiltinStatus hook_remove(Args& a) {
  uint32_t event = base::NameCrc32(a.Text(1));
  CodeAddr func;
  if (!LookupFunction(static_cast<uint32_t>(a.Raw(2)), CurFrame()->ip ? FindObjectAt(CurFrame()->ip) : nullptr, &func))
    return Done(0);
  int32_t owner = CurThread()->id;
  auto& hooks = g_vm.hooks;
  for (size_t i = 0; i < hooks.size();) {
    const EventHook& h = hooks[i];
    if (h.owner == owner && h.event == event && !h.permanent && h.func.code == func.code && h.func.offset == func.offset)
      hooks.erase(hooks.begin() + static_cast<long>(i));
    else
      ++i;
  }
  return Done(0);
}

BuiltinStatus CallHooks(Args& a, int leading, uint32_t event, int32_t owner) {
  for (int k = 0; k < leading; ++k) PopCell();
  RaiseEvent(event, a.argc - leading, !a.discard, owner);
  return kSelf;
}

BuiltinStatus hook_call(Args& a) { return CallHooks(a, 1, base::NameCrc32(a.Text(1)), -2); }

BuiltinStatus hook_call_thread(Args& a) {
  int32_t id = a.Int(1);
  if (id == -1) id = CurThread()->id;
  return CallHooks(a, 2, base::NameCrc32(a.Text(2)), id);
}

}  // namespace

void RegisterCallBuiltins() {
  RegisterBuiltin("get_variable", get_variable);
  RegisterBuiltin("find_variable", find_variable);
  RegisterBuiltin("set_variable", set_variable);
  RegisterBuiltin("load_library", load_library);
  RegisterBuiltin("call", load_library);
  RegisterBuiltin("object_call_function", object_call_function);
  RegisterBuiltin("object_call_function_name", object_call_function_name);
  RegisterBuiltin("object_jump", object_jump);
  RegisterBuiltin("function_jump", function_jump);
  RegisterBuiltin("program_restart", program_restart);
  RegisterBuiltin("hook_add_last", hook_add_last);
  RegisterBuiltin("hook_add_first", hook_add_first);
  RegisterBuiltin("hook_remove", hook_remove);
  RegisterBuiltin("hook_call", hook_call);
  RegisterBuiltin("hook_call_thread", hook_call_thread);
}

}  // namespace rt
