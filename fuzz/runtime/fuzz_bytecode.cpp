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
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  rt::FreeAllThreads();
  rt::ClearVarTable(&rt::g_vm.game);
  rt::FreeAllObjects();
  return 0;
}
