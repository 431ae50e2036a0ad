// Story text and control codes.
//
// A text line becomes append-text instructions for its text and a show-text
// instruction, so the message console lays it out; an inline control code
// first shows the text before it (so a colour change or a wait happens at
// that point of the line), except {value}, which adds to the text, and
// {voice}, which starts the voice as the line begins. A line that shows text
// ends with the newline code unless it ends with "\".
#include <cstring>

#include "tools/compiler/codegen.h"

namespace vc {
namespace {

using namespace rt;

struct CodeDef {
  const char* name;
  char letter;
  int min_args, max_args;
  const char* usage;
};

const CodeDef kCodes[] = {
    {"color", 'c', 1, 2, "color COLOUR [, EDGE]"},
    {"font", 'f', 1, 5, "font [FACE,] SIZE [, WIDTH [, PITCH [, FILL]]]"},
    {"locate", 'l', 2, 2, "locate X, Y"},
    {"offset", 'o', 2, 2, "offset DX, DY"},
    {"restore", 'r', 0, 0, "restore"},
    {"speed", 's', 1, 1, "speed SPEED"},
    {"wait", 't', 1, 1, "wait MILLISECONDS"},
    {"nowait", 'z', 0, 0, "nowait"},
    {"newline", 'n', 0, 0, "newline"},
    {"page", 'p', 0, 0, "page"},
    {"clear", 'w', 0, 0, "clear"},
    {"value", 'd', 1, 1, "value EXPRESSION"},
    {"event", 'g', 1, 6, "event V1 [, V2 ... V6]"},
    {"call", 'x', 1, 1, "call TEXT"},
    {"voice", 'v', 1, 2, "voice \"FILE\" [, OPTION]"},
};

const CodeDef* FindCode(const std::string& name) {
  for (const CodeDef& c : kCodes)
    if (name == c.name) return &c;
  return nullptr;
}

// Splits CP932 text into pieces of at most max bytes without cutting a
// double-byte character.
std::vector<std::string> SplitCp932(const std::string& s, size_t max) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = start;
    while (end < s.size()) {
      uint8_t c = static_cast<uint8_t>(s[end]);
      size_t n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && end + 1 < s.size() ? 2 : 1;
      if (end + n - start > max) break;
      end += n;
    }
    out.push_back(s.substr(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace

bool Gen::CodeBreaksText(const std::string& name) const { return name != "value" && name != "voice"; }

void Gen::EmitTextBytes(const std::string& cp932) {
  for (const std::string& piece : SplitCp932(cp932, 60000)) {
    e->Op(OP_text);
    e->U16(static_cast<uint16_t>(piece.size() + 1));
    e->Bytes(piece);
    e->Bytes(std::string(1, '\0'));
  }
}

void Gen::EmitCtrl(const std::string& cp932) {
  e->Op(OP_ctrl);
  e->U16(static_cast<uint16_t>(cp932.size() + 1));
  e->Bytes(cp932);
  e->Bytes(std::string(1, '\0'));
}

void Gen::GenText(Stmt* s) {
  MarkLine(s->pos);
  any_text = true;
  bool pending = false;  // text appended since the last show
  bool visible = false;  // the line shows some text
  size_t bytes = 0;
  for (const TextPart& part : s->parts) {
    if (!part.is_code) {
      std::string cp;
      int bad;
      if (!ToCp932(part.text, &cp, &bad)) {
        Error(Pos{part.pos.file, part.pos.line, part.pos.col + bad}, "character without a Shift-JIS (CP932) form in text");
        continue;
      }
      EmitTextBytes(cp);
      bytes += cp.size();
      pending = visible = true;
      continue;
    }
    if (CodeBreaksText(part.code.name) && FindCode(part.code.name) && pending) {
      e->Op(OP_show);
      pending = false;
    }
    GenCode(part.code);
    if (part.code.name == "value") pending = visible = true;
  }
  if (pending) e->Op(OP_show);
  if ((visible || s->parts.empty()) && !s->continued) EmitCtrl("n");
  if (bytes > 1023) Warning(s->pos, "text line of " + std::to_string(bytes) + " bytes; the message console holds 1023");
}

void Gen::GenIntArg(Expr* x, const char* code) {
  int k = GenExpr(x, true);
  Convert(k, kKInt, x->pos, (std::string("a value of '") + code + "'").c_str());
}

void Gen::GenCode(const MsgCode& c) {
  const CodeDef* def = FindCode(c.name);
  if (!def) {
    std::string known;
    for (const CodeDef& d : kCodes) known += std::string(known.empty() ? "" : ", ") + d.name;
    Error(c.pos, "unknown control code '" + c.name + "'; the codes are " + known);
    return;
  }
  int n = static_cast<int>(c.args.size());
  if (n < def->min_args || n > def->max_args) {
    Error(c.pos, std::string("wrong number of values for '") + def->name + "'; write " + def->usage);
    return;
  }
  auto push_int = [&](int32_t v) {
    e->Op(OP_push_i);
    e->I32(v);
  };
  switch (def->letter) {
    case 'c':
      GenIntArg(c.args[0], def->name);
      if (n > 1) GenIntArg(c.args[1], def->name);
      else push_int(-1);
      break;
    case 'f': {
      // The machine takes size, width, pitch, face, fill (the face second
      // from the top); -1 asks for the default of a number, "" keeps the face.
      Expr* face = nullptr;
      std::vector<Expr*> nums = c.args;
      if (KindOf(c.args[0]) == kKString) {
        face = c.args[0];
        nums.erase(nums.begin());
      }
      if (nums.empty() || nums.size() > 4) {
        Error(c.pos, std::string("wrong number of values for 'font'; write ") + def->usage);
        return;
      }
      for (size_t i = 0; i < 3; ++i) {
        if (i < nums.size()) GenIntArg(nums[i], def->name);
        else push_int(-1);
      }
      if (face) {
        int k = GenExpr(face, true);
        if (k != kKString && k != kError) Error(face->pos, "the font face must be a string");
      } else {
        PushString("", c.pos);
      }
      if (nums.size() > 3) GenIntArg(nums[3], def->name);
      else push_int(-1);
      break;
    }
    case 'l': case 'o':
      GenIntArg(c.args[0], def->name);
      GenIntArg(c.args[1], def->name);
      break;
    case 's': case 't':
      GenIntArg(c.args[0], def->name);
      break;
    case 'd': {
      int k = GenExpr(c.args[0], true);
      if (IsArray(k)) Error(c.args[0]->pos, "value shows an int, float or string, not an array");
      break;
    }
    case 'g':
      for (int i = 0; i < 6; ++i) {
        if (i < n) GenIntArg(c.args[i], def->name);
        else push_int(-99);  // operands of -99 are not passed on
      }
      break;
    case 'x': {
      int k = GenExpr(c.args[0], true);
      if (k != kKString && k != kError) Error(c.args[0]->pos, "call takes a string");
      break;
    }
    case 'v': {
      ConstVal file, option;
      option.kind = kKInt;
      option.i = 0;
      if (!EvalConst(c.args[0], &file, false) || file.kind != kKString) {
        Error(c.args[0]->pos, "voice takes the file name as a string constant");
        return;
      }
      if (n > 1 && (!EvalConst(c.args[1], &option, false) || option.kind != kKInt || option.i < 0 || option.i > 9)) {
        Error(c.args[1]->pos, "the voice option is a constant from 0 to 9");
        return;
      }
      std::string cp;
      int bad;
      if (!ToCp932(file.s, &cp, &bad)) {
        Error(c.args[0]->pos, "character without a Shift-JIS (CP932) form in the voice file name");
        return;
      }
      if (cp.size() > 1024) {
        Error(c.args[0]->pos, "voice file name longer than 1024 bytes");
        return;
      }
      EmitCtrl(std::string("v") + static_cast<char>('0' + option.i) + cp);
      return;
    }
    default:
      break;
  }
  EmitCtrl(std::string(1, def->letter));
}

}  // namespace vc
