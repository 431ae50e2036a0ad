// The sound builtins from scripts: small games assembled at test time and
// played headless by the velnor program,
// checked through the diagnostic log, the boxes, the streams left at the end
// and the mixed output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "audio/device.h"
#include "audio/engine.h"
#include "game_fixture.h"
#include "tests/audio/fixtures.h"

namespace {

using audiotest::Pattern;
using audiotest::Pcm16Bytes;
using audiotest::WavBytes;

// Outcome of one headless run: exit code, box and stream-list text, the diagnostic log, and
// interleaved stereo samples.
struct SoundRun {
  int code = -1;
  std::string err;  // boxes and the stream list
  std::string log;
  std::vector<int16_t> mixed;  // stereo, when captured
};

// Each test body sits between this prolog and kEpilog: the program enters at main, and the
// initialiser only returns 0.
const char kProlog[] = R"(
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
main:
)";
// Ends the game once the body has run.
const char kEpilog[] = R"(
  bcall system_end 0
  ret
)";

// The 20-second quit guard bounds a hanging script. VELNOR_SOUND_STREAMS makes velnor list the
// streams left at the end in err; with capture, the mixed output goes to capture.wav and is read
// back.
SoundRun RunScript(const vtest::Game& g, const std::string& body, bool capture = false) {
  vtest::Assemble(g, "start", std::string(kProlog) + body + kEpilog);
  std::string cap = g.dir + "/capture.wav";
  vtest::Launch launch;
  launch.quit_after_ms = 20000;
  launch.env = {"VELNOR_SOUND_STREAMS=1"};
  if (capture) launch.env.push_back("VELNOR_SOUND_CAPTURE=" + cap);
  vtest::Run run = vtest::Play(g, launch);
  SoundRun r;
  r.code = run.exit_code;
  r.err = run.err;
  r.log = run.log;
  if (capture) audiotest::ReadWav16(cap, &r.mixed);
  return r;
}

// Mono 16-bit PCM at 44100 Hz in a WAV header.
void AddWav(const vtest::Game& g, const std::string& name, const std::vector<int16_t>& mono) {
  vtest::WriteFile(g, name, WavBytes(1, 44100, 16, Pcm16Bytes(mono)));
}

// Streams still playing at the end, as velnor lists them (VELNOR_SOUND_STREAMS).
std::vector<std::string> LiveStreams(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  std::string line;
  // A stream line is live unless it carries status=0.
  while (std::getline(in, line))
    if (line.rfind("stream ", 0) == 0 && line.find("status=0") == std::string::npos) out.push_back(line);
  return out;
}

TEST(SoundBuiltins, MusicWithTheSameNamesKeepsPlayingWithoutRestart) {
  vtest::Game g = vtest::MakeGame("music_same");
  std::vector<int16_t> pat = Pattern(44100, 1, 1);
  AddWav(g, "pat.wav", pat);
  // The second call names the same file in another case, with an extra argument 0; the single
  // stream expected shows it is taken as the music already playing.
  SoundRun r = RunScript(g, R"(
  push_s "bgm\\pat"
  bcall music 1
  pop
  push_i 500
  bcall wait 1
  pop
  push_i 0
  push_s "PAT.WAV"
  bcall music 2
  pop
  push_i 900
  bcall wait 1
  pop
  bcall music_stat 0
  push_s "stat"
  bcall debugout 2
  pop
)",
                         true);
  EXPECT_EQ(r.code, 0) << r.err;
  // 500 + 900 ms of waiting outlast the one-second pattern.
  EXPECT_EQ(r.log, "stat -1 \n") << "a looping file that has played through once";
  std::vector<std::string> live = LiveStreams(r.err);
  ASSERT_EQ(live.size(), 1u) << r.err;
  EXPECT_NE(live[0].find("stream pat.wav loop= volume=650 repeat=-1"), std::string::npos) << live[0];
  // The mixed output is the pattern, unbroken across the second call.
  int32_t gain = snd::GainQ15(snd::VolumeToAttenuation(650, 1000));
  std::vector<int16_t> want;
  for (int16_t v : pat) want.push_back(static_cast<int16_t>((v * gain) >> 15));
  std::vector<int16_t> left = audiotest::Channel(r.mixed, 2, 0);
  size_t start = 0;
  while (start < left.size() && left[start] == 0) ++start;
  ASSERT_GT(left.size(), start + 44100);
  std::vector<int16_t> one_second(left.begin() + static_cast<long>(start), left.begin() + static_cast<long>(start) + 44100);
  EXPECT_TRUE(one_second == want) << "the stream starts at its beginning and plays on unbroken";
}

// A loop file of another rate and channel count than its intro plays on,
// converted to the intro's format: 22050 Hz stereo becomes 44100 Hz mono
// (the mean of both sides, every second frame halfway between two), joined
// to the intro without a gap.
TEST(SoundBuiltins, ALoopFileOfAnotherFormatIsConvertedAndPlaysOn) {
  vtest::Game g = vtest::MakeGame("music_convert");
  std::vector<int16_t> intro = Pattern(30000, 1, 1);
  AddWav(g, "intro.wav", intro);
  // 20000 interleaved samples; mixed down at 22050 Hz they make 10000 mono values.
  std::vector<int16_t> loop = Pattern(10000, 2, 2);  // 10000 stereo frames
  vtest::WriteFile(g, "loop.wav", WavBytes(2, 22050, 16, Pcm16Bytes(loop)));
  SoundRun r = RunScript(g, R"(
  push_s "loop"
  push_s "intro"
  bcall music_loopfile 2
  pop
  push_i 2000
  bcall wait 1
  pop
)",
                         true);
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<int32_t> mono;  // the loop mixed down, at 22050 Hz
  for (size_t i = 0; i < loop.size(); i += 2) mono.push_back((int32_t{loop[i]} + loop[i + 1]) / 2);
  std::vector<int16_t> want = intro;
  // Two passes give 30000 + 40000 samples; only the first 60000 are compared, covering the intro
  // and one and a half loops within the 2-second wait.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < mono.size(); ++i) {
      int32_t next = i + 1 < mono.size() ? mono[i + 1] : mono[0];  // the loop runs on into itself
      want.push_back(static_cast<int16_t>(mono[i]));
      // Each value is followed by the midpoint to the next one, doubling the rate.
      want.push_back(static_cast<int16_t>(mono[i] + (next - mono[i]) / 2));
    }
  int32_t gain = snd::GainQ15(snd::VolumeToAttenuation(650, 1000));
  for (int16_t& v : want) v = static_cast<int16_t>((v * gain) >> 15);
  std::vector<int16_t> left = audiotest::Channel(r.mixed, 2, 0);
  size_t start = 0;
  while (start < left.size() && left[start] == 0) ++start;
  ASSERT_GE(left.size(), start + 60000) << "the music fell silent";
  std::vector<int16_t> got(left.begin() + static_cast<long>(start), left.begin() + static_cast<long>(start) + 60000);
  want.resize(60000);
  EXPECT_TRUE(got == want) << "intro, then the converted loop, sample by sample";
}

TEST(SoundBuiltins, VoicesPlaceholderSkipAndOptions) {
  vtest::Game g = vtest::MakeGame("voices");
  AddWav(g, "long.wav", Pattern(88200, 1, 1));
  // Expected: the placeholder leaves voice_stat at 1 while the name reads the placeholder; in skip
  // mode 4, option 0 plays nothing and option 1 plays, and voice_wait returns with status 0.
  SoundRun r = RunScript(g, R"(
  push_s "long"
  bcall voice_direct 1
  pop
  push_i 300
  bcall wait 1
  pop
  push_s "##NW##"
  bcall voice 1
  pop
  bcall voice_stat 0
  push_s "placeholder"
  bcall debugout 2
  pop
  bcall voice_get_fn 0
  push_s "name"
  bcall debugout 2
  pop
  bcall skip_mode_4 0
  pop
  push_s "long"
  bcall voice 1
  pop
  bcall voice_stat 0
  push_s "skipping, option 0"
  bcall debugout 2
  pop
  push_i 1
  push_s "long"
  bcall voice 2
  pop
  bcall voice_stat 0
  push_s "skipping, option 1"
  bcall debugout 2
  pop
  bcall voice_wait 0
  pop
  bcall voice_stat 0
  push_s "after wait while skipping"
  bcall debugout 2
  pop
)");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.log,
            "placeholder 1 \n"
            "name ##NW## \n"
            "skipping, option 0 0 \n"
            "skipping, option 1 1 \n"
            "after wait while skipping 0 \n");
}

TEST(SoundBuiltins, NumberedChannelOutOfRangeIsAnErrorAndPlaysNothing) {
  vtest::Game g = vtest::MakeGame("voice_ch");
  AddWav(g, "long.wav", Pattern(88200, 1, 1));
  // Channels 20 and -1 are rejected with the range error; only channel 19 plays, so one stream is
  // live and its name reads back.
  SoundRun r = RunScript(g, R"(
  push_s "long"
  push_i 20
  bcall voice_ch 2
  pop
  push_s "long"
  push_i -1
  bcall sound_ch 2
  pop
  push_s "long"
  push_i 19
  bcall voice_ch 2
  pop
  push_i 19
  bcall voice_ch_stat 1
  push_s "ch19"
  bcall debugout 2
  pop
  push_i 19
  bcall voice_ch_get_fn 1
  push_s "name"
  bcall debugout 2
  pop
)");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.log.find("voice_ch : chは0～20です"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("sound_ch : chは0～20です"), std::string::npos) << r.log;
  EXPECT_NE(r.err.find("voice_ch : chは0～20です"), std::string::npos) << "shown in a box";
  EXPECT_NE(r.log.find("ch19 1 \nname long \n"), std::string::npos) << r.log;
  EXPECT_EQ(LiveStreams(r.err).size(), 1u) << r.err;
}

TEST(SoundBuiltins, SlotVolumeRules) {
  vtest::Game g = vtest::MakeGame("slots");
  for (const char* name : {"a.wav", "a2.wav", "b.wav", "b2.wav", "c.wav"}) AddWav(g, name, Pattern(88200, 1, 1));
  // Effects master 650: a relative volume v plays at 650 * v / 1000.
  SoundRun r = RunScript(g, R"(
  push_i 300
  bcall sound_vol 1
  pop
  push_i 300
  bcall sound2_vol 1
  pop
  push_i 1
  push_s "a"
  bcall sound 2
  pop
  push_i 1
  push_s "b"
  bcall sound2 2
  pop
  push_i 500
  bcall sound_vol 1
  pop
  push_i 500
  bcall sound2_vol 1
  pop
  push_i 1
  push_s "c"
  bcall sound3 2
  pop
  push_i 200
  bcall wait 1
  pop
  push_i 1
  push_s "a2"
  bcall sound 2
  pop
  push_i 1
  push_s "b2"
  bcall sound2 2
  pop
  bcall sound_get_fn 0
  bcall sound_is_loop 0
  push_s "slot 1"
  bcall debugout 3
  pop
  push_s "missing"
  bcall sound4 1
  pop
  bcall sound4_get_fn 0
  bcall sound4_is_loop 0
  push_s "slot 4"
  bcall debugout 3
  pop
)");
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> live = LiveStreams(r.err);
  ASSERT_EQ(live.size(), 3u) << r.err;
  // Newest first: b2 (slot 2 returned to full level), a2 (slot 1 kept 500),
  // c (slot 3, untouched).
  EXPECT_NE(live[0].find("stream b2.wav loop= volume=650"), std::string::npos) << live[0];
  // 325 is 650 * 500 / 1000.
  EXPECT_NE(live[1].find("stream a2.wav loop= volume=325"), std::string::npos) << live[1];
  EXPECT_NE(live[2].find("stream c.wav loop= volume=650"), std::string::npos) << live[2];
  // debugout prints the label, then the loop flag, then the file name; the missing file leaves
  // slot 4 with flag 0 and an empty name.
  EXPECT_NE(r.log.find("slot 1 1 a2.wav \n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("sound4 : ファイル[missing]が存在しません"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("slot 4 0  \n"), std::string::npos) << r.log;
}

TEST(SoundBuiltins, FadeOutWaitWaitsUnlessSkipping) {
  vtest::Game g = vtest::MakeGame("fadeout_wait");
  AddWav(g, "tone.wav", Pattern(44100, 1, 1));
  // Fades out with waiting twice, once at normal speed and once after skip_mode_4; the get_time
  // stamps around each call show how long it blocked.
  SoundRun r = RunScript(g, R"(
  push_s "tone"
  bcall music 1
  pop
  bcall get_time 0
  push_s "t"
  bcall debugout 2
  pop
  push_i 400
  bcall music_fadeout_wait 1
  pop
  bcall get_time 0
  push_s "t"
  bcall debugout 2
  pop
  push_s "tone"
  bcall music 1
  pop
  bcall skip_mode_4 0
  pop
  bcall get_time 0
  push_s "t"
  bcall debugout 2
  pop
  push_i 1000
  bcall music_fadeout_wait 1
  pop
  bcall get_time 0
  push_s "t"
  bcall debugout 2
  pop
  bcall music_stat 0
  push_s "stat"
  bcall debugout 2
  pop
)");
  EXPECT_EQ(r.code, 0) << r.err;
  int t[4];
  // The four times must be followed by stat 0, or the parse fails.
  ASSERT_EQ(std::sscanf(r.log.c_str(), "t %d \nt %d \nt %d \nt %d \nstat 0 \n", &t[0], &t[1], &t[2], &t[3]), 4) << r.log;
  EXPECT_GE(t[1] - t[0], 400);
  EXPECT_LT(t[3] - t[2], 1000) << "no wait while skipping";
  EXPECT_TRUE(LiveStreams(r.err).empty()) << r.err;
}

TEST(SoundBuiltins, UnreadableFileIsReportedByTheStreamingThreadWhichGoesOn) {
  vtest::Game g = vtest::MakeGame("unreadable");
  // 3000 filler bytes under an Ogg name.
  vtest::WriteFile(g, "junk.ogg", std::string(3000, '\x5A'));
  AddWav(g, "se.wav", Pattern(44100, 1, 1));
  SoundRun r = RunScript(g, R"(
  push_s "junk"
  bcall music 1
  pop
  push_i 400
  bcall wait 1
  pop
  bcall music_stat 0
  push_s "music"
  bcall debugout 2
  pop
  push_s "se"
  bcall sound 1
  pop
  push_i 300
  bcall wait 1
  pop
  bcall sound_stat 0
  push_s "sound"
  bcall debugout 2
  pop
)",
                         true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("ファイル[junk.ogg]が発見できませんでした。"), std::string::npos) << r.err;
  // The music slot reports 0 while the effect started after it still plays, and the capture shows
  // it was mixed.
  EXPECT_EQ(r.log, "music 0 \nsound 1 \n");
  std::vector<int16_t> left = audiotest::Channel(r.mixed, 2, 0);
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](int16_t v) { return v != 0; })) << "the effect was heard";
}

}  // namespace
