// The interpreter loop: one switch over the opcode table, executing a slice of
// one script thread until it yields, switches or asks to leave RunScripts.
//
// Bytecode is outside input. Every fetch checks that the instruction and its
// fixed operands lie inside the code block, variable-length operands are
// checked against the block's end, jump targets must land inside the block,
// and pops never reach below the frame's base. A violation is reported as a
// script error at the instruction and ends the thread.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/debugger.h"
#include "runtime/decode.h"
#include "runtime/error.h"
#include "runtime/object.h"
#include "runtime/opcodes.h"
#include "runtime/seams.h"
#include "runtime/vm.h"

namespace rt {
namespace {

using base::GetF32;
using base::GetI16;
using base::GetI32;
using base::GetU16;
using base::GetU32;

// Wrapping int arithmetic without undefined behaviour.
inline int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t Shl(int32_t a, int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(n) & 31)); }
inline int32_t Sar(int32_t a, int32_t n) { return a >> (static_cast<uint32_t>(n) & 31); }

int32_t IntDiv(int32_t u, int32_t t) {
  if (t == 0) return WrapMul(u, 10000);
  if (t == -1) return WrapSub(0, u);  // INT_MIN / -1 stays INT_MIN
  return u / t;
}
int32_t IntMod(int32_t u, int32_t t) {
  if (t == 0 || t == -1) return 0;
  return u % t;
}
float FloatDiv(float u, float t) { return t == 0.0f ? u / 0.00001f : u / t; }

// The meaning of every int two-operand instruction, written once: the general
// path, the fast path, fused pairs and compound assignments compute through
// it. Called with a constant op it folds to the one operation.
inline int32_t IntArith(uint16_t op, int32_t a, int32_t b) {
  switch (op) {
    case OP_mul_i: return WrapMul(a, b);
    case OP_div_i: return IntDiv(a, b);
    case OP_mod_i: return IntMod(a, b);
    case OP_add_i: return WrapAdd(a, b);
    case OP_sub_i: return WrapSub(a, b);
    case OP_shr_i: return Sar(a, b);
    case OP_shl_i: return Shl(a, b);
    case OP_le_i: return a <= b;
    case OP_lt_i: return a < b;
    case OP_ge_i: return a >= b ? -1 : 0;
    case OP_gt_i: return a > b;
    case OP_eq_i: return a == b;
    case OP_ne_i: return a != b;
    case OP_xor_i: return a ^ b;
    case OP_land: return a != 0 && b != 0;
    case OP_lor: return a != 0 || b != 0;
    case OP_and_i: return a & b;
    case OP_or_i: return a | b;
  }
  return 0;
}

// An int variable's value after its read's increment mode (1 and 3 step up,
// 2 and 4 down, wrapping).
inline int32_t IntStep(int32_t v, int inc) {
  if (inc == 1 || inc == 3) return IntArith(OP_add_i, v, 1);
  if (inc == 2 || inc == 4) return IntArith(OP_sub_i, v, 1);
  return v;
}

// The two-operand instruction an int compound assignment to a variable or an
// element applies (given its keeping form), 0 for the others. Division by 0
// and remainder by 0 or -1 are the two-operand instructions' own.
constexpr uint16_t CompoundArith(uint16_t keep) {
  switch (keep) {
    case OP_mulset_i: return OP_mul_i;
    case OP_divset_i: return OP_div_i;
    case OP_modset_i: return OP_mod_i;
    case OP_addset_i: return OP_add_i;
    case OP_subset_i: return OP_sub_i;
    case OP_shlset_i: return OP_shl_i;
    case OP_shrset_i: return OP_shr_i;
    case OP_andset_i: return OP_and_i;
    case OP_xorset_i: return OP_xor_i;
    case OP_orset_i: return OP_or_i;
    case OP_emulset_i: return OP_mul_i;
    case OP_edivset_i: return OP_div_i;
    case OP_emodset_i: return OP_mod_i;
    case OP_eaddset_i: return OP_add_i;
    case OP_esubset_i: return OP_sub_i;
    case OP_eshlset_i: return OP_shl_i;
    case OP_eshrset_i: return OP_shr_i;
    case OP_eandset_i: return OP_and_i;
    case OP_exorset_i: return OP_xor_i;
    case OP_eorset_i: return OP_or_i;
  }
  return 0;
}

// Numeric views of a cell for arithmetic. Ints and floats use their payload;
// references (never produced by well-formed code here) read as 0.
inline int32_t AsInt(const Cell& c) { return IsRefKind(c.kind) ? 0 : c.i; }
inline float AsFloat(const Cell& c) {
  if (c.kind == kFloat) return c.f;
  if (c.kind == kInt) return static_cast<float>(c.i);
  return 0.0f;
}
inline const char* AsText(const Cell& c) { return c.kind == kString && c.s ? c.s->text : ""; }

Str* ConcatText(const char* a, const char* b) { return NewStrJoin(a, std::strlen(a), b, std::strlen(b)); }

// Replaces a cell's value, releasing what it referred to.
inline void SetInt(Cell& c, int32_t v) {
  if (IsRefKind(c.kind)) ReleaseCell(c);
  c.kind = kInt;
  c.i = v;
}
inline void SetFloat(Cell& c, float v) {
  if (IsRefKind(c.kind)) ReleaseCell(c);
  c.kind = kFloat;
  c.f = v;
}

// The state of one executing slice: the thread, its current frame and the
// code block the frame runs in.
struct Exec {
  Thread* t;
  Frame* f;
  uint8_t* op_start;  // the instruction being executed (for fault reports)
};

// --- faults ---

void Fault(Exec& x, const char* what) {
  x.f->ip = x.op_start;
  BytecodeFault(what);
}

// What an instruction that does not decode is reported as.
const char* DecodeFault(DecodeStatus status, OperandForm form) {
  switch (status) {
    case DecodeStatus::kPastEnd: return "ran past the end of the code";
    case DecodeStatus::kBadStringLength: return "bad string length";
    case DecodeStatus::kTruncatedItems: return form == kFormTable ? "truncated jump table" : "truncated instruction";
    default: return "truncated instruction";
  }
}

// True when the frame holds at least n cells above its base.
inline bool Need(Exec& x, int n) {
  if (x.f->top - x.f->base >= n) return true;
  Fault(x, "stack underflow");
  return false;
}

// Jump relative to the byte after the operand; false (after a fault) when
// the target lies outside the block.
inline bool Jump(Exec& x, int32_t offset) {
  const uint8_t* b = x.f->code->bytes;
  int64_t target = static_cast<int64_t>(x.f->ip - b) + offset;
  if (target < 0 || target > static_cast<int64_t>(x.f->code->size)) {
    Fault(x, "jump target outside the object");
    return false;
  }
  x.f->ip = const_cast<uint8_t*>(b) + target;
  return true;
}

// The address a relative offset names, or null (after a fault) when outside.
inline uint8_t* Target(Exec& x, int32_t offset) {
  uint8_t* b = x.f->code->bytes;
  int64_t target = static_cast<int64_t>(x.f->ip - b) + offset;
  if (target < 0 || target > static_cast<int64_t>(x.f->code->size)) {
    Fault(x, "jump target outside the object");
    return nullptr;
  }
  return b + target;
}

inline Cell& Top(Exec& x) { return x.t->stack[x.f->top - 1]; }
inline Cell& Under(Exec& x) { return x.t->stack[x.f->top - 2]; }
inline void Drop(Exec& x) {
  Cell& c = x.t->stack[--x.f->top];
  if (IsRefKind(c.kind)) ReleaseCell(c);
}

// --- two-operand operations ---

void BinaryInt(Exec& x, uint16_t op) {
  Cell& u = Under(x);
  int32_t r = IntArith(op, AsInt(u), AsInt(Top(x)));
  Drop(x);
  SetInt(u, r);
}

void BinaryFloat(Exec& x, uint16_t op) {
  Cell& u = Under(x);
  float a = AsFloat(u), b = AsFloat(Top(x));
  Drop(x);
  switch (op) {
    case OP_mul_f: SetFloat(u, a * b); break;
    case OP_div_f: SetFloat(u, FloatDiv(a, b)); break;
    case OP_add_f: SetFloat(u, a + b); break;
    case OP_sub_f: SetFloat(u, a - b); break;
    case OP_le_f: SetInt(u, a <= b); break;
    case OP_lt_f: SetInt(u, a < b ? -1 : 0); break;
    case OP_ge_f: SetInt(u, a >= b ? -1 : 0); break;
    case OP_gt_f: SetInt(u, a > b); break;
    case OP_eq_f: SetInt(u, a == b); break;
    case OP_ne_f: SetInt(u, a != b); break;
  }
}

void BinaryString(Exec& x, uint16_t op) {
  Cell& u = Under(x);
  Cell& t = Top(x);
  if (op == OP_add_s) {
    Str* joined = ConcatText(AsText(u), AsText(t));
    Drop(x);
    ReleaseCell(u);
    u.kind = kString;
    u.s = joined;
    return;
  }
  int c = CompareText(AsText(u), AsText(t));
  int32_t r = 0;
  switch (op) {
    case OP_le_s: r = c <= 0; break;
    case OP_lt_s: r = c < 0; break;
    case OP_ge_s: r = c >= 0; break;
    case OP_gt_s: r = c > 0; break;
    case OP_eq_s: r = c == 0; break;
    case OP_ne_s: r = c != 0; break;
  }
  Drop(x);
  SetInt(u, r);
}

void BinaryIdentity(Exec& x, uint16_t op) {
  Cell& u = Under(x);
  Cell& t = Top(x);
  bool same = IsRefKind(u.kind) && IsRefKind(t.kind) ? u.a == t.a : u.i == t.i;
  bool want_same = op <= OP_eq_sa;
  Drop(x);
  SetInt(u, same == want_same);
}

// --- variables ---

// Finds the variable an instruction names, creating it with its default value
// when it does not exist. kind is the kind to create.
Cell* FindOrCreate(Exec& x, uint32_t hash, int scope, int kind, int16_t* hint) {
  if (scope == kLocal) {
    int32_t idx = x.f->base + *hint;
    if (idx < 0 || idx >= x.f->top) {
      Fault(x, "local variable slot outside the frame");
      return nullptr;
    }
    return &x.t->stack[idx];
  }
  if (scope > kLocal) {
    Fault(x, "bad variable scope");
    return nullptr;
  }
  Cell* v = FindVariable(hash, scope, hint);
  if (v) return v;
  Cell c;
  c.hash = hash;
  c.kind = static_cast<int16_t>(kind);
  c.scope = static_cast<int16_t>(scope);
  c.s = nullptr;
  MakeDefault(c);
  return StoreVariable(c, hint);
}

// The hint slot of a variable instruction (operand bytes 6..7), written in place.
struct HintSlot {
  uint8_t* p;
  int16_t v;
  int16_t old;
  explicit HintSlot(uint8_t* at) : p(at), v(GetI16(at)), old(v) {}
  ~HintSlot() {
    if (v != old) base::PutI16(p, v);
  }
};

void KindError() {
  ScriptError(SJ("発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？"));
}

// Increment and unary modes of 0x802 / 0x837 on an int or float slot.
template <typename T>
T StepValue(T v, int inc, bool* pre, bool* changed) {
  *changed = inc >= 1 && inc <= 4;
  *pre = inc == 1 || inc == 2;
  if (inc == 1 || inc == 3) return v + static_cast<T>(1);
  if (inc == 2 || inc == 4) return v - static_cast<T>(1);
  return v;
}

void PushNumber(Exec& x, const Cell& src, int unary) {
  Cell* c = PushSlot();
  x.f = CurFrame();
  *c = src;
  c->hash = 0;
  c->scope = kLocal;
  if (c->kind == kInt) {
    if (unary == 1) c->i = WrapSub(0, c->i);
    else if (unary == 2) c->i = c->i == 0;
    else if (unary == 3) c->i = ~c->i;
  } else if (c->kind == kFloat) {
    if (unary == 1) c->f = -c->f;
  }
}

// Reads int/float value v (a variable cell or array slot) with the modes.
void LoadScalar(Exec& x, int32_t* slot, bool is_float, int inc, int unary) {
  bool pre, changed;
  Cell out = IntCell(0);
  if (is_float) {
    float old;
    std::memcpy(&old, slot, 4);
    float nv = StepValue(old, inc, &pre, &changed);
    if (changed) std::memcpy(slot, &nv, 4);
    out = FloatCell(pre ? nv : old);
  } else {
    int32_t old = *slot;
    int32_t nv = IntStep(old, inc);
    StepValue(0, inc, &pre, &changed);
    if (changed) *slot = nv;
    out = IntCell(pre ? nv : old);
  }
  PushNumber(x, out, unary);
}

void OpLoad(Exec& x, const uint8_t* o) {
  uint16_t flags = GetU16(o);
  uint32_t hash = GetU32(o + 2);
  HintSlot hint(const_cast<uint8_t*>(o + 6));
  int kind = FlagKind(flags), scope = FlagScope(flags);
  Cell* v = FindOrCreate(x, hash, scope, kind, &hint.v);
  if (!v) return;
  if (v->kind != kind && !(kind == kFloat && v->kind == kInt)) {
    KindError();
    v = FindOrCreate(x, hash, scope, kind, &hint.v);
    if (!v) return;
  }
  if (v->kind == kInt || v->kind == kFloat) {
    // A float request on a stored int uses the payload unchanged.
    LoadScalar(x, &v->i, kind == kFloat && v->kind == kFloat, FlagIncMode(flags), FlagUnary(flags));
    if (kind == kFloat) Top(x).kind = kFloat;
    return;
  }
  Cell c = *v;
  RetainCell(c);
  c.hash = 0;
  c.scope = kLocal;
  PushCell(c);
  x.f = CurFrame();
}

// Pops n indices (innermost on top) into idx[0..n) with idx[0] outermost.
bool PopIndices(Exec& x, int n, int32_t* idx) {
  if (n < 1) {
    Fault(x, "array access without indices");
    return false;
  }
  for (int k = n - 1; k >= 0; --k) {
    idx[k] = AsInt(Top(x));
    Drop(x);
  }
  return true;
}

// The array an element instruction names, with the checks of the machine;
// null after an error that leaves nothing to operate on.
Arr* ElementArray(Exec& x, uint16_t flags, uint32_t hash, int16_t* hint) {
  int akind = FlagKind(flags) + 3;
  if (akind > kStringArray) {
    Fault(x, "bad array kind");
    return nullptr;
  }
  int scope = FlagScope(flags);
  if (scope > kLocal) {
    Fault(x, "bad variable scope");
    return nullptr;
  }
  Cell* v = scope == kLocal ? FindOrCreate(x, hash, scope, akind, hint) : FindVariable(hash, scope, hint);
  if (!v && scope != kLocal) {
    ScriptError(SJ("Array : イニシャライズされていない配列を参照しました"));
    v = FindOrCreate(x, hash, scope, akind, hint);
  }
  if (!v) return nullptr;
  if (v->kind != akind) {
    KindError();
    return nullptr;
  }
  if (v->a->dim_a == 0) {
    ScriptError(SJ("配列が初期化されていません。"));
    return nullptr;
  }
  return v->a;
}

void OpLoadElement(Exec& x, const uint8_t* o) {
  uint16_t flags = GetU16(o);
  HintSlot hint(const_cast<uint8_t*>(o + 6));
  int32_t idx[3];
  if (!PopIndices(x, FlagIndices(flags), idx)) return;
  Arr* a = ElementArray(x, flags, GetU32(o + 2), &hint.v);
  if (!a) {
    // Nothing to read: the element's default value stands in.
    if (x.t->state >= 0) {
      if (FlagKind(flags) == kString) PushString("");
      else if (FlagKind(flags) == kFloat) PushFloat(0.0f);
      else PushInt(0);
    }
    x.f = CurFrame();
    return;
  }
  int32_t e = ArrayIndex(a, FlagIndices(flags), idx);
  if (a->kind == kStringArray) {
    Retain(a->strs[e]);
    PushStr(a->strs[e]);
    x.f = CurFrame();
    return;
  }
  LoadScalar(x, &a->ints[e], a->kind == kFloatArray, FlagIncMode(flags), FlagUnary(flags));
}

// Assignment to a variable (0x1b0..0x200, and the popping forms).
void OpAssign(Exec& x, uint16_t op, const uint8_t* o) {
  bool pop = kProps.op[op].pops_result;
  uint16_t base_op = KeepForm(op);
  uint16_t flags = GetU16(o);
  uint32_t hash = GetU32(o + 2);
  HintSlot hint(const_cast<uint8_t*>(o + 6));
  int scope = FlagScope(flags);
  if (scope > kLocal) return Fault(x, "bad variable scope");
  Cell& t = Top(x);
  switch (base_op) {
    case OP_set_i:
      if (t.kind == kFloat) SetInt(t, FloatToInt(t.f));
      break;
    case OP_set_f:
      if (t.kind == kInt) SetFloat(t, static_cast<float>(t.i));
      break;
    case OP_set_s: case OP_set_ia: case OP_set_fa: case OP_set_sa:
      break;
    default: {
      // Compound: the variable's old value with T, into T's payload.
      int create_kind = base_op == OP_addset_s ? static_cast<int>(kString) : t.kind;
      if (IsArrayKind(create_kind)) create_kind = kInt;
      Cell* v = FindOrCreate(x, hash, scope, create_kind, &hint.v);
      if (!v) return;
      Cell& top = Top(x);
      if (base_op == OP_addset_s) {
        Str* old = v->kind == kString ? v->s : nullptr;
        Str* joined = NewStr(old ? old->text : "");
        Str* add = NewStr(AsText(top));
        Str* both = NewStrConcat(joined, add);
        Release(joined);
        Release(add);
        ReleaseCell(top);
        top.kind = kString;
        top.s = both;
        break;
      }
      int32_t vi = AsInt(*v);
      float vf;
      std::memcpy(&vf, &vi, 4);  // a float form on a stored int uses its payload
      int32_t ti = AsInt(top);
      float tf = AsFloat(top);
      int32_t ri = 0;
      float rf = 0;
      bool is_float = false;
      switch (base_op) {
        case OP_mulset_f: rf = vf * tf; is_float = true; break;
        case OP_divset_f: rf = FloatDiv(vf, tf); is_float = true; break;
        case OP_modset_i: if (ti == 0) { SetInt(top, 0); goto done_no_store; } ri = IntMod(vi, ti); break;
        case OP_addset_f: rf = vf + tf; is_float = true; break;
        case OP_subset_f: rf = vf - tf; is_float = true; break;
        default:
          if (!CompoundArith(base_op)) return Fault(x, "undefined assignment");
          ri = IntArith(CompoundArith(base_op), vi, ti);
          break;
      }
      // T keeps its kind and takes the result's bits.
      if (IsRefKind(top.kind)) ReleaseCell(top);
      if (is_float) std::memcpy(&top.i, &rf, 4);
      else top.i = ri;
      break;
    }
  }
  {
    Cell& top = Top(x);
    top.hash = hash;
    top.scope = static_cast<int16_t>(scope);
    if (scope == kLocal) {
      int32_t idx = x.f->base + hint.v;
      if (idx < 0 || idx >= x.f->top - 1) return Fault(x, "local variable slot outside the frame");
      Cell& dst = x.t->stack[idx];
      Cell src = top;
      if (!pop) RetainCell(src);
      ReleaseCell(dst);
      dst = src;
    } else {
      Cell src = top;
      if (!pop) RetainCell(src);
      StoreVariable(src, &hint.v);
    }
    if (pop) --x.f->top;  // the reference moved into the variable
    else { top.hash = 0; top.scope = kLocal; }
    return;
  }
done_no_store:
  if (pop) Drop(x);
}

// Assignment to an array element (0x270..0x2c0, and the popping forms).
void OpAssignElement(Exec& x, uint16_t op, const uint8_t* o) {
  bool pop = kProps.op[op].pops_result;
  uint16_t base_op = KeepForm(op);
  uint16_t flags = GetU16(o);
  HintSlot hint(const_cast<uint8_t*>(o + 6));
  int32_t idx[3];
  if (!PopIndices(x, FlagIndices(flags), idx)) return;
  Arr* a = ElementArray(x, flags, GetU32(o + 2), &hint.v);
  x.f = CurFrame();
  if (x.t->state < 0) return;
  if (!a) {
    if (pop) Drop(x);
    return;
  }
  bool string_op = base_op == OP_eset_s || base_op == OP_eaddset_s;
  if (string_op != (a->kind == kStringArray)) return Fault(x, "element operation does not fit the array kind");
  int32_t e = ArrayIndex(a, FlagIndices(flags), idx);
  Cell& t = Top(x);
  if (string_op) {
    Str* s;
    if (base_op == OP_eset_s) {
      s = t.kind == kString ? t.s : nullptr;
      if (s) Retain(s);
      else s = EmptyStr();
      Release(a->strs[e]);
      a->strs[e] = s;
    } else {
      Str* add = NewStr(AsText(t));
      s = NewStrConcat(a->strs[e], add);
      Release(add);
      Release(a->strs[e]);
      a->strs[e] = s;
      Retain(s);
      ReleaseCell(t);
      t.kind = kString;
      t.s = s;
    }
  } else {
    int32_t& ei = a->ints[e];
    float ef;
    std::memcpy(&ef, &ei, 4);
    int32_t ti = AsInt(t);
    float tf = AsFloat(t);
    auto put_f = [&](float v) { std::memcpy(&ei, &v, 4); };
    switch (base_op) {
      case OP_eset_i: case OP_eset_f: ei = t.i; break;  // the payload unchanged
      case OP_emulset_f: put_f(ef * tf); break;
      case OP_edivset_f: put_f(tf == 0.0f ? ef * 10000.0f : ef / tf); break;
      case OP_eaddset_f: put_f(ef + tf); break;
      case OP_esubset_f: put_f(ef - tf); break;
      default:
        if (!CompoundArith(base_op)) return Fault(x, "undefined element assignment");
        ei = IntArith(CompoundArith(base_op), ei, ti);
        if (base_op == OP_emulset_i) SetInt(t, ei);  // the product also replaces T
        break;
    }
  }
  if (pop) Drop(x);
}

// --- calls ---

// Call cache: the instruction's 32-bit slot holds an index + 1 into this
// table. An entry is trusted only when it was made for this hash, from this
// code block, and no object was reloaded since.
struct CallTarget {
  uint32_t hash;
  const CodeBlock* caller;
  CodeAddr target;
  uint32_t epoch;
};
std::vector<CallTarget> g_call_targets;

// The cached target of a call instruction, or null when the slot holds none
// that is still good for this hash and this calling code.
const CallTarget* CachedCall(const uint8_t* cache_slot, uint32_t hash, const CodeBlock* caller) {
  uint32_t slot = GetU32(cache_slot);
  if (slot == 0 || slot > g_call_targets.size()) return nullptr;
  const CallTarget& c = g_call_targets[slot - 1];
  return c.hash == hash && c.caller == caller && c.epoch == CodeEpoch() ? &c : nullptr;
}

void RememberCall(uint8_t* cache_slot, uint32_t hash, const CodeBlock* caller, const CodeAddr& target) {
  if (g_call_targets.size() >= 0x7FFFFFFF) return;
  g_call_targets.push_back({hash, caller, target, CodeEpoch()});
  base::PutU32(cache_slot, static_cast<uint32_t>(g_call_targets.size()));
}

// Takes back a frame opened for a call that cannot go on: the caller's
// arguments and argc cell are its own again.
void CloseOpenedFrame(Exec& x, int argc) {
  --x.t->depth;
  x.f = CurFrame();
  x.f->top += argc + 1;
}

void OpCall(Exec& x, bool discard, const Instruction& ins) {
  uint16_t argc = ins.Argc();
  if (const CallTarget* c = CachedCall(ins.CacheSlot(), ins.Hash(), x.f->code)) {
    if (c->target.offset >= c->target.code->size) return Fault(x, "call target outside the object");
    x.f = OpenFrame(x.t, c->target, argc, discard);
    return;
  }
  // The lookup runs from the new frame, which starts at the caller's place:
  // an unknown function is reported one level deeper than the call.
  const CodeBlock* caller = x.f->code;
  CodeAddr here{x.f->code, static_cast<uint32_t>(x.f->ip - x.f->code->bytes)};
  Frame* callee = OpenFrame(x.t, here, argc, discard);
  x.f = callee;
  CodeAddr target = FindFunction(ins.Hash());
  RememberCall(ins.CacheSlot(), ins.Hash(), caller, target);
  if (target.offset >= target.code->size) {
    CloseOpenedFrame(x, argc);
    return Fault(x, "call target outside the object");
  }
  SetFrameCode(callee, target);
}

void OpArgs(Exec& x, const Instruction& ins) {
  uint16_t n = ins.count;
  const uint8_t* kinds = ins.items;
  int32_t argc_idx = x.f->base - 1;
  int32_t argc = argc_idx >= 1 && x.t->stack[argc_idx].kind == kInt ? x.t->stack[argc_idx].i : 0;
  if (argc < n) {
    ScriptError(SJ("関数のパラメータが不足しています。"));
    for (int k = n - 1; k >= 0; --k) {
      Cell* c = PushSlot();
      *c = IntCell(0);
      c->kind = static_cast<int16_t>(kinds[k] <= kStringArray ? kinds[k] : 0);
      MakeDefault(*c);
    }
    PushInt(n);
    x.f = CurFrame();
    x.f->base = x.f->top;
    return;
  }
  for (int i = 1; i <= n; ++i) {
    int32_t at = x.f->base - 1 - i;
    if (at < 1) break;
    if (x.t->stack[at].kind != kinds[i - 1])
      ScriptError(SJ("関数のパラメータが(%d個中、%d番目)間違っています。"), n, i);
  }
}

void OpLocals(Exec& x, const Instruction& ins) {
  uint16_t n = ins.count;
  const uint8_t* kinds = ins.items;
  for (int k = 0; k < n; ++k) {
    Cell* c = PushSlot();
    *c = IntCell(0);
    c->kind = static_cast<int16_t>(kinds[k] <= kStringArray ? kinds[k] : 0);
    MakeDefault(*c);
  }
  x.f = CurFrame();
}

}  // namespace

// Return (0x82b), also used when a frame has no instruction pointer.
void DoReturn(Thread* t) {
  for (;;) {
    Frame* f = &t->frames[t->depth];
    if (f->return_redirect) {
      f->ip = f->return_redirect;
      f->return_redirect = nullptr;
      return;
    }
    if (t->depth == 0) {
      if (t->state == 0) t->state = 1;
      else if (t->state == 2) t->state = 3;
      else if (t->state == 4) t->state = -1;
      if ((t->state == 1 || t->state == 3) && f->ip) RunAgain(f);
      g_vm.slice = kSliceSwitch;
      return;
    }
    int32_t a = f->top;
    Frame* caller = &t->frames[t->depth - 1];
    int32_t i = caller->top;
    --t->depth;
    if (!caller->discard) {
      Cell result = a - 1 >= i ? t->stack[a - 1] : IntCell(0);
      for (int32_t k = a - 2; k >= i; --k) ReleaseCell(t->stack[k]);
      t->stack[i] = result;
      caller->top = i + 1;
    } else {
      for (int32_t k = a - 1; k >= i; --k) ReleaseCell(t->stack[k]);
      caller->top = i;
    }
    if (caller->ip) return;
  }
}

namespace {

void OpSwitchCompare(Exec& x, uint16_t op, int32_t offset) {
  Cell* v = FindVariable(0x11F91FD3u, kThreadScope, nullptr);
  Cell& t = Top(x);
  int c;
  if (t.kind == kString) c = CompareText(AsText(t), v ? AsText(*v) : "");
  else if (t.kind == kFloat) {
    float a = t.f, b = v ? AsFloat(*v) : 0.0f;
    c = a < b ? -1 : a > b ? 1 : 0;
  } else {
    int32_t a = AsInt(t), b = v ? AsInt(*v) : 0;
    c = a < b ? -1 : a > b ? 1 : 0;
  }
  bool match = false;
  switch (op) {
    case OP_case_eq: match = c == 0; break;
    case OP_case_gt: match = c > 0; break;
    case OP_case_lt: match = c < 0; break;
    case OP_case_le: match = c <= 0; break;
    case OP_case_ge: match = c >= 0; break;
  }
  if (!match) Jump(x, offset);
}

void OpSwitch(Exec& x, int32_t offset) {
  Cell src = Top(x);
  src.hash = 0x11F91FD3u;
  src.scope = kThreadScope;
  --x.f->top;  // the reference moves into the switch value
  Cell* v = FindVariable(src.hash, kThreadScope, nullptr);
  if (v) {
    ReleaseCell(*v);
    *v = src;
  } else {
    AppendVariable(&x.t->vars, src);
  }
  Jump(x, offset);
}

// Target instructions: set the target; when the latch is already set, jump.
void OpTarget(Exec& x, uint16_t op, int32_t offset) {
  uint8_t* target = Target(x, offset);
  if (!target) return;
  auto arm = [&](uint8_t** slot, int latch) {
    *slot = target;
    if (x.t->latch[latch]) {
      x.f->ip = target;
      *slot = nullptr;
      x.f->wait_deadline = 0;
      x.f->wait_frame = 0;
      x.t->latch[latch] = 0;
      return true;
    }
    return false;
  };
  switch (op) {
    case OP_on_decide: arm(&x.f->decide_target, kLatchDecide); break;
    case OP_on_skip: arm(&x.f->skip_target, kLatchSkip); break;
    case OP_on_cancel: arm(&x.f->cancel_target, kLatchCancel); break;
    case OP_on_any:
      x.f->decide_target = x.f->skip_target = x.f->cancel_target = target;
      if (!arm(&x.f->decide_target, kLatchDecide) && !arm(&x.f->skip_target, kLatchSkip))
        arm(&x.f->cancel_target, kLatchCancel);
      break;
  }
}

void OpTakeDeferred(Exec& x) {
  for (int d = x.t->depth; d >= 0; --d) {
    Frame& fr = x.t->frames[d];
    if (fr.deferred_target && fr.ip && fr.deferred_target > fr.ip) {
      fr.ip = fr.deferred_target;
      fr.deferred_target = nullptr;
      fr.wait_deadline = 0;
      fr.wait_frame = 0;
      return;
    }
  }
}

void OpJumpTable(Exec& x, const Instruction& ins) {
  int n = ins.count;
  int32_t i = AsInt(Top(x));
  Drop(x);
  if (i < 0 || i >= n) i = n - 1;
  x.f->ip = ins.items + 4 * i + 4;  // an entry counts from its own end
  Jump(x, ins.Entry(i));
}

void OpPushString(Exec& x, const Instruction& ins) {
  // The count includes the terminating zero; a text without it is cut to
  // count - 1 bytes.
  size_t len = ins.count == 0 ? 0 : static_cast<size_t>(ins.count - 1);
  Str* s = NewStrBytes(reinterpret_cast<const char*>(ins.items), len);
  PushStr(s);
  x.f = CurFrame();
}

void OpLineOf(Thread* t, Frame* f, uint16_t line) {
  f->line = line;
  g_seams.mark_line(t, f);
  if (DebuggerAttached()) DebuggerLine(t, f);
}

void OpLine(Exec& x, uint16_t line) { OpLineOf(x.t, x.f, line); }


// --- the fast path ---
//
// The instructions that dominate running scripts (constants, int variables
// found through their hint, int arithmetic and comparisons, jumps) run here
// with the instruction pointer and the stack top in registers. Anything this
// loop does not handle exactly as the general path would (other kinds, a
// missing variable, a full stack, a bad operand) leaves it to the general
// path, which then executes that one instruction.

// The variable an int/float instruction names when it exists and its hint
// (or slot) is current; null otherwise.
inline Cell* FastVar(Cell* stack, int32_t base, int32_t limit, int scope, const uint8_t* o) {
  int16_t hint = GetI16(o + 6);
  if (scope == kLocal) {
    int32_t idx = base + hint;
    return idx >= 0 && idx < limit ? &stack[idx] : nullptr;
  }
  if (scope != kGame && scope != kEternal) return nullptr;
  VarTable& tab = scope == kGame ? g_vm.game : g_vm.eternal;
  if (hint < 0 || hint >= tab.count || tab.cells[hint].hash != GetU32(o + 2)) return nullptr;
  return &tab.cells[hint];
}

// The fast path's own dense numbering of the opcodes it handles, so that its
// switch compiles to one table jump.
enum FastOp : uint8_t {
  F_none, F_push_i, F_load, F_set_i, F_add_i, F_sub_i, F_mul_i, F_lt_i, F_le_i, F_gt_i, F_ge_i,
  F_eq_i, F_ne_i, F_and_i, F_or_i, F_xor_i, F_jmp, F_jt, F_jf, F_pop, F_call, F_ret, F_args, F_line,
  F_setop, kFastOps
};
static_assert(kFastOps <= 32, "the fusion table keeps one bit per fast opcode");

struct FastTable {
  uint8_t op[65536] = {};  // every 16-bit code, so the lookup needs no bounds check
  FastTable() {
    op[OP_push_i] = F_push_i;
    op[OP_load] = F_load;
    op[OP_set_i] = op[OP_set_i_pop] = F_set_i;
    op[OP_add_i] = F_add_i;
    op[OP_sub_i] = F_sub_i;
    op[OP_mul_i] = F_mul_i;
    op[OP_lt_i] = F_lt_i;
    op[OP_le_i] = F_le_i;
    op[OP_gt_i] = F_gt_i;
    op[OP_ge_i] = F_ge_i;
    op[OP_eq_i] = F_eq_i;
    op[OP_ne_i] = F_ne_i;
    op[OP_and_i] = F_and_i;
    op[OP_or_i] = F_or_i;
    op[OP_xor_i] = F_xor_i;
    op[OP_jmp] = F_jmp;
    op[OP_jt] = F_jt;
    op[OP_jf] = F_jf;
    op[OP_pop] = F_pop;
    op[OP_call] = op[OP_callp] = F_call;
    op[OP_ret] = F_ret;
    op[OP_args] = F_args;
    op[OP_line] = F_line;
    for (uint16_t keep : {OP_mulset_i, OP_divset_i, OP_addset_i, OP_subset_i, OP_shlset_i, OP_shrset_i, OP_andset_i,
                          OP_xorset_i, OP_orset_i})
      op[keep] = op[PopForm(keep)] = F_setop;
  }
};
const FastTable g_fast;

// The fused pairs of the opcode table: for every second instruction, one bit
// per fast opcode that may run fused with it. Empty while fusion is off.
struct FuseTable {
  uint32_t firsts[kOpcodeLimit] = {};
};
FuseTable MakeFuseTable(bool on) {
  FuseTable t;
  if (!on) return t;
#define VELNOR_FUSE_PAIR(first, second) t.firsts[OP_##second] |= 1u << g_fast.op[OP_##first];
  VELNOR_FUSED_PAIRS(VELNOR_FUSE_PAIR)
#undef VELNOR_FUSE_PAIR
  return t;
}
bool FusionWanted() {
  const char* v = std::getenv("VELNOR_FUSION");
  return !(v && std::strcmp(v, "0") == 0);
}
FuseTable g_fuse = MakeFuseTable(FusionWanted());

// True when the instruction at `next` runs fused after fast opcode `first`.
inline bool Fuses(uint8_t first, uint16_t next) {
  return next < kOpcodeLimit && (g_fuse.firsts[next] >> first & 1u) != 0;
}

// The longest fixed-size instruction the fast path handles. Within this
// distance of the end of the code everything takes the general path, which
// decodes each instruction against the end.
constexpr int kFastMargin = FixedLength(OP_call);
// The fast path also reads the opcode after a constant or a variable read.
static_assert(FixedLength(OP_push_i) + 2 <= kFastMargin && FixedLength(OP_load) + 2 <= kFastMargin);
// Lengths of the fixed-size instructions the fast path steps over.
constexpr int kLenNone = FixedLength(OP_add_i);
constexpr int kLenPushI = FixedLength(OP_push_i);
constexpr int kLenVar = FixedLength(OP_load);
constexpr int kLenJump = FixedLength(OP_jmp);
constexpr int kLenLine = FixedLength(OP_line);
constexpr int kLenCall = FixedLength(OP_call);
static_assert(FixedLength(OP_set_i) == kLenVar && FixedLength(OP_pop) == kLenNone);

// A call whose cached target is still valid, through the same OpenFrame as
// OpCall. False when the general path must resolve it. Kept out of the loop's
// body, whose other handlers run faster when it stays small.
[[gnu::noinline]] bool FastCall(Thread* t, Frame* f, uint8_t* ip, int32_t top) {
  const CallTarget* c = CachedCall(ip + 6, GetU32(ip + 2), f->code);
  uint16_t argc = GetU16(ip + 10);
  if (!c || c->target.offset >= c->target.code->size || top - f->base < argc) return false;
  f->ip = ip + kLenCall;
  f->top = top;
  OpenFrame(t, c->target, argc, GetU16(ip) == OP_callp);
  return true;
}

// A return to a caller that goes on running: the same protocol as DoReturn.
// False when the general path must handle it (redirects, the outermost
// frame, a caller without instruction pointer, no result).
inline bool FastReturn(Thread* t, Frame* f, int32_t top) {
  if (f->return_redirect || t->depth == 0) return false;
  Frame* caller = &t->frames[t->depth - 1];
  int32_t i = caller->top;
  if (!caller->ip || top - 1 < i) return false;
  Cell* stack = t->stack;
  if (!caller->discard) {
    Cell result = stack[top - 1];
    for (int32_t k = top - 2; k >= i; --k)
      if (IsRefKind(stack[k].kind)) ReleaseCell(stack[k]);
    stack[i] = result;
    caller->top = i + 1;
  } else {
    for (int32_t k = top - 1; k >= i; --k)
      if (IsRefKind(stack[k].kind)) ReleaseCell(stack[k]);
    caller->top = i;
  }
  --t->depth;
  return true;
}

// The argument check when the count and every kind are right.
inline bool FastArgs(Thread* t, Frame* f, const uint8_t* ip, const uint8_t* end) {
  uint16_t n = GetU16(ip + 2);
  if (end - ip < FixedLength(OP_args) + n) return false;
  int32_t argc_at = f->base - 1;
  if (argc_at < 1 || t->stack[argc_at].kind != kInt || t->stack[argc_at].i < n || argc_at - n < 0) return false;
  for (int i = 1; i <= n; ++i)
    if (t->stack[argc_at - i].kind != ip[3 + i]) return false;
  return true;
}

void RunFast(Thread* t, Frame* f) {
  for (;;) {
    uint8_t* ip = f->ip;
    uint8_t* const begin = f->code->bytes;
    const uint8_t* const end = begin + f->code->size;
    const uint8_t* const fast_end = end - kFastMargin;
    Cell* const stack = t->stack;
    int32_t top = f->top;
    const int32_t base = f->base;
    const int32_t push_limit = t->stack_cap - 8;  // a push at or above this grows the stack first
#define BINARY_INT(name)                                                                    \
  {                                                                                         \
    if (top - base < 2 || (stack[top - 1].kind | stack[top - 2].kind) != kInt) goto out;    \
    stack[top - 2].i = IntArith(OP_##name, stack[top - 2].i, stack[top - 1].i);             \
    --top;                                                                                  \
    ip += kLenNone;                                                                         \
    NEXT();                                                                                 \
  }
#define COMPARE_INT(name)                                                                   \
  {                                                                                         \
    if (top - base < 2 || (stack[top - 1].kind | stack[top - 2].kind) != kInt) goto out;    \
    r = IntArith(OP_##name, stack[top - 2].i, stack[top - 1].i);                            \
    cmp = F_##name;                                                                         \
    top -= 2;                                                                               \
    ip += kLenNone;                                                                         \
    goto compared;                                                                          \
  }
    // Threaded dispatch: every handler ends with its own jump to the next
    // one, which the processor predicts far better than one shared switch.
    static const void* const kDispatch[] = {
        &&op_none, &&op_push_i, &&op_load, &&op_set_i, &&op_add_i, &&op_sub_i, &&op_mul_i, &&op_lt_i,
        &&op_le_i, &&op_gt_i, &&op_ge_i, &&op_eq_i, &&op_ne_i, &&op_and_i, &&op_or_i, &&op_xor_i,
        &&op_jmp, &&op_jt, &&op_jf, &&op_pop, &&op_call, &&op_ret, &&op_args, &&op_line, &&op_setop};
    static_assert(sizeof kDispatch / sizeof kDispatch[0] == kFastOps);
    uint16_t code;
    int32_t r;    // a comparison's result on its way to `compared`
    uint8_t cmp;  // and the comparison that made it
#define NEXT()                               \
  do {                                       \
    if (ip > fast_end) goto out;             \
    code = GetU16(ip);                       \
    goto* kDispatch[g_fast.op[code]];        \
  } while (0)
    NEXT();
    {
      op_push_i: {
          if (top >= push_limit) goto out;
          int32_t k = GetI32(ip + 2);
          // A constant met at once by int arithmetic or a comparison with the
          // value below it (`i + 1`, `n < 2`) is used where it stands, saving
          // a dispatch. ip <= fast_end, so the next opcode is inside the code.
          const uint16_t next = GetU16(ip + kLenPushI);
          if (!Fuses(F_push_i, next)) goto push_constant;
          if (g_fast.op[next] == F_setop) {
            if (end - ip < kLenPushI + kLenVar) goto push_constant;
            // `@flag += 1;`: the constant goes straight into the variable.
            Cell* v = FastVar(stack, base, top, FlagScope(GetU16(ip + kLenPushI + 2)), ip + kLenPushI + 2);
            if (!v || v->kind != kInt) goto push_constant;
            v->i = IntArith(CompoundArith(KeepForm(next)), v->i, k);
            v->hash = GetU32(ip + kLenPushI + 4);
            v->scope = static_cast<int16_t>(FlagScope(GetU16(ip + kLenPushI + 2)));
            ip += kLenPushI + kLenVar;
            NEXT();
          }
          if (top - base >= 1 && stack[top - 1].kind == kInt) {
            int32_t a = stack[top - 1].i;
            ip += kLenPushI + kLenNone;
            if (next == OP_add_i || next == OP_sub_i) {
              stack[top - 1].i = IntArith(next, a, k);
              NEXT();
            }
            r = IntArith(next, a, k);
            cmp = g_fast.op[next];
            --top;
            goto compared;
          }
        push_constant:
          stack[top++] = IntCell(k);
          ip += kLenPushI;
          NEXT();
        }
      op_load: {
          const uint8_t* o = ip + 2;
          uint16_t flags = GetU16(o);
          // The commonest read of all, a plain int local, first.
          if (flags == MakeVarFlags(kLocal, kInt)) {
            int32_t idx = base + GetI16(o + 6);
            if (idx < 0 || idx >= top || stack[idx].kind != kInt || top >= push_limit) goto out;
            stack[top] = IntCell(stack[idx].i);
            ++top;
            ip += kLenVar;
            NEXT();
          }
          // An int read without unary operation; increments allowed.
          if ((flags & 0x0718) != (kInt << 8) || FlagIncMode(flags) > 4 || top >= push_limit) goto out;
          Cell* v = FastVar(stack, base, top, FlagScope(flags), o);
          if (!v || v->kind != kInt) goto out;
          int inc = FlagIncMode(flags);
          int32_t old = v->i, now = IntStep(old, inc);
          v->i = now;
          // `i++;` as a statement: the pop that follows drops the value, so
          // it is never pushed.
          if (inc != 0 && Fuses(F_load, GetU16(ip + kLenVar))) {
            ip += kLenVar + kLenNone;
            NEXT();
          }
          stack[top++] = IntCell(inc == 1 || inc == 2 ? now : old);
          ip += kLenVar;
          NEXT();
        }
      op_set_i:
      op_setop: {
          // An int into an int variable: plain, or compound with its old value.
          if (top - base < 1 || stack[top - 1].kind != kInt) goto out;
          const uint8_t* o = ip + 2;
          int scope = FlagScope(GetU16(o));
          Cell* v = FastVar(stack, base, top - 1, scope, o);
          if (!v || v->kind != kInt) goto out;
          const uint16_t keep = KeepForm(code);
          int32_t result = keep == OP_set_i ? stack[top - 1].i : IntArith(CompoundArith(keep), v->i, stack[top - 1].i);
          v->i = result;
          v->hash = GetU32(o + 2);
          v->scope = static_cast<int16_t>(scope);
          if (kProps.op[code].pops_result) --top;
          else stack[top - 1].i = result;
          ip += kLenVar;
          NEXT();
        }
      op_add_i: BINARY_INT(add_i)
      op_sub_i: BINARY_INT(sub_i)
      op_mul_i: BINARY_INT(mul_i)
      op_lt_i: COMPARE_INT(lt_i)
      op_le_i: COMPARE_INT(le_i)
      op_gt_i: COMPARE_INT(gt_i)
      op_ge_i: COMPARE_INT(ge_i)
      op_eq_i: COMPARE_INT(eq_i)
      op_ne_i: COMPARE_INT(ne_i)
      // A comparison's result r, its operands already taken off the stack
      // and ip past it. A conditional jump that follows at once is decided
      // here, without pushing r (`while (i < n)`, `if (n < 2)`); any other
      // instruction, or a jump the jump handler must refuse, finds r pushed.
      compared:
          if (ip <= fast_end && Fuses(cmp, GetU16(ip))) {
            bool take = (r != 0) == (GetU16(ip) == OP_jt);
            int64_t target = (ip + kLenJump - begin) + static_cast<int64_t>(GetI32(ip + 2));
            if (!take) {
              ip += kLenJump;
              NEXT();
            }
            if (target >= 0 && target <= static_cast<int64_t>(f->code->size)) {
              ip = begin + target;
              NEXT();
            }
          }
          stack[top++] = IntCell(r);
          NEXT();
      op_and_i: BINARY_INT(and_i)
      op_or_i: BINARY_INT(or_i)
      op_xor_i: BINARY_INT(xor_i)
      op_jmp:
      op_jt:
      op_jf: {
          bool take = true;
          if (code != OP_jmp) {
            if (top - base < 1 || stack[top - 1].kind != kInt) goto out;
            take = (stack[top - 1].i != 0) == (code == OP_jt);
          }
          int64_t target = (ip + kLenJump - begin) + static_cast<int64_t>(GetI32(ip + 2));
          if (take && (target < 0 || target > static_cast<int64_t>(f->code->size))) goto out;
          if (code != OP_jmp) --top;
          ip = take ? begin + target : ip + kLenJump;
          NEXT();
        }
      op_pop:
          if (top - base < 1 || IsRefKind(stack[top - 1].kind)) goto out;
          --top;
          ip += kLenNone;
          NEXT();
      op_call:
          if (!FastCall(t, f, ip, top)) goto out;
          f = &t->frames[t->depth];
          goto next_frame;
      op_ret:
          f->ip = ip;
          f->top = top;
          if (!FastReturn(t, f, top)) return;
          f = &t->frames[t->depth];
          goto next_frame;
      op_args:
          if (!FastArgs(t, f, ip, end)) goto out;
          ip += FixedLength(OP_args) + GetU16(ip + 2);
          NEXT();
      op_line:
          // Compiled scripts mark every source line. The line seams only
          // record (read marks, the debugger's place); they never move the
          // thread, so the loop goes on with its registers.
        {
          uint16_t line = GetU16(ip + 2);
          ip += kLenLine;
          f->ip = ip;
          f->top = top;
          OpLineOf(t, f, line);
        }
          NEXT();
      op_none:
        goto out;
    }
#undef NEXT
#undef BINARY_INT
#undef COMPARE_INT
  out:
    f->ip = ip;
    f->top = top;
    return;
  next_frame:;
  }
}

}  // namespace

void ExecuteSlice(Thread* t) {
  g_vm.cur = t;
  g_vm.slice = kSliceRun;
  if (!t->frames[t->depth].ip) DoReturn(t);
  Exec x{t, CurFrame(), nullptr};
  while (g_vm.slice == kSliceRun) {
    x.f = &t->frames[t->depth];
    uint8_t* ip = x.f->ip;
    if (!ip) {
      DoReturn(t);
      continue;
    }
    RunFast(t, x.f);
    x.f = &t->frames[t->depth];  // the fast path may have called or returned
    ip = x.f->ip;
    if (!ip) continue;
    x.op_start = ip;
    x.f->executing = ip;
    Instruction ins;
    const CodeBlock* block = x.f->code;
    DecodeStatus decoded = DecodeInstruction(block->bytes, block->size, static_cast<size_t>(ip - block->bytes), &ins);
    if (decoded == DecodeStatus::kUndefined) {
      x.f->ip = ip + ins.length;
      ScriptError(SJ("コード[%04X]は定義されていません"), ins.op);
      continue;
    }
    // A jump table without entries has none to fall back on: as damaged as
    // one cut short.
    if (decoded == DecodeStatus::kOk && ins.form == kFormTable && ins.count == 0) decoded = DecodeStatus::kTruncatedItems;
    if (decoded != DecodeStatus::kOk) {
      Fault(x, DecodeFault(decoded, ins.form));
      break;
    }
    // Every cell the instruction takes is checked here, once.
    if (!Need(x, CellsTaken(ins))) break;
    const uint16_t op = ins.op;
    const uint8_t* o = ins.operands;
    x.f->ip = ip + ins.length;
    switch (op) {
      case OP_add_i: case OP_sub_i: case OP_lt_i: case OP_le_i: case OP_gt_i: case OP_ge_i: case OP_eq_i: case OP_ne_i:
      case OP_mul_i: case OP_div_i: case OP_mod_i: case OP_shr_i: case OP_shl_i: case OP_xor_i:
      case OP_land: case OP_lor: case OP_and_i: case OP_or_i:
        BinaryInt(x, op);
        break;
      case OP_mul_f: case OP_div_f: case OP_add_f: case OP_sub_f: case OP_le_f: case OP_lt_f:
      case OP_ge_f: case OP_gt_f: case OP_eq_f: case OP_ne_f:
        BinaryFloat(x, op);
        break;
      case OP_add_s: case OP_le_s: case OP_lt_s: case OP_ge_s: case OP_gt_s: case OP_eq_s: case OP_ne_s:
        BinaryString(x, op);
        break;
      case OP_eq_ia: case OP_eq_fa: case OP_eq_sa: case OP_ne_ia: case OP_ne_fa: case OP_ne_sa:
        BinaryIdentity(x, op);
        break;
      case OP_lnot:
        SetInt(Top(x), !IsRefKind(Top(x).kind) && Top(x).i == 0);
        break;
      case OP_bnot:
        SetInt(Top(x), ~AsInt(Top(x)));
        break;
      case OP_neg_i:
        SetInt(Top(x), WrapSub(0, AsInt(Top(x))));
        break;
      case OP_neg_f:
        SetFloat(Top(x), -AsFloat(Top(x)));
        break;
      case OP_nop191: case OP_nop1a8: case OP_nop1a9:
        break;
      case OP_f2i:
        if (Top(x).kind == kFloat) SetInt(Top(x), FloatToInt(Top(x).f));
        break;
      case OP_i2f:
        if (Top(x).kind == kInt) SetFloat(Top(x), static_cast<float>(Top(x).i));
        break;
      case OP_push_i:
        PushInt(GetI32(o));
        break;
      case OP_push_f:
        PushFloat(GetF32(o));
        break;
      case OP_push_s:
        OpPushString(x, ins);
        break;
      case OP_load:
        OpLoad(x, o);
        break;
      case OP_load_elem:
        OpLoadElement(x, o);
        break;
      case OP_call: case OP_callp:
        OpCall(x, op == OP_callp, ins);
        break;
      case OP_locals:
        OpLocals(x, ins);
        break;
      case OP_args:
        OpArgs(x, ins);
        break;
      case OP_ret:
        DoReturn(t);
        break;
      case OP_jmp:
        Jump(x, GetI32(o));
        break;
      case OP_jt: case OP_jf: {
        bool truth = CellTruth(Top(x));
        Drop(x);
        if (truth == (op == OP_jt)) Jump(x, GetI32(o));
        break;
      }
      case OP_pop:
        Drop(x);
        break;
      case OP_switch:
        OpSwitch(x, GetI32(o));
        break;
      case OP_case_eq: case OP_case_gt: case OP_case_lt: case OP_case_le: case OP_case_ge:
        OpSwitchCompare(x, op, GetI32(o));
        break;
      case OP_bcall: case OP_bcallp:
        CallBuiltin(op == OP_bcallp);
        break;
      case OP_line:
        OpLine(x, GetU16(o));
        break;
      case OP_on_decide: case OP_on_skip: case OP_on_cancel: case OP_on_any:
        OpTarget(x, op, GetI32(o));
        break;
      case OP_clear_targets:
        x.f->decide_target = x.f->cancel_target = x.f->skip_target = nullptr;
        break;
      case OP_defer:
        x.f->deferred_target = Target(x, GetI32(o));
        break;
      case OP_take_deferred:
        OpTakeDeferred(x);
        break;
      case OP_redirect:
        x.f->return_redirect = Target(x, GetI32(o));
        x.f->wait_deadline = 0;
        x.f->wait_frame = 0;
        break;
      case OP_text: case OP_ctrl: {
        auto seam = op == OP_text ? g_seams.text_append : g_seams.text_control;
        seam(reinterpret_cast<const char*>(ins.items), ins.count);
        break;
      }
      case OP_show: {
        // The console may raise an event that opens a frame above this one:
        // running again belongs to the frame that holds the instruction.
        Frame* at = x.f;
        if (g_seams.text_show()) RunAgain(at);
        break;
      }
      case OP_jtab:
        OpJumpTable(x, ins);
        break;
      default:
        if (KeepForm(op) >= OP_set_i && KeepForm(op) <= OP_orset_i) {
          OpAssign(x, op, o);
        } else if (KeepForm(op) >= OP_eset_i && KeepForm(op) <= OP_eorset_i) {
          OpAssignElement(x, op, o);
        }
        break;
    }
  }
  if (t->state < 0) {
    bool main = t->id == 0;
    FreeThread(t);
    if (main) g_vm.slice = kSliceFinished;
  }
}

void SetFusion(bool on) { g_fuse = MakeFuseTable(on); }

}  // namespace rt
