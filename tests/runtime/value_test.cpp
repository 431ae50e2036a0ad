// Values, hashes and the scramble, tested in-process.
#include <gtest/gtest.h>

#include <cstring>

#include "base/hash.h"
#include "platform/cp932.h"
#include "runtime/value.h"

namespace {

TEST(Hash, KnownValues) {
  EXPECT_EQ(base::NameCrc32(""), 0u);
  EXPECT_EQ(base::NameCrc32("123456789"), 0xCBF43926u);  // the common CRC-32 check value
  EXPECT_EQ(base::NameCrc64("abc"), 0xE11E20057089DB01ull);
  EXPECT_EQ(base::NameCrc32("$init@GLOBAL"), 0xB1BB8ADCu);
}

TEST(Hash, ScrambleIsTheCrcTableAndInvolutive) {
  // Word 1 of the CRC-32 table is 0x77073096, laid out little-endian.
  const uint8_t* t = base::ScrambleTable();
  EXPECT_EQ(t[4], 0x96);
  EXPECT_EQ(t[7], 0x77);
  std::vector<uint8_t> buf(1500);
  // Multiplying i by 7 makes neighbouring bytes differ and wraps at 256, so a byte missed by
  // either pass shows up in the final comparison.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> orig = buf;
  base::UnscrambleCode(buf.data(), buf.size());
  EXPECT_EQ(buf[1024], orig[1024] ^ t[0]);  // bytes past 1024 reuse the table from its start
  // Since 1499 - 1024 = 475, the table is 1024 bytes long and is indexed by the position modulo
  // 1024.
  EXPECT_EQ(buf[1499], orig[1499] ^ t[475]);
  // XOR with the same bytes twice restores the input, so one call both scrambles and unscrambles.
  base::UnscrambleCode(buf.data(), buf.size());
  EXPECT_EQ(buf, orig);
}

TEST(Hash, NameKeyDerivesFromTheNameHash) {
  uint8_t key[1024];
  base::BuildNameKey("bg01", key);
  uint32_t h = base::NameCrc32("bg01");
  const uint8_t* t = base::ScrambleTable();
  for (uint32_t i : {0u, 5u, 255u}) {
    uint32_t word = 0, tw = 0;
    std::memcpy(&word, key + 4 * i, 4);
    // Key word i is the table word at ((h & 0xFF) + i) mod 256, XOR the name hash. For i = 255
    // that index wraps past the table's end.
    std::memcpy(&tw, t + 4 * (((h & 0xFF) + i) % 256), 4);
    EXPECT_EQ(word, tw ^ h) << i;
  }
}

TEST(Values, ArrayIndexTakesTheModulus) {
  rt::Arr* one = rt::NewArr(rt::kIntArray, 1, 1, 5);
  int32_t i = -1;
  // Each index is taken modulo its dimension into the range [0, size). In the 5-element array, -1
  // gives 4 and 5 gives 0.
  EXPECT_EQ(rt::ArrayIndex(one, 1, &i), 4);
  i = 5;
  EXPECT_EQ(rt::ArrayIndex(one, 1, &i), 0);
  rt::Arr* two = rt::NewArr(rt::kIntArray, 1, 3, 4);
  int32_t ij[2] = {1, -1};
  // Here 1 mod 3 = 1 and -1 mod 4 = 3, laid out row by row as 1 * 4 + 3 = 7.
  EXPECT_EQ(rt::ArrayIndex(two, 2, ij), 7);
  rt::Arr* three = rt::NewArr(rt::kIntArray, 2, 3, 4);
  int32_t ijk[3] = {-1, 4, -5};
  // Here -1 mod 2 = 1, 4 mod 3 = 1 and -5 mod 4 = 3.
  EXPECT_EQ(rt::ArrayIndex(three, 3, ijk), (1 * 3 + 1) * 4 + 3);
  rt::Release(one);
  rt::Release(two);
  rt::Release(three);
}

TEST(Values, ReferenceCountsShareStrings) {
  rt::Str* s = rt::NewStr("shared");
  rt::Retain(s);
  EXPECT_EQ(s->refs, 2);
  // The size of 7 for the six letters of "shared" counts the terminating zero.
  EXPECT_EQ(s->size, 7);
  rt::Release(s);
  EXPECT_EQ(s->refs, 1);
  rt::Release(s);  // freed; ASan would report a double free below
}

TEST(Values, StringArrayCopyIsDeep) {
  rt::Arr* a = rt::NewArr(rt::kStringArray, 1, 1, 2);
  // Slots start with empty strings, as b->strs[0] shows, so the old one is released before slot 1
  // takes another.
  rt::Release(a->strs[1]);
  a->strs[1] = rt::NewStr("x");
  rt::Arr* b = rt::CopyArr(a);
  EXPECT_NE(a->strs[1], b->strs[1]);
  EXPECT_STREQ(b->strs[1]->text, "x");
  EXPECT_STREQ(b->strs[0]->text, "");
  rt::Release(a);
  rt::Release(b);
}

TEST(Values, Formatting) {
  rt::Cell i = rt::IntCell(3), f = rt::FloatCell(1.5f), s = rt::IntCell(0), a = rt::IntCell(0);
  s.kind = rt::kString;
  s.s = rt::NewStr("abc");
  a.kind = rt::kFloatArray;
  a.a = rt::NewArr(rt::kFloatArray, 1, 1, 1);
  const rt::Cell* cells[] = {&i, &f, &s, &a};
  char buf[512];
  rt::FormatValues(cells, 4, buf, sizeof buf);
  // Floats print with six decimals, arrays print as [FIXED_ARRAY], and every value is followed by
  // a blank.
  EXPECT_STREQ(buf, "3 1.500000 abc [FIXED_ARRAY] ");
  char small[8];
  rt::FormatValues(cells, 4, small, sizeof small);
  EXPECT_STREQ(small, "3 1.500");  // cut to the buffer, always terminated
  rt::ReleaseCell(s);
  rt::ReleaseCell(a);
}

TEST(Values, CompareTreatsDoubleByteCharactersAsUnits) {
  EXPECT_EQ(rt::CompareText("abc", "ABC"), 0);
  EXPECT_LT(rt::CompareText("abc", "abd"), 0);
  // ソ is 0x83 0x5C: its trail byte is a backslash and must not fold or split.
  std::string so = SJ("ソ");
  EXPECT_EQ(rt::CompareText(so.c_str(), so.c_str()), 0);
  EXPECT_NE(rt::CompareText(SJ("ア"), SJ("ａ")), 0);
  // The lead byte 0x83 of ソ sorts above 'a', so bytes compare as unsigned.
  EXPECT_LT(rt::CompareText("a", so.c_str()), 0);
}

}  // namespace
