// The lexer: UTF-8 source text to tokens with line and column.
//
// Two things are decided here rather than in the parser because they depend on
// the raw line: a line whose first character is ">" or a non-ASCII character is
// story text and becomes one TextLine token holding the rest of the line; and
// "%" starts a thread variable only where an operand may begin (after an
// operand it is the remainder operator).
#pragma once
#include <cstdint>
#include <string>

#include "tools/compiler/source.h"

namespace vc {

enum class Tok : uint8_t {
  End,
  Ident,     // plain identifier: keyword, constant, builtin, kind name
  FuncName,  // $name or $name@GROUP; text is the full name
  Var,       // #name @name %name _name, optional @GROUP; text is the name as written
  Int,
  Float,
  String,    // text holds the decoded value (UTF-8)
  TextLine,  // text holds the raw line after the marker; text_at its byte offset
  Punct,
  Error,     // a lexical error already reported
};

enum class Op : uint8_t {
  None,
  LParen, RParen, LBrace, RBrace, LBracket, RBracket, Comma, Semicolon, Colon, Question, DotDot,
  Plus, Minus, Star, Slash, Percent, Shl, Shr, Lt, Gt, Le, Ge, Eq, Ne, Amp, Pipe, Caret, Tilde, Bang,
  AndAnd, OrOr, Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, ShlAssign,
  ShrAssign, AmpAssign, PipeAssign, CaretAssign, PlusPlus, MinusMinus,
};

struct Token {
  Tok type = Tok::End;
  Op op = Op::None;
  Pos pos;
  std::string text;
  int scope = 0;      // Var: 0 eternal #, 1 game @, 2 thread %, 3 local _
  uint32_t ivalue = 0;
  double fvalue = 0;
  size_t text_at = 0;  // TextLine: byte offset of text in the file
  size_t offset = 0;   // byte offset of the token's first character
  bool first_on_line = false;
};

class Lexer {
 public:
  // Lexes the whole file.
  Lexer(const SourceFile& src, int file, Diags* diags);
  // Lexes bytes [begin, end) of one line without story text: the inline codes
  // inside a text line. begin is on line `line`, at column `col`.
  Lexer(const SourceFile& src, int file, Diags* diags, size_t begin, size_t end, int line, int col);
  Token Next();
  size_t Offset() const { return at_; }

 private:
  void SkipSpaceAndComments();
  Pos PosAt(size_t at);
  Token Number();
  Token StringLit();
  Token Name();
  Token Punct();
  bool NameChar(size_t at, int* len) const;

  const std::string& s_;
  int file_;
  Diags* diags_;
  size_t at_;
  size_t end_;
  bool text_lines_;
  size_t line_start_;
  int line_;
  bool blank_so_far_ = true;    // only blanks since the start of the line
  bool operand_ended_ = false;  // the previous token can end an operand
  // Columns are counted forward from the last one computed on the line, so
  // long lines cost linear time.
  size_t col_at_;
  int col_ = 1;
};

// Keywords of the language (plain identifiers the lexer treats as not ending an
// operand, so "return %x" reads a thread variable).
bool IsKeyword(const std::string& word);

}  // namespace vc
