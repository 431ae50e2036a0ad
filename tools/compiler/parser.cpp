// The parser. One Parser per source file; include directives start a nested
// Parser on the included file that appends to the same Program.
#include "tools/compiler/parser.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file.h"

namespace vc {
namespace {

// Bounds that keep recursion shallow whatever the input: statement and
// parenthesis nesting, expression tree height, include depth.
constexpr int kMaxNesting = 200;
// Bounds the height of any expression tree, counted by Node: a leaf has depth 1 and each operator
// adds one. A left-associated chain such as 1+1+...+1 therefore reaches 1001 at its 1000th '+', so
// the 1001st term is where parsing is abandoned.
constexpr int kMaxExprDepth = 1000;
// Counts files, not directives: the file passed to ParseFile is depth 0, and each nested Parser is
// one deeper.
constexpr int kMaxIncludeDepth = 32;

// Builds Program items and statements for one file by recursive descent over a Lexer's tokens. An
// include directive runs a second Parser on the included file that adds to the same Program and
// shares the same ParseContext.
class Parser {
 public:
  Parser(ParseContext& ctx, Program* prog, int file, int include_depth)
      : ctx_(ctx), prog_(prog), file_(file), include_depth_(include_depth),
        main_lexer_((*ctx.files)[file], file, ctx.diags), lexer_(&main_lexer_) {}

  void ParseItems();

 private:
  // --- tokens ---
  const Token& Peek(int k = 0);
  Token Take();
  bool IsOp(Op op, int k = 0) { return Peek(k).type == Tok::Punct && Peek(k).op == op; }
  bool IsWord(const char* w, int k = 0) { return Peek(k).type == Tok::Ident && Peek(k).text == w; }
  bool Accept(Op op);
  bool Expect(Op op, const char* what);
  void ErrorAt(const Token& t, const std::string& message);
  // Stops after the broken statement so that parsing resumes at something meaningful instead of
  // reporting one error per leftover token.
  void Sync();
  const SourceFile& Src() const { return (*ctx_.files)[file_]; }

  // --- items ---
  void ParseInclude();
  void ParseFunc();
  void ParseConst();
  void ParseBuiltinDecl();
  bool ParseKind(int* kind);
  bool AtKindDecl();

  // --- statements ---
  Stmt* ParseStatement();
  Stmt* ParseBlock();
  Stmt* ParseDecl(bool need_semicolon);
  Stmt* ParseIf();
  Stmt* ParseSwitch();
  Stmt* ParseFor();
  Stmt* ParseMsg();
  Stmt* ParseText(const Token& t);
  bool ParseInlineCode(const Token& line, size_t at, int col, size_t line_end, TextPart* part, size_t* resume);
  void ParseCaseLabels(CaseArm* arm);

  // --- expressions ---
  Expr* ParseExpr();
  Expr* ParseTernary();
  Expr* ParseBinary(int level);
  Expr* ParseUnary();
  Expr* ParsePostfix();
  Expr* ParsePrimary();
  std::vector<Expr*> ParseArgs();
  Expr* Node(EK k, const Pos& p, Expr* a = nullptr, Expr* b = nullptr, Expr* c = nullptr);
  Expr* ErrorExpr(const Pos& p) { return Node(EK::Int, p); }

  // Each recursive construct calls Deeper before it recurses and Shallower afterwards. On false,
  // the caller stops at once: the parse is abandoned and only End tokens follow.
  bool Deeper(const Token& at);
  void Shallower() { --nesting_; }

  ParseContext& ctx_;
  Program* prog_;
  int file_;
  int include_depth_;
  Lexer main_lexer_;
  Lexer* lexer_;
  // Lookahead buffer filled on demand by Peek. Elements are references into a deque, so pushing at
  // the back keeps them valid; popping the front invalidates only the token that was taken.
  std::deque<Token> ahead_;
  int nesting_ = 0;
  // Once set, Peek produces only End tokens, ErrorAt stays silent and every loop over tokens ends.
  // One report therefore covers the whole skipped tail.
  bool abandoned_ = false;  // nesting bound hit: the rest of the file is skipped
  bool in_function_ = false;
  int switch_depth_ = 0;
};

// Fills the buffer up to index k. After abandonment, default End tokens take the place of the rest
// of the file, so even a Peek(1) that looks past the end gets a token.
const Token& Parser::Peek(int k) {
  while (static_cast<int>(ahead_.size()) <= k) {
    if (abandoned_) {
      Token end;
      end.type = Tok::End;
      ahead_.push_back(end);
    } else {
      ahead_.push_back(lexer_->Next());
    }
  }
  return ahead_[k];
}

// Returns a copy, because the buffered token is destroyed by pop_front.
Token Parser::Take() {
  Token t = Peek();
  ahead_.pop_front();
  return t;
}

bool Parser::Accept(Op op) {
  if (!IsOp(op)) return false;
  Take();
  return true;
}

void Parser::ErrorAt(const Token& t, const std::string& message) {
  // Error tokens were already reported by the lexer, and an abandoned parse has reported its one
  // error, so both cases add nothing.
  if (t.type == Tok::Error || abandoned_) return;  // already reported
  ctx_.diags->Error(t.pos, message);
}

// Gives the offending token's name in messages. Token kinds whose text is not meaningful to show
// get a generic phrase instead.
static std::string Describe(const Token& t) {
  switch (t.type) {
    case Tok::End: return "end of file";
    case Tok::TextLine: return "story text";
    case Tok::String: return "a string";
    case Tok::Int: case Tok::Float: return "a number";
    default: return "'" + t.text + "'";
  }
}

// On failure nothing is consumed, so the caller decides whether to Sync or to carry on as if the
// token had been there.
bool Parser::Expect(Op op, const char* what) {
  if (Accept(op)) return true;
  ErrorAt(Peek(), std::string("expected ") + what + " before " + Describe(Peek()));
  return false;
}

// Skips to the end of the broken statement: past a ";", or up to a "}",
// story text or the end.
void Parser::Sync() {
  for (;;) {
    const Token& t = Peek();
    // Story text and '}' are left in place because the caller's block or item loop resumes on
    // them. The end of the file ends every loop.
    if (t.type == Tok::End || t.type == Tok::TextLine || (t.type == Tok::Punct && t.op == Op::RBrace)) return;
    if (t.type == Tok::Punct && t.op == Op::Semicolon) {
      Take();
      return;
    }
    Take();
  }
}

bool Parser::Deeper(const Token& at) {
  // nesting_ is shared by blocks, control statements, expressions and prefix operators. For
  // example, 201 nested '(' are each one ParseExpr level, which trips this bound.
  if (++nesting_ <= kMaxNesting) return true;
  if (!abandoned_) ctx_.diags->Error(at.pos, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
  abandoned_ = true;
  // Clearing the buffer means the next Peek sees End at once, even if tokens were already lexed
  // ahead.
  ahead_.clear();
  return false;
}

Expr* Parser::Node(EK k, const Pos& p, Expr* a, Expr* b, Expr* c) {
  Expr* e = prog_->NewExpr(k, p);
  e->a = a;
  e->b = b;
  e->c = c;
  // The depth is one more than the deepest child. For example, for a + b both leaves are 1, so the
  // Binary node is 2.
  int d = 0;
  for (Expr* x : {a, b, c})
    if (x) d = std::max(d, x->depth);
  e->depth = d + 1;
  // Past the bound, the node is turned into a childless Int leaf. Callers therefore still receive
  // a usable Expr, while the parse is abandoned.
  if (e->depth > kMaxExprDepth) {
    if (!abandoned_) ctx_.diags->Error(p, "expression too complex (split it into several statements)");
    abandoned_ = true;
    ahead_.clear();
    e->a = e->b = e->c = nullptr;
    e->kind = EK::Int;
    e->depth = 1;
  }
  return e;
}

// --- items ---------------------------------------------------------------

void Parser::ParseItems() {
  while (Peek().type != Tok::End) {
    // Stops quietly once the diagnostics sink reports itself full, so that a hopeless file does
    // not keep the parser busy.
    if (ctx_.diags->Full()) return;
    if (IsWord("include")) ParseInclude();
    else if (IsWord("func")) ParseFunc();
    else if (IsWord("const")) ParseConst();
    else if (IsWord("builtin")) ParseBuiltinDecl();
    else if (IsOp(Op::RBrace)) {
      // A stray '}' at top level would stop ParseStatement's callers. Here it is consumed with an
      // error so the loop makes progress.
      ErrorAt(Take(), "unmatched '}'");
    } else if (Stmt* s = ParseStatement()) {
      prog_->top.push_back(s);
    }
  }
}

bool ReadSourceFromDisk(const std::string& path, std::string* out) {
  std::error_code ec;
  // Rejects folders and missing paths before reading, so that a candidate named like a folder does
  // not count as found.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  return plat::ReadWholeFile(path, out);
}

void Parser::ParseInclude() {
  Token kw = Take();
  if (Peek().type != Tok::String) {
    ErrorAt(Peek(), "expected a file name in quotes after 'include'");
    Sync();
    return;
  }
  Token name = Take();
  Expect(Op::Semicolon, "';'");
  // The directive is consumed before this check, so parsing of the current file continues past a
  // rejected include.
  if (include_depth_ + 1 > kMaxIncludeDepth) {
    ctx_.diags->Error(name.pos, "includes nested deeper than " + std::to_string(kMaxIncludeDepth) + " files");
    return;
  }
  namespace fs = std::filesystem;
  std::vector<std::string> candidates;
  fs::path here = fs::path(Src().path).parent_path();
  // Candidates are tried in order: the folder of the including file first, then each include
  // folder in the order given. main adds the shipped standard folder last, so it loses to any
  // folder given with -I.
  candidates.push_back((here / name.text).lexically_normal().string());
  for (const std::string& dir : ctx_.options->include_dirs)
    candidates.push_back((fs::path(dir) / name.text).lexically_normal().string());
  std::string text, found;
  for (const std::string& c : candidates) {
    if (ReadSource(*ctx_.options, c, &text)) {
      found = c;
      break;
    }
  }
  if (found.empty()) {
    ctx_.diags->Error(name.pos, "cannot open include file \"" + name.text + "\"");
    return;
  }
  std::string key = found;
  // With a read_file hook the paths may not exist on disk, so the normalized candidate path itself
  // is the key. Otherwise weakly_canonical makes different spellings of one file equal.
  if (!ctx_.options->read_file) {
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(found, ec);
    if (!ec) key = canon.string();
  }
  // A file already included under the same key is skipped without a message. Its items are already
  // in the Program.
  if (!ctx_.included.insert(key).second) return;  // each file once
  SourceFile sf;
  sf.path = found;
  // A leading UTF-8 byte-order mark is dropped so that the lexer does not see it as text on the
  // first line.
  sf.text = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
  // Directly included files record the line of their include directive in file 0. Deeper includes
  // inherit that line from their includer, so each file carries a line in the main file.
  sf.main_line = file_ == 0 ? kw.pos.line : Src().main_line;
  ctx_.files->push_back(std::move(sf));
  int index = static_cast<int>(ctx_.files->size()) - 1;
  // The nested Parser shares ctx_ and prog_, so its items are appended after those parsed so far
  // and before the rest of this file's.
  Parser nested(ctx_, prog_, index, include_depth_ + 1);
  nested.ParseItems();
}

// A kind: int, float or string, optionally followed by "[]".
bool Parser::ParseKind(int* kind) {
  const Token& t = Peek();
  if (t.type != Tok::Ident || (t.text != "int" && t.text != "float" && t.text != "string")) return false;
  Token w = Take();
  *kind = w.text == "int" ? kKInt : w.text == "float" ? kKFloat : kKString;
  // Only "[]" written directly after the kind name makes an array kind; sizes such as [3] belong
  // to each declarator and are parsed by ParseDecl.
  if (IsOp(Op::LBracket) && IsOp(Op::RBracket, 1)) {
    Take();
    Take();
    *kind += 3;
  }
  return true;
}

// At "int", "float" or "string" that starts a declaration (not a cast).
bool Parser::AtKindDecl() {
  const Token& t = Peek();
  if (t.type != Tok::Ident || (t.text != "int" && t.text != "float" && t.text != "string")) return false;
  // "int(" and "float(" are casts handled by ParsePrimary, so a kind word counts as a declaration
  // only when '(' does not follow.
  return !IsOp(Op::LParen, 1);
}

void Parser::ParseFunc() {
  Take();
  FuncDef* f = new FuncDef();
  // The pool owns the definition from the start, so the early returns below lose nothing. Only
  // complete headers reach prog_->funcs.
  prog_->func_pool.emplace_back(f);
  // The return kind is optional. An identifier here must be a kind, while a '$' name means no kind
  // was written and ret_kind keeps its default.
  if (Peek().type == Tok::Ident && !ParseKind(&f->ret_kind)) {
    ErrorAt(Peek(), "expected a kind (int, float, string) or a function name after 'func'");
    Sync();
    return;
  }
  if (Peek().type != Tok::FuncName) {
    ErrorAt(Peek(), "expected a function name starting with '$'");
    Sync();
    return;
  }
  Token name = Take();
  f->pos = name.pos;
  f->name = name.text;
  if (!Expect(Op::LParen, "'('")) {
    Sync();
    return;
  }
  if (!IsOp(Op::RParen)) {
    do {
      Param p;
      p.pos = Peek().pos;
      if (!ParseKind(&p.kind)) {
        ErrorAt(Peek(), "expected a parameter kind (int, float, string, int[], float[], string[])");
        Sync();
        return;
      }
      // Parameters must be written as local variables, which the lexer marks as scope 3 ('_').
      if (Peek().type != Tok::Var || Peek().scope != 3) {
        ErrorAt(Peek(), "a parameter name must start with '_' (parameters are local variables)");
        Sync();
        return;
      }
      Token pn = Take();
      p.pos = pn.pos;
      p.name = pn.text;
      f->params.push_back(p);
    } while (Accept(Op::Comma));
  }
  if (!Expect(Op::RParen, "')'")) {
    Sync();
    return;
  }
  // A ';' after the parameter list makes a declaration without a body, which is still listed in
  // funcs.
  if (Accept(Op::Semicolon)) {
    prog_->funcs.push_back(f);
    return;
  }
  if (!IsOp(Op::LBrace)) {
    ErrorAt(Peek(), "expected '{' to start the function body, or ';' for a declaration");
    Sync();
    return;
  }
  in_function_ = true;
  f->body = ParseBlock();
  in_function_ = false;
  prog_->funcs.push_back(f);
}

void Parser::ParseConst() {
  Take();
  // Keywords are rejected as constant names so that, for example, "const if = 1;" does not create
  // a constant that could never be referred to.
  if (Peek().type != Tok::Ident || IsKeyword(Peek().text)) {
    ErrorAt(Peek(), "expected a constant name after 'const'");
    Sync();
    return;
  }
  ConstDef* c = new ConstDef();
  prog_->const_pool.emplace_back(c);
  Token name = Take();
  c->pos = name.pos;
  c->name = name.text;
  if (!Expect(Op::Assign, "'='")) {
    Sync();
    return;
  }
  c->value = ParseExpr();
  if (!Expect(Op::Semicolon, "';'")) Sync();
  prog_->consts.push_back(c);
}

void Parser::ParseBuiltinDecl() {
  Take();
  BuiltinDecl* b = new BuiltinDecl();
  prog_->builtin_pool.emplace_back(b);
  if (!ParseKind(&b->kind)) {
    ErrorAt(Peek(), "expected the result kind of the builtin (int, float, string, ...)");
    Sync();
    return;
  }
  if (Peek().type != Tok::Ident || IsKeyword(Peek().text)) {
    ErrorAt(Peek(), "expected a builtin name");
    Sync();
    return;
  }
  Token name = Take();
  b->pos = name.pos;
  b->name = name.text;
  // The "= integer" part is optional, and has_hash records whether it was written. Its value is
  // the lexer's integer value of the token.
  if (Accept(Op::Assign)) {
    if (Peek().type != Tok::Int) {
      ErrorAt(Peek(), "expected the builtin's hash as an integer");
      Sync();
      return;
    }
    b->has_hash = true;
    b->hash = Take().ivalue;
  }
  if (!Expect(Op::Semicolon, "';'")) Sync();
  prog_->builtins.push_back(b);
}

// --- statements ----------------------------------------------------------

Stmt* Parser::ParseBlock() {
  Token open = Peek();
  // The Block node is made before the '{' check, so callers such as ParseFunc and the
  // until/escapable/finally arms always get a non-null node, even when it is empty.
  Stmt* s = prog_->NewStmt(SK::Block, open.pos);
  if (!Expect(Op::LBrace, "'{'")) return s;
  if (!Deeper(open)) return s;
  while (!IsOp(Op::RBrace) && Peek().type != Tok::End) {
    if (ctx_.diags->Full()) break;
    if (Stmt* st = ParseStatement()) s->body.push_back(st);
  }
  Shallower();
  // The message names the line of the opening brace, which is more useful than the place where the
  // end of the file was found.
  if (!Accept(Op::RBrace) && !abandoned_) ErrorAt(Peek(), "missing '}' for the block opened at line " + std::to_string(open.pos.line));
  return s;
}

Stmt* Parser::ParseStatement() {
  // The copy is needed because several branches below Take before they use t, which would destroy
  // the referenced token.
  Token t = Peek();  // a copy: taking tokens pops the lookahead
  if (t.type == Tok::TextLine) return ParseText(Take());
  // The lexer has already reported this token. Skipping the rest of the statement avoids a second
  // message about the same text.
  if (t.type == Tok::Error) {
    Take();
    Sync();
    return nullptr;
  }
  if (IsOp(Op::LBrace)) return ParseBlock();
  if (IsOp(Op::Semicolon)) return prog_->NewStmt(SK::Empty, Take().pos);
  if (t.type == Tok::Ident) {
    const std::string w = t.text;
    // The declaration check comes before the keyword checks, which never match kind words, so the
    // order between them does not matter. It does come before the expression fallback, so "int
    // #x;" is not read as an expression.
    if (AtKindDecl()) return ParseDecl(true);
    if (w == "if") return ParseIf();
    if (w == "switch") return ParseSwitch();
    if (w == "for") return ParseFor();
    if (w == "msg") return ParseMsg();
    if (w == "while" || w == "do") {
      Token kw = Take();
      // One nesting level covers the loop header and its body. The body statement takes its own
      // levels if it is a block.
      if (!Deeper(kw)) return nullptr;
      Stmt* s = prog_->NewStmt(w == "while" ? SK::While : SK::DoWhile, kw.pos);
      if (s->kind == SK::While) {
        Expect(Op::LParen, "'(' after 'while'");
        s->expr = ParseExpr();
        Expect(Op::RParen, "')'");
        s->sub = ParseStatement();
      } else {
        s->sub = ParseStatement();
        // After a do body, a missing 'while' is reported and the loop is kept without a condition.
        // Parsing continues at the current token.
        if (!IsWord("while")) {
          ErrorAt(Peek(), "expected 'while' after the body of 'do'");
        } else {
          Take();
          Expect(Op::LParen, "'(' after 'while'");
          s->expr = ParseExpr();
          Expect(Op::RParen, "')'");
          if (!Expect(Op::Semicolon, "';'")) Sync();
        }
      }
      Shallower();
      return s;
    }
    if (w == "break" || w == "continue" || w == "escape") {
      Token kw = Take();
      if (!Expect(Op::Semicolon, "';'")) Sync();
      return prog_->NewStmt(w == "break" ? SK::Break : w == "continue" ? SK::Continue : SK::Escape, kw.pos);
    }
    if (w == "return") {
      Token kw = Take();
      Stmt* s = prog_->NewStmt(SK::Return, kw.pos);
      if (!IsOp(Op::Semicolon)) s->expr = ParseExpr();
      if (!Expect(Op::Semicolon, "';'")) Sync();
      return s;
    }
    if (w == "until" || w == "escapable" || w == "finally") {
      Token kw = Take();
      Stmt* s = prog_->NewStmt(w == "until" ? SK::Until : w == "escapable" ? SK::Escapable : SK::Finally, kw.pos);
      if (s->kind == SK::Until) {
        const Token& b = Peek();
        // until requires one of the four button words. When it is missing, parsing still continues
        // into the block, so the body's errors are reported too.
        if (b.type == Tok::Ident && (b.text == "decide" || b.text == "cancel" || b.text == "skip" || b.text == "click")) {
          s->button = Take().text;
        } else {
          ErrorAt(b, "expected decide, cancel, skip or click after 'until'");
        }
      }
      if (!IsOp(Op::LBrace)) {
        ErrorAt(Peek(), std::string("expected '{' after '") + w + "'");
        Sync();
        return nullptr;
      }
      // The Block node's statement list is moved into this node's own body, and the Block node
      // itself is not kept in the tree.
      s->body = ParseBlock()->body;
      return s;
    }
    if (w == "case" || w == "default") {
      ErrorAt(Take(), "'" + w + "' outside a switch");
      Sync();
      return nullptr;
    }
    if (w == "func" || w == "const" || w == "builtin" || w == "include") {
      ErrorAt(Take(), "'" + w + "' is allowed only outside functions");
      Sync();
      return nullptr;
    }
    if (w == "else") {
      ErrorAt(Take(), "'else' without a matching 'if'");
      Sync();
      return nullptr;
    }
  }
  // Anything not recognised above is an expression statement. A missing ';' discards the statement
  // after Sync, while the expression's own errors have already been reported.
  Token first = Peek();
  Stmt* s = prog_->NewStmt(SK::ExprStmt, first.pos);
  s->expr = ParseExpr();
  if (!Expect(Op::Semicolon, "';'")) {
    Sync();
    return nullptr;
  }
  return s;
}

Stmt* Parser::ParseDecl(bool need_semicolon) {
  Stmt* s = prog_->NewStmt(SK::Decl, Peek().pos);
  ParseKind(&s->decl_kind);
  do {
    if (Peek().type != Tok::Var) {
      ErrorAt(Peek(), "expected a variable name (starting with #, @, % or _)");
      Sync();
      return nullptr;
    }
    Token v = Take();
    Declarator d;
    d.pos = v.pos;
    d.name = v.text;
    d.scope = v.scope;
    // Each "[expr]" after the name adds one dimension, so "#a[2][3]" gives two dims in written
    // order.
    while (IsOp(Op::LBracket)) {
      Take();
      d.dims.push_back(ParseExpr());
      if (!Expect(Op::RBracket, "']'")) {
        Sync();
        return nullptr;
      }
    }
    if (Accept(Op::Assign)) d.init = ParseExpr();
    s->decls.push_back(d);
  } while (Accept(Op::Comma));
  // A for loop's start passes false because ParseFor itself expects the ';' that follows the
  // declaration.
  if (need_semicolon && !Expect(Op::Semicolon, "';'")) {
    Sync();
    return nullptr;
  }
  return s;
}

// if / else if / else, kept as one node with a list of arms so that long
// chains do not nest.
Stmt* Parser::ParseIf() {
  Token kw = Take();
  if (!Deeper(kw)) return nullptr;
  Stmt* s = prog_->NewStmt(SK::If, kw.pos);
  // Each "else if" adds an arm to the same node instead of nesting. For example, a chain of 300
  // else-ifs costs one nesting level and stays under kMaxNesting.
  for (;;) {
    Expect(Op::LParen, "'(' after 'if'");
    Expr* cond = ParseExpr();
    Expect(Op::RParen, "')'");
    Stmt* then = ParseStatement();
    s->arms.push_back({cond, then});
    if (!IsWord("else")) break;
    Take();
    // "else if" continues the loop, which expects another '(' condition ')'. A plain else takes
    // one statement as else_ and ends the chain.
    if (IsWord("if")) {
      Take();
      continue;
    }
    s->else_ = ParseStatement();
    break;
  }
  Shallower();
  return s;
}

Stmt* Parser::ParseFor() {
  Token kw = Take();
  if (!Deeper(kw)) return nullptr;
  Stmt* s = prog_->NewStmt(SK::For, kw.pos);
  Expect(Op::LParen, "'(' after 'for'");
  if (!IsOp(Op::Semicolon)) {
    // The start may declare variables, for example "for (int _i = 0; ...)", or be a single
    // expression.
    if (AtKindDecl()) {
      s->init = ParseDecl(false);
    } else {
      s->init = prog_->NewStmt(SK::ExprStmt, Peek().pos);
      s->init->expr = ParseExpr();
    }
  }
  Expect(Op::Semicolon, "';' after the loop's start");
  if (!IsOp(Op::Semicolon)) s->expr = ParseExpr();
  Expect(Op::Semicolon, "';' after the loop's condition");
  // The steps are comma-separated expressions kept as a list. The comma is not an operator in
  // ParseExpr, so it is handled here.
  if (!IsOp(Op::RParen)) {
    do s->steps.push_back(ParseExpr());
    while (Accept(Op::Comma));
  }
  Expect(Op::RParen, "')'");
  s->sub = ParseStatement();
  Shallower();
  return s;
}

void Parser::ParseCaseLabels(CaseArm* arm) {
  do {
    CaseLabel l;
    l.pos = Peek().pos;
    // A comparison label such as "< 10" has one operand. Otherwise the label is a value, or a
    // range "a .. b" when DotDot follows the first expression.
    if (IsOp(Op::Lt) || IsOp(Op::Gt) || IsOp(Op::Le) || IsOp(Op::Ge)) {
      Op op = Take().op;
      l.type = op == Op::Lt ? CaseType::Lt : op == Op::Gt ? CaseType::Gt : op == Op::Le ? CaseType::Le : CaseType::Ge;
      l.a = ParseExpr();
    } else {
      l.a = ParseExpr();
      // For example, "case 1, 3 .. 5, >= 10:" yields three labels: a plain value, a Range with a
      // and b, and a Ge label.
      if (Accept(Op::DotDot)) {
        l.type = CaseType::Range;
        l.b = ParseExpr();
      }
    }
    arm->labels.push_back(l);
  } while (Accept(Op::Comma));
}

Stmt* Parser::ParseSwitch() {
  Token kw = Take();
  if (!Deeper(kw)) return nullptr;
  Stmt* s = prog_->NewStmt(SK::Switch, kw.pos);
  Expect(Op::LParen, "'(' after 'switch'");
  s->expr = ParseExpr();
  Expect(Op::RParen, "')'");
  // Without '{' the switch keeps only its condition. Its nesting level is released here because
  // the normal exit below is skipped.
  if (!Expect(Op::LBrace, "'{' to start the cases")) {
    Shallower();
    Sync();
    return s;
  }
  ++switch_depth_;
  while (!IsOp(Op::RBrace) && Peek().type != Tok::End) {
    if (ctx_.diags->Full()) break;
    if (IsWord("case") || IsWord("default")) {
      CaseArm arm;
      Token w = Take();
      arm.pos = w.pos;
      arm.is_default = w.text == "default";
      if (!arm.is_default) ParseCaseLabels(&arm);
      if (!Expect(Op::Colon, "':' after the case")) Sync();
      s->cases.push_back(arm);
      continue;
    }
    // A statement before the first case has no arm to go to. Take guarantees progress even when
    // Sync would stop at once on that token.
    if (s->cases.empty()) {
      ErrorAt(Peek(), "expected 'case' or 'default' at the start of a switch");
      Take();
      Sync();
      continue;
    }
    // Statements attach to the most recent arm, so an arm's body runs up to the next case or
    // default label.
    if (Stmt* st = ParseStatement()) s->cases.back().body.push_back(st);
  }
  --switch_depth_;
  if (!Accept(Op::RBrace) && !abandoned_) ErrorAt(Peek(), "missing '}' at the end of the switch");
  Shallower();
  return s;
}

Stmt* Parser::ParseMsg() {
  Token kw = Take();
  Stmt* s = prog_->NewStmt(SK::Msg, kw.pos);
  if (Peek().type != Tok::Ident) {
    ErrorAt(Peek(), "expected a control code name after 'msg' (color, font, locate, wait, page, ...)");
    Sync();
    return nullptr;
  }
  Token name = Take();
  s->msg.pos = name.pos;
  s->msg.name = name.text;
  if (!IsOp(Op::Semicolon)) {
    do s->msg.args.push_back(ParseExpr());
    while (Accept(Op::Comma));
  }
  if (!Expect(Op::Semicolon, "';'")) {
    Sync();
    return nullptr;
  }
  return s;
}

// Parses "{name args}" whose "{" is at byte `at` (column `col`) of the line;
// on success *resume is the byte after "}".
bool Parser::ParseInlineCode(const Token& line, size_t at, int col, size_t line_end, TextPart* part, size_t* resume) {
  // The sub-lexer covers the bytes after '{' up to the end of the line and reads only code, never
  // story text. Its positions start one column after the brace.
  Lexer sub(Src(), file_, ctx_.diags, at + 1, line_end, line.pos.line, col + 1);
  Lexer* saved_lexer = lexer_;
  std::deque<Token> saved_ahead;
  // The outer lookahead is swapped out so that tokens already buffered from the main lexer are not
  // mixed with those of the inline code. It is restored afterwards.
  saved_ahead.swap(ahead_);
  lexer_ = &sub;
  bool ok = true;
  part->is_code = true;
  part->pos = Pos{file_, line.pos.line, col};
  if (Peek().type != Tok::Ident) {
    ErrorAt(Peek(), "expected a control code name after '{' (write \\{ for a brace in text)");
    ok = false;
  } else {
    Token name = Take();
    part->code.pos = name.pos;
    part->code.name = name.text;
    if (!IsOp(Op::RBrace)) {
      do part->code.args.push_back(ParseExpr());
      while (Accept(Op::Comma) && !abandoned_);
    }
    // On success the '}' stays unconsumed as the lookahead, and the resume byte is its offset plus
    // one. On failure the rest of the line is skipped.
    if (!IsOp(Op::RBrace)) {
      ErrorAt(Peek(), "expected '}' to close the control code");
      ok = false;
    }
  }
  *resume = ok ? Peek().offset + 1 : line_end;
  // Tokens still buffered from the sub-lexer are dropped with saved_ahead when the outer buffer is
  // swapped back.
  ahead_.swap(saved_ahead);
  lexer_ = saved_lexer;
  return ok;
}

Stmt* Parser::ParseText(const Token& t) {
  Stmt* s = prog_->NewStmt(SK::Text, t.pos);
  const std::string& src = Src().text;
  size_t begin = t.text_at;
  size_t end = begin + t.text.size();
  // Trailing blanks are not text; a final unescaped "\" joins the next line.
  while (end > begin && (src[end - 1] == ' ' || src[end - 1] == '\t' || src[end - 1] == '\r')) --end;
  // Counting the backslashes at the end decides what the last one is. An odd count means the final
  // one is unescaped and joins the next line: "a\\" (two) ends in a literal backslash, while
  // "a\\\" (three) continues.
  size_t slashes = 0;
  while (end - slashes > begin && src[end - 1 - slashes] == '\\') ++slashes;
  if (slashes % 2 == 1) {
    s->continued = true;
    --end;
  }
  // Columns are counted along the line from the marker's.
  int col = t.pos.col + ColumnAt(src, t.offset, begin) - 1;
  // Text is split into parts: runs of literal text, and inline codes in between. cur collects the
  // current run.
  TextPart cur;
  auto flush = [&]() {
    // Only non-empty runs are kept, so "{a}{b}" gives two code parts and no empty text part
    // between them.
    if (!cur.text.empty()) s->parts.push_back(cur);
    cur = TextPart();
  };
  for (size_t i = begin; i < end;) {
    char c = src[i];
    // Each text run takes the position of its first character.
    if (cur.text.empty()) cur.pos = Pos{file_, t.pos.line, col};
    // "\{", "\}" and "\\" produce the second character and cover two columns. A backslash before
    // anything else is kept as ordinary text.
    if (c == '\\' && i + 1 < end && (src[i + 1] == '{' || src[i + 1] == '}' || src[i + 1] == '\\')) {
      cur.text += src[i + 1];
      i += 2;
      col += 2;
    } else if (c == '{') {
      flush();
      TextPart code;
      size_t resume;
      // Whether or not the code parsed, the column advances over the bytes consumed, so later
      // positions on the line stay correct.
      if (ParseInlineCode(t, i, col, end, &code, &resume)) s->parts.push_back(code);
      col += ColumnAt(src, i, resume) - 1;
      i = resume;
    } else if (c == '}') {
      ctx_.diags->Error(Pos{file_, t.pos.line, col}, "'}' without '{' in text (write \\} for a brace)");
      ++i;
      ++col;
    } else {
      // A multi-byte UTF-8 character is copied whole but counts as one column. For example, a
      // two-byte "é" advances i by 2 and col by 1.
      int n = Utf8SeqLen(src, i);
      if (n == 0) {
        ctx_.diags->Error(Pos{file_, t.pos.line, col}, "invalid UTF-8 in text");
        ++i;
        ++col;
        continue;
      }
      cur.text.append(src, i, n);
      i += n;
      ++col;
    }
  }
  flush();
  return s;
}

// --- expressions ---------------------------------------------------------

Expr* Parser::ParseExpr() {
  Token at = Peek();
  // Every expression, including each parenthesised or nested one, takes one nesting level, which
  // bounds recursion through ParseExpr.
  if (!Deeper(at)) return ErrorExpr(at.pos);
  Expr* lhs = ParseTernary();
  Op op = Peek().type == Tok::Punct ? Peek().op : Op::None;
  switch (op) {
    case Op::Assign: case Op::PlusAssign: case Op::MinusAssign: case Op::StarAssign: case Op::SlashAssign:
    case Op::PercentAssign: case Op::ShlAssign: case Op::ShrAssign: case Op::AmpAssign: case Op::PipeAssign:
    case Op::CaretAssign: {
      Token o = Take();
      // The right side is parsed by ParseExpr again, which makes assignment right-associative: "a
      // = b = c" becomes Assign(a, Assign(b, c)).
      Expr* rhs = ParseExpr();
      lhs = Node(EK::Assign, o.pos, lhs, rhs);
      lhs->op = op;
      break;
    }
    default:
      break;
  }
  Shallower();
  return lhs;
}

Expr* Parser::ParseTernary() {
  Expr* cond = ParseBinary(0);
  if (!IsOp(Op::Question)) return cond;
  Token q = Take();
  // Both branches are full expressions, so "a ? b : c ? d : e" nests the second conditional in the
  // no branch.
  Expr* yes = ParseExpr();
  Expect(Op::Colon, "':' in the conditional expression");
  Expr* no = ParseExpr();
  return Node(EK::Ternary, q.pos, cond, yes, no);
}

// Binary operators by precedence, loosest first (as in C).
const std::vector<std::vector<Op>>& Levels() {
  // Index 0 is the loosest level. ParseBinary starts there and reaches ParseUnary after the last
  // level, the multiplicative one.
  static const std::vector<std::vector<Op>> levels = {
      {Op::OrOr}, {Op::AndAnd}, {Op::Pipe}, {Op::Caret}, {Op::Amp}, {Op::Eq, Op::Ne},
      {Op::Lt, Op::Le, Op::Gt, Op::Ge}, {Op::Shl, Op::Shr}, {Op::Plus, Op::Minus},
      {Op::Star, Op::Slash, Op::Percent},
  };
  return levels;
}

Expr* Parser::ParseBinary(int level) {
  if (level >= static_cast<int>(Levels().size())) return ParseUnary();
  // The loop makes each level left-associative, so "a - b - c" becomes Binary(-, Binary(-, a, b),
  // c). Recursion depth stays fixed, while tree height grows and is bounded by Node.
  Expr* lhs = ParseBinary(level + 1);
  for (;;) {
    const Token& t = Peek();
    if (t.type != Tok::Punct) return lhs;
    const std::vector<Op>& ops = Levels()[level];
    if (std::find(ops.begin(), ops.end(), t.op) == ops.end()) return lhs;
    Token o = Take();
    Expr* rhs = ParseBinary(level + 1);
    lhs = Node(EK::Binary, o.pos, lhs, rhs);
    lhs->op = o.op;
  }
}

Expr* Parser::ParseUnary() {
  const Token& t = Peek();
  if (t.type == Tok::Punct &&
      (t.op == Op::Minus || t.op == Op::Plus || t.op == Op::Bang || t.op == Op::Tilde || t.op == Op::PlusPlus ||
       t.op == Op::MinusMinus)) {
    Token o = Take();
    // Prefix operators recurse through ParseUnary, so long runs such as "!!!!x" count against the
    // nesting bound.
    if (!Deeper(o)) return ErrorExpr(o.pos);
    Expr* operand = ParseUnary();
    Shallower();
    if (o.op == Op::PlusPlus || o.op == Op::MinusMinus) {
      Expr* e = Node(EK::IncDec, o.pos, operand);
      e->op = o.op;
      e->prefix = true;
      return e;
    }
    // A sign on a number is part of the constant.
    if (o.op == Op::Minus && operand->kind == EK::Int && !operand->a) {
      // Negating a childless Int literal folds the sign into the constant by unsigned subtraction,
      // which wraps to the two's-complement pattern. Parentheses add no node, so "-(5)" folds too,
      // and an error placeholder becomes 0.
      operand->ival = 0u - operand->ival;
      operand->pos = o.pos;
      return operand;
    }
    if (o.op == Op::Minus && operand->kind == EK::Float) {
      operand->fval = -operand->fval;
      operand->pos = o.pos;
      return operand;
    }
    Expr* e = Node(EK::Unary, o.pos, operand);
    e->op = o.op;
    return e;
  }
  return ParsePostfix();
}

Expr* Parser::ParsePostfix() {
  Expr* e = ParsePrimary();
  if (IsOp(Op::LBracket)) {
    // Consecutive subscripts form one Index node with a list, so "a[1][2]" has one node whose list
    // holds 1 and 2.
    Expr* idx = Node(EK::Index, Peek().pos, e);
    while (IsOp(Op::LBracket)) {
      Take();
      Expr* i = ParseExpr();
      idx->list.push_back(i);
      // Subscripts are not children passed to Node, so their height is added to the depth here by
      // hand.
      idx->depth = std::max(idx->depth, i->depth + 1);
      if (!Expect(Op::RBracket, "']'")) break;
    }
    e = idx;
  }
  // At most one postfix ++ or -- is taken after the value and its subscripts.
  if (IsOp(Op::PlusPlus) || IsOp(Op::MinusMinus)) {
    Token o = Take();
    Expr* inc = Node(EK::IncDec, o.pos, e);
    inc->op = o.op;
    inc->prefix = false;
    e = inc;
  }
  return e;
}

std::vector<Expr*> Parser::ParseArgs() {
  std::vector<Expr*> args;
  // Callers call this only with '(' as the current token.
  Take();  // "("
  if (!IsOp(Op::RParen)) {
    do args.push_back(ParseExpr());
    while (Accept(Op::Comma) && !abandoned_);
  }
  Expect(Op::RParen, "')' after the arguments");
  return args;
}

Expr* Parser::ParsePrimary() {
  Token t = Peek();
  switch (t.type) {
    case Tok::Int: {
      Take();
      Expr* e = Node(EK::Int, t.pos);
      e->ival = t.ivalue;
      return e;
    }
    case Tok::Float: {
      Take();
      Expr* e = Node(EK::Float, t.pos);
      e->fval = t.fvalue;
      return e;
    }
    case Tok::String: {
      Take();
      Expr* e = Node(EK::Str, t.pos);
      e->text = t.text;
      return e;
    }
    case Tok::Var: {
      Take();
      Expr* e = Node(EK::Var, t.pos);
      e->text = t.text;
      e->scope = t.scope;
      return e;
    }
    case Tok::FuncName: {
      Take();
      // A '$' name followed by '(' is a call to a script function, with func_call set. Otherwise
      // it is a reference to that function.
      if (IsOp(Op::LParen)) {
        Expr* e = Node(EK::Call, t.pos);
        e->text = t.text;
        e->func_call = true;
        e->list = ParseArgs();
        for (Expr* a : e->list) e->depth = std::max(e->depth, a->depth + 1);
        return e;
      }
      Expr* e = Node(EK::FuncRef, t.pos);
      e->text = t.text;
      return e;
    }
    case Tok::Ident: {
      if (t.text == "true" || t.text == "false") {
        Take();
        Expr* e = Node(EK::Int, t.pos);
        e->ival = t.text == "true" ? 1 : 0;
        return e;
      }
      // "int(" and "float(" are casts. AtKindDecl applies the same "(" test at the start of a
      // statement.
      if ((t.text == "int" || t.text == "float") && IsOp(Op::LParen, 1)) {
        Take();
        Take();
        Expr* e = Node(EK::Cast, t.pos, ParseExpr());
        e->cast_kind = t.text == "int" ? kKInt : kKFloat;
        Expect(Op::RParen, "')'");
        return e;
      }
      if (t.text == "hash" && IsOp(Op::LParen, 1)) {
        Take();
        Take();
        Expr* e = Node(EK::Hash, t.pos);
        if (Peek().type == Tok::String) e->text = Take().text;
        else ErrorAt(Peek(), "hash() takes a name in quotes");
        Expect(Op::RParen, "')'");
        return e;
      }
      // A keyword here cannot start a value. Consuming it keeps the enclosing loop moving.
      if (IsKeyword(t.text)) {
        ErrorAt(t, "unexpected '" + t.text + "' in an expression");
        Take();
        return ErrorExpr(t.pos);
      }
      Take();
      // A plain identifier followed by '(' is a call without func_call set. Otherwise it is a name
      // such as a constant.
      if (IsOp(Op::LParen)) {
        Expr* e = Node(EK::Call, t.pos);
        e->text = t.text;
        e->list = ParseArgs();
        for (Expr* a : e->list) e->depth = std::max(e->depth, a->depth + 1);
        return e;
      }
      Expr* e = Node(EK::Ident, t.pos);
      e->text = t.text;
      return e;
    }
    case Tok::Punct:
      // Parentheses create no node of their own; the inner expression is returned as it is.
      if (t.op == Op::LParen) {
        Take();
        Expr* e = ParseExpr();
        Expect(Op::RParen, "')'");
        return e;
      }
      break;
    default:
      break;
  }
  // The tokens that enclosing statements and blocks resume on (end of file, story text, ';' and
  // '}') are left in place. Any other token is consumed so that the caller makes progress.
  ErrorAt(t, "expected a value before " + Describe(t));
  if (t.type != Tok::End && t.type != Tok::TextLine && !(t.type == Tok::Punct && (t.op == Op::Semicolon || t.op == Op::RBrace)))
    Take();
  return ErrorExpr(t.pos);
}

}  // namespace

bool ReadSource(const CompileOptions& options, const std::string& path, std::string* out) {
  // A read_file hook, when set, supplies all source text, both for the main file and for include
  // lookups through ParseInclude.
  if (options.read_file) return options.read_file(path, out);
  return ReadSourceFromDisk(path, out);
}

void ParseFile(int file, ParseContext& ctx, Program* prog) {
  // The file at this index is parsed at include depth 0, and each include it reaches is parsed in
  // full before the items that follow the include directive.
  Parser p(ctx, prog, file, 0);
  p.ParseItems();
}

}  // namespace vc
