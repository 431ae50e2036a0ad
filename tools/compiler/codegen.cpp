// The code generator's program level (names, functions, the entry, the object
// image) and its statements.
#include "tools/compiler/codegen.h"

#include <algorithm>

#include "base/hash.h"


namespace vc {
namespace {

using namespace rt;

// Visits s and every statement nested in it.
template <typename F>
void ForEachStmt(Stmt* s, F&& f) {
  if (!s) return;
  f(s);
  for (Stmt* b : s->body) ForEachStmt(b, f);
  for (auto& arm : s->arms) ForEachStmt(arm.second, f);
  ForEachStmt(s->else_, f);
  ForEachStmt(s->sub, f);
  ForEachStmt(s->init, f);
  for (CaseArm& c : s->cases)
    for (Stmt* b : c.body) ForEachStmt(b, f);
}

bool LastIsReturn(const std::vector<Stmt*>& body) { return !body.empty() && body.back()->kind == SK::Return; }

void EmitKinds(Emitter* out, uint16_t op, const std::vector<int>& kinds) {
  out->Op(op);
  out->U16(static_cast<uint16_t>(kinds.size()));
  std::string bytes;
  for (int k : kinds) bytes.push_back(static_cast<char>(k));
  out->Bytes(bytes);
}

}  // namespace

const char* KindName(int k) {
  switch (k) {
    case kKInt: return "int";
    case kKFloat: return "float";
    case kKString: return "string";
    case kKIntArr: return "int[]";
    case kKFloatArr: return "float[]";
    case kKStrArr: return "string[]";
  }
  return "?";
}

void Gen::Error(const Pos& p, const std::string& m) {
  if (!mute) diags->Error(p, m);
}

void Gen::Warning(const Pos& p, const std::string& m) {
  if (!mute) diags->Warning(p, m);
}

int Gen::MainLine(const Pos& p) const {
  if (p.file == 0) return p.line;
  return (*files)[p.file].main_line;
}

void Gen::MarkLine(const Pos& p) {
  int line = MainLine(p);
  if (line == last_line || mute) return;
  if (line > 0xFFFF) {
    if (last_line != -2) Error(p, "line numbers above 65535 cannot be recorded; split the file");
    last_line = -2;
    return;
  }
  e->Op(OP_line);
  e->U16(static_cast<uint16_t>(line));
  last_line = line;
}

void Gen::PlaceLabel(int label) {
  e->Place(label);
  last_line = -1;  // a jump may arrive here from another line
}

// The full name of a variable or function ("@GLOBAL" added when the name has
// no group) and its CRC-32 over the CP932 form.
bool Gen::FullName(const std::string& written, const Pos& p, std::string* full, uint32_t* hash) {
  *full = written.find('@', 1) == std::string::npos ? written + "@GLOBAL" : written;
  std::string cp;
  int bad;
  if (!ToCp932(*full, &cp, &bad)) {
    Error(p, "the name '" + written + "' has a character without a Shift-JIS (CP932) form");
    return false;
  }
  *hash = base::NameCrc32(cp.c_str());
  return true;
}

// --- program ---------------------------------------------------------------

bool Gen::Generate(ObjectImage* image) {
  LoadBuiltinList(this);
  for (BuiltinDecl* b : prog->builtins) {
    auto it = builtins.find(b->name);
    if (!b->has_hash && it == builtins.end()) {
      Error(b->pos, "'" + b->name + "' is not in the builtin list; give its hash: builtin int " + b->name + " = 0x...;");
      continue;
    }
    BuiltinInfo& info = builtins[b->name];
    info.kind = b->kind;
    info.checked = false;  // the script's own declaration: its arguments are the script's business
    if (b->has_hash) info.hash = b->hash;
  }
  for (ConstDef* c : prog->consts) {
    bool predefined = false;
    for (const EventName& ev : EventNames())
      if (c->name == ev.constant) predefined = true;
    if (predefined) Error(c->pos, "'" + c->name + "' is a predefined event constant");
    else if (builtins.count(c->name)) Error(c->pos, "'" + c->name + "' is the name of a builtin");
    else if (consts.count(c->name)) Error(c->pos, "constant '" + c->name + "' is defined twice");
    else consts[c->name] = c;
  }
  // Functions: declarations and definitions must agree.
  std::map<uint32_t, std::string> hashes;
  for (FuncDef* f : prog->funcs) {
    std::string full;
    uint32_t hash;
    if (!FullName(f->name, f->pos, &full, &hash)) continue;
    std::vector<int> params;
    for (const Param& p : f->params) params.push_back(p.kind);
    auto it = funcs.find(full);
    if (it == funcs.end()) {
      auto clash = hashes.find(hash);
      if (clash != hashes.end()) Error(f->pos, "'" + full + "' has the same hash as '" + clash->second + "'; rename one");
      hashes[hash] = full;
      FuncSig sig;
      sig.full = full;
      sig.hash = hash;
      sig.ret = f->ret_kind;
      sig.params = params;
      sig.def = f->body ? f : nullptr;
      sig.pos = f->pos;
      funcs[full] = sig;
      continue;
    }
    FuncSig& sig = it->second;
    if (sig.ret != f->ret_kind || sig.params != params)
      Error(f->pos, "'" + full + "' does not match its declaration at line " + std::to_string(sig.pos.line));
    else if (f->body && sig.def)
      Error(f->pos, "function '" + full + "' is defined twice (first at line " + std::to_string(sig.def->pos.line) + ")");
    else if (f->body)
      sig.def = f;
  }
  // Global variables: every declaration in the program, wherever it stands.
  auto collect = [&](Stmt* s) {
    if (s->kind != SK::Decl) return;
    for (const Declarator& d : s->decls) {
      if (d.scope == 3) continue;
      if (!d.dims.empty() && IsArray(s->decl_kind)) continue;  // reported where it is generated
      int kind = d.dims.empty() ? s->decl_kind : s->decl_kind + 3;
      std::string full;
      uint32_t hash;
      if (!FullName(d.name, d.pos, &full, &hash)) continue;
      auto it = globals.find(full);
      if (it != globals.end() && it->second.kind != kind) {
        Error(d.pos, "'" + full + "' was declared " + KindName(it->second.kind) + " at line " +
                         std::to_string(it->second.pos.line) + ", here " + KindName(kind));
        continue;
      }
      if (it == globals.end()) globals[full] = GlobalVar{kind, hash, d.pos};
    }
  };
  for (Stmt* s : prog->top) ForEachStmt(s, collect);
  for (FuncDef* f : prog->funcs)
    if (f->body) ForEachStmt(f->body, collect);
  // Every constant is checked, used or not.
  for (ConstDef* c : prog->consts) {
    ConstVal v;
    if (consts.count(c->name) && consts[c->name] == c) LookupConst(c->name, c->pos, &v, true);
  }

  // The entry: the statements outside functions.
  std::vector<uint8_t> code;
  image->entry = kNoEntry;
  {
    Emitter body;
    FuncCtx ctx;
    BeginFunction(&ctx, &body, prog->top.data(), prog->top.size());
    GenBody(prog->top);
    if (body.size() > 0) {
      if (!LastIsReturn(prog->top)) {
        body.Op(OP_push_i);
        body.I32(0);
        body.Op(OP_ret);
      }
      Emitter header;
      if (!ctx.local_kinds.empty()) EmitKinds(&header, OP_locals, ctx.local_kinds);
      if (!body.Resolve()) Error(Pos{}, "internal error: unplaced label in the entry");
      image->entry = 0;
      code = header.code();
      code.insert(code.end(), body.code().begin(), body.code().end());
    }
  }
  // Functions, in the order they are defined.
  for (FuncDef* f : prog->funcs) {
    if (!f->body) continue;
    std::string full;
    uint32_t hash;
    if (!FullName(f->name, f->pos, &full, &hash)) continue;
    if (funcs[full].def != f) continue;  // a second definition, reported above
    FuncCtx ctx;
    ctx.ret_kind = f->ret_kind;
    if (f->params.size() > 0x7FF0) {  // parameter slots are 16-bit
      Error(f->pos, "too many parameters");
      continue;
    }
    std::vector<int> kinds;
    for (size_t i = 0; i < f->params.size(); ++i) {
      const Param& p = f->params[i];
      for (const LocalVar& other : ctx.params)
        if (other.name == p.name) Error(p.pos, "parameter '" + p.name + "' appears twice");
      ctx.params.push_back(LocalVar{p.name, -2 - static_cast<int>(i), p.kind});
      kinds.push_back(p.kind);
    }
    Emitter body;
    BeginFunction(&ctx, &body, f->body->body.data(), f->body->body.size());
    GenBody(f->body->body);
    if (!LastIsReturn(f->body->body)) {
      PushDefault(f->ret_kind);
      body.Op(OP_ret);
    }
    if (!body.Resolve()) Error(f->pos, "internal error: unplaced label in " + full);
    Emitter header;
    if (!kinds.empty()) EmitKinds(&header, OP_args, kinds);
    if (!ctx.local_kinds.empty()) EmitKinds(&header, OP_locals, ctx.local_kinds);
    image->functions.push_back({hash, static_cast<uint32_t>(code.size())});
    code.insert(code.end(), header.code().begin(), header.code().end());
    code.insert(code.end(), body.code().begin(), body.code().end());
  }
  e = nullptr;
  fn = nullptr;
  image->code = std::move(code);
  if (any_text) {
    // One read mark per line of the main file; line numbers start at 1.
    const std::string& text = (*files)[0].text;
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    image->line_count = static_cast<uint32_t>(std::min<size_t>(lines, 0xFFFF) + 1);
  }
  return diags->errors == 0;
}

// Makes ctx and body the function being generated.
void Gen::BeginFunction(FuncCtx* ctx, Emitter* body, Stmt* const* stmts, size_t n) {
  ctx->scopes.emplace_back();
  for (size_t i = 0; i < n; ++i)
    ForEachStmt(stmts[i], [&](Stmt* st) {
      ctx->has_until |= st->kind == SK::Until;
      ctx->has_escapable |= st->kind == SK::Escapable;
    });
  ctx->start = body->NewLabel();
  body->Place(ctx->start);
  e = body;
  fn = ctx;
  last_line = -1;
}

// --- statements --------------------------------------------------------------

void Gen::GenBody(const std::vector<Stmt*>& body) {
  for (Stmt* s : body) {
    if (diags->Full()) return;
    GenStmt(s);
  }
}

void Gen::GenStmt(Stmt* s) {
  if (!s) return;
  switch (s->kind) {
    case SK::Block:
      fn->scopes.emplace_back();
      GenBody(s->body);
      fn->scopes.pop_back();
      break;
    case SK::Decl: GenDecl(s); break;
    case SK::ExprStmt:
      MarkLine(s->pos);
      GenExpr(s->expr, false);
      break;
    case SK::If: GenIf(s); break;
    case SK::While: case SK::DoWhile: case SK::For: GenLoop(s); break;
    case SK::Switch: GenSwitch(s); break;
    case SK::Break: case SK::Continue: GenJumpOut(s); break;
    case SK::Return: GenReturn(s); break;
    case SK::Until: GenUntil(s); break;
    case SK::Escapable: {
      // The deferred target stays set after the block; pointing it back at
      // the enclosing block (or at the function's start, which never lies
      // ahead) keeps a later escape from landing here again.
      MarkLine(s->pos);
      int end = e->NewLabel();
      e->Jump(OP_defer, end);
      fn->escapables.push_back(end);
      fn->scopes.emplace_back();
      GenBody(s->body);
      fn->scopes.pop_back();
      fn->escapables.pop_back();
      PlaceLabel(end);
      ReArmEscape(fn->escapables.size());
      break;
    }
    case SK::Escape:
      MarkLine(s->pos);
      e->Op(OP_take_deferred);
      break;
    case SK::Finally: GenFinally(s); break;
    case SK::Msg:
      MarkLine(s->pos);
      GenCode(s->msg);
      break;
    case SK::Text: GenText(s); break;
    case SK::Empty: break;
  }
}

LocalVar* Gen::AddLocal(const std::string& name, int kind, const Pos& p) {
  for (const LocalVar& v : fn->scopes.back())
    if (v.name == name) Error(p, "local variable '" + name + "' is already declared in this block");
  if (fn->local_kinds.size() >= 0x7FFF) {
    Error(p, "too many local variables in one function");
    return nullptr;
  }
  LocalVar v{name, static_cast<int>(fn->local_kinds.size()), kind};
  fn->local_kinds.push_back(kind);
  fn->scopes.back().push_back(v);
  return &fn->scopes.back().back();
}

// Pushes the default value of a kind (what a fresh variable holds).
void Gen::PushDefault(int kind) {
  static const char* const kDefaults[] = {"int_array_default", "float_array_default", "string_array_default"};
  switch (kind) {
    case kKFloat: e->Op(OP_push_f); e->F32(0.0f); break;
    case kKString: e->Op(OP_push_s); e->I16(1); e->Bytes(std::string(1, '\0')); break;
    case kKIntArr: case kKFloatArr: case kKStrArr:
      e->Op(OP_bcall);
      e->U32(builtins[kDefaults[kind - kKIntArr]].hash);
      e->U16(0);
      break;
    default: e->Op(OP_push_i); e->I32(0); break;
  }
}

// Stores the top of the stack into a variable of its own kind (the value has
// been converted already). keep: leave the value on the stack.
void Gen::StoreVar(const VarRef& v, bool keep) {
  static const uint16_t kSet[] = {OP_set_i, OP_set_f, OP_set_s, OP_set_ia, OP_set_fa, OP_set_sa};
  e->Op(keep ? kSet[v.kind] : PopForm(kSet[v.kind]));
  e->U16(MakeVarFlags(v.scope, v.kind));
  e->U32(v.hash);
  e->I16(v.hint);
}

void Gen::GenDecl(Stmt* s) {
  static const char* const kMakers[] = {"int_array", "float_array", "string_array"};
  for (Declarator& d : s->decls) {
    int kind = s->decl_kind;
    if (!d.dims.empty()) {
      if (IsArray(kind)) {
        Error(d.pos, "give either a kind with [] or sizes, not both (int _a[3] or int[] _a)");
        continue;
      }
      if (d.dims.size() > 3) {
        Error(d.pos, "arrays have at most three dimensions");
        continue;
      }
      if (d.init) {
        Error(d.pos, "an array declared with sizes cannot also have an initial value");
        continue;
      }
      kind += 3;
    }
    VarRef ref;
    if (d.scope == 3) {
      // The initial value is computed before the name comes into scope, so
      // "int _x = _x + 1" reads an outer _x.
      bool code = !d.dims.empty() || d.init || !fn->loops.empty();
      if (code) MarkLine(d.pos);
      int vk = kError;
      if (d.init) vk = GenExpr(d.init, true);
      LocalVar* v = AddLocal(d.name, kind, d.pos);
      if (!v) continue;
      ref.ok = true;
      ref.scope = 3;
      ref.kind = kind;
      ref.hint = static_cast<int16_t>(v->slot);
      std::string full;
      FullName(d.name, d.pos, &full, &ref.hash);
      if (d.init) {
        Convert(vk, kind, d.init->pos, "the initial value");
        StoreVar(ref, false);
      } else if (!d.dims.empty()) {
        // handled below
      } else if (!fn->loops.empty()) {
        // A declaration inside a loop starts from the default every time.
        PushDefault(kind);
        StoreVar(ref, false);
      }
      if (d.dims.empty()) continue;
    } else {
      Expr var;
      var.kind = EK::Var;
      var.pos = d.pos;
      var.text = d.name;
      var.scope = d.scope;
      ref = ResolveVar(&var);
      if (!ref.ok) continue;
      if (!d.init && d.dims.empty()) continue;  // a declaration only: no code
      MarkLine(d.pos);
      if (d.init) {
        Convert(GenExpr(d.init, true), kind, d.init->pos, "the initial value");
        StoreVar(ref, false);
        continue;
      }
    }
    // "int _a[3][4]": a new array from the array builtin.
    MarkLine(d.pos);
    for (size_t i = d.dims.size(); i-- > 0;) {
      int k = GenExpr(d.dims[i], true);
      Convert(k, kKInt, d.dims[i]->pos, "an array size");
    }
    e->Op(OP_bcall);
    e->U32(builtins[kMakers[kind - kKIntArr]].hash);
    e->U16(static_cast<uint16_t>(d.dims.size()));
    StoreVar(ref, false);
  }
}

void Gen::GenIf(Stmt* s) {
  int end = e->NewLabel();
  for (size_t i = 0; i < s->arms.size(); ++i) {
    Expr* cond = s->arms[i].first;
    MarkLine(cond->pos);
    int next = e->NewLabel();
    GenExpr(cond, true);
    e->Jump(OP_jf, next);
    GenStmt(s->arms[i].second);
    if (i + 1 < s->arms.size() || s->else_) e->Jump(OP_jmp, end);
    PlaceLabel(next);
  }
  if (s->else_) GenStmt(s->else_);
  PlaceLabel(end);
}

// while, do-while and for share one shape: the body first, the condition at
// the bottom jumping back while true.
void Gen::GenLoop(Stmt* s) {
  fn->scopes.emplace_back();
  if (s->kind == SK::For && s->init) {
    if (s->init->kind == SK::Decl) GenDecl(s->init);
    else GenStmt(s->init);
  }
  int body = e->NewLabel(), cond = e->NewLabel(), cont = e->NewLabel(), end = e->NewLabel();
  if (s->kind != SK::DoWhile) {
    MarkLine(s->pos);
    e->Jump(OP_jmp, cond);
  }
  PlaceLabel(body);
  fn->loops.push_back(LoopCtx{end, cont, fn->untils.size(), fn->escapables.size()});
  GenStmt(s->sub);
  fn->loops.pop_back();
  PlaceLabel(cont);
  for (Expr* step : s->steps) {
    MarkLine(step->pos);
    GenExpr(step, false);
  }
  PlaceLabel(cond);
  if (s->expr) {
    MarkLine(s->expr->pos);
    GenExpr(s->expr, true);
    e->Jump(OP_jt, body);
  } else {
    e->Jump(OP_jmp, body);
  }
  PlaceLabel(end);
  fn->scopes.pop_back();
}

// break and continue: leaving event-target blocks clears their targets (a
// target left behind would fire when the loop comes round again) and re-arms
// the blocks that stay open.
void Gen::GenJumpOut(Stmt* s) {
  bool is_break = s->kind == SK::Break;
  const LoopCtx* target = nullptr;
  for (size_t i = fn->loops.size(); i-- > 0;) {
    if (is_break || fn->loops[i].cont >= 0) {
      target = &fn->loops[i];
      break;
    }
  }
  if (!target) {
    Error(s->pos, is_break ? "'break' outside a loop or switch" : "'continue' outside a loop");
    return;
  }
  MarkLine(s->pos);
  if (target->until_depth < fn->untils.size()) {
    e->Op(OP_clear_targets);
    ReArm(target->until_depth);
  }
  if (target->escapable_depth < fn->escapables.size()) ReArmEscape(target->escapable_depth);
  e->Jump(OP_jmp, is_break ? target->brk : target->cont);
}

// Points the deferred target at the innermost of the first `keep` open
// escapable blocks, or at the function's start when there is none.
void Gen::ReArmEscape(size_t keep) {
  e->Jump(OP_defer, keep == 0 ? fn->start : fn->escapables[keep - 1]);
}

// Sets the targets of the first `keep` open event-target blocks again.
void Gen::ReArm(size_t keep) {
  for (size_t i = 0; i < keep && i < fn->untils.size(); ++i) e->Jump(fn->untils[i].op, fn->untils[i].end);
}

void Gen::GenReturn(Stmt* s) {
  MarkLine(s->pos);
  if (s->expr) {
    int k = GenExpr(s->expr, true);
    Convert(k, fn->ret_kind, s->expr->pos, "the returned value");
  } else {
    PushDefault(fn->ret_kind);
  }
  e->Op(OP_ret);
}

void Gen::GenUntil(Stmt* s) {
  MarkLine(s->pos);
  uint16_t op = s->button == "decide" ? OP_on_decide
              : s->button == "cancel" ? OP_on_cancel
              : s->button == "skip"   ? OP_on_skip
                                      : OP_on_any;
  UntilCtx u{op, e->NewLabel()};
  e->Jump(op, u.end);
  fn->has_until = true;
  fn->untils.push_back(u);
  fn->scopes.emplace_back();
  GenBody(s->body);
  fn->scopes.pop_back();
  fn->untils.pop_back();
  PlaceLabel(u.end);
  e->Op(OP_clear_targets);
  ReArm(fn->untils.size());
}

// finally: the return redirect points at the block, which ends by returning
// what was being returned (the value is still on the stack).
void Gen::GenFinally(Stmt* s) {
  MarkLine(s->pos);
  int block = e->NewLabel(), after = e->NewLabel();
  e->Jump(OP_redirect, block);
  e->Jump(OP_jmp, after);
  PlaceLabel(block);
  std::vector<LoopCtx> loops;
  std::vector<UntilCtx> untils;
  std::vector<int> escapables;
  loops.swap(fn->loops);              // break and continue cannot leave the block
  untils.swap(fn->untils);            // nor can a button press
  escapables.swap(fn->escapables);    // nor an escape
  if (fn->has_until) e->Op(OP_clear_targets);
  if (fn->has_escapable) ReArmEscape(0);
  fn->scopes.emplace_back();
  GenBody(s->body);
  fn->scopes.pop_back();
  loops.swap(fn->loops);
  untils.swap(fn->untils);
  escapables.swap(fn->escapables);
  e->Op(OP_ret);
  PlaceLabel(after);
}

// switch: the value goes into the switch variable and the case tests (at the
// end, after the bodies) jump into the body of the first case that matches;
// bodies fall through to the next as in C. A switch over small integer
// constants becomes a jump table instead.
void Gen::GenSwitch(Stmt* s) {
  MarkLine(s->pos);
  int end = e->NewLabel();
  std::vector<int> bodies;
  int default_arm = -1;
  for (size_t i = 0; i < s->cases.size(); ++i) {
    bodies.push_back(e->NewLabel());
    if (!s->cases[i].is_default) continue;
    if (default_arm >= 0) Error(s->cases[i].pos, "a switch has at most one 'default'");
    default_arm = static_cast<int>(i);
  }
  int tests = e->NewLabel();
  int vk = kKInt;
  bool table = GenJumpTableSwitch(s, bodies, end);
  if (!table) {
    vk = GenExpr(s->expr, true);
    if (IsArray(vk)) Error(s->expr->pos, "cannot switch on an array");
    e->Jump(OP_switch, tests);
  }
  fn->loops.push_back(LoopCtx{end, -1, fn->untils.size(), fn->escapables.size()});
  for (size_t i = 0; i < s->cases.size(); ++i) {
    PlaceLabel(bodies[i]);
    fn->scopes.emplace_back();
    GenBody(s->cases[i].body);
    fn->scopes.pop_back();
  }
  fn->loops.pop_back();
  e->Jump(OP_jmp, end);
  if (!table) {
    PlaceLabel(tests);
    std::set<int32_t> seen;
    for (size_t i = 0; i < s->cases.size(); ++i) {
      for (const CaseLabel& l : s->cases[i].labels) {
        int miss = e->NewLabel();
        auto value = [&](Expr* x) {
          ConstVal c;
          if (l.type == CaseType::Eq && vk == kKInt && EvalConst(x, &c, false) && c.kind == kKInt &&
              !seen.insert(c.i).second)
            Error(x->pos, "duplicate case value " + std::to_string(c.i));
          int k = GenExpr(x, true);
          if (k == kKInt && vk == kKFloat) Convert(k, vk, x->pos, "");
          else if (k != kError && vk != kError && k != vk)
            Error(x->pos, std::string("case value is ") + KindName(k) + " but the switch value is " + KindName(vk));
        };
        uint16_t op = OP_case_eq;
        switch (l.type) {
          case CaseType::Eq: op = OP_case_eq; break;
          case CaseType::Range: op = OP_case_le; break;  // low <= v
          case CaseType::Lt: op = OP_case_gt; break;     // v < c: c > v
          case CaseType::Gt: op = OP_case_lt; break;
          case CaseType::Le: op = OP_case_ge; break;
          case CaseType::Ge: op = OP_case_le; break;
        }
        value(l.a);
        e->Jump(op, miss);
        e->Op(OP_pop);
        if (l.type == CaseType::Range) {
          value(l.b);
          e->Jump(OP_case_ge, miss);  // high >= v
          e->Op(OP_pop);
        }
        e->Jump(OP_jmp, bodies[i]);
        PlaceLabel(miss);
        e->Op(OP_pop);
      }
    }
    e->Jump(OP_jmp, default_arm >= 0 ? bodies[default_arm] : end);
  }
  PlaceLabel(end);
}

// The jump table form: an int switch whose cases are at least three distinct
// constants in 0..1023 filling at least half of 0..largest. Entry v jumps to
// the case v (or default); the last entry, which the machine also takes for
// an index out of range, to default (or past the switch).
bool Gen::GenJumpTableSwitch(Stmt* s, const std::vector<int>& bodies, int end) {
  std::map<int32_t, int> arm_of;
  int default_arm = -1;
  for (size_t i = 0; i < s->cases.size(); ++i) {
    if (s->cases[i].is_default) {
      default_arm = static_cast<int>(i);
      continue;
    }
    for (const CaseLabel& l : s->cases[i].labels) {
      ConstVal c;
      ++mute;
      bool is_const = l.type == CaseType::Eq && EvalConst(l.a, &c, false);
      --mute;
      if (!is_const || c.kind != kKInt || c.i < 0 || c.i > 1023 || arm_of.count(c.i)) return false;
      arm_of[c.i] = static_cast<int>(i);
    }
  }
  if (arm_of.size() < 3) return false;
  int32_t largest = arm_of.rbegin()->first;
  if (largest + 1 > 2 * static_cast<int32_t>(arm_of.size())) return false;
  if (KindOf(s->expr) != kKInt) return false;
  GenExpr(s->expr, true);
  int fallback = default_arm >= 0 ? bodies[default_arm] : end;
  std::vector<int> targets;
  for (int32_t v = 0; v <= largest; ++v) {
    auto it = arm_of.find(v);
    targets.push_back(it == arm_of.end() ? fallback : bodies[it->second]);
  }
  targets.push_back(fallback);
  e->JumpTable(targets);
  return true;
}

}  // namespace vc
