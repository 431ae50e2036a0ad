// The streaming engine with the manual device: volumes, joins of intro and
// loop files and of queued files checked sample by sample, end and stop
// times, pause, fades, fast voice playback and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/device.h"
#include "audio/engine.h"
#include "audio/stream.h"
#include "tests/audio/fixtures.h"

namespace {

using namespace audiotest;
using snd::StreamInfo;

// Sample rate of the test files; the sample-exact checks expect one file sample per output frame
// at this rate.
constexpr int kRate = 44100;

TEST(VolumeToAttenuation, ConvertsLinearVolumesToHundredthsOfADecibel) {
  struct Case {
    int v, full, want;
  } cases[] = {
      {0, 1000, -10000}, {500, 1000, -602}, {1000, 1000, 0},   {2000, 1000, 0},     {100, 1000, -2000},
      {1, 1000, -6000},  {-5, 1000, -10000}, {500, 0, 0},      {1, 100000, -10000}, {900, 1000, -91},
  };
  // 2000 * log10(v / full), truncated toward zero: 500 gives -602.06 and so -602, 900 gives -91.5
  // and so -91, 100 gives -2000; at or above full it is 0, at or below zero it is -10000, the
  // floor also for 1/100000, and a full of 0 gives 0.
  for (const Case& c : cases) EXPECT_EQ(snd::VolumeToAttenuation(c.v, c.full), c.want) << c.v << "/" << c.full;
}

class Engine : public ManualEngine {
 protected:
  StreamInfo Info(int32_t id) {
    StreamInfo i;
    snd::GetStreamInfo(id, &i);
    return i;
  }
};

TEST_F(Engine, RepeatedVolumeReachesTheDeviceOneHundredthLower) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, kRate, Sine(kRate, 1, 440, kRate));
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(10);
  // Full volume is 0 attenuation.
  EXPECT_EQ(Info(id).device_volume, 0);
  // Each repeat of the same volume moves the device value by one and the next moves it back: 500
  // gives -602, -603, -602; 0 gives -10000 then -9999.
  const int sequence[][2] = {{500, -602}, {500, -603}, {500, -602}, {0, -10000}, {0, -9999}};
  for (const auto& step : sequence) {
    snd::StreamSetVolume(id, step[0]);
    Play(100);
    EXPECT_EQ(Info(id).device_volume, step[1]) << "volume " << step[0];
  }
}

TEST_F(Engine, IntroThenLoopFileJoinSampleExactly) {
  ScratchFolder dir;
  std::vector<int16_t> intro = Pattern(30000, 1, 1), body = Pattern(20000, 1, 2);
  WriteWav16("intro.wav", 1, kRate, intro);
  WriteWav16("body.wav", 1, kRate, body);
  // The names differ in case from the files written, and must still open.
  int32_t id = snd::StreamPlay("INTRO.WAV", "Body.wav", 1000, true);
  Play(1000);
  // 50000 frames (1134 ms) are intro and body once: not yet ended.
  EXPECT_EQ(snd::StreamStatus(id), 1);
  Play(300);
  // By 1300 ms the first pass (1134 ms) is over, so status is -1.
  EXPECT_EQ(snd::StreamStatus(id), -1);
  Play(1700);
  std::vector<int16_t> want = intro;
  std::vector<int16_t> loops = Repeat(body, 6);
  want.insert(want.end(), loops.begin(), loops.end());
  std::vector<int16_t> got = TakeLeft();
  // 3000 ms in all is 132300 frames; 30000 intro frames plus six bodies of 20000 (150000) cover
  // it.
  ASSERT_GE(got.size(), 132300u);
  got.resize(132300);
  want.resize(132300);
  EXPECT_TRUE(got == want);
  EXPECT_TRUE(Info(id).in_loop);
}

TEST_F(Engine, QueuedOnceOnlyFileFollowsTheLoopThenTheStreamRetires) {
  ScratchFolder dir;
  std::vector<int16_t> a = Pattern(20000, 1, 1), b = Pattern(15000, 1, 2);
  WriteWav16("a.wav", 1, kRate, a);
  WriteWav16("b.wav", 1, kRate, b);
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(300);
  // Queued after 300 ms, while the 20000-frame file (about 454 ms) is looping.
  snd::StreamQueue(id, "b.wav", "", false);
  Play(3000);
  EXPECT_EQ(snd::StreamCount(), 0);
  std::vector<int16_t> got = TakeLeft();
  // The first 100 samples of b mark where it begins.
  long join = Find(got, std::vector<int16_t>(b.begin(), b.begin() + 100));
  ASSERT_GT(join, 0);
  ASSERT_EQ(join % 20000, 0) << "the queued file starts where a pass of the first one ends";
  std::vector<int16_t> want = Repeat(a, static_cast<int>(join / 20000));
  want.insert(want.end(), b.begin(), b.end());
  std::vector<int16_t> head(got.begin(), got.begin() + static_cast<long>(want.size()));
  EXPECT_TRUE(head == want);
  // After b the queued once-only file ends, and only silence follows.
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(want.size()), got.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(Engine, LoopingStreamEndsAfterItsFirstPassAndClearEndedWaitsForTheNext) {
  ScratchFolder dir;
  // At 44100 Hz 22050 frames last 500 ms, so the status turns -1 between 400 and 600 ms.
  WriteWav16("a.wav", 1, kRate, Pattern(22050, 1, 1));  // 500 ms
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(400);
  EXPECT_EQ(snd::StreamStatus(id), 1);
  Play(200);
  EXPECT_EQ(snd::StreamStatus(id), -1);
  // The reader runs ahead of playback, so the next end it meets (and marks)
  // lies about as far ahead as the buffer is filled.
  snd::StreamClearEnded(id);
  Play(200);
  // ClearEnded puts the status back to 1 until the next end is marked.
  EXPECT_EQ(snd::StreamStatus(id), 1);
  Play(3500);
  EXPECT_EQ(snd::StreamStatus(id), -1);
}

TEST_F(Engine, OnceOnlyStreamRetiresWhenItsAudioHasPlayed) {
  ScratchFolder dir;
  std::vector<int16_t> a = Pattern(44100, 1, 1);
  WriteWav16("a.wav", 1, kRate, a);
  int32_t id = snd::StreamPlay("a.wav", "", 1000, false);
  Play(900);
  // A 1 s file: still playing at 900 ms and retired by 1200 ms, with the file followed by silence
  // in the output.
  EXPECT_EQ(snd::StreamStatus(id), 1);
  Play(300);
  EXPECT_EQ(snd::StreamStatus(id), 0);
  EXPECT_EQ(snd::StreamCount(), 0);
  std::vector<int16_t> got = TakeLeft();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 44100, got.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(Engine, PauseStopsTheBufferAndResumeContinuesWhereItStopped) {
  ScratchFolder dir;
  std::vector<int16_t> a = Pattern(88200, 1, 1);
  WriteWav16("a.wav", 1, kRate, a);
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(300);
  snd::StreamPause(id);
  snd::StreamPause(id);  // already pausing: no second request
  Play(500);
  // -1 once the pause has taken effect; 0 again after resume.
  EXPECT_EQ(Info(id).pause_state, -1);
  std::vector<int16_t> before = TakeLeft();
  EXPECT_EQ(before.back(), 0) << "silent while paused";
  snd::StreamResume(id);
  Play(500);
  EXPECT_EQ(Info(id).pause_state, 0);
  std::vector<int16_t> all = before;
  std::vector<int16_t> after = TakeLeft();
  all.insert(all.end(), after.begin(), after.end());
  // With silence dropped, before and after must join into the start of the file, nothing skipped
  // or repeated.
  all.erase(std::remove(all.begin(), all.end(), 0), all.end());
  ASSERT_GT(all.size(), 30000u);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), a.begin()));
}

TEST_F(Engine, StreamPausedPastItsStopTimeIsRetiredWhileStillPaused) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, kRate, Pattern(44100, 1, 1));
  int32_t id = snd::StreamPlay("a.wav", "", 1000, false);
  Play(500);
  // A once-only stream has a stop time once playing, and pausing does not hold it back: present at
  // 900 ms, gone by 1200 ms.
  ASSERT_NE(Info(id).stop_time, snd::kNoTime);
  snd::StreamPause(id);
  Play(400);
  EXPECT_EQ(snd::StreamStatus(id), 1);
  Play(300);
  EXPECT_EQ(snd::StreamCount(), 0);
}

TEST_F(Engine, FadeMovesTheVolumeOnEveryPassAndFadeOutStopRetires) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, kRate, Sine(kRate, 1, 440, kRate));
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(100);
  snd::StreamFade(id, 0, 1000);
  Play(500);  // passes at 0, 100, ..., 400 ms into the fade
  // 1000 to 0 over 1000 ms: at the pass 400 ms in, 1000 - 1000 * 400 / 1000 = 600.
  EXPECT_EQ(Info(id).volume, 600);
  EXPECT_EQ(Info(id).device_volume, snd::VolumeToAttenuation(600, 1000));
  Play(700);
  // 1300 ms into the 1000 ms fade, it has reached 0, -10000 at the device.
  EXPECT_EQ(Info(id).volume, 0);
  EXPECT_EQ(Info(id).device_volume, -10000);
  EXPECT_NE(snd::StreamStatus(id), 0) << "a plain fade keeps the stream";
  snd::StreamFadeOutStop(id, 0, 300);
  Play(200);
  // A 300 ms fade-out still holds the stream at 200 ms and retires it by 400 ms.
  EXPECT_NE(snd::StreamStatus(id), 0);
  Play(200);
  EXPECT_EQ(snd::StreamCount(), 0);
}

TEST_F(Engine, FadeOutStopWithoutDurationRetiresOnTheNextPass) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, kRate, Sine(kRate, 1, 440, kRate));
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(100);
  snd::StreamFadeOutStop(id, 0, 0);
  // With no duration the status is 0 at once; the table entry is gone after the next pass.
  EXPECT_EQ(snd::StreamStatus(id), 0);
  Play(10);
  EXPECT_EQ(snd::StreamCount(), 0);
}

TEST_F(Engine, VolumePanAndFrequencyReachTheDevice) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, 22050, Pattern(22050, 1, 1));
  // The pan applies to the next stream started.
  snd::SetNextStreamPan(10000);
  int32_t id = snd::StreamPlay("a.wav", "", 1000, true);
  Play(100);
  EXPECT_EQ(Info(id).device_pan, 10000);
  std::vector<int16_t> stereo = mixed_;
  std::vector<int16_t> left = Channel(stereo, 2, 0), right = Channel(stereo, 2, 1);
  EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](int16_t v) { return v == 0; })) << "panned right";
  EXPECT_EQ(right[0], Pattern(1, 1, 1)[0]);
  // At 22050 Hz each source sample fills two output frames, so right[2] is the second sample.
  EXPECT_EQ(right[2], Pattern(2, 1, 1)[1]) << "22050 Hz plays at half speed";
  snd::StreamSetPan(id, 0);
  snd::StreamSetFrequency(id, 44100);
  Play(100);
  // Both changes reach the device within the next 100 ms.
  EXPECT_EQ(Info(id).device_frequency, 44100u);
  EXPECT_EQ(Info(id).device_pan, 0);
  // The one-shot pan went to the first stream only.
  int32_t second = snd::StreamPlay("a.wav", "", 1000, true);
  Play(100);
  EXPECT_EQ(Info(second).device_pan, 0);
}

TEST_F(Engine, LockFailureRetiresTheStream) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, kRate, Sine(kRate, 1, 440, kRate));
  // With lock failure simulated, the stream is gone from the table within 10 ms of play.
  snd::SimulateLockFailure(true);
  snd::StreamPlay("a.wav", "", 1000, true);
  Play(10);
  EXPECT_EQ(snd::StreamCount(), 0);
}

TEST_F(Engine, StopAllStreamsEmptiesTheTable) {
  ScratchFolder dir;
  WriteWav16("a.wav", 1, kRate, Sine(kRate, 1, 440, kRate));
  int32_t a = snd::StreamPlay("a.wav", "", 1000, true);
  Play(100);
  // b is started with no play in between, and StopAllStreams removes it along with a.
  int32_t b = snd::StreamPlay("a.wav", "", 1000, true);
  snd::StopAllStreams();
  EXPECT_EQ(snd::StreamCount(), 0);
  EXPECT_EQ(snd::StreamStatus(a), 0);
  EXPECT_GT(b, a) << "ids are never reused";
  EXPECT_EQ(snd::BufferCount(), 1) << "only the keep-alive buffer is left";
}

// Fast voice playback halves the duration and keeps the pitch.
TEST_F(Engine, FastVoiceHalvesTheDurationAndKeepsThePitch) {
  ScratchFolder dir;
  // Two seconds of a 441 Hz tone.
  WriteWav16("v.wav", 1, kRate, Sine(2 * kRate, 1, 441, kRate));
  snd::SetNextStreamFastVoice();
  int32_t id = snd::StreamPlay("v.wav", "", 1000, false);
  EXPECT_TRUE(Info(id).fast_voice);
  Play(1400);
  EXPECT_EQ(snd::StreamCount(), 0);
  std::vector<int16_t> got = TakeLeft();
  long last = static_cast<long>(got.size()) - 1;
  while (last > 0 && got[static_cast<size_t>(last)] == 0) --last;
  // The last non-zero sample lies within 5% of 44100 frames, half of the 2 s.
  EXPECT_NEAR(static_cast<double>(last), kRate, kRate * 0.05);
  int crossings = 0;
  for (long i = 1; i <= last; ++i) crossings += got[static_cast<size_t>(i - 1)] >= 0 && got[static_cast<size_t>(i)] < 0;
  // Downward zero crossings per second over the kept audio stay within 5% of 441.
  EXPECT_NEAR(crossings * static_cast<double>(kRate) / last, 441, 441 * 0.05);
}

TEST(FastVoice, KeepsEveryOtherStretchBetweenCutPoints) {
  // A ramp never crosses zero downwards, so every cut point is 256.
  std::vector<int16_t> ramp(10000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
  std::vector<uint8_t> bytes(ramp.size() * 2);
  std::memcpy(bytes.data(), ramp.data(), bytes.size());
  snd::ShortenForFastVoice(&bytes);
  std::vector<int16_t> want;
  // Stretches starting at odd multiples of 256 are kept: 256 to 511, 768 to 1023, up to 9472 to
  // 9727, which makes 19 stretches of 256 samples.
  for (int k = 1; k * 256 <= 9472; k += 2)
    for (int i = 0; i < 256; ++i) want.push_back(static_cast<int16_t>(k * 256 + i));
  ASSERT_EQ(bytes.size(), want.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), want.data(), bytes.size()), 0);

  // Short data is left alone: under 1024 bytes, and at exactly 512 samples
  // nothing is kept.
  for (size_t n : {100u, 512u}) {
    std::vector<uint8_t> small(n * 2, 7);
    snd::ShortenForFastVoice(&small);
    EXPECT_EQ(small.size(), n * 2);
  }
}

TEST(FastVoice, CutsAtTheSteepestDownwardZeroCrossing) {
  std::vector<int16_t> s(1200, 100);
  // Two downward crossings, with drops of 60 and 1800.
  s[300] = 50, s[301] = -10;   // a drop of 60
  s[400] = 900, s[401] = -900;  // the steepest: the cut falls after 400
  std::vector<uint8_t> bytes(s.size() * 2);
  std::memcpy(bytes.data(), s.data(), bytes.size());
  snd::ShortenForFastVoice(&bytes);
  // Skip 0..400, keep from 401 up to the next cut (256 further, no crossing).
  ASSERT_EQ(bytes.size(), 256u * 2);
  int16_t first;
  std::memcpy(&first, bytes.data(), 2);
  // The kept data begins with s[401].
  EXPECT_EQ(first, -900);
}

}  // namespace
