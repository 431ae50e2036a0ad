// Decoding one instruction: its opcode, its length and where its operands
// lie, read from the opcode table and checked against the end of the code
// block. The interpreter, the disassembler and the bytecode fuzz target all
// walk code with it, so that what one of them takes for an instruction, and
// where it jumps, the others take for the same.
//
// Inline, because the interpreter decodes every instruction that its fast
// path leaves to the general one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "runtime/opcodes.h"

namespace rt {

enum class DecodeStatus : uint8_t {
  kOk,
  kPastEnd,          // fewer than two bytes left: no opcode to read
  kUndefined,        // the table has no such opcode
  kTruncated,        // the fixed operands run past the end of the block
  kTruncatedItems,   // the count fits, the bytes or entries it counts do not
  kBadStringLength,  // a string whose length is negative
};

struct Instruction {
  uint16_t op = 0;
  OperandForm form = kFormNone;
  // Bytes of the whole instruction, opcode included. When decoding fails:
  // the bytes a walker steps over to go on, 2 (the opcode) or, at the end of
  // the block, what is left there.
  uint32_t length = 0;
  uint8_t* operands = nullptr;  // the byte after the opcode
  uint16_t count = 0;           // variable forms: string, text or kind bytes; table entries
  uint8_t* items = nullptr;     // variable forms: the byte after the count

  // The fixed operands, each valid for its forms only.
  int32_t Int() const { return base::GetI32(operands); }  // kFormI32 constant, kFormJump offset
  float Float() const { return base::GetF32(operands); }
  uint16_t Flags() const { return base::GetU16(operands); }  // kFormVar
  uint32_t Hash() const { return base::GetU32(operands + (form == kFormVar ? 2 : 0)); }
  uint8_t* HintSlot() const { return operands + 6; }  // kFormVar: written in place
  uint8_t* CacheSlot() const { return operands + 4; }  // kFormCall: written in place
  uint16_t Argc() const { return base::GetU16(operands + (form == kFormCall ? 8 : 4)); }
  uint16_t Line() const { return base::GetU16(operands); }
  int32_t Entry(int k) const { return base::GetI32(items + 4 * k); }  // kFormTable
};

// Decodes the instruction at offset `at` of a block of `size` bytes.
inline DecodeStatus DecodeInstruction(const uint8_t* code, size_t size, size_t at, Instruction* out) {
  *out = Instruction{};
  if (at > size || size - at < 2) {
    out->length = static_cast<uint32_t>(at < size ? size - at : 0);
    return DecodeStatus::kPastEnd;
  }
  // The interpreter writes the hint and call-cache slots in place; readers
  // that only read take the same pointers.
  uint8_t* p = const_cast<uint8_t*>(code) + at;
  out->op = base::GetU16(p);
  out->operands = p + 2;
  out->length = 2;
  uint8_t form = out->op < kOpcodeLimit ? kProps.op[out->op].form : kNoForm;
  if (form == kNoForm) return DecodeStatus::kUndefined;
  out->form = static_cast<OperandForm>(form);
  size_t left = size - at - 2;
  size_t fixed = static_cast<size_t>(FixedOperandBytes(out->form));
  if (left < fixed) return DecodeStatus::kTruncated;
  bool variable = true;
  size_t items = 0;
  switch (out->form) {
    case kFormStr: {
      int16_t n = base::GetI16(p + 2);
      if (n < 0) return DecodeStatus::kBadStringLength;
      items = static_cast<size_t>(n);
      break;
    }
    case kFormKinds: case kFormBytes: items = base::GetU16(p + 2); break;
    case kFormTable: items = 4u * base::GetU16(p + 2); break;
    default: variable = false; break;
  }
  if (variable) {
    out->count = base::GetU16(p + 2);
    out->items = p + 2 + fixed;
    if (left - fixed < items) return DecodeStatus::kTruncatedItems;
  }
  out->length = static_cast<uint32_t>(2 + fixed + items);
  return DecodeStatus::kOk;
}

// The cells a decoded instruction takes from the stack (its stack effect with
// the counts its operands give); the interpreter checks them all at once
// before running it. A control code's arguments are the control code's own.
inline int CellsTaken(const Instruction& ins) {
  switch (kProps.op[ins.op].effect) {
    case kFxDrop: case kFxUnary: return 1;
    case kFxBinary: return 2;
    case kFxIndexed: return FlagIndices(ins.Flags());
    case kFxElement: case kFxElementPop: return FlagIndices(ins.Flags()) + 1;
    case kFxCall: case kFxCallDrop: return ins.Argc();
    default: return 0;
  }
}

// True for the forms whose operands are jump offsets.
constexpr bool Jumps(OperandForm f) { return f == kFormJump || f == kFormTable; }

// Calls fn(operand_offset, target) for every jump a decoded instruction at
// offset `at` can take: the target of a jump, each entry of a jump table.
// Both are block offsets; a target may lie outside the block.
template <typename Fn>
void ForEachJump(const Instruction& ins, size_t at, Fn&& fn) {
  if (ins.form == kFormJump) {
    fn(at + 2, static_cast<int64_t>(at + ins.length) + ins.Int());
  } else if (ins.form == kFormTable) {
    for (int k = 0; k < ins.count; ++k) {
      size_t pos = at + 4 + 4 * static_cast<size_t>(k);
      fn(pos, static_cast<int64_t>(pos + 4) + ins.Entry(k));
    }
  }
}

}  // namespace rt
