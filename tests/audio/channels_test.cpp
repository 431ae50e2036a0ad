// The sound channels without scripts: the save block and the restore after a
// load, the reset and its keep-playing request, master volumes and switches.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/channels.h"
#include "audio/engine.h"
#include "tests/audio/fixtures.h"

namespace {

using namespace audiotest;

class Channels : public ManualEngine {
 protected:
  void SetUp() override {
    ManualEngine::SetUp();
    snd::SetSoundSettings(snd::SoundSettings());
    snd::BeginRun();
    for (const char* name : {"bgm.wav", "intro.wav", "se.wav", "se_loop.wav", "once.wav"})
      WriteWav16(name, 1, 44100, Sine(44100, 1, 440, 44100));
  }
  snd::StreamInfo Info(int32_t id) {
    snd::StreamInfo i;
    snd::GetStreamInfo(id, &i);
    return i;
  }
  int32_t Get(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  ScratchFolder dir_;
};

// PlayMusic is given data\intro.ogg, yet the block must hold intro.wav, so the stored name is that
// of the file found in the scratch folder.
TEST_F(Channels, SaveBlockHoldsMusicAndLoopingSlotsAndRestoreReplaysThem) {
  snd::SoundState& st = snd::Sound();
  st.music.oneshot = 800;
  snd::PlayMusic("data\\intro.ogg", "bgm", 1);
  st.slot[0].oneshot = 400;
  snd::PlaySlot(0, "se", "se_loop", 1);
  snd::PlaySlot(1, "once", "", 0);  // not looping: not stored
  st.voice.relative = 700;
  uint8_t block[snd::kSoundStateSize];
  snd::FillSoundState(block);
  // Layout as checked here: music names at 0 and 256, slot 0 names at 512 and 640, the next slot's
  // first byte at 768, and integers at 1536 (music oneshot), 1544 (1 for looping music), 1568
  // (voice relative), 1672 (slot 0 oneshot) and 1676.
  EXPECT_STREQ(reinterpret_cast<char*>(block), "intro.wav");
  EXPECT_STREQ(reinterpret_cast<char*>(block + 256), "bgm.wav");
  EXPECT_STREQ(reinterpret_cast<char*>(block + 512), "se.wav");
  EXPECT_STREQ(reinterpret_cast<char*>(block + 640), "se_loop.wav");
  EXPECT_EQ(block[768], 0) << "slot 2 does not loop";
  EXPECT_EQ(Get(block + 1536), 800);
  EXPECT_EQ(Get(block + 1544), 1);
  EXPECT_EQ(Get(block + 1568), 700);
  EXPECT_EQ(Get(block + 1672), 400);
  EXPECT_EQ(Get(block + 1676), 1000);

  // The reset empties the stream table, so every stream seen below must come from
  // RestoreSoundState.
  snd::BeginRun();
  EXPECT_EQ(snd::StreamCount(), 0);
  snd::RestoreSoundState(block);
  snd::StreamInfo music = Info(st.music.id), slot = Info(st.slot[0].id);
  EXPECT_EQ(music.file, "intro.wav");
  EXPECT_EQ(music.loop_file, "bgm.wav");
  // 650 * 800 / 1000 = 520: the restored music plays at the stored 800 thousandths of 650.
  EXPECT_EQ(music.volume, 650 * 800 / 1000);
  EXPECT_EQ(slot.file, "se.wav");
  EXPECT_EQ(slot.loop_file, "se_loop.wav");
  // The restored slot loops forever (-1), and slot 1, saved with an empty name, gets no stream.
  EXPECT_EQ(slot.loop, -1);
  EXPECT_EQ(slot.volume, 650 * 400 / 1000);
  EXPECT_EQ(st.slot[1].id, 0);
  EXPECT_EQ(st.voice.relative, 700);
}

TEST_F(Channels, ResetStopsEverythingUnlessAskedToKeepPlaying) {
  snd::PlayMusic("bgm", "", 1);
  snd::Sound().music.saved_file = "bgm.wav";
  int32_t id = snd::Sound().music.id;
  // The request holds for one reset only: the first BeginRun keeps the stream and the music file,
  // the second stops all and clears the file and its saved name.
  snd::KeepSoundPlaying();
  snd::BeginRun();
  EXPECT_EQ(snd::StreamStatus(id), 1);
  EXPECT_EQ(snd::Sound().music.file, "bgm.wav");
  snd::BeginRun();
  EXPECT_EQ(snd::StreamCount(), 0);
  EXPECT_EQ(snd::Sound().music.file, "");
  EXPECT_EQ(snd::Sound().music.saved_file, "");
}

TEST_F(Channels, MasterVolumesAndSwitchesApplyToPlayingSounds) {
  snd::SoundState& st = snd::Sound();
  snd::PlayMusic("bgm", "", 1);
  snd::PlaySlot(0, "se", "", 1);
  st.music.relative = 500;
  snd::MasterVolumeChanged(snd::Master::kMusic, 800);
  // 800 * 500 / 1000 = 400: the master level is scaled by the channel's relative 500.
  EXPECT_EQ(Info(st.music.id).volume, 400);
  snd::MasterVolumeChanged(snd::Master::kEffect, 100);
  EXPECT_EQ(Info(st.slot[0].id).volume, 100);

  // Effects off: the slots stop. Music off and on again: it starts anew.
  snd::SoundSettings s = snd::CurrentSoundSettings();
  s.play_sound = false;
  snd::SetSoundSettings(s);
  snd::SwitchesChanged();
  EXPECT_EQ(st.slot[0].id, 0);
  // Stopping the music and naming its file by hand gives a channel with a file but no stream,
  // which SwitchesChanged must start again.
  snd::StopMusic();
  st.music.file = "bgm.wav";
  snd::SwitchesChanged();
  EXPECT_EQ(Info(st.music.id).file, "bgm.wav");
  // 650 * 500 / 1000 = 325: the relative 500 set above, applied to 650 rather than to the 800
  // passed earlier.
  EXPECT_EQ(Info(st.music.id).volume, 650 * 500 / 1000);
  EXPECT_FALSE(snd::EffectsEnabled());
}

TEST_F(Channels, MissingMusicKeepsTheOldMusicPlaying) {
  snd::PlayMusic("bgm", "", 1);
  int32_t id = snd::Sound().music.id;
  // A missing intro, and a missing loop with an existing intro, both leave the old id, its status
  // 1 and the music file as they were.
  snd::PlayMusic("nothing", "", 1);
  snd::PlayMusic("bgm", "nothing_loop", 1);
  EXPECT_EQ(snd::Sound().music.id, id);
  EXPECT_EQ(snd::StreamStatus(id), 1);
  EXPECT_EQ(snd::Sound().music.file, "bgm.wav");
}

}  // namespace
