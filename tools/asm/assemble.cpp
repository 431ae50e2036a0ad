// The assembler: one pass that emits bytes and records label fix-ups, then
// the fix-ups. The operand syntax follows the operand forms of the opcode
// table, so every instruction of the machine can be written.
#include <cstdlib>
#include <cstring>
#include <map>

#include "listing.h"
#include "base/hash.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/opcodes.h"

namespace velasm {
namespace {

// Tokenize pushes only kWord and kString tokens. kEnd is just the default value.
struct Token {
  enum Kind { kWord, kString, kEnd } kind = kEnd;
  std::string text;  // word text, or string bytes (UTF-8 as written, escapes applied)
  bool bytes = false;  // b"...": the bytes exactly, no conversion to CP932
};

// Splits one line into words and quoted strings; ";" starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* error) {
  // Spaces, tabs, CRs and commas all separate tokens, so "op 1, 2" and "op 1 2" tokenise the same.
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') { ++i; continue; }
    Token t;
    // A 'b' directly before a quote opens a byte string. A 'b' anywhere else starts an ordinary
    // word.
    if (c == 'b' && i + 1 < line.size() && line[i + 1] == '"') {
      t.bytes = true;
      c = line[++i];
    }
    if (c == '"') {
      t.kind = Token::kString;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') { closed = true; break; }
        if (d != '\\') { t.text += d; continue; }
        // A backslash as the last character leaves closed false, which reports an unterminated
        // string.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case 'n': t.text += '\n'; break;
          case 't': t.text += '\t'; break;
          case 'r': t.text += '\r'; break;
          case '0': t.text += '\0'; break;
          case '"': t.text += '"'; break;
          case '\\': t.text += '\\'; break;
          case 'x': {
            // \x takes exactly the next two characters as a hexadecimal byte, so "\x41" adds the
            // byte 0x41.
            if (i + 2 > line.size()) { *error = "bad \\x escape"; return false; }
            t.text += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
            i += 2;
            break;
          }
          default: *error = std::string("unknown escape \\") + e; return false;
        }
      }
      if (!closed) { *error = "unterminated string"; return false; }
    } else {
      t.kind = Token::kWord;
      // A word also stops at a quote, so abc"x" gives the word abc followed by a string.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';' && line[i] != '\r' &&
             line[i] != ',' && line[i] != '"')
        t.text += line[i++];
    }
    out->push_back(t);
  }
  return true;
}

// A string token's bytes for the object: UTF-8 text becomes CP932; a b"..."
// literal gives its bytes exactly.
std::string ObjectBytes(const Token& t) {
  std::string cp;
  // Text that fails to convert to CP932 is kept as its UTF-8 bytes rather than reported.
  if (t.bytes || !plat::Cp932FromUtf8(t.text, &cp)) return t.text;
  return cp;
}

bool ParseInt(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtoll(s.c_str(), &end, 0);
  return end && *end == '\0';
}

// A jump operand written as a label. Finish later patches the 4 bytes at `at` with the label's
// offset minus base.
struct Fixup {
  size_t at;        // where the 32-bit offset goes
  size_t base;      // offsets count from this position
  std::string label;
  int line;
};

// Holds the state of one assembly. code refers to image->code, so every emitted byte goes straight
// into the object. labels maps each name to the code offset where it was defined.
struct Assembler {
  rt::ObjectImage* image;
  std::vector<Diagnostic>* errors;
  std::vector<uint8_t>& code;
  std::map<std::string, size_t> labels;
  std::vector<Fixup> fixups;
  std::vector<std::pair<uint32_t, std::string>> functions;  // hash, label or @offset
  std::string entry;
  int line = 0;

  // A diagnostic takes the current source line. Fix-up errors in Finish use the line saved in each
  // fix-up instead.
  void Error(const std::string& m) { errors->push_back({line, m}); }
  void U8(uint8_t v) { code.push_back(v); }
  // Little-endian: U32(0x11223344) emits 44 33 22 11.
  void U16(uint16_t v) { U8(static_cast<uint8_t>(v)); U8(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v) { U16(static_cast<uint16_t>(v)); U16(static_cast<uint16_t>(v >> 16)); }

  bool Hash(const Token& t, uint32_t* out) {
    // A quoted name is hashed with NameCrc32 over its object bytes (CP932 after conversion), so
    // the hash matches the bytes the runtime sees. A number is taken as the hash itself, cut to 32
    // bits.
    if (t.kind == Token::kString) { *out = base::NameCrc32(ObjectBytes(t).c_str()); return true; }
    long long v;
    if (ParseInt(t.text, &v)) { *out = static_cast<uint32_t>(v); return true; }
    Error("expected a \"name\" or a number, got '" + t.text + "'");
    return false;
  }

  // A bare word is looked up by builtin name first and then read as a number. A quoted string goes
  // to Hash, which hashes its text.
  bool BuiltinHash(const Token& t, uint32_t* out) {
    if (t.kind == Token::kWord) {
      int n;
      const rt::BuiltinListEntry* list = rt::BuiltinList(&n);
      for (int i = 0; i < n; ++i)
        if (t.text == list[i].name) { *out = list[i].hash; return true; }
      long long v;
      if (ParseInt(t.text, &v)) { *out = static_cast<uint32_t>(v); return true; }
      Error("unknown builtin '" + t.text + "'");
      return false;
    }
    return Hash(t, out);
  }

  // A jump operand: a label (fixed up later) or a literal relative offset.
  void Rel32(const Token& t, size_t base_after) {
    long long v;
    // A numeric word is emitted as the offset itself. Anything else, even a quoted string, is
    // recorded as a label name and gets a 0 placeholder.
    if (t.kind == Token::kWord && ParseInt(t.text, &v)) { U32(static_cast<uint32_t>(v)); return; }
    fixups.push_back({code.size(), base_after, t.text, line});
    U32(0);
  }

  bool Kind(const std::string& s, int* out) {
    // A name's index in this table is its kind number. Plain numbers from 0 to 255 are also
    // accepted.
    static const char* names[] = {"i", "f", "s", "ia", "fa", "sa"};
    for (int k = 0; k < 6; ++k)
      if (s == names[k]) { *out = k; return true; }
    long long v;
    if (ParseInt(s, &v) && v >= 0 && v <= 255) { *out = static_cast<int>(v); return true; }
    Error("unknown kind '" + s + "'");
    return false;
  }

  bool Scope(const std::string& s, int* out) {
    static const char* names[] = {"eternal", "game", "thread", "local"};
    for (int k = 0; k < 4; ++k)
      if (s == names[k]) { *out = k; return true; }
    long long v;
    // Numeric scopes may go up to 7 because the flags keep 3 bits for the scope.
    if (ParseInt(s, &v) && v >= 0 && v <= 7) { *out = static_cast<int>(v); return true; }
    Error("unknown scope '" + s + "'");
    return false;
  }

  void Var(const std::vector<Token>& t) {
    // Error returns void, so return Error(...) reports the problem and leaves in one step.
    if (t.size() < 4) return Error("expected KIND SCOPE NAME");
    int kind = 0, scope = 0;
    uint32_t hash = 0;
    if (!Kind(t[1].text, &kind) || !Scope(t[2].text, &scope) || !Hash(t[3], &hash)) return;
    long long hint = 0, idx = 0, inc = 0, unary = 0, xflags = 0;
    for (size_t k = 4; k < t.size(); ++k) {
      size_t eq = t[k].text.find('=');
      long long v;
      // Each option is KEY=NUMBER. A key may repeat, and the last value wins.
      if (eq == std::string::npos || !ParseInt(t[k].text.substr(eq + 1), &v)) return Error("bad option '" + t[k].text + "'");
      std::string key = t[k].text.substr(0, eq);
      if (key == "hint") hint = v;
      else if (key == "idx") idx = v;
      else if (key == "inc") inc = v;
      else if (key == "unary") unary = v;
      else if (key == "xflags") xflags = v;
      else return Error("unknown option '" + key + "'");
    }
    // Bit layout of the flags: inc in bits 0-2, unary in 3-4, scope in 5-7, kind in 8-10, idx in
    // 11-12 and xflags in 13-15, each masked to its width. Example: kind s (2) with scope thread
    // (2) gives 0x0240.
    uint16_t flags = static_cast<uint16_t>((inc & 7) | (unary & 3) << 3 | (scope & 7) << 5 | (kind & 7) << 8 |
                                           (idx & 3) << 11 | (xflags & 7) << 13);
    // The operand is 8 bytes: 2 of flags, 4 of name hash and 2 of hint.
    U16(flags);
    U32(hash);
    U16(static_cast<uint16_t>(hint));
  }

  void Instruction(const rt::OpcodeInfo& op, const std::vector<Token>& t) {
    // The opcode is emitted before the operands are checked. Any operand error is still recorded,
    // so Assemble returns false.
    U16(op.code);
    auto need = [&](size_t n) {
      if (t.size() < n + 1) { Error(std::string("missing operand for ") + op.name); return false; }
      return true;
    };
    long long v;
    switch (op.form) {
      case rt::kFormNone: break;
      case rt::kFormI32: {
        if (!need(1)) return;
        // A "name" pushes its hash (function hashes for thread_create etc.).
        uint32_t hash;
        if (t[1].kind == Token::kString) {
          if (!Hash(t[1], &hash)) return;
          U32(hash);
          break;
        }
        if (!ParseInt(t[1].text, &v)) return Error("expected an integer");
        U32(static_cast<uint32_t>(v));
        break;
      }
      case rt::kFormJump:
        if (!need(1)) return;
        // A jump offset counts from the end of its 4-byte operand, which is code.size() + 4 here.
        Rel32(t[1], code.size() + 4);
        break;
      case rt::kFormF32: {
        if (!need(1)) return;
        float f = std::strtof(t[1].text.c_str(), nullptr);
        uint32_t u;
        // The float's bit pattern is stored little-endian like any other U32.
        std::memcpy(&u, &f, 4);
        U32(u);
        break;
      }
      case rt::kFormStr: {
        // "raw" as the first operand leaves out the terminating NUL. Otherwise one 0 byte is
        // appended and counted, so "ab" is stored with length 3.
        bool raw = t.size() >= 3 && t[1].text == "raw";
        const Token& s = t[raw ? 2 : 1];
        if (!need(raw ? 2 : 1) || s.kind != Token::kString) return Error("expected a \"string\"");
        std::string bytes = ObjectBytes(s);
        if (!raw) bytes.push_back('\0');
        // The 32767 limit includes the appended NUL.
        if (bytes.size() > 32767) return Error("string too long");
        U16(static_cast<uint16_t>(bytes.size()));
        code.insert(code.end(), bytes.begin(), bytes.end());
        break;
      }
      case rt::kFormVar: Var(t); break;
      case rt::kFormCall: {
        uint32_t hash;
        if (!need(2) || !Hash(t[1], &hash) || !ParseInt(t[2].text, &v)) return Error("expected NAME ARGC");
        long long cache = 0;
        // cache=N is optional and defaults to 0. Other extra operands are ignored.
        if (t.size() > 3 && t[3].text.rfind("cache=", 0) == 0) ParseInt(t[3].text.substr(6), &cache);
        U32(hash);
        U32(static_cast<uint32_t>(cache));
        // The operand bytes are the hash (4), the cache (4) and then argc (2).
        U16(static_cast<uint16_t>(v));
        break;
      }
      case rt::kFormBuiltin: {
        uint32_t hash;
        if (!need(2) || !BuiltinHash(t[1], &hash) || !ParseInt(t[2].text, &v)) return Error("expected NAME ARGC");
        U32(hash);
        U16(static_cast<uint16_t>(v));
        break;
      }
      case rt::kFormKinds: {
        // The count is the number of operands, and each kind then takes one byte.
        U16(static_cast<uint16_t>(t.size() - 1));
        for (size_t k = 1; k < t.size(); ++k) {
          int kind;
          if (!Kind(t[k].text, &kind)) return;
          U8(static_cast<uint8_t>(kind));
        }
        break;
      }
      case rt::kFormLine:
        if (!need(1) || !ParseInt(t[1].text, &v)) return Error("expected a line number");
        U16(static_cast<uint16_t>(v));
        break;
      case rt::kFormBytes: {
        if (!need(1) || t[1].kind != Token::kString) return Error("expected a \"string\"");
        std::string bytes = ObjectBytes(t[1]);
        if (bytes.size() > 65535) return Error("text too long");
        U16(static_cast<uint16_t>(bytes.size()));
        code.insert(code.end(), bytes.begin(), bytes.end());
        break;
      }
      case rt::kFormTable: {
        // Each table entry counts from the end of its own 4-byte slot, because code.size() + 4 is
        // taken again for each entry.
        U16(static_cast<uint16_t>(t.size() - 1));
        for (size_t k = 1; k < t.size(); ++k) Rel32(t[k], code.size() + 4);
        break;
      }
    }
  }

  void Directive(const std::vector<Token>& t) {
    const std::string& d = t[0].text;
    long long v;
    if (d == ".entry") {
      if (t.size() < 2) return Error(".entry needs a label");
      // The entry label is only resolved in Finish, so it may name a label defined later.
      entry = t[1].text;
    } else if (d == ".lines") {
      if (t.size() < 2 || !ParseInt(t[1].text, &v)) return Error(".lines needs a number");
      image->line_count = static_cast<uint32_t>(v);
    } else if (d == ".scrambled") {
      image->scrambled = true;
    } else if (d == ".function") {
      uint32_t hash;
      if (t.size() < 3 || !Hash(t[1], &hash)) return Error(".function needs NAME LABEL");
      functions.push_back({hash, t[2].text});
    } else if (d == ".bytes") {
      for (size_t k = 1; k < t.size(); ++k) {
        char* end = nullptr;
        // .bytes operands are always read as hexadecimal, so "41" and "0x41" both give 0x41.
        long b = std::strtol(t[k].text.c_str(), &end, 16);
        if (!end || *end || b < 0 || b > 255) return Error("bad byte '" + t[k].text + "'");
        U8(static_cast<uint8_t>(b));
      }
    } else {
      Error("unknown directive " + d);
    }
  }

  // A label or "@offset" as an offset into the code.
  bool Resolve(const std::string& name, size_t* out) {
    // "@N" stands for the absolute code offset N without any label.
    if (!name.empty() && name[0] == '@') {
      long long v;
      if (!ParseInt(name.substr(1), &v)) return false;
      *out = static_cast<size_t>(v);
      return true;
    }
    auto it = labels.find(name);
    if (it == labels.end()) return false;
    *out = it->second;
    return true;
  }

  void Finish() {
    for (const Fixup& f : fixups) {
      size_t target;
      if (!Resolve(f.label, &target)) {
        errors->push_back({f.line, "unknown label '" + f.label + "'"});
        continue;
      }
      // The stored value is target minus base, wrapped to 32 bits. Example: a jump whose operand
      // ends at 10 to a label at 4 stores -6, which is 0xFFFFFFFA.
      uint32_t rel = static_cast<uint32_t>(static_cast<long long>(target) - static_cast<long long>(f.base));
      for (int i = 0; i < 4; ++i) code[f.at + static_cast<size_t>(i)] = static_cast<uint8_t>(rel >> (8 * i));
    }
    for (auto& [hash, label] : functions) {
      size_t off;
      if (!Resolve(label, &off)) { errors->push_back({0, "unknown function label '" + label + "'"}); continue; }
      image->functions.push_back({hash, static_cast<uint32_t>(off)});
    }
    // With no .entry, or with ".entry none", the image keeps its default entry.
    if (!entry.empty() && entry != "none") {
      size_t off;
      if (!Resolve(entry, &off)) errors->push_back({0, "unknown entry label '" + entry + "'"});
      else image->entry = static_cast<uint32_t>(off);
    }
  }
};

}  // namespace

bool Assemble(const std::string& source, rt::ObjectImage* out, std::vector<Diagnostic>* errors) {
  *out = rt::ObjectImage{};
  // code is bound to out->code after *out is reset, so the emitted bytes land in the returned
  // image.
  Assembler a{out, errors, out->code, {}, {}, {}, {}, 0};
  size_t pos = 0;
  // The loop goes once past the last newline, so a final line without a newline is still read. An
  // empty source is read as one empty line.
  while (pos <= source.size()) {
    size_t nl = source.find('\n', pos);
    std::string line = source.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // Line numbers count from 1.
    pos = nl == std::string::npos ? source.size() + 1 : nl + 1;
    ++a.line;
    std::vector<Token> t;
    std::string err;
    if (!Tokenize(line, &t, &err)) { a.Error(err); continue; }
    // A line may start with several labels, as in "a: b: nop", and each gets the current offset. A
    // lone ":" is no label, because the word must be longer than one character.
    while (!t.empty() && t[0].kind == Token::kWord && t[0].text.size() > 1 && t[0].text.back() == ':') {
      std::string label = t[0].text.substr(0, t[0].text.size() - 1);
      // A label defined twice keeps its first offset.
      if (!a.labels.emplace(label, out->code.size()).second) a.Error("label '" + label + "' defined twice");
      t.erase(t.begin());
    }
    if (t.empty()) continue;
    if (t[0].kind != Token::kWord) { a.Error("expected an instruction"); continue; }
    // Words starting with '.' are directives. Every other word is looked up as an opcode name.
    if (t[0].text[0] == '.') { a.Directive(t); continue; }
    const rt::OpcodeInfo* op = rt::FindOpcodeByName(t[0].text.c_str());
    if (!op) { a.Error("unknown instruction '" + t[0].text + "'"); continue; }
    a.Instruction(*op, t);
  }
  // Fix-ups run only after every line has been read, so forward labels resolve. Success means no
  // diagnostic at all, including those from earlier lines.
  a.Finish();
  return errors->empty();
}

}  // namespace velasm
