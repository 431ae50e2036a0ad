// Script object files: parsing, writing, normalised names.
#include <gtest/gtest.h>

#include "runtime/object.h"

namespace {

// Builds the image every object test uses. It has entry 2, nine lines, two functions at code
// offsets 0 and 2, and eight code bytes. The two variants differ only in the scrambled flag.
rt::ObjectImage Sample(bool scrambled) {
  rt::ObjectImage img;
  img.scrambled = scrambled;
  img.entry = 2;
  img.line_count = 9;
  img.functions = {{0x11111111u, 0}, {0x22222222u, 2}};
  img.code = {0x00, 0x08, 1, 0, 0, 0, 0x2b, 0x08};
  return img;
}

TEST(Object, RoundTripPlainAndScrambled) {
  for (bool scrambled : {false, true}) {
    std::vector<uint8_t> bytes = rt::WriteObject(Sample(scrambled));
    // The expected 56 bytes split into a 28-byte header, 16 bytes for the two function entries, 4
    // more bytes, and then the 8 code bytes, so code starts at byte 48 and byte 52 is code byte 4.
    ASSERT_EQ(bytes.size(), 28u + 16u + 4u + 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()), 15),
              scrambled ? "VelnorObjX1.000" : "VelnorObjV1.000");
    if (scrambled) {
      EXPECT_EQ(bytes[52], 0x96);  // code byte 4 (zero) xor table byte 4
    }
    rt::ObjectImage back;
    std::string why;
    ASSERT_TRUE(rt::ParseObject(bytes.data(), bytes.size(), &back, &why)) << why;
    // Both modes are compared with the plain sample, so the parser must undo the scramble and hand
    // back the code exactly as written.
    EXPECT_EQ(back.code, Sample(false).code);
    EXPECT_EQ(back.entry, 2u);
    EXPECT_EQ(back.line_count, 9u);
    ASSERT_EQ(back.functions.size(), 2u);
    EXPECT_EQ(back.functions[1].offset, 2u);
  }
}

TEST(Object, RejectsDamagedFiles) {
  std::vector<uint8_t> good = rt::WriteObject(Sample(false));
  rt::ObjectImage out;
  std::string why;
  // The terminator is part of the magic.
  std::vector<uint8_t> bad_magic = good;
  // Byte 15 follows the 15 visible magic characters, so the parse must fail even though the text
  // before it still matches.
  bad_magic[15] = '!';
  EXPECT_FALSE(rt::ParseObject(bad_magic.data(), bad_magic.size(), &out, &why));
  // Every truncation fails cleanly.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(rt::ParseObject(good.data(), n, &out, &why)) << n;
  // A function count far beyond the file.
  std::vector<uint8_t> huge = good;
  // Byte 27 is the last header byte. Writing 0x7F there gives a function count that the 56-byte
  // file cannot hold, and the parse must fail.
  huge[27] = 0x7F;
  EXPECT_FALSE(rt::ParseObject(huge.data(), huge.size(), &out, &why));
}

TEST(Object, NameNormalisation) {
  // Everything up to the last backslash is dropped and letters are upper-cased. Only the last
  // extension is replaced by .MJO, so "a.b.c" keeps ".B" and becomes "A.B.MJO", and a bare name
  // gains the extension.
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"scene\\op01.txt", "OP01.MJO"}, {"OP01", "OP01.MJO"}, {"op01.mjo", "OP01.MJO"}, {"a.b.c", "A.B.MJO"}};
  for (auto& c : cases) {
    std::string n;
    EXPECT_TRUE(rt::NormaliseObjectName(c.in, &n));
    EXPECT_EQ(n, c.out) << c.in;
  }
  // The limit lies exactly at 127 characters after the extension is added: 123 x's plus ".mjo"
  // pass, and 124 fail.
  std::string n;
  EXPECT_TRUE(rt::NormaliseObjectName(std::string(123, 'x').c_str(), &n));  // 127 with ".mjo"
  EXPECT_FALSE(rt::NormaliseObjectName(std::string(124, 'x').c_str(), &n));
}

}  // namespace

#include "game_fixture.h"

namespace {

// Calls into other objects, shadowing, and a release-mode run that stays silent.
TEST(ObjectsEndToEnd, LibrariesAndShadowing) {
  vtest::Game g = vtest::MakeGame("libs");
  vtest::Assemble(g, "lib", R"ASM(
.entry entry
.function "$f@GLOBAL" f
.function "$twice@GLOBAL" twice
entry:                 ; lib(x) = x * 2 + f()
  args i
  load i local 0 hint=-2
  push_i 2
  mul_i
  call "$f@GLOBAL" 0
  add_i
  ret
f:
  push_i 1000
  ret
twice:
  args i
  load i local 0 hint=-2
  push_i 2
  mul_i
  ret
)ASM");
  vtest::Assemble(g, "empty", ".entry none\n");
  vtest::Assemble(g, "start", R"ASM(
.entry main
.function "$init@GLOBAL" init
.function "$f@GLOBAL" f
init:
  push_i 0
  ret
f:
  push_i 1
  ret
main:
  push_i 5
  push_s "lib"
  bcall load_library 2
  push_s "lib(5)"
  bcall debugout 2
  pop
  call "$f@GLOBAL" 0
  push_s "own f"
  bcall debugout 2
  pop
  push_i 21
  push_i "$twice@GLOBAL"
  push_s "lib"
  bcall object_call_function 3
  push_s "twice"
  bcall debugout 2
  pop
  push_s "empty"
  bcall load_library 1
  push_s "no entry"
  bcall debugout 2
  pop
  bcall system_end 0
  ret
)ASM");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // lib(5) gives 5 * 2 + 1000 = 1010, so lib's call to f reaches lib's own f, not start's. Start's
  // own call gives 1, twice(21) through object_call_function gives 42, and loading an object
  // without an entry gives 0.
  EXPECT_EQ(r.log, "lib(5) 1010 \nown f 1 \ntwice 42 \nno entry 0 \n");
}

TEST(ObjectsEndToEnd, ReleaseModeIsSilent) {
  // Passing dev=false leaves out the update folder, so the game runs in release mode.
  vtest::Game g = vtest::MakeGame("release", "", /*dev=*/false);
  vtest::Assemble(g, "start", R"ASM(
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
main:
  bcallp 0x12345678 0
  push_s "release"
  bcall debugout 1
  bcall system_end 0
  ret
)ASM");
  vtest::Run r = vtest::RunVelnor(g);
  EXPECT_EQ(r.exit_code, 0);
  // In release mode, neither debugout nor the bcallp call may leave a trace: no debugout.log
  // appears and no box text reaches standard error.
  EXPECT_FALSE(vtest::FileExists(g.dir + "/debugout.log"));
  EXPECT_EQ(r.err.find("box"), std::string::npos) << r.err;
}

// A missing object: in development mode the recompile check reports it
// first; in release mode the loader's own box asks to retry.
TEST(ObjectsEndToEnd, MissingObjectRetriesThenCancelEndsTheProgram) {
  struct {
    bool dev;
    std::string box;
  } modes[] = {
      {true, "box retry_cancel error: START.MJO(0) : LoadObject : ファイル[nothere.mjo]が存在しません。"},
      {false, "box retry_cancel error: VelnorObj : ファイル [nothere] の読み込みで失敗しました"},
  };
  for (auto& m : modes) {
    vtest::Game g = vtest::MakeGame(m.dev ? "missing-dev" : "missing-release", "", m.dev);
    vtest::Assemble(g, "start", R"ASM(
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
main:
  push_s "nothere"
  bcall load_library 1
  bcall system_end 0
  ret
)ASM");
    // The first box is answered with retry, which loads again and shows the box a second time. The
    // second is answered with cancel, which ends the program with exit code 255.
    vtest::Run r = vtest::RunVelnor(g, {"--boxes=retry,cancel"});
    EXPECT_EQ(r.exit_code, 255);
    size_t first = r.err.find(m.box);
    ASSERT_NE(first, std::string::npos) << r.err;
    // Searching again from just past the first match proves the box text appears at least twice.
    EXPECT_NE(r.err.find(m.box, first + 1), std::string::npos) << "Retry shows the box again";
  }
}

}  // namespace
