// The disassembler: decodes the code from its first byte, names every jump
// target that falls on an instruction with a label, and prints what cannot be
// decoded as raw bytes, so that the listing assembles back to the same bytes.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "base/bytes.h"
#include "listing.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/decode.h"
#include "runtime/opcodes.h"

namespace velasm {
namespace {

using base::GetU32;

// One decoded instruction: its extent, and the jump targets it names.
struct Decoded {
  const rt::OpcodeInfo* op = nullptr;  // null: raw bytes
  rt::Instruction ins;
  size_t start = 0;
  size_t size = 0;
  std::vector<std::pair<size_t, long long>> jumps;  // operand position, absolute target
};

// What does not decode is printed as raw bytes: the opcode, or what is left
// at the end of the code.
Decoded DecodeAt(const std::vector<uint8_t>& code, size_t at) {
  Decoded d;
  d.start = at;
  rt::Instruction ins;
  rt::DecodeStatus status = rt::DecodeInstruction(code.data(), code.size(), at, &ins);
  // The decoder's length decides how many bytes are printed raw even when decoding fails.
  d.size = ins.length;
  if (status != rt::DecodeStatus::kOk) return d;
  d.op = rt::FindOpcode(ins.op);
  d.ins = ins;
  // ForEachJump reports each jump operand's position and its absolute target. Disassemble turns
  // these targets into labels.
  rt::ForEachJump(ins, at, [&](size_t pos, int64_t target) { d.jumps.push_back({pos, target}); });
  return d;
}

// A string literal for bytes: UTF-8 when the bytes are CP932 text that
// converts back to the same bytes, else printable ASCII with \x escapes.
std::string Quote(const std::string& bytes) {
  // The bytes are converted to UTF-8 and back. Only an exact round trip with no NUL byte counts as
  // text, so the assembler's CP932 conversion gives back the same bytes.
  std::string utf8 = plat::Utf8FromCp932(bytes), back;
  bool text = plat::Cp932FromUtf8(utf8, &back) && back == bytes && bytes.find('\0') == std::string::npos;
  const std::string& src = text ? utf8 : bytes;
  std::string out = text ? "\"" : "b\"";
  for (unsigned char c : src) {
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7F || (!text && c >= 0x80)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

const char* KindName(int k) {
  static const char* names[] = {"i", "f", "s", "ia", "fa", "sa"};
  return k >= 0 && k < 6 ? names[k] : nullptr;
}

std::string KindToken(int k) { return KindName(k) ? KindName(k) : std::to_string(k); }

std::string ScopeToken(int s) {
  static const char* names[] = {"eternal", "game", "thread", "local"};
  // Scopes 4 and above print as numbers, which the assembler's Scope accepts up to 7.
  return s < 4 ? names[s] : std::to_string(s);
}

// Builtin names that two hashes share cannot name either: print the hash.
bool NameIsUnique(uint32_t hash) {
  // A hash with no builtin name also counts as not unique, so its hash is printed.
  const char* name = rt::BuiltinName(hash);
  if (!name) return false;
  int n, uses = 0;
  const rt::BuiltinListEntry* list = rt::BuiltinList(&n);
  for (int i = 0; i < n; ++i) uses += std::strcmp(list[i].name, name) == 0;
  return uses == 1;
}

struct Printer {
  const std::vector<uint8_t>& code;
  std::map<size_t, std::string> labels;
  std::string out;

  // A target that starts an instruction gets its label. Otherwise the stored relative offset is
  // printed as a signed number, which Rel32 in the assembler writes back unchanged.
  std::string Target(long long abs, const uint8_t* operand) {
    auto it = abs >= 0 ? labels.find(static_cast<size_t>(abs)) : labels.end();
    if (it != labels.end()) return it->second;
    return std::to_string(static_cast<int32_t>(GetU32(operand)));
  }

  std::string Operands(const Decoded& d) {
    const rt::Instruction& ins = d.ins;
    const char* items = reinterpret_cast<const char*>(ins.items);
    std::string s;
    switch (ins.form) {
      case rt::kFormNone: break;
      case rt::kFormI32: s = std::to_string(ins.Int()); break;
      case rt::kFormJump: s = Target(d.jumps[0].second, ins.operands); break;
      case rt::kFormF32: {
        uint32_t u = GetU32(ins.operands);
        char buf[64];
        // %.9g gives enough digits to round-trip any float. The text is parsed back and its bits
        // compared with the stored ones.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(ins.Float()));
        s = buf;
        float back = std::strtof(buf, nullptr);
        uint32_t bu;
        std::memcpy(&bu, &back, 4);
        if (bu != u) s = "0x" + Hex32(u).substr(2);  // NaN payloads and the like
        break;
      }
      case rt::kFormStr: {
        std::string bytes(items, ins.count);
        // A trailing NUL is one the assembler appends by itself, so it is dropped and no "raw" is
        // needed. Otherwise "raw" keeps the bytes exact.
        if (!bytes.empty() && bytes.back() == '\0') s = Quote(bytes.substr(0, bytes.size() - 1));
        else s = "raw " + Quote(bytes);
        break;
      }
      case rt::kFormVar: {
        uint16_t flags = ins.Flags();
        s = KindToken(rt::FlagKind(flags)) + " " + ScopeToken(rt::FlagScope(flags)) + " " + Hex32(ins.Hash());
        int16_t hint = base::GetI16(ins.HintSlot());
        if (hint) s += " hint=" + std::to_string(hint);
        if (rt::FlagIndices(flags)) s += " idx=" + std::to_string(rt::FlagIndices(flags));
        if (rt::FlagIncMode(flags)) s += " inc=" + std::to_string(rt::FlagIncMode(flags));
        if (rt::FlagUnary(flags)) s += " unary=" + std::to_string(rt::FlagUnary(flags));
        // Bits 13-15 of the flags print back as xflags.
        if (flags >> 13) s += " xflags=" + std::to_string(flags >> 13);
        break;
      }
      case rt::kFormCall: {
        s = Hex32(ins.Hash()) + " " + std::to_string(ins.Argc());
        uint32_t cache = GetU32(ins.CacheSlot());
        // A cache of zero is left out, because the assembler defaults to 0.
        if (cache) s += " cache=" + std::to_string(cache);
        break;
      }
      case rt::kFormBuiltin: {
        const char* name = NameIsUnique(ins.Hash()) ? rt::BuiltinName(ins.Hash()) : nullptr;
        // A builtin named "-" cannot be written as a word, so its hash is printed instead.
        s = (name && std::strcmp(name, "-") != 0 ? std::string(name) : Hex32(ins.Hash())) + " " +
            std::to_string(ins.Argc());
        break;
      }
      case rt::kFormKinds:
        for (size_t k = 0; k < ins.count; ++k) s += (k ? " " : "") + KindToken(ins.items[k]);
        break;
      case rt::kFormLine: s = std::to_string(ins.Line()); break;
      case rt::kFormBytes: s = Quote(std::string(items, ins.count)); break;
      case rt::kFormTable:
        for (size_t k = 0; k < d.jumps.size(); ++k)
          s += (k ? " " : "") + Target(d.jumps[k].second, &code[d.jumps[k].first]);
        break;
    }
    return s;
  }
};

}  // namespace

std::string Disassemble(const rt::ObjectImage& image) {
  const std::vector<uint8_t>& code = image.code;
  std::vector<Decoded> decoded;
  std::set<size_t> starts;
  // Decoding runs straight from offset 0, and each step moves on by the decoded size, raw pieces
  // included, so the pieces follow one another with no gaps.
  for (size_t at = 0; at < code.size();) {
    decoded.push_back(DecodeAt(code, at));
    starts.insert(at);
    at += decoded.back().size;
  }
  // The end of the code counts as an instruction start, so a target just past the last instruction
  // can still get a label.
  starts.insert(code.size());
  Printer p{code, {}, {}};
  auto name_label = [&](size_t off) {
    // Only offsets where an instruction starts get a label, named "L" plus the offset. A target
    // inside an instruction stays a number, since no label could be placed there.
    if (starts.count(off) && !p.labels.count(off)) p.labels[off] = "L" + std::to_string(off);
  };
  for (const Decoded& d : decoded)
    for (auto& j : d.jumps)
      if (j.second >= 0) name_label(static_cast<size_t>(j.second));
  for (const rt::FunctionEntry& f : image.functions) name_label(f.offset);
  if (image.entry != rt::kNoEntry) name_label(image.entry);

  // An offset without a label is written as "@N", which the assembler resolves directly.
  auto where = [&](size_t off) { return p.labels.count(off) ? p.labels[off] : "@" + std::to_string(off); };
  std::string& out = p.out;
  // Directives come before the code, in the order .scrambled, .entry, .lines and then .function.
  if (image.scrambled) out += ".scrambled\n";
  out += ".entry " + (image.entry == rt::kNoEntry ? std::string("none") : where(image.entry)) + "\n";
  out += ".lines " + std::to_string(image.line_count) + "\n";
  for (const rt::FunctionEntry& f : image.functions) out += ".function " + Hex32(f.hash) + " " + where(f.offset) + "\n";
  for (const Decoded& d : decoded) {
    if (p.labels.count(d.start)) out += p.labels[d.start] + ":\n";
    if (!d.op) {
      out += "  .bytes";
      // Raw bytes print as hexadecimal with no 0x, which .bytes reads back in base 16.
      for (size_t k = 0; k < d.size; ++k) {
        char buf[8];
        std::snprintf(buf, sizeof buf, " %02X", code[d.start + k]);
        out += buf;
      }
      out += "\n";
      continue;
    }
    std::string ops = p.Operands(d);
    out += "  " + std::string(d.op->name) + (ops.empty() ? "" : " " + ops) + "\n";
  }
  // A label at the end of the code is printed after the last instruction.
  if (p.labels.count(code.size())) out += p.labels[code.size()] + ":\n";
  return out;
}

}  // namespace velasm
