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

// What an instruction does to the value stack: the cells it takes from the
// top and the cells it leaves there. Counts that live in the operands (argc,
// the number of indices, the number of locals) are named by the effect.
enum StackEffect : uint8_t {
  kFxNone,        // 0 -> 0
  kFxPush,        // 0 -> 1
  kFxDrop,        // 1 -> 0
  kFxUnary,       // 1 -> 1 (assignments leave T as the expression's value)
  kFxBinary,      // 2 -> 1
  kFxIndexed,     // the indices -> 1
  kFxElement,     // the value and its indices -> 1
  kFxElementPop,  // the value and its indices -> 0
  kFxCall,        // argc arguments -> 1 (the result, when the call returns)
  kFxCallDrop,    // argc arguments -> 0
  kFxLocals,      // 0 -> one cell per kind byte
  kFxControl,     // whatever the named control code takes
};

// Traits: kYields marks the instructions that can end their thread's slice
// (a builtin that waits, a message or control code shown again, a return
// from the outermost frame). Every other instruction runs on in the same
// slice.
enum OpTraits : uint8_t { kYields = 1 };

// VELNOR_OPS(X): X(opcode, mnemonic, form, stack effect, traits, meaning)
#define VELNOR_VAR_ASSIGN_OPS(X)                                                                              \
  X(0x1b0, set_i, kFormVar, kFxUnary, 0, "= int variable (a float value is truncated)")                       \
  X(0x1b1, set_f, kFormVar, kFxUnary, 0, "= float variable (an int value is converted)")                      \
  X(0x1b2, set_s, kFormVar, kFxUnary, 0, "= string variable")                                                 \
  X(0x1b3, set_ia, kFormVar, kFxUnary, 0, "= int array variable")                                             \
  X(0x1b4, set_fa, kFormVar, kFxUnary, 0, "= float array variable")                                           \
  X(0x1b5, set_sa, kFormVar, kFxUnary, 0, "= string array variable")                                          \
  X(0x1b8, mulset_i, kFormVar, kFxUnary, 0, "*= int")                                                         \
  X(0x1b9, mulset_f, kFormVar, kFxUnary, 0, "*= float")                                                       \
  X(0x1c0, divset_i, kFormVar, kFxUnary, 0, "/= int (by 0: times 10000)")                                     \
  X(0x1c1, divset_f, kFormVar, kFxUnary, 0, "/= float (by 0.0: divided by 0.00001)")                          \
  X(0x1c8, modset_i, kFormVar, kFxUnary, 0, "%= int (by 0: unchanged, result 0)")                             \
  X(0x1d0, addset_i, kFormVar, kFxUnary, 0, "+= int")                                                         \
  X(0x1d1, addset_f, kFormVar, kFxUnary, 0, "+= float")                                                       \
  X(0x1d2, addset_s, kFormVar, kFxUnary, 0, "+= string")                                                      \
  X(0x1d8, subset_i, kFormVar, kFxUnary, 0, "-= int")                                                         \
  X(0x1d9, subset_f, kFormVar, kFxUnary, 0, "-= float")                                                       \
  X(0x1e0, shlset_i, kFormVar, kFxUnary, 0, "<<= (count mod 32)")                                             \
  X(0x1e8, shrset_i, kFormVar, kFxUnary, 0, ">>= arithmetic (count mod 32)")                                  \
  X(0x1f0, andset_i, kFormVar, kFxUnary, 0, "&=")                                                             \
  X(0x1f8, xorset_i, kFormVar, kFxUnary, 0, "^=")                                                             \
  X(0x200, orset_i, kFormVar, kFxUnary, 0, "|=")

#define VELNOR_ELEM_ASSIGN_OPS(X)                                                                             \
  X(0x270, eset_i, kFormVar, kFxElement, 0, "element = int payload")                                          \
  X(0x271, eset_f, kFormVar, kFxElement, 0, "element = float payload")                                        \
  X(0x272, eset_s, kFormVar, kFxElement, 0, "element = string")                                               \
  X(0x278, emulset_i, kFormVar, kFxElement, 0, "element *= int")                                              \
  X(0x279, emulset_f, kFormVar, kFxElement, 0, "element *= float")                                            \
  X(0x280, edivset_i, kFormVar, kFxElement, 0, "element /= int (by 0: times 10000)")                          \
  X(0x281, edivset_f, kFormVar, kFxElement, 0, "element /= float (by 0.0: times 10000.0)")                    \
  X(0x288, emodset_i, kFormVar, kFxElement, 0, "element %= int (by 0: 0)")                                    \
  X(0x290, eaddset_i, kFormVar, kFxElement, 0, "element += int")                                              \
  X(0x291, eaddset_f, kFormVar, kFxElement, 0, "element += float")                                            \
  X(0x292, eaddset_s, kFormVar, kFxElement, 0, "element += string")                                           \
  X(0x298, esubset_i, kFormVar, kFxElement, 0, "element -= int")                                              \
  X(0x299, esubset_f, kFormVar, kFxElement, 0, "element -= float")                                            \
  X(0x2a0, eshlset_i, kFormVar, kFxElement, 0, "element <<= (count mod 32)")                                  \
  X(0x2a8, eshrset_i, kFormVar, kFxElement, 0, "element >>= (count mod 32)")                                  \
  X(0x2b0, eandset_i, kFormVar, kFxElement, 0, "element &=")                                                  \
  X(0x2b8, exorset_i, kFormVar, kFxElement, 0, "element ^=")                                                  \
  X(0x2c0, eorset_i, kFormVar, kFxElement, 0, "element |=")

#define VELNOR_OPS(X)                                                                                         \
  X(0x100, mul_i, kFormNone, kFxBinary, 0, "int U * T")                                                       \
  X(0x101, mul_f, kFormNone, kFxBinary, 0, "float U * T")                                                     \
  X(0x108, div_i, kFormNone, kFxBinary, 0, "int U / T (by 0: U * 10000)")                                     \
  X(0x109, div_f, kFormNone, kFxBinary, 0, "float U / T (by 0.0: divided by 0.00001)")                        \
  X(0x110, mod_i, kFormNone, kFxBinary, 0, "int remainder (by 0 or -1: 0)")                                   \
  X(0x118, add_i, kFormNone, kFxBinary, 0, "int U + T")                                                       \
  X(0x119, add_f, kFormNone, kFxBinary, 0, "float U + T")                                                     \
  X(0x11a, add_s, kFormNone, kFxBinary, 0, "string U followed by T")                                          \
  X(0x120, sub_i, kFormNone, kFxBinary, 0, "int U - T")                                                       \
  X(0x121, sub_f, kFormNone, kFxBinary, 0, "float U - T")                                                     \
  X(0x128, shr_i, kFormNone, kFxBinary, 0, "U >> (T mod 32), arithmetic")                                     \
  X(0x130, shl_i, kFormNone, kFxBinary, 0, "U << (T mod 32)")                                                 \
  X(0x138, le_i, kFormNone, kFxBinary, 0, "U <= T: 1/0")                                                      \
  X(0x139, le_f, kFormNone, kFxBinary, 0, "U <= T: 1/0")                                                      \
  X(0x13a, le_s, kFormNone, kFxBinary, 0, "U <= T: 1/0")                                                      \
  X(0x140, lt_i, kFormNone, kFxBinary, 0, "U < T: 1/0")                                                       \
  X(0x141, lt_f, kFormNone, kFxBinary, 0, "U < T: -1/0")                                                      \
  X(0x142, lt_s, kFormNone, kFxBinary, 0, "U < T: 1/0")                                                       \
  X(0x148, ge_i, kFormNone, kFxBinary, 0, "U >= T: -1/0")                                                     \
  X(0x149, ge_f, kFormNone, kFxBinary, 0, "U >= T: -1/0")                                                     \
  X(0x14a, ge_s, kFormNone, kFxBinary, 0, "U >= T: 1/0")                                                      \
  X(0x150, gt_i, kFormNone, kFxBinary, 0, "U > T: 1/0")                                                       \
  X(0x151, gt_f, kFormNone, kFxBinary, 0, "U > T: 1/0")                                                       \
  X(0x152, gt_s, kFormNone, kFxBinary, 0, "U > T: 1/0")                                                       \
  X(0x158, eq_i, kFormNone, kFxBinary, 0, "U == T: 1/0")                                                      \
  X(0x159, eq_f, kFormNone, kFxBinary, 0, "U == T: 1/0")                                                      \
  X(0x15a, eq_s, kFormNone, kFxBinary, 0, "U == T (letters without case): 1/0")                               \
  X(0x15b, eq_ia, kFormNone, kFxBinary, 0, "same int array object: 1/0")                                      \
  X(0x15c, eq_fa, kFormNone, kFxBinary, 0, "same float array object: 1/0")                                    \
  X(0x15d, eq_sa, kFormNone, kFxBinary, 0, "same string array object: 1/0")                                   \
  X(0x160, ne_i, kFormNone, kFxBinary, 0, "U != T: 1/0")                                                      \
  X(0x161, ne_f, kFormNone, kFxBinary, 0, "U != T: 1/0")                                                      \
  X(0x162, ne_s, kFormNone, kFxBinary, 0, "U != T: 1/0")                                                      \
  X(0x163, ne_ia, kFormNone, kFxBinary, 0, "different int array objects: 1/0")                                \
  X(0x164, ne_fa, kFormNone, kFxBinary, 0, "different float array objects: 1/0")                              \
  X(0x165, ne_sa, kFormNone, kFxBinary, 0, "different string array objects: 1/0")                             \
  X(0x168, xor_i, kFormNone, kFxBinary, 0, "bitwise exclusive or")                                            \
  X(0x170, land, kFormNone, kFxBinary, 0, "logical and: 1/0")                                                 \
  X(0x178, lor, kFormNone, kFxBinary, 0, "logical or: 1/0")                                                   \
  X(0x180, and_i, kFormNone, kFxBinary, 0, "bitwise and")                                                     \
  X(0x188, or_i, kFormNone, kFxBinary, 0, "bitwise or")                                                       \
  X(0x190, lnot, kFormNone, kFxUnary, 0, "logical not")                                                       \
  X(0x191, nop191, kFormNone, kFxNone, 0, "nothing")                                                          \
  X(0x198, bnot, kFormNone, kFxUnary, 0, "bitwise not")                                                       \
  X(0x1a0, neg_i, kFormNone, kFxUnary, 0, "int negation")                                                     \
  X(0x1a1, neg_f, kFormNone, kFxUnary, 0, "float negation")                                                   \
  X(0x1a8, nop1a8, kFormNone, kFxNone, 0, "nothing")                                                          \
  X(0x1a9, nop1a9, kFormNone, kFxNone, 0, "nothing")                                                          \
  VELNOR_VAR_ASSIGN_OPS(X)                                                                                    \
  VELNOR_ELEM_ASSIGN_OPS(X)                                                                                   \
  X(0x800, push_i, kFormI32, kFxPush, 0, "push int")                                                          \
  X(0x801, push_s, kFormStr, kFxPush, 0, "push string")                                                       \
  X(0x802, load, kFormVar, kFxPush, 0, "push a variable")                                                     \
  X(0x803, push_f, kFormF32, kFxPush, 0, "push float")                                                        \
  X(0x80f, call, kFormCall, kFxCall, 0, "call a script function, keep the result")                            \
  X(0x810, callp, kFormCall, kFxCallDrop, 0, "call a script function, discard the result")                    \
  X(0x829, locals, kFormKinds, kFxLocals, 0, "push default locals")                                           \
  X(0x82b, ret, kFormNone, kFxNone, kYields, "return")                                                        \
  X(0x82c, jmp, kFormJump, kFxNone, 0, "jump")                                                                \
  X(0x82d, jt, kFormJump, kFxDrop, 0, "pop, jump if true")                                                    \
  X(0x82e, jf, kFormJump, kFxDrop, 0, "pop, jump if false")                                                   \
  X(0x82f, pop, kFormNone, kFxDrop, 0, "pop")                                                                 \
  X(0x830, switch, kFormJump, kFxDrop, 0, "move T into the switch value, jump")                               \
  X(0x831, case_eq, kFormJump, kFxUnary, 0, "jump unless T == switch value")                                   \
  X(0x832, case_gt, kFormJump, kFxUnary, 0, "jump unless T > switch value")                                    \
  X(0x833, case_lt, kFormJump, kFxUnary, 0, "jump unless T < switch value")                                    \
  X(0x834, bcall, kFormBuiltin, kFxCall, kYields, "call a builtin, keep the result")                          \
  X(0x835, bcallp, kFormBuiltin, kFxCallDrop, kYields, "call a builtin, discard the result")                  \
  X(0x836, args, kFormKinds, kFxNone, 0, "check the arguments")                                               \
  X(0x837, load_elem, kFormVar, kFxIndexed, 0, "pop indices, push an array element")                          \
  X(0x838, case_le, kFormJump, kFxUnary, 0, "jump unless T <= switch value")                                   \
  X(0x839, case_ge, kFormJump, kFxUnary, 0, "jump unless T >= switch value")                                   \
  X(0x83a, line, kFormLine, kFxNone, 0, "set the source line, mark it read")                                  \
  X(0x83b, on_decide, kFormJump, kFxNone, 0, "set the decide target")                                         \
  X(0x83c, on_skip, kFormJump, kFxNone, 0, "set the skip target")                                             \
  X(0x83d, on_cancel, kFormJump, kFxNone, 0, "set the cancel target")                                         \
  X(0x83e, f2i, kFormNone, kFxUnary, 0, "float T to int")                                                     \
  X(0x83f, i2f, kFormNone, kFxUnary, 0, "int T to float")                                                     \
  X(0x840, text, kFormBytes, kFxNone, 0, "append message text")                                               \
  X(0x841, show, kFormNone, kFxNone, kYields, "show the pending message")                                     \
  X(0x842, ctrl, kFormBytes, kFxControl, kYields, "message control code")                                     \
  X(0x843, on_any, kFormJump, kFxNone, 0, "set all three targets")                                            \
  X(0x844, clear_targets, kFormNone, kFxNone, 0, "clear the three targets")                                   \
  X(0x845, defer, kFormJump, kFxNone, 0, "set the deferred target")                                           \
  X(0x846, take_deferred, kFormNone, kFxNone, 0, "continue at a deferred target")                             \
  X(0x847, redirect, kFormJump, kFxNone, 0, "set the return redirect")                                        \
  X(0x850, jtab, kFormTable, kFxDrop, 0, "jump table")

#define VELNOR_POP_OPS(X)                                                                                     \
  X(0x210, set_i_pop, kFormVar, kFxDrop, 0, "") X(0x211, set_f_pop, kFormVar, kFxDrop, 0, "")                 \
  X(0x212, set_s_pop, kFormVar, kFxDrop, 0, "") X(0x213, set_ia_pop, kFormVar, kFxDrop, 0, "")                \
  X(0x214, set_fa_pop, kFormVar, kFxDrop, 0, "") X(0x215, set_sa_pop, kFormVar, kFxDrop, 0, "")               \
  X(0x218, mulset_i_pop, kFormVar, kFxDrop, 0, "") X(0x219, mulset_f_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x220, divset_i_pop, kFormVar, kFxDrop, 0, "") X(0x221, divset_f_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x228, modset_i_pop, kFormVar, kFxDrop, 0, "") X(0x230, addset_i_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x231, addset_f_pop, kFormVar, kFxDrop, 0, "") X(0x232, addset_s_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x238, subset_i_pop, kFormVar, kFxDrop, 0, "") X(0x239, subset_f_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x240, shlset_i_pop, kFormVar, kFxDrop, 0, "") X(0x248, shrset_i_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x250, andset_i_pop, kFormVar, kFxDrop, 0, "") X(0x258, xorset_i_pop, kFormVar, kFxDrop, 0, "")           \
  X(0x260, orset_i_pop, kFormVar, kFxDrop, 0, "")                                                             \
  X(0x2d0, eset_i_pop, kFormVar, kFxElementPop, 0, "") X(0x2d1, eset_f_pop, kFormVar, kFxElementPop, 0, "")   \
  X(0x2d2, eset_s_pop, kFormVar, kFxElementPop, 0, "") X(0x2d8, emulset_i_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x2d9, emulset_f_pop, kFormVar, kFxElementPop, 0, "") X(0x2e0, edivset_i_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x2e1, edivset_f_pop, kFormVar, kFxElementPop, 0, "") X(0x2e8, emodset_i_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x2f0, eaddset_i_pop, kFormVar, kFxElementPop, 0, "") X(0x2f1, eaddset_f_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x2f2, eaddset_s_pop, kFormVar, kFxElementPop, 0, "") X(0x2f8, esubset_i_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x2f9, esubset_f_pop, kFormVar, kFxElementPop, 0, "") X(0x300, eshlset_i_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x308, eshrset_i_pop, kFormVar, kFxElementPop, 0, "") X(0x310, eandset_i_pop, kFormVar, kFxElementPop, 0, "") \
  X(0x318, exorset_i_pop, kFormVar, kFxElementPop, 0, "") X(0x320, eorset_i_pop, kFormVar, kFxElementPop, 0, "")

#define VELNOR_ALL_OPS(X) VELNOR_OPS(X) VELNOR_POP_OPS(X)

// Instruction fusion: pairs that the interpreter may run as one step, the
// first one's result going straight into the second without being pushed
// (`i + 1`, `while (i < n)`, `@flag += 1`, `i++;`). Each pair acts exactly as
// its two parts; fusion can be switched off (VELNOR_FUSION=0), and the
// bytecode fuzz target runs every input both ways.
#define VELNOR_COMPARE_JUMP(X, cmp) X(cmp, jt) X(cmp, jf)
#define VELNOR_FUSED_PAIRS(X)                                                                  \
  X(push_i, add_i) X(push_i, sub_i) X(push_i, lt_i) X(push_i, le_i) X(push_i, gt_i)            \
  X(push_i, ge_i) X(push_i, eq_i) X(push_i, ne_i) X(push_i, addset_i_pop) X(push_i, subset_i_pop) \
  VELNOR_COMPARE_JUMP(X, lt_i) VELNOR_COMPARE_JUMP(X, le_i) VELNOR_COMPARE_JUMP(X, gt_i)        \
  VELNOR_COMPARE_JUMP(X, ge_i) VELNOR_COMPARE_JUMP(X, eq_i) VELNOR_COMPARE_JUMP(X, ne_i)        \
  X(load, pop)

enum Opcode : uint16_t {
#define VELNOR_ENUM_OP(code, name, form, effect, traits, meaning) OP_##name = code,
  VELNOR_ALL_OPS(VELNOR_ENUM_OP)
#undef VELNOR_ENUM_OP
};

constexpr int kOpcodeLimit = 0x851;

// The properties of every code below kOpcodeLimit, in one constant array, so
// that reading one costs one load in the interpreter's loop. form is kNoForm
// where the table defines no instruction. An instruction X that leaves its
// value and X + 0x60 that pops it are each other's `other`.
constexpr uint8_t kNoForm = 0xFF;
struct OpProps {
  uint8_t form = kNoForm;
  uint8_t effect = kFxNone;
  uint8_t traits = 0;
  bool pops_result = false;  // the popping form of an assignment
  uint16_t other = 0;        // assignments: the popping form, or the keeping one
};
constexpr uint16_t kPopFormDistance = 0x60;
struct PropsTable {
  OpProps op[kOpcodeLimit];
};
constexpr PropsTable MakePropsTable() {
  PropsTable t{};
#define VELNOR_PROPS_OP(code, name, form_, effect_, traits_, meaning) \
  t.op[code].form = form_;                                             \
  t.op[code].effect = effect_;                                         \
  t.op[code].traits = traits_;
  VELNOR_ALL_OPS(VELNOR_PROPS_OP)
#undef VELNOR_PROPS_OP
#define VELNOR_PAIR_OP(code, name, form_, effect_, traits_, meaning) \
  t.op[code].pops_result = true;                                      \
  t.op[code].other = code - kPopFormDistance;                         \
  t.op[code - kPopFormDistance].other = code;
  VELNOR_POP_OPS(VELNOR_PAIR_OP)
#undef VELNOR_PAIR_OP
  return t;
}
inline constexpr PropsTable kProps = MakePropsTable();

// The properties of a code, null when the table defines no instruction.
constexpr const OpProps* Props(uint16_t code) {
  return code < kOpcodeLimit && kProps.op[code].form != kNoForm ? &kProps.op[code] : nullptr;
}
// The popping form of an assignment (set_i -> set_i_pop), 0 for others.
constexpr uint16_t PopForm(uint16_t keep) {
  const OpProps* p = Props(keep);
  return p && !p->pops_result ? p->other : 0;
}
// The instruction an assignment's popping form shares its meaning with.
constexpr uint16_t KeepForm(uint16_t op) {
  const OpProps* p = Props(op);
  return p && p->pops_result ? p->other : op;
}
constexpr bool Yields(uint16_t code) {
  const OpProps* p = Props(code);
  return p && (p->traits & kYields) != 0;
}

// The length of an instruction whose form has no variable part, opcode
// included; known at compile time, for code that steps over one it knows.
constexpr int FixedLength(Opcode op) { return 2 + FixedOperandBytes(static_cast<OperandForm>(kProps.op[op].form)); }

struct OpcodeInfo {
  uint16_t code;
  const char* name;
  OperandForm form;
  StackEffect effect;
  uint8_t traits;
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
