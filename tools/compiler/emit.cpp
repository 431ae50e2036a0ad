// The byte emitter.
#include "tools/compiler/emit.h"

#include <cstring>

namespace vc {

// Labels start unplaced at -1; the returned id is the label's index in labels_.
int Emitter::NewLabel() {
  labels_.push_back(-1);
  return static_cast<int>(labels_.size()) - 1;
}

// Ignored while muted, so a label placed only during a dry run stays -1 and Resolve reports it if
// a jump uses it.
void Emitter::Place(int label) {
  if (!muted) labels_[label] = static_cast<int64_t>(code_.size());
}

void Emitter::Op(uint16_t op) { U16(op); }

void Emitter::U16(uint16_t v) {
  if (muted) return;
  code_.push_back(static_cast<uint8_t>(v));
  code_.push_back(static_cast<uint8_t>(v >> 8));
}

void Emitter::U32(uint32_t v) {
  if (muted) return;
  for (int i = 0; i < 4; ++i) code_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Emitter::F32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  U32(u);
}

void Emitter::Bytes(const std::string& b) {
  if (muted) return;
  code_.insert(code_.end(), b.begin(), b.end());
}

// The fixup's base is the byte after the four-byte operand. A jump emitted at offset 10 has its
// operand at 12..15 and base 16, so a label at 30 resolves to 14.
void Emitter::Jump(uint16_t op, int label) {
  if (muted) return;
  Op(op);
  fixups_.push_back({code_.size(), code_.size() + 4, label});
  U32(0);
}

// Layout: the opcode, a u16 entry count, then one i32 per label. Each entry counts from its own
// end, so every entry gets its own fixup and base.
void Emitter::JumpTable(const std::vector<int>& targets) {
  if (muted) return;
  Op(rt::OP_jtab);
  U16(static_cast<uint16_t>(targets.size()));
  for (int label : targets) {
    fixups_.push_back({code_.size(), code_.size() + 4, label});
    U32(0);
  }
}

bool Emitter::Resolve() {
  bool ok = true;
  for (const Fixup& f : fixups_) {
    int64_t target = labels_[f.label];
    if (target < 0) {
      ok = false;
      continue;
    }
    // Backward jumps store the two's complement of the negative int32 difference.
    uint32_t rel = static_cast<uint32_t>(static_cast<int32_t>(target - static_cast<int64_t>(f.base)));
    for (int i = 0; i < 4; ++i) code_[f.at + i] = static_cast<uint8_t>(rel >> (8 * i));
  }
  return ok;
}

}  // namespace vc
