// The instruction set: the one table that the interpreter, the assembler, the
// disassembler and the compiler share.
//
// An instruction is a 16-bit little-endian opcode followed by its operands,
// packed without alignment:
//
//   +--------+----------------------------------------------+
//   | u16 op | operands by form (all little-endian)          |
//   +--------+----------------------------------------------+
//   kFormNone    -
//   kFormI32     i32                 constant
//   kFormJump    i32                 jump offset
//   kFormF32     f32
//   kFormStr     i16 n, n bytes      text including its terminating zero
//   kFormVar     u16 flags, u32 hash, i16 hint
//   kFormCall    u32 hash, u32 call cache, u16 argc
//   kFormBuiltin u32 hash, u16 argc
//   kFormKinds   u16 n, n kind bytes
//   kFormLine    u16 line
//   kFormBytes   u16 n, n bytes      message text or control-code name
//   kFormTable   u16 n, n x i32      jump table
//
// Jump offsets count from the byte after the operand that holds them; the
// entries of a jump table count from the end of the entry taken.
//
// Flags of variable instructions: bits 0-2 increment mode (0 none, 1 pre-inc,
// 2 pre-dec, 3 post-inc, 4 post-dec), bits 3-4 unary operation on the pushed
// value (0 none, 1 negate, 2 logical not, 3 bitwise not), bits 5-7 scope,
// bits 8-10 kind (element kind for array elements), bits 11-12 number of
// indices (array elements).
#pragma once
#include <cstdint>

namespace rt {

enum OperandForm : uint8_t {
  kFormNone, kFormI32, kFormF32, kFormStr, kFormVar, kFormCall, kFormBuiltin, kFormKinds, kFormLine, kFormBytes,
  kFormTable, kFormJump
};

// Bytes of the fixed part of each form (variable-length forms give their
// count field only).
constexpr int FixedOperandBytes(OperandForm f) {
  switch (f) {
    case kFormNone: return 0;
    case kFormI32: case kFormF32: case kFormJump: return 4;
    case kFormStr: case kFormKinds: case kFormLine: case kFormBytes: case kFormTable: return 2;
    case kFormVar: return 8;
    case kFormCall: return 10;
    case kFormBuiltin: return 6;
  }
  return 0;
}

// VELNOR_OPS(X): X(opcode, mnemonic, form, meaning)
#define VELNOR_VAR_ASSIGN_OPS(X)                                                   \
  X(0x1b0, set_i, kFormVar, "= int variable (a float value is truncated)")             \
  X(0x1b1, set_f, kFormVar, "= float variable (an int value is converted)")            \
  X(0x1b2, set_s, kFormVar, "= string variable")                                       \
  X(0x1b3, set_ia, kFormVar, "= int array variable")                                   \
  X(0x1b4, set_fa, kFormVar, "= float array variable")                                 \
  X(0x1b5, set_sa, kFormVar, "= string array variable")                                \
  X(0x1b8, mulset_i, kFormVar, "*= int")                                               \
  X(0x1b9, mulset_f, kFormVar, "*= float")                                             \
  X(0x1c0, divset_i, kFormVar, "/= int (by 0: times 10000)")                           \
  X(0x1c1, divset_f, kFormVar, "/= float (by 0.0: divided by 0.00001)")                \
  X(0x1c8, modset_i, kFormVar, "%= int (by 0: unchanged, result 0)")                   \
  X(0x1d0, addset_i, kFormVar, "+= int")                                               \
  X(0x1d1, addset_f, kFormVar, "+= float")                                             \
  X(0x1d2, addset_s, kFormVar, "+= string")                                            \
  X(0x1d8, subset_i, kFormVar, "-= int")                                               \
  X(0x1d9, subset_f, kFormVar, "-= float")                                             \
  X(0x1e0, shlset_i, kFormVar, "<<= (count mod 32)")                                   \
  X(0x1e8, shrset_i, kFormVar, ">>= arithmetic (count mod 32)")                        \
  X(0x1f0, andset_i, kFormVar, "&=")                                                   \
  X(0x1f8, xorset_i, kFormVar, "^=")                                                   \
  X(0x200, orset_i, kFormVar, "|=")

#define VELNOR_ELEM_ASSIGN_OPS(X)                                                  \
  X(0x270, eset_i, kFormVar, "element = int payload")                                  \
  X(0x271, eset_f, kFormVar, "element = float payload")                                \
  X(0x272, eset_s, kFormVar, "element = string")                                       \
  X(0x278, emulset_i, kFormVar, "element *= int")                                      \
  X(0x279, emulset_f, kFormVar, "element *= float")                                    \
  X(0x280, edivset_i, kFormVar, "element /= int (by 0: times 10000)")                  \
  X(0x281, edivset_f, kFormVar, "element /= float (by 0.0: times 10000.0)")            \
  X(0x288, emodset_i, kFormVar, "element %= int (by 0: 0)")                            \
  X(0x290, eaddset_i, kFormVar, "element += int")                                      \
  X(0x291, eaddset_f, kFormVar, "element += float")                                    \
  X(0x292, eaddset_s, kFormVar, "element += string")                                   \
  X(0x298, esubset_i, kFormVar, "element -= int")                                      \
  X(0x299, esubset_f, kFormVar, "element -= float")                                    \
  X(0x2a0, eshlset_i, kFormVar, "element <<= (count mod 32)")                          \
  X(0x2a8, eshrset_i, kFormVar, "element >>= (count mod 32)")                          \
  X(0x2b0, eandset_i, kFormVar, "element &=")                                          \
  X(0x2b8, exorset_i, kFormVar, "element ^=")                                          \
  X(0x2c0, eorset_i, kFormVar, "element |=")

#define VELNOR_OPS(X)                                                              \
  X(0x100, mul_i, kFormNone, "int U * T")                                              \
  X(0x101, mul_f, kFormNone, "float U * T")                                            \
  X(0x108, div_i, kFormNone, "int U / T (by 0: U * 10000)")                            \
  X(0x109, div_f, kFormNone, "float U / T (by 0.0: divided by 0.00001)")               \
  X(0x110, mod_i, kFormNone, "int remainder (by 0 or -1: 0)")                          \
  X(0x118, add_i, kFormNone, "int U + T")                                              \
  X(0x119, add_f, kFormNone, "float U + T")                                            \
  X(0x11a, add_s, kFormNone, "string U followed by T")                                 \
  X(0x120, sub_i, kFormNone, "int U - T")                                              \
  X(0x121, sub_f, kFormNone, "float U - T")                                            \
  X(0x128, shr_i, kFormNone, "U >> (T mod 32), arithmetic")                            \
  X(0x130, shl_i, kFormNone, "U << (T mod 32)")                                        \
  X(0x138, le_i, kFormNone, "U <= T: 1/0")                                             \
  X(0x139, le_f, kFormNone, "U <= T: 1/0")                                             \
  X(0x13a, le_s, kFormNone, "U <= T: 1/0")                                             \
  X(0x140, lt_i, kFormNone, "U < T: 1/0")                                              \
  X(0x141, lt_f, kFormNone, "U < T: -1/0")                                             \
  X(0x142, lt_s, kFormNone, "U < T: 1/0")                                              \
  X(0x148, ge_i, kFormNone, "U >= T: -1/0")                                            \
  X(0x149, ge_f, kFormNone, "U >= T: -1/0")                                            \
  X(0x14a, ge_s, kFormNone, "U >= T: 1/0")                                             \
  X(0x150, gt_i, kFormNone, "U > T: 1/0")                                              \
  X(0x151, gt_f, kFormNone, "U > T: 1/0")                                              \
  X(0x152, gt_s, kFormNone, "U > T: 1/0")                                              \
  X(0x158, eq_i, kFormNone, "U == T: 1/0")                                             \
  X(0x159, eq_f, kFormNone, "U == T: 1/0")                                             \
  X(0x15a, eq_s, kFormNone, "U == T (letters without case): 1/0")                      \
  X(0x15b, eq_ia, kFormNone, "same int array object: 1/0")                             \
  X(0x15c, eq_fa, kFormNone, "same float array object: 1/0")                           \
  X(0x15d, eq_sa, kFormNone, "same string array object: 1/0")                          \
  X(0x160, ne_i, kFormNone, "U != T: 1/0")                                             \
  X(0x161, ne_f, kFormNone, "U != T: 1/0")                                             \
  X(0x162, ne_s, kFormNone, "U != T: 1/0")                                             \
  X(0x163, ne_ia, kFormNone, "different int array objects: 1/0")                       \
  X(0x164, ne_fa, kFormNone, "different float array objects: 1/0")                     \
  X(0x165, ne_sa, kFormNone, "different string array objects: 1/0")                    \
  X(0x168, xor_i, kFormNone, "bitwise exclusive or")                                   \
  X(0x170, land, kFormNone, "logical and: 1/0")                                        \
  X(0x178, lor, kFormNone, "logical or: 1/0")                                          \
  X(0x180, and_i, kFormNone, "bitwise and")                                            \
  X(0x188, or_i, kFormNone, "bitwise or")                                              \
  X(0x190, lnot, kFormNone, "logical not")                                             \
  X(0x191, nop191, kFormNone, "nothing")                                               \
  X(0x198, bnot, kFormNone, "bitwise not")                                             \
  X(0x1a0, neg_i, kFormNone, "int negation")                                           \
  X(0x1a1, neg_f, kFormNone, "float negation")                                         \
  X(0x1a8, nop1a8, kFormNone, "nothing")                                               \
  X(0x1a9, nop1a9, kFormNone, "nothing")                                               \
  VELNOR_VAR_ASSIGN_OPS(X)                                                         \
  VELNOR_ELEM_ASSIGN_OPS(X)                                                        \
  X(0x800, push_i, kFormI32, "push int")                                               \
  X(0x801, push_s, kFormStr, "push string")                                            \
  X(0x802, load, kFormVar, "push a variable")                                          \
  X(0x803, push_f, kFormF32, "push float")                                             \
  X(0x80f, call, kFormCall, "call a script function, keep the result")                 \
  X(0x810, callp, kFormCall, "call a script function, discard the result")             \
  X(0x829, locals, kFormKinds, "push default locals")                                  \
  X(0x82b, ret, kFormNone, "return")                                                   \
  X(0x82c, jmp, kFormJump, "jump")                                                     \
  X(0x82d, jt, kFormJump, "pop, jump if true")                                         \
  X(0x82e, jf, kFormJump, "pop, jump if false")                                        \
  X(0x82f, pop, kFormNone, "pop")                                                      \
  X(0x830, switch, kFormJump, "move T into the switch value, jump")                    \
  X(0x831, case_eq, kFormJump, "jump unless T == switch value")                        \
  X(0x832, case_gt, kFormJump, "jump unless T > switch value")                         \
  X(0x833, case_lt, kFormJump, "jump unless T < switch value")                         \
  X(0x834, bcall, kFormBuiltin, "call a builtin, keep the result")                     \
  X(0x835, bcallp, kFormBuiltin, "call a builtin, discard the result")                 \
  X(0x836, args, kFormKinds, "check the arguments")                                    \
  X(0x837, load_elem, kFormVar, "pop indices, push an array element")                  \
  X(0x838, case_le, kFormJump, "jump unless T <= switch value")                        \
  X(0x839, case_ge, kFormJump, "jump unless T >= switch value")                        \
  X(0x83a, line, kFormLine, "set the source line, mark it read")                       \
  X(0x83b, on_decide, kFormJump, "set the decide target")                              \
  X(0x83c, on_skip, kFormJump, "set the skip target")                                  \
  X(0x83d, on_cancel, kFormJump, "set the cancel target")                              \
  X(0x83e, f2i, kFormNone, "float T to int")                                           \
  X(0x83f, i2f, kFormNone, "int T to float")                                           \
  X(0x840, text, kFormBytes, "append message text")                                    \
  X(0x841, show, kFormNone, "show the pending message")                                \
  X(0x842, ctrl, kFormBytes, "message control code")                                   \
  X(0x843, on_any, kFormJump, "set all three targets")                                 \
  X(0x844, clear_targets, kFormNone, "clear the three targets")                        \
  X(0x845, defer, kFormJump, "set the deferred target")                                \
  X(0x846, take_deferred, kFormNone, "continue at a deferred target")                  \
  X(0x847, redirect, kFormJump, "set the return redirect")                             \
  X(0x850, jtab, kFormTable, "jump table")

#define VELNOR_POP_OPS(X)                                                          \
  X(0x210, set_i_pop, kFormVar, "") X(0x211, set_f_pop, kFormVar, "")                       \
  X(0x212, set_s_pop, kFormVar, "") X(0x213, set_ia_pop, kFormVar, "")                      \
  X(0x214, set_fa_pop, kFormVar, "") X(0x215, set_sa_pop, kFormVar, "")                     \
  X(0x218, mulset_i_pop, kFormVar, "") X(0x219, mulset_f_pop, kFormVar, "")                 \
  X(0x220, divset_i_pop, kFormVar, "") X(0x221, divset_f_pop, kFormVar, "")                 \
  X(0x228, modset_i_pop, kFormVar, "") X(0x230, addset_i_pop, kFormVar, "")                 \
  X(0x231, addset_f_pop, kFormVar, "") X(0x232, addset_s_pop, kFormVar, "")                 \
  X(0x238, subset_i_pop, kFormVar, "") X(0x239, subset_f_pop, kFormVar, "")                 \
  X(0x240, shlset_i_pop, kFormVar, "") X(0x248, shrset_i_pop, kFormVar, "")                 \
  X(0x250, andset_i_pop, kFormVar, "") X(0x258, xorset_i_pop, kFormVar, "")                 \
  X(0x260, orset_i_pop, kFormVar, "")                                                  \
  X(0x2d0, eset_i_pop, kFormVar, "") X(0x2d1, eset_f_pop, kFormVar, "")                     \
  X(0x2d2, eset_s_pop, kFormVar, "") X(0x2d8, emulset_i_pop, kFormVar, "")                  \
  X(0x2d9, emulset_f_pop, kFormVar, "") X(0x2e0, edivset_i_pop, kFormVar, "")               \
  X(0x2e1, edivset_f_pop, kFormVar, "") X(0x2e8, emodset_i_pop, kFormVar, "")               \
  X(0x2f0, eaddset_i_pop, kFormVar, "") X(0x2f1, eaddset_f_pop, kFormVar, "")               \
  X(0x2f2, eaddset_s_pop, kFormVar, "") X(0x2f8, esubset_i_pop, kFormVar, "")               \
  X(0x2f9, esubset_f_pop, kFormVar, "") X(0x300, eshlset_i_pop, kFormVar, "")               \
  X(0x308, eshrset_i_pop, kFormVar, "") X(0x310, eandset_i_pop, kFormVar, "")               \
  X(0x318, exorset_i_pop, kFormVar, "") X(0x320, eorset_i_pop, kFormVar, "")

#define VELNOR_ALL_OPS(X) VELNOR_OPS(X) VELNOR_POP_OPS(X)

enum Opcode : uint16_t {
#define VELNOR_ENUM_OP(code, name, form, meaning) OP_##name = code,
  VELNOR_ALL_OPS(VELNOR_ENUM_OP)
#undef VELNOR_ENUM_OP
};

constexpr int kOpcodeLimit = 0x851;

// The operand form of every code below kOpcodeLimit, kNoForm where the table
// defines none: a constant array, so that finding an instruction's form costs
// one load in the interpreter's loop.
constexpr uint8_t kNoForm = 0xFF;
struct FormTable {
  uint8_t form[kOpcodeLimit];
};
constexpr FormTable MakeFormTable() {
  FormTable t{};
  for (uint8_t& f : t.form) f = kNoForm;
#define VELNOR_FORM_OP(code, name, form_, meaning) t.form[code] = form_;
  VELNOR_ALL_OPS(VELNOR_FORM_OP)
#undef VELNOR_FORM_OP
  return t;
}
inline constexpr FormTable kForms = MakeFormTable();

// The length of an instruction whose form has no variable part, opcode
// included; known at compile time, for code that steps over one it knows.
constexpr int FixedLength(Opcode op) { return 2 + FixedOperandBytes(static_cast<OperandForm>(kForms.form[op])); }

struct OpcodeInfo {
  uint16_t code;
  const char* name;
  OperandForm form;
  const char* meaning;
};

// Every defined opcode, in table order.
const OpcodeInfo* OpcodeTable(int* count);
// The entry for an opcode, or null when it is not defined.
const OpcodeInfo* FindOpcode(uint16_t code);
const OpcodeInfo* FindOpcodeByName(const char* name);

// Variable-instruction flag fields.
constexpr int FlagIncMode(uint16_t f) { return f & 7; }
constexpr int FlagUnary(uint16_t f) { return (f >> 3) & 3; }
constexpr int FlagScope(uint16_t f) { return (f >> 5) & 7; }
constexpr int FlagKind(uint16_t f) { return (f >> 8) & 7; }
constexpr int FlagIndices(uint16_t f) { return (f >> 11) & 3; }
constexpr uint16_t MakeVarFlags(int scope, int kind, int indices = 0, int inc = 0, int unary = 0) {
  return static_cast<uint16_t>(inc | (unary << 3) | (scope << 5) | (kind << 8) | (indices << 11));
}

}  // namespace rt
