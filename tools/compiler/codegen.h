// The code generator: checks the program's names and kinds and emits the
// bytecode of every function and of the entry (the statements outside
// functions). Its state is one record, Gen; the work is split by topic over
// codegen.cpp (program, functions, statements), expr.cpp (expressions and
// constants) and text.cpp (story text and control codes).
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/object.h"
#include "tools/compiler/ast.h"
#include "tools/compiler/emit.h"

namespace vc {

struct FuncSig {
  std::string full;  // $name@GROUP
  uint32_t hash = 0;
  int ret = kKInt;
  std::vector<int> params;
  const FuncDef* def = nullptr;  // the definition with a body, if any
  Pos pos;
};

struct GlobalVar {
  int kind = kKInt;
  uint32_t hash = 0;
  Pos pos;
};

struct BuiltinInfo {
  uint32_t hash = 0;
  int kind = kKInt;
  // From the builtin table; a script's own declaration turns the checks off.
  bool checked = false;
  int min_args = 0;
  int max_args = -1;             // -1: any number
  std::vector<int> param_kinds;  // per position; kError where any kind goes
  std::string signature;         // "sprite, x, y [, duration]"
};

struct LocalVar {
  std::string name;
  int slot = 0;  // stack slot relative to the frame's base (parameters negative)
  int kind = kKInt;
};

// A compile-time value (constants, case labels of jump tables).
struct ConstVal {
  int kind = kError;
  int32_t i = 0;
  float f = 0;
  std::string s;  // UTF-8
};

// A variable as an instruction names it.
struct VarRef {
  bool ok = false;
  int scope = 0;
  int kind = kKInt;
  uint32_t hash = 0;
  int16_t hint = 0;
};

struct LoopCtx {
  int brk = -1;
  int cont = -1;              // -1: a switch (continue goes to the loop outside)
  size_t until_depth = 0;     // until blocks open when the loop began
  size_t escapable_depth = 0;  // escapable blocks open when the loop began
};

struct UntilCtx {
  uint16_t op = 0;  // the target instruction
  int end = -1;     // the label after the block
};

struct FuncCtx {
  std::vector<std::vector<LocalVar>> scopes;
  std::vector<LocalVar> params;
  std::vector<int> local_kinds;  // by slot: the locals instruction
  int ret_kind = kKInt;
  std::vector<LoopCtx> loops;
  std::vector<UntilCtx> untils;
  std::vector<int> escapables;  // end labels of the open escapable blocks
  int start = -1;               // the function's first instruction
  bool has_until = false;
  bool has_escapable = false;
};

struct Gen {
  Diags* diags = nullptr;
  SourceFiles* files = nullptr;
  Program* prog = nullptr;

  std::map<std::string, FuncSig> funcs;      // by full name
  std::map<std::string, GlobalVar> globals;  // by full name
  std::map<std::string, const ConstDef*> consts;
  std::map<std::string, ConstVal> const_values;
  std::set<std::string> const_busy;          // being evaluated (cycles)
  std::map<std::string, BuiltinInfo> builtins;

  Emitter* e = nullptr;  // the function being generated
  FuncCtx* fn = nullptr;
  int last_line = -1;    // line of the last line instruction on this path
  bool any_text = false;
  int mute = 0;          // dry runs: no code, no diagnostics
  // The parser dropped broken statements: a name they declared may be missing,
  // so "undeclared" and "unknown" are not reported (they would be echoes).
  bool after_parse_errors = false;

  // --- program (codegen.cpp) ---
  bool Generate(rt::ObjectImage* image);
  void Error(const Pos& p, const std::string& m);
  void NameError(const Pos& p, const std::string& m) {
    if (!after_parse_errors) Error(p, m);
  }
  void Warning(const Pos& p, const std::string& m);
  int MainLine(const Pos& p) const;
  void MarkLine(const Pos& p);
  void PlaceLabel(int label);
  bool FullName(const std::string& written, const Pos& p, std::string* full, uint32_t* hash);

  // --- statements (codegen.cpp) ---
  void GenStmt(Stmt* s);
  void GenBody(const std::vector<Stmt*>& body);
  void GenDecl(Stmt* s);
  void GenIf(Stmt* s);
  void GenLoop(Stmt* s);
  void GenSwitch(Stmt* s);
  bool GenJumpTableSwitch(Stmt* s, const std::vector<int>& bodies, int end);
  void GenJumpOut(Stmt* s);
  void GenReturn(Stmt* s);
  void GenUntil(Stmt* s);
  void GenFinally(Stmt* s);
  void ReArm(size_t keep);
  void ReArmEscape(size_t keep);
  void BeginFunction(FuncCtx* ctx, Emitter* body, Stmt* const* stmts, size_t n);
  LocalVar* AddLocal(const std::string& name, int kind, const Pos& p);
  void PushDefault(int kind);
  void StoreVar(const VarRef& v, bool keep);

  // --- expressions (expr.cpp) ---
  int GenExpr(Expr* x, bool want);
  int KindOf(Expr* x);
  void Convert(int from, int to, const Pos& p, const char* what);
  VarRef ResolveVar(Expr* v);
  VarRef TargetVar(Expr* target);
  int GenLoad(Expr* target, int inc, int unary, bool want);
  int GenCall(Expr* x, bool want);
  bool CheckBuiltinCount(Expr* x, const BuiltinInfo& b);
  void CheckBuiltinArgKind(Expr* x, const BuiltinInfo& b, size_t i, int given);
  int GenUnary(Expr* x, bool want);
  int GenBinary(Expr* x, bool want);
  int GenAssign(Expr* x, bool want);
  int GenElementAssign(Expr* x, const VarRef& v, bool want);
  int GenTernary(Expr* x, bool want);
  int GenIndices(Expr* index, const VarRef& v);
  void PushString(const std::string& utf8, const Pos& p);
  void PushConst(const ConstVal& c, const Pos& p);
  bool EvalConst(Expr* x, ConstVal* out, bool report);
  bool LookupConst(const std::string& name, const Pos& p, ConstVal* out, bool report);

  // --- story text and control codes (text.cpp) ---
  void GenText(Stmt* s);
  void GenCode(const MsgCode& c);
  bool CodeBreaksText(const std::string& name) const;
  void EmitTextBytes(const std::string& cp932);
  void EmitCtrl(const std::string& cp932);
  void GenIntArg(Expr* x, const char* code);
};

// "3 to 4 arguments", "at least 1 argument", ...
std::string ArgumentCountText(const BuiltinInfo& b);
// Loads the shared builtin list into gen.builtins.
void LoadBuiltinList(Gen* gen);

}  // namespace vc
