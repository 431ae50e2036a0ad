// The instruction decoder: every opcode's length by its operand form, what it
// refuses at the end of a block, strings, jump tables and jump targets.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "runtime/decode.h"
#include "runtime/opcodes.h"

namespace {

using rt::DecodeInstruction;
using rt::DecodeStatus;
using rt::Instruction;

// Operand bytes of each form, written out here rather than taken from the
// table, with `n` counted items for the variable forms.
size_t OperandBytes(rt::OperandForm form, uint16_t n) {
  // Computing lengths here, independently of the opcode table, lets a wrong table entry show up as
  // a mismatch. A variable form is a u16 count followed by n bytes, or by n 4-byte entries for a
  // table: a table with n=3 is 2 + 12 = 14 bytes.
  switch (form) {
    case rt::kFormNone: return 0;
    case rt::kFormI32: case rt::kFormJump: case rt::kFormF32: return 4;
    case rt::kFormVar: return 8;
    case rt::kFormCall: return 10;
    case rt::kFormBuiltin: return 6;
    case rt::kFormLine: return 2;
    case rt::kFormStr: case rt::kFormKinds: case rt::kFormBytes: return 2 + n;
    case rt::kFormTable: return 2 + 4u * n;
  }
  // This is reached only for a form value outside the cases above.
  return 0;
}

// The variable forms are those whose length depends on the count held in the first two operand
// bytes.
bool Variable(rt::OperandForm form) {
  return form == rt::kFormStr || form == rt::kFormKinds || form == rt::kFormBytes || form == rt::kFormTable;
}

// One instruction of the opcode: operands of 0x11 bytes, with a count of n
// for the variable forms.
std::vector<uint8_t> Encode(const rt::OpcodeInfo& op, uint16_t n) {
  // Every operand byte is 0x11, so a fixed form carries nonzero data. For a variable form the
  // first two bytes are replaced by the count. PutU16 puts the low byte first: push_i appears as
  // 00 08 in the tests below.
  std::vector<uint8_t> b(2 + OperandBytes(op.form, n), 0x11);
  base::PutU16(b.data(), op.code);
  if (Variable(op.form)) base::PutU16(b.data() + 2, n);
  return b;
}

std::vector<const rt::OpcodeInfo*> AllOpcodes() {
  int n;
  const rt::OpcodeInfo* t = rt::OpcodeTable(&n);
  std::vector<const rt::OpcodeInfo*> all;
  for (int i = 0; i < n; ++i) all.push_back(&t[i]);
  return all;
}

// Counts 0, 1 and 3 are tried for each opcode. operands must point just past the 2-byte opcode,
// and items just past the count.
TEST(Decode, EveryOpcodeHasTheLengthOfItsForm) {
  for (const rt::OpcodeInfo* op : AllOpcodes()) {
    for (uint16_t n : {0, 1, 3}) {
      std::vector<uint8_t> b = Encode(*op, n);
      Instruction ins;
      ASSERT_EQ(DecodeInstruction(b.data(), b.size(), 0, &ins), DecodeStatus::kOk) << op->name;
      EXPECT_EQ(ins.op, op->code) << op->name;
      EXPECT_EQ(ins.form, op->form) << op->name;
      EXPECT_EQ(ins.length, b.size()) << op->name << " n=" << n;
      EXPECT_EQ(ins.operands, b.data() + 2) << op->name;
      if (Variable(op->form)) {
        EXPECT_EQ(ins.count, n) << op->name;
        EXPECT_EQ(ins.items, b.data() + 4) << op->name;
      }
      if (!Variable(op->form)) {
        // For fixed forms the decoded length must also equal FixedLength, and one pass is enough.
        EXPECT_EQ(static_cast<int>(ins.length), rt::FixedLength(static_cast<rt::Opcode>(op->code))) << op->name;
        break;  // no count to vary
      }
    }
  }
}

// Each length is 2 opcode bytes plus the operand bytes of the form: call is 2 + 10 = 12, bcall 2 +
// 6 = 8.
TEST(Decode, LengthsOfTheInstructionsOthersStepOver) {
  const std::map<rt::Opcode, int> lengths = {
      {rt::OP_add_i, 2}, {rt::OP_push_i, 6}, {rt::OP_push_f, 6}, {rt::OP_jmp, 6}, {rt::OP_load, 10},
      {rt::OP_set_i_pop, 10}, {rt::OP_call, 12}, {rt::OP_bcall, 8}, {rt::OP_bcallp, 8}, {rt::OP_line, 4},
      {rt::OP_ret, 2}, {rt::OP_show, 2},
  };
  for (const auto& [op, length] : lengths) EXPECT_EQ(rt::FixedLength(op), length) << rt::FindOpcode(op)->name;
}

// Every shorter prefix of a count-2 encoding is tried. Under 2 bytes the status is kPastEnd and
// the length is the bytes present. Short of the fixed operands it is kTruncated, and short of the
// items it is kTruncatedItems; in both cases the length is 2. For a fixed form the whole
// instruction is only the fixed operands, so its cuts never reach the last branch.
TEST(Decode, OperandsCutByTheEndOfTheBlockAreRefused) {
  for (const rt::OpcodeInfo* op : AllOpcodes()) {
    std::vector<uint8_t> whole = Encode(*op, 2);
    for (size_t size = 0; size < whole.size(); ++size) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
      Instruction ins;
      DecodeStatus s = DecodeInstruction(cut.data(), cut.size(), 0, &ins);
      if (size < 2) {
        EXPECT_EQ(s, DecodeStatus::kPastEnd) << op->name << " in " << size << " bytes";
        EXPECT_EQ(ins.length, size);
      } else if (size < 2 + static_cast<size_t>(rt::FixedOperandBytes(op->form))) {
        EXPECT_EQ(s, DecodeStatus::kTruncated) << op->name << " in " << size << " bytes";
        EXPECT_EQ(ins.length, 2u) << "a walker steps over the opcode";
      } else {
        EXPECT_EQ(s, DecodeStatus::kTruncatedItems) << op->name << " in " << size << " bytes";
        EXPECT_EQ(ins.length, 2u);
      }
    }
  }
}

// push_i 7 fills offsets 0-5 and the jmp opcode is at 6. Only 5 bytes remain there, one short of
// 6, so the decoder measures what is left from the offset given, not from the block start. At or
// past the end it gives kPastEnd with length 0.
TEST(Decode, TheBlockEndCountsFromTheOffsetDecodedAt) {
  // push_i 7, then a jmp whose operand is cut short by one byte.
  std::vector<uint8_t> code = {0x00, 0x08, 7, 0, 0, 0, 0x2c, 0x08, 1, 2, 3};
  Instruction ins;
  ASSERT_EQ(DecodeInstruction(code.data(), code.size(), 0, &ins), DecodeStatus::kOk);
  EXPECT_EQ(ins.Int(), 7);
  EXPECT_EQ(DecodeInstruction(code.data(), code.size(), 6, &ins), DecodeStatus::kTruncated);
  EXPECT_EQ(DecodeInstruction(code.data(), code.size(), code.size(), &ins), DecodeStatus::kPastEnd);
  EXPECT_EQ(DecodeInstruction(code.data(), code.size(), code.size() + 5, &ins), DecodeStatus::kPastEnd);
  EXPECT_EQ(ins.length, 0u);
}

TEST(Decode, UndefinedOpcodesTakeTwoBytes) {
  // Each of these codes must come back as kUndefined with op set to the raw value and a length of
  // 2, so that a walker can step past it.
  for (uint16_t code : {0x000, 0x0ff, 0x102, 0x1b6, 0x804, 0x848, 0x851, 0xffff}) {
    uint8_t b[8] = {};
    base::PutU16(b, code);
    Instruction ins;
    EXPECT_EQ(DecodeInstruction(b, sizeof b, 0, &ins), DecodeStatus::kUndefined) << std::hex << code;
    EXPECT_EQ(ins.op, code);
    EXPECT_EQ(ins.length, 2u);
  }
}

// Counts are little-endian u16. For 0x0801 the count is taken as signed, so 0xffff and 0x8000 are
// refused. For 0x0840 and 0x0842 it is unsigned, so 65535 is accepted as a length and fails only
// for want of bytes. A failed decode still reports a length of 2.
TEST(Decode, Strings) {
  struct Case {
    std::vector<uint8_t> bytes;
    DecodeStatus status;
    uint32_t length;
    std::string text;
  };
  const Case cases[] = {
      {{0x01, 0x08, 3, 0, 'a', 'b', 0}, DecodeStatus::kOk, 7, std::string("ab\0", 3)},
      {{0x01, 0x08, 0, 0}, DecodeStatus::kOk, 4, ""},
      {{0x01, 0x08, 3, 0, 'a', 'b'}, DecodeStatus::kTruncatedItems, 2, ""},
      {{0x01, 0x08, 0xff, 0xff, 'a'}, DecodeStatus::kBadStringLength, 2, ""},  // length -1
      {{0x01, 0x08, 0x00, 0x80}, DecodeStatus::kBadStringLength, 2, ""},       // length -32768
      {{0x40, 0x08, 2, 0, 'h', 'i'}, DecodeStatus::kOk, 6, "hi"},               // text: u16 count
      {{0x42, 0x08, 0xff, 0xff}, DecodeStatus::kTruncatedItems, 2, ""},        // control code of 65535 bytes
  };
  for (const Case& c : cases) {
    Instruction ins;
    EXPECT_EQ(DecodeInstruction(c.bytes.data(), c.bytes.size(), 0, &ins), c.status);
    EXPECT_EQ(ins.length, c.length);
    if (c.status == DecodeStatus::kOk) {
      // items is read as exactly count bytes, so the trailing zero of "ab\0" is part of the text.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(ins.items), ins.count), c.text);
    }
  }
}

TEST(Decode, JumpTablesAndTheirTargets) {
  // At offset 4 (after two nops): jtab of 3 entries, 4, 0 and -18.
  std::vector<uint8_t> code = {0x91, 0x01, 0x91, 0x01, 0x50, 0x08, 3, 0};
  for (int32_t e : {4, 0, -18}) {
    code.resize(code.size() + 4);
    base::PutI32(&code[code.size() - 4], e);
  }
  Instruction ins;
  ASSERT_EQ(DecodeInstruction(code.data(), code.size(), 4, &ins), DecodeStatus::kOk);
  // 2 opcode bytes, 2 count bytes and 3 entries of 4 bytes make 16. The base offset 4 is passed to
  // ForEachJump, so the reported positions 8, 12 and 16 are absolute.
  EXPECT_EQ(ins.length, 16u);
  EXPECT_EQ(ins.count, 3);
  EXPECT_EQ(ins.Entry(2), -18);
  std::vector<std::pair<size_t, int64_t>> jumps;
  rt::ForEachJump(ins, 4, [&](size_t pos, int64_t target) { jumps.push_back({pos, target}); });
  // Each entry counts from its own end: 8 + 4 + 4, 12 + 4 + 0, 16 + 4 - 18.
  std::vector<std::pair<size_t, int64_t>> expect = {{8, 16}, {12, 16}, {16, 2}};
  EXPECT_EQ(jumps, expect);

  // A table without entries decodes (running it is another matter); one whose
  // entries run past the end does not.
  std::vector<uint8_t> empty = {0x50, 0x08, 0, 0};
  EXPECT_EQ(DecodeInstruction(empty.data(), empty.size(), 0, &ins), DecodeStatus::kOk);
  EXPECT_EQ(ins.length, 4u);
  // Dropping one byte leaves the third entry at 3 of its 4 bytes.
  code.pop_back();
  EXPECT_EQ(DecodeInstruction(code.data(), code.size(), 4, &ins), DecodeStatus::kTruncatedItems);
}

// Exactly the listed names have the jump form. The -100 operand lets the check tell a jump from a
// plain i32 constant. Table forms are skipped, because with count 1 their single entry holds 0x11
// bytes and yields a target.
TEST(Decode, JumpOperandsAreTheTableFormsOwn) {
  const std::set<std::string> jumps = {"jmp", "jt", "jf", "switch", "case_eq", "case_gt", "case_lt", "case_le",
                                       "case_ge", "on_decide", "on_skip", "on_cancel", "on_any", "defer", "redirect"};
  for (const rt::OpcodeInfo* op : AllOpcodes()) {
    EXPECT_EQ(op->form == rt::kFormJump, jumps.count(op->name) == 1) << op->name;
    std::vector<uint8_t> b = Encode(*op, 1);
    if (op->form == rt::kFormJump || op->form == rt::kFormI32) base::PutI32(b.data() + 2, -100);
    Instruction ins;
    ASSERT_EQ(DecodeInstruction(b.data(), b.size(), 0, &ins), DecodeStatus::kOk);
    std::vector<int64_t> targets;
    rt::ForEachJump(ins, 40, [&](size_t, int64_t target) { targets.push_back(target); });
    if (op->form == rt::kFormJump) {
      // From the byte after the operand: 40 + 6 - 100.
      EXPECT_EQ(targets, std::vector<int64_t>{-54}) << op->name;
    } else if (op->form != rt::kFormTable) {
      EXPECT_TRUE(targets.empty()) << op->name << " (push_i's constant is no jump)";
    }
  }
}

// Each assignment has its popping form, which takes the same cells and
// leaves one fewer; the cells taken count the operands' argc and indices.
TEST(Decode, StackEffectsAndPoppingForms) {
  // For each opcode that drops its result, the kept form must be named without "_pop" and map back
  // through PopForm. A dropping form with kFxDrop pairs with a kFxUnary kept form; any other
  // effect pairs with kFxElement. There are 39 pairs in all.
  int pairs = 0;
  for (const rt::OpcodeInfo* op : AllOpcodes()) {
    const rt::OpProps* p = rt::Props(op->code);
    ASSERT_NE(p, nullptr) << op->name;
    if (!p->pops_result) continue;
    ++pairs;
    uint16_t keep = rt::KeepForm(op->code);
    EXPECT_EQ(std::string(op->name), std::string(rt::FindOpcode(keep)->name) + "_pop");
    EXPECT_EQ(rt::PopForm(keep), op->code) << op->name;
    EXPECT_EQ(rt::FindOpcode(keep)->effect, op->effect == rt::kFxDrop ? rt::kFxUnary : rt::kFxElement) << op->name;
  }
  EXPECT_EQ(pairs, 39);
  // An opcode with no popping form gives 0 from PopForm and is its own KeepForm.
  EXPECT_EQ(rt::PopForm(rt::OP_add_i), 0);
  EXPECT_EQ(rt::KeepForm(rt::OP_add_i), rt::OP_add_i);
  struct Taken {
    uint16_t op;
    uint16_t word;  // flags (indices in bits 11-12) or argc, where the form has one
    int cells;
  } kTaken[] = {
      {rt::OP_add_i, 0, 2}, {rt::OP_push_i, 0, 0}, {rt::OP_set_i_pop, 0, 1}, {rt::OP_pop, 0, 1},
      {rt::OP_load_elem, rt::MakeVarFlags(0, 0, 2), 2}, {rt::OP_eaddset_i_pop, rt::MakeVarFlags(0, 0, 3), 4},
      {rt::OP_call, 5, 5}, {rt::OP_bcallp, 3, 3}, {rt::OP_case_eq, 0, 1}, {rt::OP_jtab, 0, 1},
  };
  // The word goes where each form reads it: call's argc at byte 10, bcallp's at 6, and a variable
  // form's flags at 2. load_elem with 2 indices takes 2 cells, and eaddset_i_pop with 3 indices
  // takes 4: the value plus the indices.
  for (const Taken& t : kTaken) {
    std::vector<uint8_t> b = Encode(*rt::FindOpcode(t.op), 1);
    if (t.op == rt::OP_call) base::PutU16(b.data() + 10, t.word);
    else if (t.op == rt::OP_bcallp) base::PutU16(b.data() + 6, t.word);
    else if (rt::FindOpcode(t.op)->form == rt::kFormVar) base::PutU16(b.data() + 2, t.word);
    Instruction ins;
    ASSERT_EQ(DecodeInstruction(b.data(), b.size(), 0, &ins), DecodeStatus::kOk);
    EXPECT_EQ(rt::CellsTaken(ins), t.cells) << rt::FindOpcode(t.op)->name;
  }
}

// Only builtins, shown messages, control codes and returns can end a slice.
TEST(Decode, YieldingInstructions) {
  // Only these five names are checked as yielding. Every other opcode must report false, so the
  // slice can end only at these.
  const std::set<std::string> yielding = {"bcall", "bcallp", "show", "ctrl", "ret"};
  for (const rt::OpcodeInfo* op : AllOpcodes()) EXPECT_EQ(rt::Yields(op->code), yielding.count(op->name) == 1) << op->name;
}

}  // namespace
