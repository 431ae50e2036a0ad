// The byte emitter: instructions by opcode from the shared opcode table,
// little-endian operands, and labels for the relative jumps. Every jump offset
// counts from the byte after the operand that holds it (jump-table entries:
// from the end of the entry), so a function's code can be emitted on its own
// and placed anywhere in the object.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/opcodes.h"

namespace vc {

class Emitter {
 public:
  // While muted (the code generator's dry runs) nothing is written.
  int muted = 0;

  int NewLabel();
  void Place(int label);
  bool Placed(int label) const { return labels_[label] >= 0; }

  void Op(uint16_t op);
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Bytes(const std::string& b);

  // op followed by an i32 offset to the label.
  void Jump(uint16_t op, int label);
  // The jump table: an index on the stack selects one of the labels; an index
  // out of range selects the last.
  void JumpTable(const std::vector<int>& targets);

  // Fills in every offset. False when a label was used but never placed (a
  // code generator fault, reported by the caller).
  bool Resolve();

  const std::vector<uint8_t>& code() const { return code_; }
  size_t size() const { return code_.size(); }

 private:
  struct Fixup {
    size_t at;    // where the i32 goes
    size_t base;  // the offset counts from here
    int label;
  };
  std::vector<uint8_t> code_;
  std::vector<int64_t> labels_;
  std::vector<Fixup> fixups_;
};

}  // namespace vc
