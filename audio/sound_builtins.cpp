// The sound builtins: music, the voice, the four effect slots, the numbered
// voice and effect channels, and the per-character voice texts. Every one
// first makes sure the device is set up and does nothing when it is not.
#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/channels.h"
#include "audio/engine.h"
#include "platform/cp932.h"
#include "runtime/builtin.h"
#include "runtime/error.h"
#include "runtime/vm.h"

namespace snd {
namespace {

using rt::Args;
using rt::BuiltinStatus;
using rt::Done;
using rt::DoneText;

// Interval between status checks in WaitOn: each wake polls the stream once and, if it still
// plays, sleeps for another step.
constexpr int32_t kWaitStepMs = 10;
// Used only by music_fadeout_wait: a remaining time above this ends the wait just as a zero or
// negative one does.
constexpr int32_t kFarWakeMs = 43200000;  // a wake time further away is taken as passed

// Checked first by nearly every builtin here; a zero from AudioInit counts as a working device,
// and anything else turns the builtin into a no-op that returns 0 or empty text. The voice_setup_*
// and voice_character_level builtins do not call it.
bool Ready() { return AudioInit() == 0; }
// Master times volume over 1000, computed in 64 bits so large arguments cannot overflow int before
// the division; e.g. master 650 and volume 500 give 325, with the remainder truncated.
int Scaled(int master, int volume) { return static_cast<int>(static_cast<int64_t>(master) * volume / 1000); }
// Skipping with drawing turned off; in this mode music_replace does not queue and sound_ch does
// not start effects.
bool FastSkip() { return rt::g_vm.skip.no_draw; }
// While skipping, every fade-out collapses to 0 ms so it takes effect at once.
int FadeTime(int ms) { return rt::IsSkipping() ? 0 : ms; }

// Script-time arithmetic wraps like the clock itself.
int32_t After(int32_t ms) {
  // The addition is done in uint32_t so passing the top of the int32 range wraps modulo 2^32
  // rather than overflowing a signed value.
  int32_t t = static_cast<int32_t>(static_cast<uint32_t>(rt::VmNow()) + static_cast<uint32_t>(ms));
  return t == 0 ? 1 : t;  // 0 would read as "not waiting"
}
// Signed distance from now to t under the same wrapping: positive while t lies ahead, zero or
// negative once reached. This holds while the two are less than 2^31 ms apart.
int32_t Until(int32_t t) { return static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(rt::VmNow())); }

// The wait protocol on a stream: runs again every 10 ms of script time while
// the stream plays and has not ended; while skipping the stream is stopped
// instead.
BuiltinStatus WaitOn(int32_t id) {
  rt::Frame* f = rt::CurFrame();
  // Still inside the current 10 ms step: keep waiting without asking the stream anything.
  if (f->wait_deadline != 0 && Until(f->wait_deadline) > 0) return rt::kWait;
  // Cleared before any Done so the frame's next wait starts without a stale deadline.
  f->wait_deadline = 0;
  // Any status other than 1, including 0 when the channel holds no stream, ends the wait at once
  // with 0.
  if (StreamStatus(id) != 1) return Done(0);
  if (rt::IsSkipping()) {
    StreamStop(id);
    return Done(0);
  }
  // Arms the next step; the builtin returns kWait and is run again once this deadline passes.
  f->wait_deadline = After(kWaitStepMs);
  return rt::kWait;
}

// --- music ---

MusicChannel& M() { return Sound().music; }

// Clears the channel's names at once, while the stream may still be fading, so music_save,
// music_restore and music_stat see no music. oneshot goes back to 1000, so the next play starts at
// the full master level.
void FadeOutMusic(int ms) {
  MusicChannel& m = M();
  // The stream is handed its fade-out here; dropping the id right after means later music builtins
  // no longer reach the fading stream.
  StreamFadeOutStop(m.id, 0, ms);
  m.id = 0;
  m.file.clear();
  m.loop_file.clear();
  m.relative = 0;
  m.oneshot = 1000;
}

BuiltinStatus music(Args& a) {
  // Without a second argument the music loops (default 1).
  if (Ready()) PlayMusic(a.Text(1), "", a.Int(2, 1));
  return Done(0);
}

BuiltinStatus music_loopfile(Args& a) {
  // A music piece with a loop file always loops.
  if (Ready()) PlayMusic(a.Text(1), a.Text(2), 1);
  return Done(0);
}

// Resolves every name before touching the channel: a missing file is reported and the current
// names, loop flag and stream stay as they were.
void ReplaceMusic(const char* who, const char* file, const char* loop_file, int loop) {
  std::string found, found_loop;
  if (!FindSound(file, &found)) return ReportMissing(who, file);
  // An empty loop file name skips the lookup and leaves found_loop empty.
  if (*loop_file && !FindSound(loop_file, &found_loop)) return ReportMissing(who, loop_file);
  MusicChannel& m = M();
  m.file = found;
  m.loop_file = found_loop;
  m.loop = loop;
  // The channel's names change even while fast skipping; only the stream is left without the
  // queued files.
  if (!FastSkip()) StreamQueue(m.id, found.c_str(), found_loop.c_str(), loop != 0);
}

BuiltinStatus music_replace(Args& a) {
  if (Ready()) ReplaceMusic("music_replace", a.Text(1), "", a.Int(2, 1));
  return Done(0);
}

BuiltinStatus music_replace_loopfile(Args& a) {
  if (Ready()) ReplaceMusic("music_replace_loopfile", a.Text(1), a.Text(2), 1);
  return Done(0);
}

BuiltinStatus music_stop(Args&) {
  if (Ready()) StopMusic();
  return Done(0);
}

BuiltinStatus music_pause(Args&) {
  if (Ready()) StreamPause(M().id);
  return Done(0);
}

BuiltinStatus music_resume(Args&) {
  if (Ready()) StreamResume(M().id);
  return Done(0);
}

BuiltinStatus music_vol(Args& a) {
  if (!Ready()) return Done(0);
  MusicChannel& m = M();
  int v = a.Int(1);
  // Status 0 means no stream, so the level is kept in oneshot for the next play instead of being
  // applied.
  if (StreamStatus(m.id) != 0) {
    m.relative = v;
    StreamSetVolume(m.id, Scaled(MusicMaster(), v));
  } else {
    m.oneshot = v;
  }
  return Done(0);
}

BuiltinStatus music_fade(Args& a) {
  if (!Ready()) return Done(0);
  MusicChannel& m = M();
  // relative is stored even when no stream exists; StreamFade then gets id 0.
  m.relative = a.Int(1);
  StreamFade(m.id, Scaled(MusicMaster(), m.relative), a.Int(2));
  return Done(0);
}

BuiltinStatus music_fadeout(Args& a) {
  if (Ready()) FadeOutMusic(FadeTime(a.Int(1)));
  return Done(0);
}

BuiltinStatus music_fadeout_wait(Args& a) {
  rt::Frame* f = rt::CurFrame();
  // A zero deadline marks the first call of this frame: start the fade and arm the wait. Later
  // calls only check the deadline.
  if (f->wait_deadline == 0) {
    if (!Ready()) return Done(0);
    int ms = FadeTime(a.Int(1));
    FadeOutMusic(ms);
    // A zero-length fade, which is always the case while skipping, returns at once without
    // waiting.
    if (ms <= 0) return Done(0);
    f->wait_deadline = After(ms);
    return rt::kWait;
  }
  int32_t left = Until(f->wait_deadline);
  // Keeps waiting only while the remaining time is positive and no more than kFarWakeMs; a larger
  // value, as when the deadline is far off through wrapping, ends the wait.
  if (left > 0 && left <= kFarWakeMs) return rt::kWait;
  f->wait_deadline = 0;
  return Done(0);
}

BuiltinStatus music_stat(Args&) { return Done(Ready() ? StreamStatus(M().id) : 0); }

BuiltinStatus music_wait(Args&) { return Ready() ? WaitOn(M().id) : Done(0); }

BuiltinStatus music_clear_end(Args&) {
  if (Ready()) StreamClearEnded(M().id);
  return Done(0);
}

BuiltinStatus music_freq(Args& a) {
  if (Ready()) StreamSetFrequency(M().id, a.Int(1));
  return Done(0);
}

// One snapshot only: each call overwrites the previous names and loop flag.
BuiltinStatus music_save(Args&) {
  if (!Ready()) return Done(0);
  MusicChannel& m = M();
  m.saved_file = m.file;
  m.saved_loop_file = m.loop_file;
  m.saved_loop = m.loop;
  return Done(0);
}

BuiltinStatus music_restore(Args&) {
  if (!Ready()) return Done(0);
  MusicChannel& m = M();
  // CompareText returns 0 for equal names; when the names and the loop flag all match, the playing
  // music is left alone rather than restarted.
  bool same = rt::CompareText(m.saved_file.c_str(), m.file.c_str()) == 0 &&
              rt::CompareText(m.saved_loop_file.c_str(), m.loop_file.c_str()) == 0 && m.saved_loop == m.loop;
  if (same) return Done(0);
  // Copies: playing replaces the names the saved ones are compared with.
  std::string file = m.saved_file, loop_file = m.saved_loop_file;
  // An empty saved file means no music was recorded at the snapshot, so restoring it stops the
  // music.
  if (!file.empty()) PlayMusic(file.c_str(), loop_file.c_str(), m.saved_loop);
  else StopMusic();
  return Done(0);
}

BuiltinStatus sound_exists(Args& a) {
  std::string found;
  // Returns 1 only when the device is ready and the lookup finds the file; it is registered under
  // two names.
  return Done(Ready() && FindSound(a.Text(1), &found) ? 1 : 0);
}

// --- the voice ---

VoiceChannel& V() { return Sound().voice; }

BuiltinStatus voice_direct(Args& a) {
  if (!Ready()) return Done(0);
  V().name = a.Text(1);
  // Plays straight through VoicePlayback instead of the control-code path that `voice` takes.
  VoicePlayback(a.Text(1), a.Int(2), true, false, false);
  return Done(0);
}

BuiltinStatus voice(Args& a) {
  if (!Ready()) return Done(0);
  // Unlike voice_direct, this goes through g_sound_seams.execute_control, which is PlayVoiceCode
  // unless another interpreter was installed.
  const char* name = a.Text(1);
  int option = a.Int(2);
  // The control code holds one digit; any other option keeps its meaning
  // (non-zero: loop, and play even while skipping) as 1.
  if (option < 0 || option > 9) option = 1;
  V().name = name;
  // e.g. option 3 and name "a01" build the code "v3a01".
  std::string code = "v" + std::to_string(option) + name;
  // The live flag is always false for this builtin.
  g_sound_seams.execute_control(code.c_str(), false);
  return Done(0);
}

BuiltinStatus voice_male_next(Args&) {
  // Sets the male option for the next message voice, which resets it after use.
  if (Ready()) V().male_next = true;
  return Done(0);
}

BuiltinStatus voice_skip_next(Args&) {
  if (Ready()) V().skip_next = true;
  return Done(0);
}

// Drops the id and the one-shot level but keeps relative, unlike voice_fadeout, which zeroes it.
BuiltinStatus voice_stop(Args&) {
  if (!Ready()) return Done(0);
  StreamStop(V().id);
  V().id = 0;
  V().oneshot = 1000;
  return Done(0);
}

BuiltinStatus voice_vol(Args& a) {
  if (!Ready()) return Done(0);
  VoiceChannel& v = V();
  if (StreamStatus(v.id) != 0) {
    v.relative = a.Int(1);
    StreamSetVolume(v.id, Scaled(VoiceMaster(), v.relative));
  } else {
    v.oneshot = a.Int(1);
  }
  return Done(0);
}

BuiltinStatus voice_pan(Args& a) {
  if (!Ready()) return Done(0);
  VoiceChannel& v = V();
  // With no stream the pan is kept pending rather than lost.
  if (v.id != 0) StreamSetPan(v.id, a.Int(1));
  else v.pan = PendingPan{true, a.Int(1)};
  return Done(0);
}

BuiltinStatus voice_fade(Args& a) {
  // Unlike music_fade, the channel's relative level is not updated here.
  if (Ready()) StreamFade(V().id, Scaled(VoiceMaster(), a.Int(1)), a.Int(2));
  return Done(0);
}

BuiltinStatus voice_fadeout(Args& a) {
  if (!Ready()) return Done(0);
  VoiceChannel& v = V();
  StreamFadeOutStop(v.id, 0, FadeTime(a.Int(1)));
  v.id = 0;
  v.relative = 0;
  v.oneshot = 1000;
  return Done(0);
}

BuiltinStatus voice_stat(Args&) { return Done(Ready() ? StreamStatus(V().id) : 0); }
BuiltinStatus voice_wait(Args&) { return Ready() ? WaitOn(V().id) : Done(0); }
// Returns the last name recorded by voice or voice_direct, even after the voice has stopped.
BuiltinStatus voice_get_fn(Args&) { return DoneText(Ready() ? V().name.c_str() : ""); }

// --- effect slots (one instance per slot) ---

template <int N>
struct Slot {
  static SlotChannel& S() { return Sound().slot[N]; }

  static BuiltinStatus loopfile(Args& a) {
    // The slot's loop-file variant always loops; the plain form defaults to no loop.
    if (Ready()) PlaySlot(N, a.Text(1), a.Text(2), 1);
    return Done(0);
  }
  static BuiltinStatus play(Args& a) {
    if (Ready()) PlaySlot(N, a.Text(1), "", a.Int(2, 0));
    return Done(0);
  }
  static BuiltinStatus stop(Args&) {
    if (Ready()) StopSlot(N);
    return Done(0);
  }
  static BuiltinStatus vol(Args& a) {
    if (!Ready()) return Done(0);
    SlotChannel& s = S();
    int v = a.Int(1);
    // N is a template constant, so each slot instance keeps only one branch.
    if (N == 0) {
      // The first slot keeps the level for its next sound as well.
      s.oneshot = v;
      StreamSetVolume(s.id, Scaled(EffectMaster(), v));
    } else if (StreamStatus(s.id) != 0) {
      s.relative = v;
      StreamSetVolume(s.id, Scaled(EffectMaster(), v));
    } else {
      s.oneshot = v;
    }
    return Done(0);
  }
  static BuiltinStatus pan(Args& a) {
    if (!Ready()) return Done(0);
    // Kept pending for the slot's next sound and also applied to any current stream.
    S().pan = PendingPan{true, a.Int(1)};
    StreamSetPan(S().id, a.Int(1));
    return Done(0);
  }
  static BuiltinStatus fade(Args& a) {
    if (!Ready()) return Done(0);
    S().relative = a.Int(1);
    StreamFade(S().id, Scaled(EffectMaster(), S().relative), a.Int(2));
    return Done(0);
  }
  static BuiltinStatus fadeout(Args& a) {
    if (!Ready()) return Done(0);
    SlotChannel& s = S();
    StreamFadeOutStop(s.id, 0, FadeTime(a.Int(1)));
    s.id = 0;
    s.file.clear();
    s.loop_file.clear();
    s.relative = 0;
    s.oneshot = 1000;
    return Done(0);
  }
  static BuiltinStatus stat(Args&) { return Done(Ready() ? StreamStatus(S().id) : 0); }
  static BuiltinStatus wait(Args&) { return Ready() ? WaitOn(S().id) : Done(0); }
  static BuiltinStatus get_fn(Args&) {
    // The file name is returned only while the stream's status is 1; otherwise the result is
    // empty.
    return DoneText(Ready() && StreamStatus(S().id) == 1 ? S().file.c_str() : "");
  }
  // Reports the loop flag only while the slot holds a stream id, and 0 otherwise.
  static BuiltinStatus is_loop(Args&) { return Done(Ready() && S().id != 0 ? S().loop : 0); }

  static void Register() {
    // The bare slot name registers play, and each suffix adds one builtin, eleven per slot.
    std::string w = SlotName(N);
    rt::RegisterBuiltin((w + "_loopfile").c_str(), loopfile);
    rt::RegisterBuiltin(w.c_str(), play);
    rt::RegisterBuiltin((w + "_stop").c_str(), stop);
    rt::RegisterBuiltin((w + "_vol").c_str(), vol);
    rt::RegisterBuiltin((w + "_pan").c_str(), pan);
    rt::RegisterBuiltin((w + "_fade").c_str(), fade);
    rt::RegisterBuiltin((w + "_fadeout").c_str(), fadeout);
    rt::RegisterBuiltin((w + "_stat").c_str(), stat);
    rt::RegisterBuiltin((w + "_wait").c_str(), wait);
    rt::RegisterBuiltin((w + "_get_fn").c_str(), get_fn);
    rt::RegisterBuiltin((w + "_is_loop").c_str(), is_loop);
  }
};

// --- numbered channels ---

// Reads the channel argument; a number outside 0 ... 19 is reported.
bool Channel(const char* who, const Args& a, int* ch) {
  *ch = a.Int(1);
  // Accepts 0 through kChannels - 1 and reports anything else as a script error that names the
  // builtin.
  if (*ch >= 0 && *ch < kChannels) return true;
  rt::ScriptError(SJ("%s : chは0～%dです"), who, kChannels);
  return false;
}

NumberedVoices& VC() { return Sound().voice_ch; }
NumberedEffects& SC() { return Sound().sound_ch; }

BuiltinStatus voice_ch(Args& a) {
  int ch;
  // If the channel argument is out of range, the call does nothing and returns 0.
  if (!Ready() || !Channel("voice_ch", a, &ch)) return Done(0);
  NumberedVoices& n = VC();
  // Any previous stream on this channel is stopped before the name is replaced, even if the new
  // file then turns out to be missing.
  StreamStop(n.id[ch]);
  n.id[ch] = 0;
  n.name[ch] = a.Text(2);
  int option = a.Int(3);
  std::string found;
  if (!FindSound(a.Text(2), &found)) {
    ReportMissing("voice_ch", a.Text(2));
  } else if (FemaleVoicesEnabled() && (!rt::IsSkipping() || option != 0)) {
    // The channel's pending pan goes to the stream before it starts, via SetNextStreamPan.
    if (n.pan[ch].set) SetNextStreamPan(n.pan[ch].value);
    n.id[ch] = StreamPlay(found.c_str(), "", Scaled(VoiceMaster(), n.oneshot), option != 0);
  }
  // The pending pan and the one-shot level are reset after every call, whether or not a stream
  // started. oneshot is one field shared by all voice channels.
  n.pan[ch] = PendingPan();
  n.oneshot = 1000;
  return Done(0);
}

BuiltinStatus voice_ch_stop(Args& a) {
  int ch;
  if (!Ready() || !Channel("voice_ch_stop", a, &ch)) return Done(0);
  // Stops the stream but leaves its id in the channel; only fadeout and a new voice_ch clear it.
  StreamStop(VC().id[ch]);
  VC().oneshot = 1000;
  return Done(0);
}

BuiltinStatus voice_ch_vol(Args& a) {
  int ch;
  if (!Ready() || !Channel("voice_ch_vol", a, &ch)) return Done(0);
  // Sets the shared one-shot level for the next voice_ch on any channel and also applies it to
  // this channel's stream.
  VC().oneshot = a.Int(2);
  StreamSetVolume(VC().id[ch], Scaled(VoiceMaster(), a.Int(2)));
  return Done(0);
}

BuiltinStatus voice_ch_pan(Args& a) {
  int ch;
  if (!Ready() || !Channel("voice_ch_pan", a, &ch)) return Done(0);
  // Pan is pending per channel, but only when the channel holds no stream.
  if (VC().id[ch] != 0) StreamSetPan(VC().id[ch], a.Int(2));
  else VC().pan[ch] = PendingPan{true, a.Int(2)};
  return Done(0);
}

BuiltinStatus voice_ch_fade(Args& a) {
  int ch;
  if (Ready() && Channel("voice_ch_fade", a, &ch)) StreamFade(VC().id[ch], Scaled(VoiceMaster(), a.Int(2)), a.Int(3));
  return Done(0);
}

BuiltinStatus voice_ch_fadeout(Args& a) {
  int ch;
  if (!Ready() || !Channel("voice_ch_fadeout", a, &ch)) return Done(0);
  StreamFadeOutStop(VC().id[ch], 0, FadeTime(a.Int(2)));
  VC().id[ch] = 0;
  VC().oneshot = 1000;
  return Done(0);
}

BuiltinStatus voice_ch_stat(Args& a) {
  int ch;
  return Done(Ready() && Channel("voice_ch_stat", a, &ch) ? StreamStatus(VC().id[ch]) : 0);
}

BuiltinStatus voice_ch_wait(Args& a) {
  int ch;
  return Ready() && Channel("voice_ch_wait", a, &ch) ? WaitOn(VC().id[ch]) : Done(0);
}

BuiltinStatus voice_ch_get_fn(Args& a) {
  int ch;
  return DoneText(Ready() && Channel("voice_ch_get_fn", a, &ch) ? VC().name[ch].c_str() : "");
}

BuiltinStatus sound_ch(Args& a) {
  int ch;
  if (!Ready() || !Channel("sound_ch", a, &ch)) return Done(0);
  NumberedEffects& n = SC();
  StreamStop(n.id[ch]);
  n.id[ch] = 0;
  n.name[ch] = a.Text(2);
  std::string found;
  if (!FindSound(a.Text(2), &found)) {
    ReportMissing("sound_ch", a.Text(2));
  } else if (EffectsEnabled() && !FastSkip()) {
    n.id[ch] = StreamPlay(found.c_str(), "", Scaled(EffectMaster(), n.oneshot), a.Int(3) != 0);
    // Here the pan is applied after the stream starts, and the pending value is shared by all
    // effect channels.
    if (n.pan.set) StreamSetPan(n.id[ch], n.pan.value);
  }
  n.pan = PendingPan();
  n.oneshot = 1000;
  return Done(0);
}

BuiltinStatus sound_ch_stop(Args& a) {
  int ch;
  if (!Ready() || !Channel("sound_ch_stop", a, &ch)) return Done(0);
  StreamStop(SC().id[ch]);
  SC().oneshot = 1000;
  return Done(0);
}

BuiltinStatus sound_ch_vol(Args& a) {
  int ch;
  if (!Ready() || !Channel("sound_ch_vol", a, &ch)) return Done(0);
  SC().oneshot = a.Int(2);
  StreamSetVolume(SC().id[ch], Scaled(EffectMaster(), a.Int(2)));
  return Done(0);
}

BuiltinStatus sound_ch_pan(Args& a) {
  int ch;
  if (!Ready() || !Channel("sound_ch_pan", a, &ch)) return Done(0);
  // Stores the shared pending pan for the next sound_ch on any channel and applies it to this
  // channel's stream too.
  SC().pan = PendingPan{true, a.Int(2)};
  StreamSetPan(SC().id[ch], a.Int(2));
  return Done(0);
}

BuiltinStatus sound_ch_fade(Args& a) {
  int ch;
  if (Ready() && Channel("sound_ch_fade", a, &ch)) StreamFade(SC().id[ch], Scaled(EffectMaster(), a.Int(2)), a.Int(3));
  return Done(0);
}

BuiltinStatus sound_ch_fadeout(Args& a) {
  int ch;
  if (!Ready() || !Channel("sound_ch_fadeout", a, &ch)) return Done(0);
  StreamFadeOutStop(SC().id[ch], 0, FadeTime(a.Int(2)));
  SC().id[ch] = 0;
  SC().oneshot = 1000;
  return Done(0);
}

BuiltinStatus sound_ch_stat(Args& a) {
  int ch;
  return Done(Ready() && Channel("sound_ch_stat", a, &ch) ? StreamStatus(SC().id[ch]) : 0);
}

BuiltinStatus sound_ch_wait(Args& a) {
  int ch;
  return Ready() && Channel("sound_ch_wait", a, &ch) ? WaitOn(SC().id[ch]) : Done(0);
}

BuiltinStatus sound_ch_get_fn(Args& a) {
  int ch;
  return DoneText(Ready() && Channel("sound_ch_get_fn", a, &ch) ? SC().name[ch].c_str() : "");
}

// --- per-character voice texts ---

// A text cut to at most 127 bytes on a character boundary.
std::string Cut127(const char* text) {
  size_t n = 0;
  // Steps a whole character at a time with plat::CharLen, so a multibyte character is never split:
  // at 126 bytes a 2-byte character would reach 128, so the text stops at 126.
  for (const char* p = text; *p;) {
    int len = plat::CharLen(p);
    if (n + static_cast<size_t>(len) > 127) break;
    n += static_cast<size_t>(len);
    p += len;
  }
  return std::string(text, n);
}

BuiltinStatus voice_setup_names(Args& a) {
  // All 30 entries are rewritten each call; entries past the supplied arguments become empty.
  for (int i = 0; i < 30; ++i) Sound().character_names[i] = i < a.argc ? Cut127(a.Text(i + 1)) : "";
  return Done(0);
}

BuiltinStatus voice_setup_labels(Args& a) {
  // The same rule applied to the 15 labels.
  for (int i = 0; i < 15; ++i) Sound().setup_labels[i] = i < a.argc ? Cut127(a.Text(i + 1)) : "";
  return Done(0);
}

BuiltinStatus voice_character_level(Args& a) {
  // The index is clamped, e.g. 42 reads entry 29 and -3 reads entry 0, and the result is 0
  // whenever TalkFemale is off.
  int i = std::clamp(a.Int(1), 0, 29);
  SoundSettings s = CurrentSoundSettings();
  return Done(s.talk_female ? s.voice_level[i] : 0);
}

}  // namespace

void RegisterBuiltins() {
  using rt::RegisterBuiltin;
  RegisterBuiltin("music", music);
  RegisterBuiltin("music_loopfile", music_loopfile);
  RegisterBuiltin("music_replace", music_replace);
  RegisterBuiltin("music_replace_loopfile", music_replace_loopfile);
  RegisterBuiltin("music_stop", music_stop);
  RegisterBuiltin("music_pause", music_pause);
  RegisterBuiltin("music_resume", music_resume);
  RegisterBuiltin("music_vol", music_vol);
  RegisterBuiltin("music_fade", music_fade);
  RegisterBuiltin("music_fadeout", music_fadeout);
  RegisterBuiltin("music_fadeout_wait", music_fadeout_wait);
  RegisterBuiltin("music_stat", music_stat);
  RegisterBuiltin("music_wait", music_wait);
  RegisterBuiltin("music_clear_end", music_clear_end);
  RegisterBuiltin("music_freq", music_freq);
  RegisterBuiltin("music_save", music_save);
  RegisterBuiltin("music_restore", music_restore);
  RegisterBuiltin("sound_exists", sound_exists);
  // sound_exists2 is a second name for the same function.
  RegisterBuiltin("sound_exists2", sound_exists);

  RegisterBuiltin("voice_direct", voice_direct);
  RegisterBuiltin("voice", voice);
  RegisterBuiltin("voice_male_next", voice_male_next);
  RegisterBuiltin("voice_skip_next", voice_skip_next);
  RegisterBuiltin("voice_stop", voice_stop);
  RegisterBuiltin("voice_vol", voice_vol);
  RegisterBuiltin("voice_pan", voice_pan);
  RegisterBuiltin("voice_fade", voice_fade);
  RegisterBuiltin("voice_fadeout", voice_fadeout);
  RegisterBuiltin("voice_stat", voice_stat);
  RegisterBuiltin("voice_wait", voice_wait);
  RegisterBuiltin("voice_get_fn", voice_get_fn);

  // One template instance per effect slot, 0 through 3, each registering its own set of builtins.
  Slot<0>::Register();
  Slot<1>::Register();
  Slot<2>::Register();
  Slot<3>::Register();

  RegisterBuiltin("voice_ch", voice_ch);
  RegisterBuiltin("voice_ch_stop", voice_ch_stop);
  RegisterBuiltin("voice_ch_vol", voice_ch_vol);
  RegisterBuiltin("voice_ch_pan", voice_ch_pan);
  RegisterBuiltin("voice_ch_fade", voice_ch_fade);
  RegisterBuiltin("voice_ch_fadeout", voice_ch_fadeout);
  RegisterBuiltin("voice_ch_stat", voice_ch_stat);
  RegisterBuiltin("voice_ch_wait", voice_ch_wait);
  RegisterBuiltin("voice_ch_get_fn", voice_ch_get_fn);
  RegisterBuiltin("sound_ch", sound_ch);
  RegisterBuiltin("sound_ch_stop", sound_ch_stop);
  RegisterBuiltin("sound_ch_vol", sound_ch_vol);
  RegisterBuiltin("sound_ch_pan", sound_ch_pan);
  RegisterBuiltin("sound_ch_fade", sound_ch_fade);
  RegisterBuiltin("sound_ch_fadeout", sound_ch_fadeout);
  RegisterBuiltin("sound_ch_stat", sound_ch_stat);
  RegisterBuiltin("sound_ch_wait", sound_ch_wait);
  RegisterBuiltin("sound_ch_get_fn", sound_ch_get_fn);

  RegisterBuiltin("voice_setup_names", voice_setup_names);
  RegisterBuiltin("voice_setup_labels", voice_setup_labels);
  RegisterBuiltin("voice_character_level", voice_character_level);
}

}  // namespace snd
