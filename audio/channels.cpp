// The sound channels: file-name resolution, playing music, effect slots and
// voices through the engine, the user's masters and switches, the reset of
// every run and the sound state kept in saves.
#include "audio/channels.h"

#include <cstdio>
#include <cstring>

#include "audio/engine.h"
#include "base/bytes.h"
#include "base/log.h"
#include "base/run_mode.h"
#include "config/config.h"
#include "fs/fs.h"
#include "platform/cp932.h"
#include "runtime/error.h"
#include "runtime/value.h"
#include "runtime/vm.h"

namespace snd {
namespace {

// Checked by PlayMusic and PlaySlot: while the VM's skip state has no_draw set, they record the
// names but start no stream.
bool FastSkip() { return rt::g_vm.skip.no_draw; }

// Scales a per-mille volume by a master. Master 650 and volume 500 give 650*500/1000 = 325. The
// 64-bit product keeps large inputs from overflowing int before the division.
int Scaled(int master, int volume) { return static_cast<int>(static_cast<int64_t>(master) * volume / 1000); }

bool SameName(const std::string& a, const std::string& b) { return rt::CompareText(a.c_str(), b.c_str()) == 0; }

bool IsNoVoice(const char* name) {
  static const char kTag[] = "##nw##";
  // Seven characters are compared, so the tag's terminating zero is included. The name must be
  // exactly "##nw##", with letters in either case. The first mismatch returns, so a shorter name
  // is never read past its own terminator.
  for (int i = 0; i < 7; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTag[i]) return false;
  }
  return true;
}

// A channel id of 0 is stored for "no stream"; any id whose StreamStatus is zero counts as
// finished.
bool Alive(int32_t id) { return StreamStatus(id) != 0; }

// Clears only the names of the playing music; BeginRun clears the saved_ names separately.
void ClearMusicNames() {
  MusicChannel& m = Sound().music;
  m.file.clear();
  m.loop_file.clear();
}

// Puts a CP932 text into a fixed field, zero-terminated, cut on a character
// boundary.
void PutText(uint8_t* field, size_t size, const std::string& text) {
  size_t n = 0;
  for (const char* p = text.c_str(); *p;) {
    int len = plat::CharLen(p);
    // A character is taken only if it and the terminator still fit. With size 256 at most 255
    // bytes are kept, and a two-byte character that would end on byte 255 is dropped whole. No
    // terminator is written, so the field must already be zeroed, as FillSoundState's memset does.
    if (n + static_cast<size_t>(len) >= size) break;
    n += static_cast<size_t>(len);
    p += len;
  }
  std::memcpy(field, text.data(), n);
}

std::string GetText(const uint8_t* field, size_t size) {
  // Stops at the first zero or after size bytes, so a field with no terminator yields exactly size
  // bytes.
  size_t n = 0;
  while (n < size && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Layout of the save block: music file and loop file take 256 bytes each. Four slots of 256 bytes
// each (128 for the file, 128 for the loop file) run from 512 to 1536, followed by 32-bit values.
constexpr size_t kMusicFile = 0, kMusicLoopFile = 256, kSlotFiles = 512, kSlotStride = 256;
constexpr size_t kMusicVolume = 1536, kMusicLoop = 1544, kVoiceVolume = 1568, kSlotVolumes = 1672;

}  // namespace

SoundState& Sound() {
  // Created on first use and never deleted.
  static SoundState* state = new SoundState;
  return *state;
}

const char* SlotName(int slot) {
  // slot must be in 0..kSlots-1.
  static const char* const kNames[kSlots] = {"sound", "sound2", "sound3", "sound4"};
  return kNames[slot];
}

// --- settings ---

SoundSettings LoadSoundSettings() {
  SoundSettings s;
  // Each value is the named setting, with the EnvInt result (itself with a literal default) as its
  // fallback.
  s.music_volume = cfg::SettingInt("MusicVolume", cfg::EnvInt("MUSICVOL", 650));
  s.voice_volume = cfg::SettingInt("VoiceVolume", cfg::EnvInt("VOICEVOL", 1000));
  s.sound_volume = cfg::SettingInt("SoundVolume", cfg::EnvInt("SOUNDVOL", 650));
  s.talk_male = cfg::SettingInt("TalkMale", cfg::EnvInt("ISTALKMALE", 1)) != 0;
  s.talk_female = cfg::SettingInt("TalkFemale", cfg::EnvInt("ISTALKFEMALE", 1)) != 0;
  s.play_music = cfg::SettingInt("PlayMusic", cfg::EnvInt("ISPLAYMUSIC", 1)) != 0;
  s.play_sound = cfg::SettingInt("PlaySound", cfg::EnvInt("ISPLAYSOUND", 1)) != 0;
  for (int i = 0; i < 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "VoiceSetupLvl%d", i);
    s.voice_level[i] = cfg::SettingInt(name, 1000);
  }
  return s;
}

static const SoundSettings& Settings() {
  SoundState& st = Sound();
  // Loaded lazily on first use. SetSoundSettings also marks it loaded, so values it sets are never
  // overwritten by a later load.
  if (!st.settings_loaded) {
    st.settings = LoadSoundSettings();
    st.settings_loaded = true;
  }
  return st.settings;
}

void SetSoundSettings(const SoundSettings& s) {
  Sound().settings = s;
  Sound().settings_loaded = true;
}

SoundSettings CurrentSoundSettings() { return Settings(); }

// With music switched off the master is 0, so new music still starts, silently, rather than not
// starting; effects, by contrast, are not started at all.
int MusicMaster() { return Settings().play_music ? Settings().music_volume : 0; }
int VoiceMaster() { return Settings().voice_volume; }
int EffectMaster() { return Settings().sound_volume; }
bool EffectsEnabled() { return Settings().play_sound && EffectMaster() != 0; }
bool MaleVoicesEnabled() { return VoiceMaster() != 0 && Settings().talk_male; }
bool FemaleVoicesEnabled() { return VoiceMaster() != 0 && Settings().talk_female; }

// Reapplies each channel's lasting relative volume under the new master; only music, the voice and
// the four slots are rescaled here.
void MasterVolumeChanged(Master which, int new_master) {
  SoundState& st = Sound();
  switch (which) {
    case Master::kMusic: StreamSetVolume(st.music.id, Scaled(new_master, st.music.relative)); break;
    case Master::kVoice: StreamSetVolume(st.voice.id, Scaled(new_master, st.voice.relative)); break;
    case Master::kEffect:
      for (SlotChannel& s : st.slot) StreamSetVolume(s.id, Scaled(new_master, s.relative));
      break;
  }
}

void SwitchesChanged() {
  SoundState& st = Sound();
  if (AudioInit() != 0) return;
  MusicChannel& m = st.music;
  // Restarts music only when its stream has ended but a file is still remembered, as after a play
  // during no-draw skipping. Music is not stopped here when switched off.
  if (!Alive(m.id) && !m.file.empty())
    m.id = StreamPlay(m.file.c_str(), m.loop_file.c_str(), Scaled(MusicMaster(), m.relative), m.loop != 0);
  if (!EffectsEnabled())
    for (int i = 0; i < kSlots; ++i) StopSlot(i);
}

// --- names ---

bool FindSound(const char* given, std::string* found) {
  const char* base = given;
  const char* dot = nullptr;
  // Walks by character length, so a CP932 trail byte equal to '\\' or '/' is not taken as a
  // separator. A separator forgets any earlier dot, so only a dot in the file-name part counts,
  // and the last one wins. For example, "bgm\\a.b.c" gives stem "a.b". The directory is dropped,
  // so the lookup uses the bare name.
  for (const char* p = given; *p;) {
    int len = plat::CharLen(p);
    if (len == 1 && (*p == '\\' || *p == '/')) {
      base = p + 1;
      dot = nullptr;
    } else if (len == 1 && *p == '.') {
      dot = p;
    }
    p += len;
  }
  std::string stem = dot ? std::string(base, dot) : std::string(base);
  for (const char* ext : {".wav", ".ogg"}) {
    std::string name = stem + ext;
    if (vfs::Ffexists(name.c_str())) {
      *found = name;
      return true;
    }
  }
  return false;
}

void ReportMissing(const char* who, const char* file) {
  // Both reports can happen for one missing file.
  if (cfg::SettingInt("ReprotNoVoice", 0) != 0) rt::ScriptError(SJ("%s : ファイル[%s]が存在しません"), who, file);
  if (cfg::SettingInt("LogNoVoice", 1) != 0) {
    char line[600];
    std::snprintf(line, sizeof line, SJ("%s : ファイル[%s]が存在しません"), who, file);
    base::LogLine(line);
  }
}

// --- music ---

void StopMusic() {
  MusicChannel& m = Sound().music;
  StreamStop(m.id);
  m.id = 0;
  // Resetting oneshot keeps a volume set before the stop from carrying over to the next play.
  m.oneshot = 1000;
  ClearMusicNames();
}

void PlayMusic(const char* file, const char* loop_file, int loop) {
  MusicChannel& m = Sound().music;
  // An empty name stops the music. A failed lookup returns and leaves the current music playing.
  if (!*file) {
    StopMusic();
    return;
  }
  std::string found, found_loop;
  if (!FindSound(file, &found)) {
    ReportMissing("music", file);
    return;
  }
  if (*loop_file && !FindSound(loop_file, &found_loop)) {
    ReportMissing("music", loop_file);
    return;
  }
  // The same files still playing are not restarted. loop is not updated, and oneshot stays pending
  // for the next play.
  if (Alive(m.id) && SameName(found, m.file) && SameName(found_loop, m.loop_file)) return;
  m.file = found;
  m.loop_file = found_loop;
  m.loop = loop;
  StreamStop(m.id);
  // The one-shot volume becomes the lasting relative volume that MasterVolumeChanged reapplies.
  // During no-draw skipping the names are kept with id 0.
  m.id = FastSkip() ? 0 : StreamPlay(found.c_str(), found_loop.c_str(), Scaled(MusicMaster(), m.oneshot), loop != 0);
  m.relative = m.oneshot;
  m.oneshot = 1000;
}

// --- effect slots ---

void StopSlot(int slot) {
  SlotChannel& s = Sound().slot[slot];
  StreamStop(s.id);
  // The names and loop flag are kept, but FillSoundState skips a slot whose stream is not alive.
  s.id = 0;
  s.oneshot = 1000;
}

void PlaySlot(int slot, const char* file, const char* loop_file, int loop) {
  SlotChannel& s = Sound().slot[slot];
  if (AudioInit() != 0) return;
  // The old stream stops even when the lookup fails. The names change only when every file is
  // found. The one-shot volume and pan are consumed in either case, unless AudioInit fails.
  StreamStop(s.id);
  s.id = 0;
  s.loop = loop;
  std::string found, found_loop;
  bool ok = FindSound(file, &found);
  if (!ok) ReportMissing(SlotName(slot), file);
  if (ok && *loop_file && !FindSound(loop_file, &found_loop)) {
    ReportMissing(SlotName(slot), loop_file);
    ok = false;
  }
  if (ok) {
    s.file = found;
    s.loop_file = found_loop;
    if (EffectsEnabled() && !FastSkip()) {
      s.id = StreamPlay(found.c_str(), found_loop.c_str(), Scaled(EffectMaster(), s.oneshot), loop != 0);
      if (s.pan.set) StreamSetPan(s.id, s.pan.value);
    }
  }
  s.relative = s.oneshot;
  s.oneshot = 1000;
  // Pan, like volume, applies to one play only.
  s.pan = PendingPan();
}

// --- voices ---

void VoicePlayback(const char* name, int option, bool direct, bool male, bool skip) {
  VoiceChannel& v = Sound().voice;
  bool allowed = !skip;
  // direct bypasses the male and female switches; skip forbids playing.
  if (!direct && !skip) allowed = male ? MaleVoicesEnabled() : FemaleVoicesEnabled();
  // The no-voice tag returns before anything else, so the current voice keeps playing and its
  // pending pan and volume stay.
  if (IsNoVoice(name)) return;
  StreamStop(v.id);
  v.id = 0;
  std::string found;
  if (!FindSound(name, &found)) {
    ReportMissing("voice", name);
  } else if (allowed && (option != 0 || !rt::IsSkipping())) {
    if (base::IsDevMode() && cfg::SettingInt("FastVoicePlay", 0) != 0) SetNextStreamFastVoice();
    if (v.pan.set) SetNextStreamPan(v.pan.value);
    v.id = StreamPlay(found.c_str(), "", Scaled(VoiceMaster(), v.oneshot), option != 0);
  }
  v.pan = PendingPan();
  v.relative = v.oneshot;
  v.oneshot = 1000;
}

void PlayMessageVoice(const char* name, int option, bool direct) {
  VoiceChannel& v = Sound().voice;
  // male_next and skip_next are one-shot. They reset after every call, even when AudioInit fails,
  // and skip_next returns to the VOICESKIPDEF default.
  if (AudioInit() == 0) VoicePlayback(name, option, direct, v.male_next, v.skip_next);
  v.male_next = false;
  v.skip_next = cfg::EnvInt("VOICESKIPDEF", 0) != 0;
}

SoundSeams g_sound_seams;

void PlayVoiceCode(const char* code, bool live) {
  // A code such as "v3abc" plays "abc" with option 3 as a direct voice when live is true.
  if (code[0] != 'v' || code[1] < '0' || code[1] > '9') return;
  PlayMessageVoice(code + 2, code[1] - '0', live);
}

const char* VoiceCharacterName(int index) {
  // Indexes outside 0..29 give an empty text.
  return index >= 0 && index < 30 ? Sound().character_names[index].c_str() : "";
}

const char* VoiceSetupLabel(int index) { return index >= 0 && index < 15 ? Sound().setup_labels[index].c_str() : ""; }

// --- life cycle ---

void Init() {
  Settings();
  Sound().voice.skip_next = cfg::EnvInt("VOICESKIPDEF", 0) != 0;
  AudioInit();
}

void KeepSoundPlaying() { Sound().keep_playing = true; }

void BeginRun() {
  SoundState& st = Sound();
  st.voice.male_next = false;
  st.voice.skip_next = cfg::EnvInt("VOICESKIPDEF", 0) != 0;
  // KeepSoundPlaying spares exactly one run, because the flag is cleared here. The voice's
  // one-shot flags reset in either case.
  if (st.keep_playing) {
    st.keep_playing = false;
    return;
  }
  // Relative volumes and loop flags are left as they were.
  StopAllStreams();
  MusicChannel& m = st.music;
  m.id = 0;
  m.oneshot = 1000;
  ClearMusicNames();
  m.saved_file.clear();
  m.saved_loop_file.clear();
  m.saved_loop = 0;
  st.voice.id = 0;
  st.voice.oneshot = 1000;
  st.voice.pan = PendingPan();
  st.voice.name.clear();
  for (SlotChannel& s : st.slot) {
    s.id = 0;
    s.oneshot = 1000;
    s.pan = PendingPan();
    s.file.clear();
    s.loop_file.clear();
  }
  for (int i = 0; i < kChannels; ++i) {
    st.voice_ch.id[i] = st.sound_ch.id[i] = 0;
    st.voice_ch.name[i].clear();
    st.sound_ch.name[i].clear();
    st.voice_ch.pan[i] = PendingPan();
  }
  st.sound_ch.pan = PendingPan();
  st.voice_ch.oneshot = st.sound_ch.oneshot = 1000;
}

void ProtectInitialState() {}

void ExecOut() { BeginRun(); }

void Shutdown() {
  // Clearing the flag makes BeginRun stop every stream before the audio shuts down.
  Sound().keep_playing = false;
  BeginRun();
  ShutdownAudio();
}

void ReleaseSoundForMovie() {
  Sound().keep_playing = false;
  BeginRun();
  ReleaseAudioDevice();
}

// --- saves ---

void FillSoundState(uint8_t* block) {
  SoundState& st = Sound();
  std::memset(block, 0, kSoundStateSize);
  PutText(block + kMusicFile, 256, st.music.file);
  PutText(block + kMusicLoopFile, 256, st.music.loop_file);
  for (int i = 0; i < kSlots; ++i) {
    const SlotChannel& s = st.slot[i];
    // Only looping slots with a live stream are saved. The others stay zeroed, which
    // RestoreSoundState reads as empty and skips.
    if (s.loop == 0 || !Alive(s.id)) continue;
    PutText(block + kSlotFiles + i * kSlotStride, 128, s.file);
    PutText(block + kSlotFiles + i * kSlotStride + 128, 128, s.loop_file);
  }
  base::PutI32(block + kMusicVolume, st.music.relative);
  base::PutI32(block + kMusicLoop, st.music.loop);
  base::PutI32(block + kVoiceVolume, st.voice.relative);
  for (int i = 0; i < kSlots; ++i) base::PutI32(block + kSlotVolumes + 4 * i, st.slot[i].relative);
}

void RestoreSoundState(const uint8_t* block) {
  SoundState& st = Sound();
  if (AudioInit() != 0) return;
  std::string file = GetText(block + kMusicFile, 256);
  std::string loop_file = GetText(block + kMusicLoopFile, 256);
  // The saved relative volume goes into oneshot, so PlayMusic applies it and turns it back into
  // relative. An empty saved name stops the music, and StopMusic then discards the value. If the
  // same files are already playing, it stays pending.
  st.music.oneshot = base::GetI32(block + kMusicVolume);
  PlayMusic(file.c_str(), loop_file.c_str(), base::GetI32(block + kMusicLoop));
  st.voice.relative = base::GetI32(block + kVoiceVolume);
  for (int i = 0; i < kSlots; ++i) {
    std::string f = GetText(block + kSlotFiles + i * kSlotStride, 128);
    std::string lf = GetText(block + kSlotFiles + i * kSlotStride + 128, 128);
    if (f.empty()) continue;
    st.slot[i].oneshot = base::GetI32(block + kSlotVolumes + 4 * i);
    // Saved slots are always looping ones, so they are restarted with loop 1.
    PlaySlot(i, f.c_str(), lf.c_str(), 1);
  }
}

}  // namespace snd
