// The compiler tests' helpers (see compile_fixture.h). Objects are read
// with the runtime's own decoder, so an instruction here is exactly what the
// interpreter would execute.
#include "compile_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "listing.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "runtime/builtin.h"
#include "runtime/decode.h"
#include "runtime/object.h"
#include "runtime/opcodes.h"

namespace ctest {

// Forwards to vtest::RunTool, with cwd passed through as given.
vtest::Run RunCompiler(const std::vector<std::string>& args, const std::string& cwd) {
  return vtest::RunTool("velnor-compile", args, cwd);
}

// Parses the object with the runtime's decoder, disassembles it in-process, checks that velnor-asm
// prints the same listing, then reassembles and rewrites it and compares the bytes. A parse
// failure returns "". Later mismatches only record failures, and the listing is still returned.
std::string CheckRoundTrip(const std::string& object_path) {
  std::string bytes = vtest::ReadFile(object_path);
  rt::ObjectImage image;
  std::string why;
  if (!rt::ParseObject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &why)) {
    ADD_FAILURE() << object_path << " is not a script object: " << why;
    return "";
  }
  std::string listing = velasm::Disassemble(image);
  // A ".bytes" line in the listing marks code the disassembler could not decode as instructions.
  EXPECT_EQ(listing.find(".bytes"), std::string::npos) << "undecodable code in " << object_path << ":\n" << listing;
  std::string printed, err;
  EXPECT_EQ(vtest::RunProgram({vtest::ToolBinary("velnor-asm"), "--disassemble", object_path}, &printed, &err), 0) << err;
  EXPECT_EQ(printed, listing);
  rt::ObjectImage again;
  std::vector<velasm::Diagnostic> errors;
  EXPECT_TRUE(velasm::Assemble(listing, &again, &errors)) << listing;
  // Copied from the parsed image before writing, so the rewritten bytes use the same scrambled
  // setting as the original file.
  again.scrambled = image.scrambled;
  std::vector<uint8_t> rewritten = rt::WriteObject(again);
  EXPECT_EQ(std::string(rewritten.begin(), rewritten.end()), bytes) << "listing does not reassemble:\n" << listing;
  return listing;
}

void CompileInto(const vtest::Game& g, const std::string& name, const std::string& source,
                 const std::vector<std::string>& extra) {
  // The round trip runs only when the compile succeeded. The object is expected at dir/name.mjo.
  if (vtest::Compile(g, name, source, extra)) CheckRoundTrip(g.dir + "/" + name + ".mjo");
}

// Decodes the code section front to back. On the first offset that is not a whole instruction, it
// records a failure and returns the strings gathered so far.
std::vector<std::string> Instructions(const std::string& object_path) {
  std::string bytes = vtest::ReadFile(object_path);
  rt::ObjectImage image;
  std::string why;
  std::vector<std::string> out;
  if (!rt::ParseObject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &why)) {
    ADD_FAILURE() << why;
    return out;
  }
  const std::vector<uint8_t>& c = image.code;
  static const char* const kScopes[] = {"eternal", "game", "thread", "local"};
  static const char* const kKinds[] = {"int", "float", "string", "int[]", "float[]", "string[]"};
  rt::Instruction ins;
  for (size_t i = 0; i < c.size(); i += ins.length) {
    if (rt::DecodeInstruction(c.data(), c.size(), i, &ins) != rt::DecodeStatus::kOk) {
      ADD_FAILURE() << "no whole instruction at " << i;
      break;
    }
    std::string s = rt::FindOpcode(ins.op)->name;
    char buf[64];
    switch (ins.form) {
      case rt::kFormI32:
        // Only push_i shows its value. Other 32-bit operand forms print the mnemonic alone, which
        // is how jumps lose their offsets.
        if (ins.op == rt::OP_push_i) s += " " + std::to_string(ins.Int());
        break;
      case rt::kFormF32:
        std::snprintf(buf, sizeof buf, " %g", static_cast<double>(ins.Float()));
        s += buf;
        break;
      case rt::kFormStr: case rt::kFormBytes: {
        std::string text(reinterpret_cast<const char*>(ins.items), ins.count);
        // Drops one trailing NUL and converts the CP932 text to UTF-8, giving forms like "text
        // 太郎".
        if (!text.empty() && text.back() == '\0') text.pop_back();
        s += " " + plat::Utf8FromCp932(text);
        break;
      }
      case rt::kFormVar: {
        uint16_t f = ins.Flags();
        // The & 3 and % 6 keep any flag value inside the two name tables. Index count, increment
        // mode and unary fields are printed only when non-zero.
        s += std::string(" ") + kScopes[rt::FlagScope(f) & 3] + " " + kKinds[rt::FlagKind(f) % 6];
        if (rt::FlagIndices(f)) s += " idx=" + std::to_string(rt::FlagIndices(f));
        if (rt::FlagIncMode(f)) s += " inc=" + std::to_string(rt::FlagIncMode(f));
        if (rt::FlagUnary(f)) s += " unary=" + std::to_string(rt::FlagUnary(f));
        break;
      }
      case rt::kFormCall:
        // The call's hash is printed as eight uppercase hex digits, followed by the argument
        // count.
        std::snprintf(buf, sizeof buf, " 0x%08X %u", ins.Hash(), ins.Argc());
        s += buf;
        break;
      case rt::kFormBuiltin: {
        const char* name = rt::BuiltinName(ins.Hash());
        // A hash missing from the builtin table prints "?" as its name.
        s += std::string(" ") + (name ? name : "?") + " " + std::to_string(ins.Argc());
        break;
      }
      case rt::kFormKinds:
        for (size_t k = 0; k < ins.count; ++k) s += std::string(" ") + kKinds[ins.items[k] % 6];
        break;
      case rt::kFormLine: s += " " + std::to_string(ins.Line()); break;
      case rt::kFormTable: s += " " + std::to_string(ins.count); break;
      default: break;
    }
    out.push_back(s);
  }
  return out;
}

// Example: Program("debugout(1);") gives "func $init() {}\n\ndebugout(1);\nsystem_end();\n".
std::string Program(const std::string& body, const std::string& functions) {
  return "func $init() {}\n" + functions + "\n" + body + "\nsystem_end();\n";
}

// Each call makes a fresh "compiler" game, so scripts do not share objects. A non-zero exit is
// recorded as a failure, and the log is returned anyway.
std::string RunScript(const std::string& body, const std::string& functions) {
  vtest::Game g = vtest::MakeGame("compiler");
  CompileInto(g, "start", Program(body, functions));
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.log;
}

// Each line is followed by a space and a newline: {"1","2"} gives "1 \n2 \n".
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + " \n";
  return out;
}

}  // namespace ctest
