/*
 * Builds one OpcodeInfo per VELNOR_ALL_OPS entry in macro order and answers lookups by linear
 * scans of that array; an unknown code or name gives null.
 */
#include "runtime/opcodes.h"

#include <cstring>

namespace rt {
namespace {

const OpcodeInfo kTable[] = {
#define VELNOR_INFO_OP(code, name, form, effect, traits, meaning) {code, #name, form, effect, traits, meaning},
    VELNOR_ALL_OPS(VELNOR_INFO_OP)
#undef VELNOR_INFO_OP
};
constexpr int kCount = static_cast<int>(sizeof kTable / sizeof kTable[0]);

}  // namespace

const OpcodeInfo* OpcodeTable(int* count) {
  *count = kCount;
  return kTable;
}

const OpcodeInfo* FindOpcode(uint16_t code) {
  for (const OpcodeInfo& op : kTable)
    if (op.code == code) return &op;
  return nullptr;
}

// Names compare case-sensitively with strcmp, e.g. "push_i".
const OpcodeInfo* FindOpcodeByName(const char* name) {
  for (const OpcodeInfo& op : kTable)
    if (std::strcmp(op.name, name) == 0) return &op;
  return nullptr;
}

}  // namespace rt
