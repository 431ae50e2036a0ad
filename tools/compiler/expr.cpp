// Expressions: kinds, operator selection, variables, calls and constants. Each
// operator maps onto one instruction of the machine with its exact meaning;
// the compiler adds only the conversions the instructions do not make
// themselves (see docs/script-language.md, "Values and kinds").
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/hash.h"
#include "tools/compiler/codegen.h"

namespace vc {
namespace {

using namespace rt;

// Null-safe test for the two expression forms that can be stored to or incremented.
bool IsTarget(const Expr* x) { return x && (x->kind == EK::Var || x->kind == EK::Index); }

// One row per compound operator: the instruction for an int or float variable and for an int or
// float element. A zero means the form does not exist, so %=, the shifts and the bit operators
// have no float forms and are refused on float targets.
struct CompoundOps {
  Op op;
  uint16_t var_i, var_f, elem_i, elem_f;  // 0: no such form
  const char* text;
};
const CompoundOps kCompound[] = {
    {Op::PlusAssign, OP_addset_i, OP_addset_f, OP_eaddset_i, OP_eaddset_f, "+="},
    {Op::MinusAssign, OP_subset_i, OP_subset_f, OP_esubset_i, OP_esubset_f, "-="},
    {Op::StarAssign, OP_mulset_i, OP_mulset_f, OP_emulset_i, OP_emulset_f, "*="},
    {Op::SlashAssign, OP_divset_i, OP_divset_f, OP_edivset_i, OP_edivset_f, "/="},
    {Op::PercentAssign, OP_modset_i, 0, OP_emodset_i, 0, "%="},
    {Op::ShlAssign, OP_shlset_i, 0, OP_eshlset_i, 0, "<<="},
    {Op::ShrAssign, OP_shrset_i, 0, OP_eshrset_i, 0, ">>="},
    {Op::AmpAssign, OP_andset_i, 0, OP_eandset_i, 0, "&="},
    {Op::PipeAssign, OP_orset_i, 0, OP_eorset_i, 0, "|="},
    {Op::CaretAssign, OP_xorset_i, 0, OP_exorset_i, 0, "^="},
};

// Operator spelling for diagnostics; any operator not listed prints as "?".
const char* OpText(Op op) {
  switch (op) {
    case Op::Plus: return "+";
    case Op::Minus: return "-";
    case Op::Star: return "*";
    case Op::Slash: return "/";
    case Op::Percent: return "%";
    case Op::Shl: return "<<";
    case Op::Shr: return ">>";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    case Op::Eq: return "==";
    case Op::Ne: return "!=";
    case Op::Amp: return "&";
    case Op::Pipe: return "|";
    case Op::Caret: return "^";
    case Op::AndAnd: return "&&";
    case Op::OrOr: return "||";
    case Op::Bang: return "!";
    case Op::Tilde: return "~";
    default: return "?";
  }
}

// The runtime's integer operations, for constants.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Folds one integer operation the way the machine computes it. Sums, differences and products go
// through 64 bits and wrap to 32. A false return marks an operator with no integer constant form,
// which EvalConst reports as not constant.
bool IntOp(Op op, int32_t a, int32_t b, int32_t* r) {
  switch (op) {
    case Op::Plus: *r = Wrap(static_cast<int64_t>(a) + b); return true;
    case Op::Minus: *r = Wrap(static_cast<int64_t>(a) - b); return true;
    case Op::Star: *r = Wrap(static_cast<int64_t>(a) * b); return true;
    // Division by zero yields a times 10000, wrapped: 3 / 0 gives 30000. Division by -1 negates
    // through 64 bits, so INT32_MIN / -1 wraps to INT32_MIN instead of overflowing.
    case Op::Slash: *r = b == 0 ? Wrap(static_cast<int64_t>(a) * 10000) : b == -1 ? Wrap(-static_cast<int64_t>(a)) : a / b; return true;
    case Op::Percent: *r = (b == 0 || b == -1) ? 0 : a % b; return true;
    // Shift counts keep only their low five bits, so 1 << 33 gives 2. The left shift runs on the
    // unsigned value.
    case Op::Shl: *r = static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(b) & 31)); return true;
    case Op::Shr: *r = a >> (static_cast<uint32_t>(b) & 31); return true;
    case Op::Amp: *r = a & b; return true;
    case Op::Pipe: *r = a | b; return true;
    case Op::Caret: *r = a ^ b; return true;
    case Op::AndAnd: *r = a != 0 && b != 0; return true;
    case Op::OrOr: *r = a != 0 || b != 0; return true;
    case Op::Lt: *r = a < b; return true;
    case Op::Le: *r = a <= b; return true;
    case Op::Gt: *r = a > b; return true;
    case Op::Ge: *r = a >= b ? -1 : 0; return true;
    case Op::Eq: *r = a == b; return true;
    case Op::Ne: *r = a != b; return true;
    default: return false;
  }
}

// float to int as the machine's conversion does it on this platform's
// processors: truncation, and the most negative int for NaN or out of range.
int32_t FloatToInt(float f) {
  // Written as a negated range test so that NaN, which fails every comparison, also takes the
  // INT32_MIN path. The bounds admit exactly the floats whose truncation fits in int32.
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

}  // namespace

// The kind an expression has, without emitting anything.
int Gen::KindOf(Expr* x) {
  // Raises both the generator's and the emitter's mute counters, so nested dry runs stay silent.
  // GenExpr then walks the whole expression only to learn its kind.
  ++mute;
  ++e->muted;
  int k = GenExpr(x, true);
  --e->muted;
  --mute;
  return k;
}

// A kError on either side stays silent, because the fault was already reported and a second
// message would only echo it. The only pairs it converts are int to float and float to int; any
// other mismatch is an error phrased with `what` as its subject.
void Gen::Convert(int from, int to, const Pos& p, const char* what) {
  if (from == kError || to == kError || from == to) return;
  if (from == kKInt && to == kKFloat) {
    e->Op(OP_i2f);
  } else if (from == kKFloat && to == kKInt) {
    e->Op(OP_f2i);
  } else {
    Error(p, std::string(what) + " is " + KindName(from) + " where " + KindName(to) + " is expected");
  }
}

// Scope 3 means a local. The search runs from the innermost open block outward, then through the
// parameters, and the local's frame slot goes out as the hint. Every other scope is looked up in
// globals by full name, and its hint stays 0.
VarRef Gen::ResolveVar(Expr* v) {
  VarRef r;
  if (v->scope == 3) {
    const LocalVar* found = nullptr;
    // Inner blocks are searched first, so a local shadows one of the same name in an outer block.
    // Within one block the last match wins.
    for (size_t i = fn->scopes.size(); i-- > 0 && !found;)
      for (const LocalVar& l : fn->scopes[i])
        if (l.name == v->text) found = &l;
    if (!found)
      for (const LocalVar& l : fn->params)
        if (l.name == v->text) found = &l;
    if (!found) {
      NameError(v->pos, "undeclared local variable '" + v->text + "'");
      return r;
    }
    std::string full;
    // Only the hash is taken from FullName here; the full name is not used for locals.
    FullName(v->text, v->pos, &full, &r.hash);
    r.ok = true;
    r.scope = 3;
    r.kind = found->kind;
    r.hint = static_cast<int16_t>(found->slot);
    return r;
  }
  std::string full;
  if (!FullName(v->text, v->pos, &full, &r.hash)) return r;
  auto it = globals.find(full);
  if (it == globals.end()) {
    NameError(v->pos, "undeclared variable '" + v->text + "'; declare it with its kind, e.g. int " + v->text + ";");
    return r;
  }
  r.ok = true;
  r.scope = v->scope;
  r.kind = it->second.kind;
  return r;
}

// Returns the index count, 1 to 3, or -1 after an error. Each index is pushed in source order and
// converted to int, so the last index lies on top and a float index is truncated by f2i.
int Gen::GenIndices(Expr* index, const VarRef& v) {
  if (!IsArray(v.kind)) {
    Error(index->pos, std::string("only arrays can be indexed; this variable is ") + KindName(v.kind));
    return -1;
  }
  int n = static_cast<int>(index->list.size());
  if (n < 1 || n > 3) {
    Error(index->pos, "an array element takes one to three indices");
    return -1;
  }
  for (Expr* i : index->list) Convert(GenExpr(i, true), kKInt, i->pos, "an index");
  return n;
}

// The variable a variable or element expression names (not ok after an
// error).
VarRef Gen::TargetVar(Expr* target) {
  // The base of an Index must be a plain variable, so a call result or a nested expression cannot
  // be indexed.
  Expr* var = target->kind == EK::Index ? target->a : target;
  if (!var || var->kind != EK::Var) {
    Error(target->pos, "only variables can be indexed");
    return VarRef{};
  }
  return ResolveVar(var);
}

// Reads a variable or array element with the instruction's increment and
// unary modes.
int Gen::GenLoad(Expr* target, int inc, int unary, bool want) {
  // inc is 1 to 4 (prefix ++, prefix --, postfix ++, postfix --) from GenExpr. unary is 1 for
  // negation, 2 for ! and 3 for ~ from GenUnary. The operands follow the opcode: the u16 flags,
  // the u32 hash, then the i16 hint.
  VarRef v = TargetVar(target);
  if (!v.ok) return kError;
  int kind = v.kind;
  if (target->kind == EK::Index) {
    int n = GenIndices(target, v);
    if (n < 0) return kError;
    // The element kind is the array kind minus 3, so each array kind sits three after its scalar
    // kind in the kind numbering.
    kind = v.kind - 3;
    e->Op(OP_load_elem);
    e->U16(MakeVarFlags(v.scope, kind, n, inc, unary));
  } else {
    e->Op(OP_load);
    e->U16(MakeVarFlags(v.scope, kind, 0, inc, unary));
  }
  // Checked after emitting, because the element kind is only known at this point. Any error
  // prevents the object from being written, so the emitted bytes do not matter.
  if (inc && !IsNumeric(kind)) Error(target->pos, std::string("++ and -- need an int or float, not ") + KindName(kind));
  e->U32(v.hash);
  e->I16(v.hint);
  if (!want) e->Op(OP_pop);
  return kind;
}

// The text is converted to CP932 before it is pushed. On either error an empty string is pushed
// instead, which keeps the instruction well formed so generation can go on.
void Gen::PushString(const std::string& utf8, const Pos& p) {
  std::string cp;
  int bad;
  if (!ToCp932(utf8, &cp, &bad)) {
    Error(Pos{p.file, p.line, p.col + 1 + bad}, "character without a Shift-JIS (CP932) form in string");
    cp.clear();
  }
  // The length operand counts the terminating NUL and must fit in an i16, so the text itself may
  // hold at most 32766 bytes.
  if (cp.size() + 1 > 32767) {
    Error(p, "string longer than 32766 bytes");
    cp.clear();
  }
  e->Op(OP_push_s);
  e->I16(static_cast<int16_t>(cp.size() + 1));
  e->Bytes(cp);
  e->Bytes(std::string(1, '\0'));
}

// Pushes nothing for kError or any kind other than int, float and string.
void Gen::PushConst(const ConstVal& c, const Pos& p) {
  if (c.kind == kKInt) {
    e->Op(OP_push_i);
    e->I32(c.i);
  } else if (c.kind == kKFloat) {
    e->Op(OP_push_f);
    e->F32(c.f);
  } else if (c.kind == kKString) {
    PushString(c.s, p);
  }
}

// Returns the kind the expression leaves on the stack, or kError after a reported fault. The first
// switch hands off the forms that honour want themselves. The second switch covers forms that
// always push a value; when that value is unwanted, a warning and a pop follow.
int Gen::GenExpr(Expr* x, bool want) {
  if (!x) return kError;  // a part the parser could not read; it reported it
  switch (x->kind) {
    case EK::Call: return GenCall(x, want);
    case EK::Assign: return GenAssign(x, want);
    case EK::IncDec: {
      if (!IsTarget(x->a)) {
        Error(x->pos, "++ and -- need a variable or an array element");
        return kError;
      }
      bool up = x->op == Op::PlusPlus;
      // For example, `x++;` is postfix ++ and gives mode 3; `--x` gives mode 2.
      int mode = x->prefix ? (up ? 1 : 2) : (up ? 3 : 4);
      return GenLoad(x->a, mode, 0, want);
    }
    case EK::Ternary: return GenTernary(x, want);
    default: break;
  }
  int k = kError;
  switch (x->kind) {
    case EK::Int:
      e->Op(OP_push_i);
      e->I32(static_cast<int32_t>(x->ival));
      k = kKInt;
      break;
    case EK::Float:
      e->Op(OP_push_f);
      e->F32(static_cast<float>(x->fval));
      k = kKFloat;
      break;
    case EK::Str:
      PushString(x->text, x->pos);
      k = kKString;
      break;
    case EK::Var: case EK::Index:
      k = GenLoad(x, 0, 0, true);
      break;
    // Names that are compile-time values: a function reference gives its hash, hash() gives a
    // CRC-32, and an identifier gives a constant or an event name. They are pushed as literals.
    case EK::FuncRef: case EK::Hash: case EK::Ident: {
      ConstVal c;
      if (EvalConst(x, &c, true)) {
        PushConst(c, x->pos);
        k = c.kind;
      }
      break;
    }
    case EK::Unary: k = GenUnary(x, true); break;
    case EK::Binary: k = GenBinary(x, true); break;
    // Only numbers can be cast. Casting to the same kind emits nothing, so int(3) costs no
    // instruction.
    case EK::Cast: {
      int from = GenExpr(x->a, true);
      if (from == kError) break;
      if (!IsNumeric(from)) {
        Error(x->pos, std::string(x->cast_kind == kKInt ? "int" : "float") + "() converts numbers, not " + KindName(from));
        break;
      }
      Convert(from, x->cast_kind, x->pos, "");
      k = x->cast_kind;
      break;
    }
    default: break;
  }
  if (!want) {
    Warning(x->pos, "this statement computes a value and throws it away");
    e->Op(OP_pop);
  }
  return k;
}

// Negation on an int or float variable, and ! or ~ on an int variable, fold into the load as unary
// modes 1, 2 and 3. KindOf dry-runs the operand first, because the fold depends on its kind. Every
// other case evaluates the operand and then emits the operator.
int Gen::GenUnary(Expr* x, bool want) {
  Expr* a = x->a;
  // On a variable the negation and not forms fold into the read itself.
  if (IsTarget(a) && (x->op == Op::Minus || x->op == Op::Bang || x->op == Op::Tilde)) {
    int k = KindOf(a);
    if (k == kKInt || (k == kKFloat && x->op == Op::Minus))
      return GenLoad(a, 0, x->op == Op::Minus ? 1 : x->op == Op::Bang ? 2 : 3, want);
  }
  int k = GenExpr(a, true);
  if (k == kError) return kError;
  switch (x->op) {
    case Op::Minus:
      if (k == kKInt) e->Op(OP_neg_i);
      else if (k == kKFloat) e->Op(OP_neg_f);
      else break;
      return k;
    case Op::Bang:
      // ! accepts a float as well and always yields an int.
      if (!IsNumeric(k)) break;
      e->Op(OP_lnot);
      return kKInt;
    case Op::Tilde:
      if (k != kKInt) break;
      e->Op(OP_bnot);
      return kKInt;
    // Unary + keeps the value and its kind, but still emits the kind's own instruction (OP_nop1a8,
    // OP_nop1a9 or OP_nop191).
    case Op::Plus:
      if (k == kKInt) e->Op(OP_nop1a8);
      else if (k == kKFloat) e->Op(OP_nop1a9);
      else if (k == kKString) e->Op(OP_nop191);
      else break;
      return k;
    default:
      break;
  }
  Error(x->pos, std::string("unary ") + (x->op == Op::Plus ? "+" : OpText(x->op)) + " does not apply to " + KindName(k));
  return kError;
}

// Both operands are pushed left then right, so the right one lies on top. In pick, a result_num of
// -1 means the result takes the operands' kind. When an int meets a float, the float instruction
// is used without any conversion: 1 + 2.5 emits add_f directly.
int Gen::GenBinary(Expr* x, bool want) {
  int a = GenExpr(x->a, true);
  int b = GenExpr(x->b, true);
  if (a == kError || b == kError) return kError;
  bool ints = a == kKInt && b == kKInt;
  bool nums = IsNumeric(a) && IsNumeric(b);
  bool strs = a == kKString && b == kKString;
  auto pick = [&](uint16_t i, uint16_t f, uint16_t s, int result_num, int result_str) -> int {
    if (ints && i) { e->Op(i); return result_num < 0 ? kKInt : result_num; }
    if (nums && f) { e->Op(f); return result_num < 0 ? kKFloat : result_num; }
    if (strs && s) { e->Op(s); return result_str; }
    return kError;
  };
  int r = kError;
  switch (x->op) {
    case Op::Plus: r = pick(OP_add_i, OP_add_f, OP_add_s, -1, kKString); break;
    case Op::Minus: r = pick(OP_sub_i, OP_sub_f, 0, -1, 0); break;
    case Op::Star: r = pick(OP_mul_i, OP_mul_f, 0, -1, 0); break;
    case Op::Slash: r = pick(OP_div_i, OP_div_f, 0, -1, 0); break;
    case Op::Percent: r = pick(OP_mod_i, 0, 0, kKInt, 0); break;
    case Op::Shl: r = pick(OP_shl_i, 0, 0, kKInt, 0); break;
    case Op::Shr: r = pick(OP_shr_i, 0, 0, kKInt, 0); break;
    case Op::Amp: r = pick(OP_and_i, 0, 0, kKInt, 0); break;
    case Op::Pipe: r = pick(OP_or_i, 0, 0, kKInt, 0); break;
    case Op::Caret: r = pick(OP_xor_i, 0, 0, kKInt, 0); break;
    // && and || take any numbers. Both operands have already been evaluated, so neither side is
    // skipped.
    case Op::AndAnd: r = pick(OP_land, OP_land, 0, kKInt, 0); break;
    case Op::OrOr: r = pick(OP_lor, OP_lor, 0, kKInt, 0); break;
    case Op::Lt: r = pick(OP_lt_i, OP_lt_f, OP_lt_s, kKInt, kKInt); break;
    case Op::Le: r = pick(OP_le_i, OP_le_f, OP_le_s, kKInt, kKInt); break;
    case Op::Gt: r = pick(OP_gt_i, OP_gt_f, OP_gt_s, kKInt, kKInt); break;
    case Op::Ge: r = pick(OP_ge_i, OP_ge_f, OP_ge_s, kKInt, kKInt); break;
    case Op::Eq: case Op::Ne: {
      r = x->op == Op::Eq ? pick(OP_eq_i, OP_eq_f, OP_eq_s, kKInt, kKInt) : pick(OP_ne_i, OP_ne_f, OP_ne_s, kKInt, kKInt);
      // Two arrays of the same kind compare with the array form of == or !=. The opcode is offset
      // by the kind's distance from the int array kind, so the array forms follow the kind order.
      if (r == kError && IsArray(a) && a == b) {
        e->Op(static_cast<uint16_t>((x->op == Op::Eq ? OP_eq_ia : OP_ne_ia) + (a - kKIntArr)));
        r = kKInt;
      }
      break;
    }
    default: break;
  }
  if (r == kError)
    Error(x->pos, std::string("operator ") + OpText(x->op) + " does not apply to " + KindName(a) + " and " + KindName(b) +
                      (x->op == Op::Plus && (a == kKString || b == kKString) ? " (turn numbers into text with string_from_int)" : ""));
  return r;
}

// Both branches are dry-run first to find a common kind. An int and a float branch meet as float:
// c ? 1 : 2.5 pushes 1, then i2f. The condition is used by jf as it is, with no conversion.
int Gen::GenTernary(Expr* x, bool want) {
  int kb = KindOf(x->b), kc = KindOf(x->c);
  int r = kb;
  if (kb == kError || kc == kError) r = kError;
  else if (kb != kc && IsNumeric(kb) && IsNumeric(kc)) r = kKFloat;
  else if (kb != kc) {
    Error(x->pos, std::string("the two results of ?: are ") + KindName(kb) + " and " + KindName(kc));
    r = kError;
  }
  int no = e->NewLabel(), end = e->NewLabel();
  GenExpr(x->a, true);
  e->Jump(OP_jf, no);
  Convert(GenExpr(x->b, true), r, x->b->pos, "");
  e->Jump(OP_jmp, end);
  e->Place(no);
  Convert(GenExpr(x->c, true), r, x->c->pos, "");
  e->Place(end);
  if (!want) e->Op(OP_pop);
  return r;
}

// A builtin's handler takes what it finds on the stack, so a wrong count or a
// string where it reads a number would pass silently at run time: the
// compiler holds calls to the table's signature instead.
bool Gen::CheckBuiltinCount(Expr* x, const BuiltinInfo& b) {
  // Builtins that a script declared itself are unchecked and accept any count. For example, min 3
  // and max 4 with 2 given produces "takes 3 to 4 arguments: <signature>; 2 given".
  if (!b.checked) return true;
  int given = static_cast<int>(x->list.size());
  if (given >= b.min_args && (b.max_args < 0 || given <= b.max_args)) return true;
  std::string takes = b.max_args == 0 ? "no arguments" : ArgumentCountText(b) + ": " + b.signature;
  Error(x->pos, "'" + x->text + "' takes " + takes + "; " + std::to_string(given) + " given");
  return false;
}

void Gen::CheckBuiltinArgKind(Expr* x, const BuiltinInfo& b, size_t i, int given) {
  // Positions beyond the table, a kError entry, or an argument that already failed all pass. int
  // and float are interchangeable here.
  if (!b.checked || i >= b.param_kinds.size() || given == kError) return;
  int want = b.param_kinds[i];
  if (want == kError || given == want || (IsNumeric(want) && IsNumeric(given))) return;
  Error(x->list[i]->pos, "argument " + std::to_string(i + 1) + " of '" + x->text + "' is " + KindName(given) +
                             " where " + KindName(want) + " is expected (" + x->text + "(" + b.signature + "))");
}

// A script function (func_call) is found by full name and needs an exact argument count, and each
// argument is converted to its parameter's kind. A builtin is found by its written name, and its
// arguments are only checked against the table, never converted.
int Gen::GenCall(Expr* x, bool want) {
  uint32_t hash = 0;
  int result = kKInt;
  const FuncSig* sig = nullptr;
  const BuiltinInfo* builtin = nullptr;
  if (x->func_call) {
    std::string full;
    if (!FullName(x->text, x->pos, &full, &hash)) return kError;
    auto it = funcs.find(full);
    if (it == funcs.end()) {
      NameError(x->pos, "unknown function '" + full + "'; define it or declare it: func " + x->text + "(...);");
      return kError;
    }
    sig = &it->second;
    result = sig->ret;
    if (sig->params.size() != x->list.size()) {
      Error(x->pos, "'" + full + "' takes " + std::to_string(sig->params.size()) + " argument" +
                        (sig->params.size() == 1 ? "" : "s") + ", " + std::to_string(x->list.size()) + " given");
      return kError;
    }
  } else {
    auto it = builtins.find(x->text);
    if (it == builtins.end()) {
      std::string hint;
      if (consts.count(x->text)) hint = " ('" + x->text + "' is a constant)";
      Error(x->pos, "unknown builtin '" + x->text + "'" + hint);
      return kError;
    }
    hash = it->second.hash;
    result = it->second.kind;
    builtin = &it->second;
    // Returns the builtin's kind without emitting anything, so that callers keep typing the rest
    // of the expression.
    if (!CheckBuiltinCount(x, *builtin)) return result;
  }
  // The argument count is emitted as a u16 after the call.
  if (x->list.size() > 0xFFFF) {
    Error(x->pos, "too many arguments");
    return kError;
  }
  // Arguments go on the stack last first, so the first lies on top.
  for (size_t i = x->list.size(); i-- > 0;) {
    Expr* arg = x->list[i];
    int k = GenExpr(arg, true);
    if (sig) Convert(k, sig->params[i], arg->pos, ("argument " + std::to_string(i + 1)).c_str());
    if (builtin) CheckBuiltinArgKind(x, *builtin, i, k);
  }
  if (sig) {
    // The p forms are used when the result is unwanted. A script call carries the hash and then a
    // zero word for the cache.
    e->Op(want ? OP_call : OP_callp);
    e->U32(hash);
    e->U32(0);  // the call cache, filled in by the machine
  } else {
    e->Op(want ? OP_bcall : OP_bcallp);
    e->U32(hash);
  }
  e->U16(static_cast<uint16_t>(x->list.size()));
  return result;
}

// A plain = on a variable pushes the value and stores it. A compound operator picks its
// instruction from kCompound by the target's and the value's kinds. Element targets go to
// GenElementAssign.
int Gen::GenAssign(Expr* x, bool want) {
  Expr* target = x->a;
  if (!IsTarget(target)) {
    Error(x->pos, "the left side of an assignment must be a variable or an array element");
    return kError;
  }
  VarRef v = TargetVar(target);
  if (!v.ok) return kError;
  if (target->kind == EK::Index) return GenElementAssign(x, v, want);
  int vk = GenExpr(x->b, true);
  if (vk == kError) return kError;
  int tk = v.kind;
  if (x->op == Op::Assign) {
    // The machine converts between int and float on = itself.
    if (vk != tk && !(IsNumeric(vk) && IsNumeric(tk))) {
      Error(x->b->pos, std::string("cannot assign ") + KindName(vk) + " to " + KindName(tk) + " variable '" + target->text + "'");
      return kError;
    }
    StoreVar(v, want);
    return tk;
  }
  uint16_t op = 0;
  const char* text = "?";
  for (const CompoundOps& c : kCompound) {
    if (c.op != x->op) continue;
    text = c.text;
    // An int target takes only an int value. A float target takes any number. A string target
    // supports only +=.
    if (tk == kKInt && vk == kKInt) op = c.var_i;
    else if (tk == kKFloat && IsNumeric(vk) && c.var_f) op = c.var_f;
    else if (tk == kKString && vk == kKString && x->op == Op::PlusAssign) op = OP_addset_s;
  }
  if (!op) {
    std::string why = tk == kKInt && vk == kKFloat ? " (convert with int(...))" : "";
    Error(x->pos, std::string(text) + " does not apply to " + KindName(tk) + " variable '" + target->text + "' and " +
                      KindName(vk) + " value" + why);
    return kError;
  }
  // An int value is turned into a float before a float compound instruction. An int target with a
  // float value was refused above.
  if (tk == kKFloat) Convert(vk, kKFloat, x->b->pos, "");  // the float forms keep T's kind
  // With want false, the pop form stores without leaving the result on the stack.
  e->Op(want ? op : PopForm(op));
  e->U16(MakeVarFlags(v.scope, tk));
  e->U32(v.hash);
  e->I16(v.hint);
  return tk;
}

// Element assignment: the value, then the indices (innermost on top). The
// element instructions store payloads as they are, so int and float values
// are converted here.
int Gen::GenElementAssign(Expr* x, const VarRef& v, bool want) {
  // Emits the value first, then the indices, then one instruction with flags, hash and hint. Float
  // element targets have no compound form for %=, the shifts or the bit operators, because elem_f
  // is 0 there, so op stays 0 and an error is reported.
  if (!IsArray(v.kind)) {
    Error(x->a->pos, std::string("only arrays can be indexed; this variable is ") + KindName(v.kind));
    return kError;
  }
  int ek = v.kind - 3;
  int vk = GenExpr(x->b, true);
  if (vk == kError) return kError;
  uint16_t op = 0;
  const char* text = "=";
  if (x->op == Op::Assign) {
    if (IsNumeric(ek) && IsNumeric(vk)) op = ek == kKInt ? OP_eset_i : OP_eset_f;
    else if (ek == kKString && vk == kKString) op = OP_eset_s;
  } else {
    for (const CompoundOps& c : kCompound) {
      if (c.op != x->op) continue;
      text = c.text;
      if (ek == kKInt && vk == kKInt) op = c.elem_i;
      else if (ek == kKFloat && IsNumeric(vk)) op = c.elem_f;
      else if (ek == kKString && vk == kKString && x->op == Op::PlusAssign) op = OP_eaddset_s;
    }
  }
  if (!op) {
    Error(x->pos, std::string(text) + " does not apply to a " + KindName(ek) + " element and a " + KindName(vk) + " value" +
                      (ek == kKInt && vk == kKFloat ? " (convert with int(...))" : ""));
    return kError;
  }
  // Each side of int versus float is converted, because the element instructions do not convert.
  if (IsNumeric(ek)) Convert(vk, ek, x->b->pos, "");
  int n = GenIndices(x->a, v);
  if (n < 0) return kError;
  e->Op(want ? op : PopForm(op));
  e->U16(MakeVarFlags(v.scope, ek, n));
  e->U32(v.hash);
  e->I16(v.hint);
  return ek;
}

// --- constants ---------------------------------------------------------------

bool Gen::LookupConst(const std::string& name, const Pos& p, ConstVal* out, bool report) {
  // Lookup order: the cache, the script's constant definitions, the engine's event names, then an
  // error. A failed constant is cached as kError, so it is reported once, at its definition, and
  // later uses fail quietly.
  auto cached = const_values.find(name);
  if (cached != const_values.end()) {
    *out = cached->second;
    return out->kind != kError;
  }
  auto it = consts.find(name);
  if (it != consts.end()) {
    // const_busy holds the constants being evaluated. With A = B and B = A, evaluating A enters B,
    // which meets A again and fails.
    if (!const_busy.insert(name).second) {
      if (report) Error(p, "constant '" + name + "' is defined in terms of itself");
      return false;
    }
    ConstVal v;
    // The definition's own errors are always reported, whatever `report` says for this use.
    bool ok = EvalConst(it->second->value, &v, true);
    const_busy.erase(name);
    if (!ok) v.kind = kError;
    // Nothing is cached during a dry run, whose diagnostics are silenced. Otherwise a failure
    // cached there would keep the real pass from ever reporting it.
    if (!mute) const_values[name] = v;
    *out = v;
    return ok;
  }
  for (const EventName& ev : EventNames()) {
    if (name != ev.constant) continue;
    out->kind = kKString;
    out->s = ev.text;
    return true;
  }
  if (report) {
    if (builtins.count(name)) Error(p, "builtin '" + name + "' must be called: " + name + "(...)");
    else NameError(p, "unknown name '" + name + "' (variables start with # @ % or _, functions with $)");
  }
  return false;
}

// Folds an expression the way the machine would compute it. Int pairs go through IntOp, two
// strings concatenate with +, and mixed numbers are computed as float with + - * / only. Float
// comparisons and other operators are not constant.
bool Gen::EvalConst(Expr* x, ConstVal* out, bool report) {
  auto fail = [&]() {
    if (report) Error(x->pos, "not a constant expression");
    return false;
  };
  switch (x->kind) {
    case EK::Int: out->kind = kKInt; out->i = static_cast<int32_t>(x->ival); return true;
    case EK::Float: out->kind = kKFloat; out->f = static_cast<float>(x->fval); return true;
    case EK::Str: out->kind = kKString; out->s = x->text; return true;
    case EK::Ident: return LookupConst(x->text, x->pos, out, report);
    case EK::Hash: {
      std::string cp;
      int bad;
      if (!ToCp932(x->text, &cp, &bad)) {
        if (report) Error(x->pos, "hash(): the name has a character without a Shift-JIS (CP932) form");
        return false;
      }
      out->kind = kKInt;
      // The hash is taken over the CP932 bytes, as the text would appear in the object.
      out->i = static_cast<int32_t>(base::NameCrc32(cp.c_str()));
      return true;
    }
    case EK::FuncRef: {
      std::string full;
      uint32_t hash;
      // A function reference folds to the hash of its full name, as an int.
      if (!FullName(x->text, x->pos, &full, &hash)) return false;
      if (!funcs.count(full)) {
        if (report) NameError(x->pos, "unknown function '" + full + "'; define it or declare it: func " + x->text + "(...);");
        return false;
      }
      out->kind = kKInt;
      out->i = static_cast<int32_t>(hash);
      return true;
    }
    case EK::Unary: {
      ConstVal a;
      if (!EvalConst(x->a, &a, report)) return false;
      *out = a;
      if (x->op == Op::Plus && IsNumeric(a.kind)) return true;
      if (x->op == Op::Minus && a.kind == kKInt) { out->i = Wrap(-static_cast<int64_t>(a.i)); return true; }
      if (x->op == Op::Minus && a.kind == kKFloat) { out->f = -a.f; return true; }
      if (x->op == Op::Tilde && a.kind == kKInt) { out->i = ~a.i; return true; }
      if (x->op == Op::Bang && a.kind == kKInt) { out->i = a.i == 0; return true; }
      return fail();
    }
    case EK::Binary: {
      ConstVal a, b;
      if (!EvalConst(x->a, &a, report) || !EvalConst(x->b, &b, report)) return false;
      if (a.kind == kKInt && b.kind == kKInt) {
        out->kind = kKInt;
        return IntOp(x->op, a.i, b.i, &out->i) || fail();
      }
      if (a.kind == kKString && b.kind == kKString && x->op == Op::Plus) {
        out->kind = kKString;
        out->s = a.s + b.s;
        return true;
      }
      if (IsNumeric(a.kind) && IsNumeric(b.kind)) {
        float fa = a.kind == kKFloat ? a.f : static_cast<float>(a.i);
        float fb = b.kind == kKFloat ? b.f : static_cast<float>(b.i);
        out->kind = kKFloat;
        switch (x->op) {
          case Op::Plus: out->f = fa + fb; return true;
          case Op::Minus: out->f = fa - fb; return true;
          case Op::Star: out->f = fa * fb; return true;
          // Float division by zero divides by 0.00001f instead.
          case Op::Slash: out->f = fb == 0.0f ? fa / 0.00001f : fa / fb; return true;
          default: return fail();
        }
      }
      return fail();
    }
    case EK::Cast: {
      ConstVal a;
      if (!EvalConst(x->a, &a, report)) return false;
      if (!IsNumeric(a.kind)) return fail();
      out->kind = x->cast_kind;
      // float to int goes through FloatToInt, so it truncates, and NaN or an out-of-range value
      // becomes INT32_MIN.
      if (x->cast_kind == kKInt) out->i = a.kind == kKInt ? a.i : FloatToInt(a.f);
      else out->f = a.kind == kKFloat ? a.f : static_cast<float>(a.i);
      return true;
    }
    case EK::Ternary: {
      ConstVal c;
      if (!EvalConst(x->a, &c, report)) return false;
      if (c.kind != kKInt) return fail();
      // Only the chosen branch is evaluated, so the other branch need not be constant. The
      // condition must be an int.
      return EvalConst(c.i ? x->b : x->c, out, report);
    }
    default:
      return fail();
  }
}

}  // namespace vc
