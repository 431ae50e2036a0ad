// The lexer. Works on UTF-8 bytes, counts columns in characters, and reports
// every malformed token once, returning an Error token so the parser can
// resynchronise.
#include "tools/compiler/lexer.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vc {
namespace {

const char* const kKeywords[] = {
    "if",   "else",   "while",    "do",        "for",     "switch",  "case",    "default", "break",
    "continue", "return", "func", "include", "const", "builtin", "msg",   "until",   "escapable",
    "escape",   "finally", "int",  "float",   "string", "hash",    "true",    "false",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

struct PunctDef {
  const char* text;
  Op op;
};
// Longest first, so that the first match is the longest.
const PunctDef kPuncts[] = {
    {"<<=", Op::ShlAssign}, {">>=", Op::ShrAssign}, {"..", Op::DotDot},       {"<<", Op::Shl},
    {">>", Op::Shr},        {"<=", Op::Le},         {">=", Op::Ge},           {"==", Op::Eq},
    {"!=", Op::Ne},         {"&&", Op::AndAnd},     {"||", Op::OrOr},         {"+=", Op::PlusAssign},
    {"-=", Op::MinusAssign}, {"*=", Op::StarAssign}, {"/=", Op::SlashAssign}, {"%=", Op::PercentAssign},
    {"&=", Op::AmpAssign},  {"|=", Op::PipeAssign}, {"^=", Op::CaretAssign},  {"++", Op::PlusPlus},
    {"--", Op::MinusMinus}, {"(", Op::LParen},      {")", Op::RParen},        {"{", Op::LBrace},
    {"}", Op::RBrace},      {"[", Op::LBracket},    {"]", Op::RBracket},      {",", Op::Comma},
    {";", Op::Semicolon},   {":", Op::Colon},       {"?", Op::Question},      {"+", Op::Plus},
    {"-", Op::Minus},       {"*", Op::Star},        {"/", Op::Slash},         {"%", Op::Percent},
    {"<", Op::Lt},          {">", Op::Gt},          {"&", Op::Amp},           {"|", Op::Pipe},
    {"^", Op::Caret},       {"~", Op::Tilde},       {"!", Op::Bang},          {"=", Op::Assign},
};

}  // namespace

bool IsKeyword(const std::string& word) {
  for (const char* k : kKeywords)
    if (word == k) return true;
  return false;
}

Lexer::Lexer(const SourceFile& src, int file, Diags* diags)
    : s_(src.text), file_(file), diags_(diags), at_(0), end_(src.text.size()), text_lines_(true),
      line_start_(0), line_(1), col_at_(0) {}

// Lexes only the byte range [begin, end) and starts counting at the given line and column.
// TextLine detection is off, and blank_so_far_ starts false, so the first token is not marked
// first_on_line.
Lexer::Lexer(const SourceFile& src, int file, Diags* diags, size_t begin, size_t end, int line, int col)
    : s_(src.text), file_(file), diags_(diags), at_(begin), end_(end), text_lines_(false),
      line_start_(begin), line_(line), blank_so_far_(false), col_at_(begin), col_(col) {}

// Keeps a cached pair (col_at_, col_) so that calls moving forward scan only the bytes since the
// last call. Asking for an earlier offset, or crossing a newline (which moves line_start_ past
// col_at_), restarts the count at column 1 from line_start_. ColumnAt returns a 1-based column
// counted from col_at_, so subtracting one gives the step to add.
Pos Lexer::PosAt(size_t at) {
  if (at < col_at_ || col_at_ < line_start_) {
    col_at_ = line_start_;
    col_ = 1;
  }
  col_ += ColumnAt(s_, col_at_, at) - 1;
  col_at_ = at;
  return Pos{file_, line_, col_};
}

// Each newline bumps line_ and marks the next token as first on its line. A line comment stops on
// its '\n', so the newline branch still counts that line.
void Lexer::SkipSpaceAndComments() {
  while (at_ < end_) {
    char c = s_[at_];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at_;
    } else if (c == '\n') {
      ++at_;
      ++line_;
      line_start_ = at_;
      blank_so_far_ = true;
    } else if (c == '/' && at_ + 1 < end_ && s_[at_ + 1] == '/') {
      while (at_ < end_ && s_[at_] != '\n') ++at_;
    } else if (c == '/' && at_ + 1 < end_ && s_[at_ + 1] == '*') {
      Pos start = PosAt(at_);
      at_ += 2;
      bool closed = false;
      while (at_ < end_) {
        if (s_[at_] == '*' && at_ + 1 < end_ && s_[at_ + 1] == '/') {
          at_ += 2;
          closed = true;
          break;
        }
        // Updating line_start_ here makes the next PosAt reset its column count to the new line.
        if (s_[at_] == '\n') {
          ++line_;
          line_start_ = at_ + 1;
        }
        ++at_;
      }
      // Any block comment, even one spanning lines, clears first-on-line, so a token after it can
      // never become a TextLine.
      blank_so_far_ = false;
      if (!closed) diags_->Error(start, "unterminated comment: '/*' has no '*/'");
    } else {
      return;
    }
  }
}

// True when the bytes at `at` form a name character: an ASCII letter, digit
// or "_", or any non-ASCII character but the ideographic space.
bool Lexer::NameChar(size_t at, int* len) const {
  if (at >= end_) return false;
  char c = s_[at];
  if (IsAlpha(c) || IsDigit(c) || c == '_') {
    *len = 1;
    return true;
  }
  // ASCII bytes other than letters, digits and '_' end a name.
  if (static_cast<uint8_t>(c) < 0x80) return false;
  int n = Utf8SeqLen(s_, at);
  // Invalid or truncated UTF-8 ends the name instead of being consumed as part of it.
  if (n == 0 || at + n > end_) return false;
  if (s_.compare(at, 3, "\xE3\x80\x80") == 0) return false;  // U+3000
  *len = n;
  return true;
}

// Returns one token per call, with End at the end of the range. operand_ended_ records whether the
// previous token finished an operand. That decides whether '%' starts a variable or is the modulo
// operator: in "a %b" it is Percent, but after "=" it begins Var "%b" with scope 2.
Token Lexer::Next() {
  SkipSpaceAndComments();
  Token t;
  t.pos = PosAt(at_);
  if (at_ >= end_) {
    t.type = Tok::End;
    return t;
  }
  // Cleared at once so only the first token after a newline is flagged.
  bool first = blank_so_far_;
  blank_so_far_ = false;
  t.first_on_line = first;
  t.offset = at_;
  uint8_t c = static_cast<uint8_t>(s_[at_]);
  // At the start of a line, '>' or any non-ASCII byte turns the rest of the line into one
  // TextLine. A leading '>' and one space after it are dropped, so "> hi" gives text "hi" with
  // text_at on the 'h'.
  if (text_lines_ && first && (c == '>' || c >= 0x80)) {
    size_t start = at_;
    if (c == '>') {
      ++start;
      if (start < end_ && s_[start] == ' ') ++start;
    }
    size_t stop = start;
    while (stop < end_ && s_[stop] != '\n') ++stop;
    t.type = Tok::TextLine;
    t.text = s_.substr(start, stop - start);
    t.text_at = start;
    // Stops on the '\n' so SkipSpaceAndComments counts the line.
    at_ = stop;
    operand_ended_ = false;
    return t;
  }
  size_t start_at = at_;
  // A '.' directly followed by a digit starts a number, as in ".5".
  if (IsDigit(static_cast<char>(c)) || (c == '.' && at_ + 1 < end_ && IsDigit(s_[at_ + 1]))) {
    t = Number();
  } else if (c == '"') {
    t = StringLit();
  } else if (c == '$' || c == '#' || c == '@' || c == '_' || IsAlpha(static_cast<char>(c)) ||
             (c == '%' && !operand_ended_ && at_ + 1 < end_ && (s_[at_ + 1] == '_' || IsAlpha(s_[at_ + 1]) ||
                                                                 static_cast<uint8_t>(s_[at_ + 1]) >= 0x80))) {
    t = Name();
  } else {
    t = Punct();
  }
  // The helpers build fresh tokens, so these two fields are set again here.
  t.first_on_line = first;
  t.offset = start_at;
  switch (t.type) {
    case Tok::Ident:
      // Non-keyword identifiers end an operand, as do the keywords true and false. Other keywords
      // do not, so "return %x" lexes %x as a variable.
      operand_ended_ = !IsKeyword(t.text) || t.text == "true" || t.text == "false";
      break;
    case Tok::FuncName: case Tok::Var: case Tok::Int: case Tok::Float: case Tok::String:
      operand_ended_ = true;
      break;
    case Tok::Punct:
      // '++' and '--' leave the state as it was, so "x++ %y" still reads '%' as modulo.
      if (t.op == Op::RParen || t.op == Op::RBracket) operand_ended_ = true;
      else if (t.op != Op::PlusPlus && t.op != Op::MinusMinus) operand_ended_ = false;
      break;
    default:
      operand_ended_ = false;
  }
  return t;
}

Token Lexer::Number() {
  Token t;
  t.pos = PosAt(at_);
  size_t start = at_;
  // Hex digits are folded in one at a time; (h | 0x20) lowercases a letter, so "0x1F" gives
  // 1*16+15 = 31.
  if (s_[at_] == '0' && at_ + 1 < end_ && (s_[at_ + 1] == 'x' || s_[at_ + 1] == 'X')) {
    at_ += 2;
    uint64_t v = 0;
    size_t digits = at_;
    while (at_ < end_ && IsHex(s_[at_])) {
      char h = s_[at_++];
      v = v * 16 + static_cast<uint64_t>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
      // Saturating at 2^32 keeps very long digit runs from wrapping the uint64_t before the range
      // check.
      if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // saturate; reported below
    }
    if (at_ == digits) {
      diags_->Error(t.pos, "'0x' needs hexadecimal digits");
      t.type = Tok::Error;
      return t;
    }
    if (v > 0xFFFFFFFFull) {
      diags_->Error(t.pos, "integer constant " + s_.substr(start, at_ - start) + " does not fit in 32 bits");
      t.type = Tok::Error;
      return t;
    }
    t.type = Tok::Int;
    t.ivalue = static_cast<uint32_t>(v);
  } else {
    // "5." counts as a float only when no second '.' follows, so "1..3" lexes as 1, '..', 3.
    bool is_float = false;
    while (at_ < end_ && IsDigit(s_[at_])) ++at_;
    if (at_ + 1 < end_ && s_[at_] == '.' && IsDigit(s_[at_ + 1])) {
      is_float = true;
      ++at_;
      while (at_ < end_ && IsDigit(s_[at_])) ++at_;
    } else if (at_ < end_ && s_[at_] == '.' && !(at_ + 1 < end_ && s_[at_ + 1] == '.')) {
      is_float = true;  // "5." is a float
      ++at_;
    }
    // The exponent is taken only when digits follow it. In "2e" the 'e' is left unread and trips
    // the malformed-number check below.
    if (at_ < end_ && (s_[at_] == 'e' || s_[at_] == 'E')) {
      size_t e = at_ + 1;
      if (e < end_ && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < end_ && IsDigit(s_[e])) {
        is_float = true;
        at_ = e;
        while (at_ < end_ && IsDigit(s_[at_])) ++at_;
      }
    }
    std::string lit = s_.substr(start, at_ - start);
    if (is_float) {
      double d = std::strtod(lit.c_str(), nullptr);
      // Parsed as a double but must fit in a float; strtod returns infinity on overflow, which
      // isfinite rejects.
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        diags_->Error(t.pos, "float constant " + lit + " is out of range");
        t.type = Tok::Error;
        return t;
      }
      t.type = Tok::Float;
      t.fvalue = d;
    } else {
      // The length test runs before strtoull, so any literal over ten characters is rejected by
      // length alone, leading zeros included. "4294967296" has ten characters and fails the value
      // test instead.
      if (lit.size() > 10 || std::strtoull(lit.c_str(), nullptr, 10) > 0xFFFFFFFFull) {
        diags_->Error(t.pos, "integer constant " + lit + " does not fit in 32 bits");
        t.type = Tok::Error;
        return t;
      }
      t.type = Tok::Int;
      t.ivalue = static_cast<uint32_t>(std::strtoull(lit.c_str(), nullptr, 10));
    }
  }
  int len;
  // Letters or other name characters glued to a number, as in "12ab" or "0x1G", are reported once.
  // They are all consumed so the parser does not also see an identifier.
  if (NameChar(at_, &len)) {
    diags_->Error(t.pos, "malformed number: letters directly after '" + s_.substr(start, at_ - start) + "'");
    while (NameChar(at_, &len)) at_ += len;
    t.type = Tok::Error;
  }
  return t;
}

Token Lexer::StringLit() {
  Token t;
  t.pos = PosAt(at_);
  ++at_;
  std::string v;
  for (;;) {
    // Strings cannot span lines; the error is placed at the opening quote, and at_ is left on the
    // '\n' or the end.
    if (at_ >= end_ || s_[at_] == '\n') {
      diags_->Error(t.pos, "unterminated string: missing closing '\"' on this line");
      t.type = Tok::Error;
      return t;
    }
    char c = s_[at_];
    if (c == '"') {
      ++at_;
      break;
    }
    // Each escape consumes two bytes. An unknown one is reported at the backslash and dropped from
    // the value.
    if (c == '\\') {
      Pos ep = PosAt(at_);
      char e = at_ + 1 < end_ ? s_[at_ + 1] : '\0';
      at_ += 2;
      switch (e) {
        case 'n': v += '\n'; break;
        case 'r': v += '\r'; break;
        case 't': v += '\t'; break;
        case '\\': v += '\\'; break;
        case '"': v += '"'; break;
        default:
          diags_->Error(ep, "unknown escape in string; use \\n \\r \\t \\\\ or \\\"");
          // Steps back so that a backslash ending the line or the range lets the next pass report
          // the string as unterminated.
          if (e == '\n' || e == '\0') --at_;
      }
      continue;
    }
    // Other bytes are copied as whole UTF-8 sequences. A bad byte is reported and skipped one byte
    // at a time while the string continues.
    int n = Utf8SeqLen(s_, at_);
    if (n == 0 || at_ + n > end_) {
      diags_->Error(PosAt(at_), "invalid UTF-8 in string");
      ++at_;
      continue;
    }
    v.append(s_, at_, n);
    at_ += n;
  }
  t.type = Tok::String;
  t.text = v;
  return t;
}

// Sigiled names keep their sigil in text. '$' gives FuncName; '#', '@', '%' and '_' give Var with
// scope 0, 1, 2 and 3. An optional "@group" suffix is part of the text, so "@hand#@GLOBAL" is a
// single scope-1 Var.
Token Lexer::Name() {
  Token t;
  t.pos = PosAt(at_);
  size_t start = at_;
  char c = s_[at_];
  int len;
  if (c == '$' || c == '#' || c == '@' || c == '%' || c == '_') {
    t.type = c == '$' ? Tok::FuncName : Tok::Var;
    t.scope = c == '#' ? 0 : c == '@' ? 1 : c == '%' ? 2 : 3;
    ++at_;
    size_t body = at_;
    while (NameChar(at_, &len)) at_ += len;
    // '_' is left out here because its own message follows.
    if (at_ == body && c != '_') {
      diags_->Error(t.pos, std::string("'") + c + "' must be followed by a name");
      t.type = Tok::Error;
      return t;
    }
    if (c == '_' && at_ == body) {
      diags_->Error(t.pos, "a local variable name needs a letter after '_'");
      t.type = Tok::Error;
      return t;
    }
    // Some games end array names with '#' (@hand#@GLOBAL); it is part of the name.
    while (t.type == Tok::Var && at_ > body && at_ < end_ && s_[at_] == '#') ++at_;
    if (at_ < end_ && s_[at_] == '@') {
      Pos gp = PosAt(at_);
      ++at_;
      size_t group = at_;
      while (NameChar(at_, &len)) at_ += len;
      if (at_ == group) {
        diags_->Error(gp, "'@' must be followed by a group name");
        t.type = Tok::Error;
        return t;
      }
    }
    t.text = s_.substr(start, at_ - start);
    return t;
  }
  while (at_ < end_ && (IsAlpha(s_[at_]) || IsDigit(s_[at_]) || s_[at_] == '_')) ++at_;
  t.type = Tok::Ident;
  t.text = s_.substr(start, at_ - start);
  return t;
}

Token Lexer::Punct() {
  Token t;
  t.pos = PosAt(at_);
  // Tries the table in order and takes the first spelling that fits in the range.
  for (const PunctDef& p : kPuncts) {
    size_t n = std::strlen(p.text);
    if (at_ + n <= end_ && s_.compare(at_, n, p.text) == 0) {
      at_ += n;
      t.type = Tok::Punct;
      t.op = p.op;
      t.text = p.text;
      return t;
    }
  }
  // With no punctuator matched, the whole character is consumed, so each stray character yields
  // one diagnostic and one Error token.
  int n = Utf8SeqLen(s_, at_);
  if (n == 0 || at_ + n > end_) {
    diags_->Error(t.pos, "invalid UTF-8 in source");
    ++at_;
  } else if (s_.compare(at_, 3, "\xE3\x80\x80") == 0) {
    diags_->Error(t.pos, "full-width space in code; use an ASCII space");
    at_ += n;
  } else {
    std::string ch = s_.substr(at_, n);
    diags_->Error(t.pos, "unexpected character '" + ch + "'" +
                             (static_cast<uint8_t>(ch[0]) >= 0x80 ? " (story text must start its own line)" : ""));
    at_ += n;
  }
  t.type = Tok::Error;
  return t;
}

}  // namespace vc
