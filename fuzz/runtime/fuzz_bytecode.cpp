// Bytecode is outside input: any code the interpreter is given must run (or
// fault) without reading or writing outside its buffers. The input is
//
//   u8 n (0 to 3), n x u16 function offsets, then the code (at most 384 bytes)
//
// run as the entry of an object in release mode, with no builtins. Inputs
// that could run for ever are left out before running: every jump, target,
// jump-table entry and call must lead strictly forward to the start of an
// instruction, and every call must name one of the object's functions. That
// bounds the work (a call nests at most once per function) while every
// instruction and every operand stays the fuzzer's to choose.
//
// Every input runs twice, with instruction fusion on and off; the two runs
// must leave the same game variables and the same threads (states, frames,
// stacks), or the target stops. Release mode logs nothing, so what the two
// runs would log is compared through the threads each error ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "fs/fs.h"
#include "platform/box.h"
#include "runtime/decode.h"
#include "runtime/object.h"
#include "runtime/opcodes.h"
#include "runtime/vm.h"

namespace {

constexpr size_t kMaxCode = 384;
constexpr uint32_t kFunctionHash[3] = {0x11111111u, 0x22222222u, 0x33333333u};

struct Branch {
  size_t from;     // where the instruction starts
  int64_t target;  // byte offset it may continue at
};

// Decodes the code front to back as the interpreter would run it straight
// through. Collects instruction starts, jump targets and call hashes. Decoding
// stops at a truncated or malformed instruction (the interpreter faults there).
void Decode(const std::vector<uint8_t>& code, std::set<size_t>* starts, std::vector<Branch>* branches,
            std::vector<std::pair<size_t, uint32_t>>* calls) {
  for (size_t at = 0; at + 2 <= code.size();) {
    starts->insert(at);
    rt::Instruction ins;
    rt::DecodeStatus status = rt::DecodeInstruction(code.data(), code.size(), at, &ins);
    // Undefined: reported, and the interpreter moves on past the opcode.
    if (status != rt::DecodeStatus::kOk && status != rt::DecodeStatus::kUndefined) return;
    rt::ForEachJump(ins, at, [&](size_t, int64_t target) { branches->push_back({at, target}); });
    if (ins.form == rt::kFormCall) calls->push_back({at, ins.Hash()});
    at += ins.length;
  }
}

bool Terminates(const std::vector<uint8_t>& code, const std::vector<rt::FunctionEntry>& functions) {
  std::set<size_t> starts;
  std::vector<Branch> branches;
  std::vector<std::pair<size_t, uint32_t>> calls;
  Decode(code, &starts, &branches, &calls);
  auto lands = [&](size_t from, int64_t target) {
    return target > static_cast<int64_t>(from) &&
           (target == static_cast<int64_t>(code.size()) || starts.count(static_cast<size_t>(target)) != 0);
  };
  for (const Branch& b : branches)
    if (!lands(b.from, b.target)) return false;
  for (const auto& [from, hash] : calls) {
    bool known = false;
    for (const rt::FunctionEntry& f : functions)
      if (f.hash == hash && lands(from, f.offset)) known = true;
    if (!known) return false;
  }
  return true;
}

// A cell as text: kind and payload, strings and arrays by content.
void Describe(const rt::Cell& c, std::string* out) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d:%08X:", c.kind, static_cast<uint32_t>(c.i));
  if (c.kind == rt::kString) {
    *out += std::to_string(c.kind) + ":\"" + (c.s ? c.s->text : "") + "\"";
  } else if (rt::IsArrayKind(c.kind)) {
    *out += std::to_string(c.kind) + ":[";
    if (c.a) {
      for (int32_t k = 0; k < c.a->count(); ++k) {
        if (c.a->kind == rt::kStringArray) *out += std::string(c.a->strs[k] ? c.a->strs[k]->text : "") + ",";
        else *out += std::to_string(c.a->ints[k]) + ",";  // float bits as they are
      }
    }
    *out += "]";
  } else {
    *out += buf;
  }
  *out += " ";
}

// What a run leaves: the game and eternal variables, then every thread with its state,
// its frames (places as offsets into the code) and its stack.
std::string Outcome() {
  std::string out;
  for (const rt::VarTable* table : {&rt::g_vm.game, &rt::g_vm.eternal}) {
    out += table == &rt::g_vm.game ? "game:" : "\neternal:";
    for (int32_t k = 0; k < table->count; ++k) {
      out += std::to_string(table->cells[k].hash) + "=";
      Describe(table->cells[k], &out);
    }
  }
  for (rt::Thread* t = rt::g_vm.head; t; t = t->next) {
    out += "\nthread " + std::to_string(t->id) + " state " + std::to_string(t->state) + " depth " +
           std::to_string(t->depth) + ":";
    for (int d = 0; d <= t->depth; ++d) {
      const rt::Frame& f = t->frames[d];
      long at = f.ip && f.code ? static_cast<long>(f.ip - f.code->bytes) : -1;
      out += " [" + std::to_string(at) + " " + std::to_string(f.base) + " " + std::to_string(f.top) + " " +
             std::to_string(f.line) + "]";
    }
    out += " vars:";
    for (int32_t k = 0; k < t->vars.count; ++k) Describe(t->vars.cells[k], &out);
    out += " stack:";
    int32_t top = t->frames[t->depth].top;
    for (int32_t k = 0; k < top && k < t->stack_cap; ++k) Describe(t->stack[k], &out);
  }
  return out;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char folder[] = "/tmp/velnor-fuzz-bytecode-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  plat::SetHeadless(true);
  vfs::ResetFileSystem();
  std::ofstream("start.mjo").close();  // listed by the scan; rewritten per input
  vfs::RegisterStartupFolders();       // no update folder: release mode
}

// Runs the object written to start.mjo from a clean machine; what it leaves.
std::string Run(bool fusion) {
  rt::SetFusion(fusion);
  rt::FreeAllObjects();
  rt::ResetMachine();
  rt::Object* start = rt::ReadScriptObject("start");
  rt::Thread* main = rt::FindThread(0);
  rt::SetFrameCode(&main->frames[0], rt::ObjectEntry(start));
  // A wait ends a slice; a few slices are enough to run straight code out.
  for (int slice = 0; slice < 4 && rt::FindThread(0) && rt::g_vm.slice != rt::kSliceFinished; ++slice) {
    rt::g_vm.slice = rt::kSliceRun;
    rt::ExecuteSlice(rt::FindThread(0));
  }
  std::string outcome = Outcome();
  rt::FreeAllThreads();
  // Eternal variables outlive a run by design: cleared here, so that every
  // run starts from the same machine.
  rt::ClearVarTable(&rt::g_vm.game);
  rt::ClearVarTable(&rt::g_vm.eternal);
  rt::FreeAllObjects();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t n = data[0] % 4;
  if (size < 1 + 2 * n || size - 1 - 2 * n > kMaxCode) return 0;
  rt::ObjectImage image;
  image.entry = 0;
  image.line_count = 64;
  for (size_t k = 0; k < n; ++k) image.functions.push_back({kFunctionHash[k], base::GetU16(data + 1 + 2 * k)});
  image.code.assign(data + 1 + 2 * n, data + size);
  if (!Terminates(image.code, image.functions)) return 0;

  Setup();
  std::vector<uint8_t> bytes = rt::WriteObject(image);
  std::ofstream("start.mjo", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
  std::string fused = Run(true);
  std::string plain = Run(false);
  if (fused != plain) {
    std::fprintf(stderr, "fusion changes the outcome\nfused:\n%s\nplain:\n%s\n", fused.c_str(), plain.c_str());
    std::abort();
  }
  return 0;
}
