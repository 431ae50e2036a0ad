// The sound file readers: WAV header walking and chunk sizes, Microsoft
// ADPCM against sox's decoding, Ogg Vorbis against libvorbisfile, and what
// happens to damaged files.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine.h"
#include "audio/stream.h"
#include "fs/fs.h"
#include "tests/audio/fixtures.h"

namespace {

using namespace audiotest;

// sox and oggenc belong to the tests' own set-up (scripts/install-deps.sh),
// so a missing one is a broken set-up: the test fails and says which.
::testing::AssertionResult Installed(const char* tool) {
  if (HaveTool(tool)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << tool << " is not installed; scripts/install-deps.sh installs it";
}

// Only the format fields are set; every other header field keeps its default.
snd::WavHeader Header(int tag, int channels, int rate, int bits, int block_align) {
  snd::WavHeader h;
  h.format.tag = static_cast<uint16_t>(tag);
  h.format.channels = static_cast<uint16_t>(channels);
  h.format.rate = static_cast<uint32_t>(rate);
  h.format.bits = static_cast<uint16_t>(bits);
  h.format.block_align = static_cast<uint16_t>(block_align);
  return h;
}

TEST(WavReader, ChunkSizesFollowTheBlockAlign) {
  struct Case {
    int tag, channels, rate, bits, align;
    uint32_t read, output;
  } cases[] = {
      {1, 2, 44100, 16, 4, 35280, 35280},   // 0.2 s of CD audio
      {1, 1, 22050, 8, 1, 35280, 35280},
      {2, 2, 44100, 4, 2048, 8192, 32768},  // 8820 - 8820 mod 2048
      {2, 1, 22050, 4, 256, 8704, 34816},
      {2, 1, 22050, 4, 10000, 10000, 40000},  // a block larger than a read: one block
  };
  // PCM cases read 35280 bytes at both rates and output the same; ADPCM cases read 8820 rounded
  // down to whole blocks, or one whole block when a block is larger, and output four times the
  // read. For 22050 Hz mono: 8820 - 116 = 8704 (34 blocks of 256), output 34816.
  for (const Case& c : cases) {
    snd::Source src;
    ASSERT_TRUE(snd::SetupWavSource(Header(c.tag, c.channels, c.rate, c.bits, c.align), &src)) << c.align;
    EXPECT_EQ(src.read_chunk, c.read) << c.align;
    EXPECT_EQ(src.output_chunk, c.output) << c.align;
    // The ADPCM cases output 16-bit samples; the PCM cases keep the file's own bits.
    EXPECT_EQ(src.output_format.bits, c.tag == 1 ? c.bits : 16);
  }
  struct Bad {
    int tag, channels, rate, bits, align;
  } bad[] = {{1, 2, 44100, 24, 6}, {1, 3, 44100, 16, 6}, {1, 2, 44100, 16, 3}, {1, 1, 50, 16, 2}, {2, 2, 44100, 4, 13}};
  // Refused in turn: 24-bit samples, three channels, a block align of 3 for 16-bit stereo, a 50 Hz
  // rate, and an ADPCM block align of 13.
  for (const Bad& b : bad) {
    snd::Source src;
    EXPECT_FALSE(snd::SetupWavSource(Header(b.tag, b.channels, b.rate, b.bits, b.align), &src)) << b.bits << " " << b.channels;
  }
}

TEST(WavReader, DataSizeIsWholeBlocksOfWhatTheFileHolds) {
  ScratchFolder dir;
  // Stereo 16-bit frames are 4 bytes, so 100003 data bytes count as 100000.
  WriteFile("odd.wav", WavBytes(2, 44100, 16, std::string(100003, '\1')));
  // A data chunk that claims far more than the file holds.
  std::string liar = WavBytes(1, 44100, 16, std::string(1000, '\2'));
  // Bytes 40 to 43 are the data chunk's size field in this 44-byte header; data_size must stay at
  // the 1000 bytes the file really holds.
  liar[40] = liar[41] = liar[42] = '\xF0';
  liar[43] = '\x7F';
  WriteFile("liar.wav", liar);
  struct Case {
    const char* name;
    int64_t size;
  } cases[] = {{"odd.wav", 100000}, {"liar.wav", 1000}};
  for (const Case& c : cases) {
    snd::Source src;
    ASSERT_EQ(snd::WavOpen(c.name, &src), 0) << c.name;
    // 44 is where the data bytes begin, after the RIFF, fmt and data chunk headers.
    EXPECT_EQ(src.data_offset, 44);
    EXPECT_EQ(src.data_size, c.size) << c.name;
  }
}

TEST(WavReader, RefusesDamagedHeaders) {
  ScratchFolder dir;
  std::string good = WavBytes(1, 44100, 16, std::string(400, '\0'));
  // A RIFF WAVE whose only chunk is data, with no fmt chunk at all.
  std::string no_fmt = "RIFF";
  Put32(&no_fmt, 16);
  no_fmt += "WAVEdata";
  Put32(&no_fmt, 4);
  no_fmt += "\1\2\3\4";
  std::string big_fmt = good;
  // Bytes 16 to 18 are part of the fmt chunk's size field, so fmt claims far more bytes than the
  // file holds.
  big_fmt[16] = big_fmt[17] = big_fmt[18] = '\xFF';
  std::string zero_align = good;
  // Bytes 32 and 33 are the block align field, set to zero.
  zero_align[32] = zero_align[33] = 0;
  // An unknown junk chunk is placed before fmt, and its size skips past the end of the file.
  std::string skip_past_end = good.substr(0, 12) + "junk" + std::string("\x00\x00\x00\x10", 4) + good.substr(12);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short.wav", good.substr(0, 30)}, {"nofmt.wav", no_fmt},       {"bigfmt.wav", big_fmt},
      {"zeroalign.wav", zero_align},     {"skip.wav", skip_past_end}, {"empty.wav", ""},
  };
  for (const Case& c : cases) {
    WriteFile(c.name, c.bytes);
    snd::Source src;
    EXPECT_EQ(snd::WavOpen(c.name, &src), 1) << c.name;
  }
  WriteFile("good.ogg", good);
  snd::Source src;
  // -1 marks a name that is not .wav, apart from the 1 given for a damaged .wav file.
  EXPECT_EQ(snd::WavOpen("good.ogg", &src), -1) << "not a .wav name";
}

TEST(Adpcm, MatchesSoxDecodingOfTheSameFile) {
  ASSERT_TRUE(Installed("sox"));
  ScratchFolder dir;
  for (int channels : {1, 2}) {
    // sox makes a 1.3 s tone, encodes it as MS ADPCM, then decodes that back to 16-bit PCM as the
    // reference for the same ADPCM file decoded here.
    ASSERT_TRUE(Shell("sox -n -r 22050 -c " + std::to_string(channels) +
                    " -b 16 tone.wav synth 1.3 sine 300-2500 sine 440 gain -2"));
    ASSERT_TRUE(Shell("sox tone.wav -e ms-adpcm adpcm.wav"));
    ASSERT_TRUE(Shell("sox adpcm.wav -e signed-integer -b 16 ref.wav"));
    std::vector<int16_t> ref;
    ASSERT_TRUE(ReadWav16("ref.wav", &ref));
    vfs::FfFile* f = vfs::FfopenTry("adpcm.wav", "rb");
    ASSERT_NE(f, nullptr);
    snd::WavHeader h;
    ASSERT_TRUE(snd::ParseWavHeader(f, &h));
    std::vector<uint8_t> data(static_cast<size_t>(h.data_size));
    ASSERT_TRUE(vfs::FfSeek(f, h.data_offset, SEEK_SET));
    ASSERT_EQ(vfs::FfRead(f, data.data(), data.size()), data.size());
    vfs::FfClose(f);
    EXPECT_EQ(h.format.tag, 2);
    // Fourteen values are seven coefficient pairs, the standard MS ADPCM table.
    EXPECT_EQ(h.format.coefs.size(), 14u);
    // Each data byte holds two 4-bit codes, so two samples per byte is room enough; the returned
    // count then shrinks the vector.
    std::vector<int16_t> pcm(data.size() * 2);
    pcm.resize(snd::DecodeMsAdpcm(data.data(), data.size(), h.format, pcm.data()));
    // sox drops the padding of the last block; every sample it has must match.
    ASSERT_GE(pcm.size(), ref.size() - h.format.samples_per_block * channels);
    // Only the overlap is compared; ours may be up to one block of samples shorter than sox's.
    size_t n = std::min(pcm.size(), ref.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + static_cast<long>(n), ref.begin())) << channels << " channels";
  }
}

TEST(Adpcm, PredictorOutOfRangeGivesNoOutput) {
  snd::WaveFormat f;
  f.tag = 2;
  f.channels = 1;
  f.block_align = 32;
  f.coefs = {256, 0, 512, -256};  // two pairs
  std::vector<uint8_t> block(64, 0x11);
  block[0] = 1;
  block[32] = 2;  // the second block names a third pair
  std::vector<int16_t> out(128);
  // A 32-byte mono block: its 7 header bytes give 2 samples and its 25 data bytes give 50, so 52;
  // it names pair 1, one of the two present.
  EXPECT_EQ(snd::DecodeMsAdpcm(block.data(), 32, f, out.data()), 2u + 25 * 2);
  // Once any block names a missing pair, the whole call returns 0, dropping even the first block's
  // valid samples.
  EXPECT_EQ(snd::DecodeMsAdpcm(block.data(), 64, f, out.data()), 0u);
  f.coefs.clear();
  // With no coefficients, even pair 1 is missing.
  EXPECT_EQ(snd::DecodeMsAdpcm(block.data(), 32, f, out.data()), 0u);
}

TEST(OggReader, FloatSamplesTruncateTowardZeroAndClamp) {
  struct Case {
    float v;
    int16_t want;
  } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {-1.1f, -32768}, {1.5f, 32767}, {0.5f, 16383}, {-0.5f, -16383},
               {0.0f, 0},     {NAN, 0}};
  // Scaled by 32767 and truncated: 0.5 gives 16383.5, kept as 16383; -1.1 gives about -36044,
  // clamped to -32768; NaN becomes 0.
  for (const Case& c : cases) EXPECT_EQ(snd::FloatToPcm16(c.v), c.want) << c.v;
}

// Decodes a whole Ogg file with libvorbisfile, converting as the reader does.
std::vector<int16_t> VorbisfileDecode(const std::string& name, int* channels) {
  OggVorbis_File vf;
  std::vector<int16_t> out;
  // On failure the result is empty and *channels is left unchanged.
  if (ov_fopen(name.c_str(), &vf) != 0) return out;
  *channels = ov_info(&vf, -1)->channels;
  float** pcm;
  int section;
  long n;
  // ov_read_float returns one array per channel; the loops interleave them frame by frame to match
  // the engine's interleaved output.
  while ((n = ov_read_float(&vf, &pcm, 1024, &section)) > 0)
    for (long j = 0; j < n; ++j)
      for (int c = 0; c < *channels; ++c) out.push_back(snd::FloatToPcm16(pcm[c][j]));
  ov_clear(&vf);
  return out;
}

class OggEngine : public ManualEngine {
 protected:
  void SetUp() override {
    // Both tools are checked before ManualEngine::SetUp, so a missing tool fails the test before
    // the engine starts.
    ASSERT_TRUE(Installed("sox"));
    ASSERT_TRUE(Installed("oggenc"));
    ManualEngine::SetUp();
  }
};

TEST_F(OggEngine, DecodesAsLibvorbisfileAndJoinsIntroAndLoopExactly) {
  ScratchFolder dir;
  ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 i.wav synth 0.7 sine 330 sine 660 gain -3"));
  ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 l.wav synth 0.45 square 220 sine 880 gain -6"));
  ASSERT_TRUE(Shell("oggenc -Q -q 3 -o intro.ogg i.wav && oggenc -Q -q 3 -o loop.ogg l.wav"));
  int ch = 0;
  std::vector<int16_t> intro = VorbisfileDecode("intro.ogg", &ch);
  std::vector<int16_t> loop = VorbisfileDecode("loop.ogg", &ch);
  ASSERT_EQ(ch, 2);
  // 0.7 s at 44100 Hz is 30870 frames of two samples.
  ASSERT_EQ(intro.size(), 2u * 30870);  // the encoder keeps the exact length
  int32_t id = snd::StreamPlay("intro.ogg", "loop.ogg", 1000, true);
  // 2500 ms is 110250 frames; the intro's 30870 plus five loops of 19845 (0.45 s) gives 130095,
  // which covers it, and the first pass ends near 1150 ms, so status is -1.
  Play(2500);
  EXPECT_EQ(snd::StreamStatus(id), -1);
  std::vector<int16_t> want = intro;
  std::vector<int16_t> loops = Repeat(loop, 5);
  want.insert(want.end(), loops.begin(), loops.end());
  std::vector<int16_t> got = mixed_;
  size_t n = 2 * 110250;  // 2.5 s
  ASSERT_GE(got.size(), n);
  got.resize(n);
  want.resize(n);
  EXPECT_TRUE(got == want);
}

TEST_F(OggEngine, OnceOnlyOggEndsWithSilenceAndRetires) {
  ScratchFolder dir;
  ASSERT_TRUE(Shell("sox -n -r 22050 -c 1 -b 16 a.wav synth 0.6 sine 500 gain -3"));
  ASSERT_TRUE(Shell("oggenc -Q -o a.ogg a.wav"));
  int ch = 0;
  std::vector<int16_t> a = VorbisfileDecode("a.ogg", &ch);
  ASSERT_EQ(ch, 1);
  int32_t id = snd::StreamPlay("a.ogg", "", 1000, false);
  Play(1000);
  // Status 0 and an empty table: 0.6 s of audio has retired within 1000 ms.
  EXPECT_EQ(snd::StreamStatus(id), 0);
  EXPECT_EQ(snd::StreamCount(), 0);
  // 22050 Hz mono plays at the device rate by interpolation: every other
  // output frame is a source sample.
  std::vector<int16_t> left = TakeLeft();
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(left[2 * i], a[i]) << i;
  // After the last source sample, every left-channel sample is silent.
  EXPECT_TRUE(std::all_of(left.begin() + static_cast<long>(2 * a.size()), left.end(), [](int16_t v) { return v == 0; }));
}

// Damaged files: the stream is retired with the box (or plays what can be
// played) and the engine goes on with the next stream.
TEST_F(ManualEngine, DamagedFilesNeverStopTheEngine) {
  ScratchFolder dir;
  std::string junk(5000, '\0');
  // A fixed byte pattern, written under .wav and .ogg names and, after an Ogg page signature,
  // under a .wav name.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 37 + 11);
  WriteFile("junk.wav", junk);
  WriteFile("junk.ogg", junk);
  WriteFile("ogg.wav", "OggS" + junk);
  // ADPCM whose blocks name a predictor the table does not have: silence.
  std::string adpcm = "RIFF";
  Put32(&adpcm, 0);
  adpcm += "WAVEfmt ";
  // fmt of 50 bytes: tag 2, mono, 22050 Hz, 11025 bytes/s, block align 256, 4 bits, 32 extra
  // bytes, 500 samples per block ((256 - 7) * 2 + 2), then seven pairs of (256, 0). Every data
  // byte is 9, so each block names pair 9 of 7.
  Put32(&adpcm, 50);
  for (uint16_t v : {2, 1}) Put16(&adpcm, v);
  Put32(&adpcm, 22050);
  Put32(&adpcm, 11025);
  for (uint16_t v : {256, 4, 32, 500, 7}) Put16(&adpcm, v);
  for (int i = 0; i < 7; ++i) Put32(&adpcm, 256);
  adpcm += "data";
  Put32(&adpcm, 2560);
  adpcm += std::string(2560, '\x09');
  WriteFile("badpred.wav", adpcm);
  ASSERT_TRUE(Installed("sox"));
  ASSERT_TRUE(Installed("oggenc"));
  ASSERT_TRUE(Shell("sox -n -r 44100 -c 1 -b 16 t.wav synth 2 pinknoise gain -6"));
  ASSERT_TRUE(Shell("oggenc -Q -o t.ogg t.wav"));
  std::string ogg = ReadFile("t.ogg");
  std::string damaged = ogg;
  // Every seventh byte over 1500 bytes from two thirds in is flipped, damaging the middle and
  // leaving the start of the file intact.
  for (size_t i = ogg.size() * 2 / 3; i < ogg.size() * 2 / 3 + 1500; i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  WriteFile("damaged.ogg", damaged);
  // Half the file, and then only its first 200 bytes.
  WriteFile("truncated.ogg", ogg.substr(0, ogg.size() / 2));
  WriteFile("headonly.ogg", ogg.substr(0, 200));
  WriteWav16("good.wav", 1, 44100, Pattern(4410, 1, 1));
  struct Case {
    const char* name;
    bool box;
  } cases[] = {{"junk.wav", true},     {"junk.ogg", true},      {"ogg.wav", true},
               {"badpred.wav", false}, {"damaged.ogg", false},  {"truncated.ogg", false},
               {"headonly.ogg", true}, {"missing.ogg", true}};
  // The box is expected only where nothing can be played; badpred, damaged.ogg and truncated.ogg
  // show none, yet all must leave the table empty.
  for (const Case& c : cases) {
    // The box text goes to stderr, so it is captured and searched.
    testing::internal::CaptureStderr();
    snd::StreamPlay(c.name, "", 1000, false);
    Play(3000);
    std::string err = testing::internal::GetCapturedStderr();
    std::string box = std::string("ファイル[") + c.name + "]が発見できませんでした。";
    EXPECT_EQ(err.find(box) != std::string::npos, c.box) << c.name << ": " << err;
    EXPECT_EQ(snd::StreamCount(), 0) << c.name;
    // The output so far is dropped, so the good stream's pattern is looked for only in what
    // followed.
    TakeLeft();
    int32_t good = snd::StreamPlay("good.wav", "", 1000, false);
    Play(300);
    EXPECT_EQ(snd::StreamStatus(good), 0);
    // Find returns -1 when the pattern is absent.
    EXPECT_NE(Find(TakeLeft(), Pattern(4410, 1, 1)), -1) << "a good stream plays after " << c.name;
  }
}

}  // namespace
