// The syntax tree the parser builds and the code generator walks. Plain
// records; every node lives in the Program's pools, so nodes point at each
// other with raw pointers and freeing the tree never recurses.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/compiler/lexer.h"

namespace vc {

// Value kinds, as the machine numbers them; kError marks an expression whose
// errors were already reported, so that it raises no further ones.
constexpr int kError = -1;
constexpr int kKInt = 0, kKFloat = 1, kKString = 2, kKIntArr = 3, kKFloatArr = 4, kKStrArr = 5;
inline bool IsArray(int k) { return k >= kKIntArr && k <= kKStrArr; }
inline bool IsNumeric(int k) { return k == kKInt || k == kKFloat; }
const char* KindName(int k);

enum class EK : uint8_t {
  Int, Float, Str, Var, Index, FuncRef, Call, Unary, Binary, Assign, IncDec, Cast, Ident, Hash, Ternary,
};

struct Expr {
  EK kind;
  Pos pos;
  int depth = 1;         // height of the subtree, bounded by the parser
  uint32_t ival = 0;     // Int
  double fval = 0;       // Float
  std::string text;      // Str value, Var/FuncRef/Call/Ident name, Hash text
  int scope = 0;         // Var
  bool func_call = false;  // Call: a script function ($name) rather than a builtin
  Op op = Op::None;      // Unary, Binary, Assign; IncDec: PlusPlus or MinusMinus
  bool prefix = false;   // IncDec
  int cast_kind = 0;     // Cast
  Expr* a = nullptr;     // operand, target, condition, indexed variable
  Expr* b = nullptr;
  Expr* c = nullptr;
  std::vector<Expr*> list;  // Index: indices (outermost first); Call: arguments
};

enum class SK : uint8_t {
  Block, Decl, ExprStmt, If, While, DoWhile, For, Switch, Break, Continue, Return, Until, Escapable,
  Escape, Finally, Msg, Text, Empty,
};

struct Declarator {
  Pos pos;
  std::string name;
  int scope = 0;
  std::vector<Expr*> dims;  // "int _a[3][4]": allocate with the array builtin
  Expr* init = nullptr;
};

enum class CaseType : uint8_t { Eq, Range, Lt, Gt, Le, Ge };

struct CaseLabel {
  CaseType type = CaseType::Eq;
  Pos pos;
  Expr* a = nullptr;
  Expr* b = nullptr;  // Range: upper bound
};

struct Stmt;

struct CaseArm {
  Pos pos;
  bool is_default = false;
  std::vector<CaseLabel> labels;
  std::vector<Stmt*> body;
};

// A control code, from a msg statement or inline in story text.
struct MsgCode {
  Pos pos;
  std::string name;          // color, font, locate, ...
  std::vector<Expr*> args;
};

struct TextPart {
  bool is_code = false;
  Pos pos;
  std::string text;  // UTF-8 story text (when !is_code)
  MsgCode code;
};

struct Stmt {
  SK kind;
  Pos pos;
  std::vector<Stmt*> body;                         // Block and the block statements
  std::vector<std::pair<Expr*, Stmt*>> arms;       // If: condition and branch, in order
  Stmt* else_ = nullptr;                           // If
  Stmt* sub = nullptr;                             // While, DoWhile, For: the body
  Stmt* init = nullptr;                            // For: declaration or expression statement
  Expr* expr = nullptr;                            // condition, value, expression
  std::vector<Expr*> steps;                        // For
  int decl_kind = 0;                               // Decl
  std::vector<Declarator> decls;                   // Decl
  std::vector<CaseArm> cases;                      // Switch
  std::string button;                              // Until: decide, cancel, skip or click
  MsgCode msg;                                     // Msg
  std::vector<TextPart> parts;                     // Text
  bool continued = false;                          // Text: ends with "\", no line break
};

struct Param {
  Pos pos;
  int kind = 0;
  std::string name;
};

struct FuncDef {
  Pos pos;
  std::string name;  // as written: $name or $name@GROUP
  int ret_kind = kKInt;
  std::vector<Param> params;
  Stmt* body = nullptr;  // null for a declaration
};

struct ConstDef {
  Pos pos;
  std::string name;
  Expr* value = nullptr;
};

struct BuiltinDecl {
  Pos pos;
  std::string name;
  int kind = kKInt;
  bool has_hash = false;
  uint32_t hash = 0;
};

struct Program {
  std::vector<FuncDef*> funcs;
  std::vector<ConstDef*> consts;
  std::vector<BuiltinDecl*> builtins;
  std::vector<Stmt*> top;  // statements outside functions: the entry, in order

  std::vector<std::unique_ptr<Expr>> expr_pool;
  std::vector<std::unique_ptr<Stmt>> stmt_pool;
  std::vector<std::unique_ptr<FuncDef>> func_pool;
  std::vector<std::unique_ptr<ConstDef>> const_pool;
  std::vector<std::unique_ptr<BuiltinDecl>> builtin_pool;

  Expr* NewExpr(EK k, const Pos& p) {
    expr_pool.push_back(std::make_unique<Expr>());
    expr_pool.back()->kind = k;
    expr_pool.back()->pos = p;
    return expr_pool.back().get();
  }
  Stmt* NewStmt(SK k, const Pos& p) {
    stmt_pool.push_back(std::make_unique<Stmt>());
    stmt_pool.back()->kind = k;
    stmt_pool.back()->pos = p;
    return stmt_pool.back().get();
  }
};

}  // namespace vc
