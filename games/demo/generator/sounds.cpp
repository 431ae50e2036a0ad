// The demo's music, sound effects and voices. The pieces are written as
// chord lists; arpeggios, pads and bass lines are derived from the chords.
// Loops are rendered on a wrapping track, so their ends join seamlessly.
#include "games/demo/generator/sounds.h"

#include <cmath>
#include <sstream>

namespace demo {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A note name one octave up or down ("C4" -> "C5").
std::string Octave(const std::string& note, int shift) {
  size_t i = note.find_first_of("0123456789");
  return note.substr(0, i) + std::to_string(std::stoi(note.substr(i)) + shift);
}

// One bar of a chord (its tones low to high): a pad, a bass note on the
// first and third beats, and an arpeggio of eighth notes up and down.
void ChordBar(Track& t, double start, double bar, const std::string& chord, float arp_amp) {
  std::vector<std::string> tones = Words(chord);
  for (const std::string& n : tones) Note(t, start, bar, n, 0.10f, Timbre::kPad);
  Note(t, start, bar / 2, Octave(tones[0], -1), 0.35f, Timbre::kBass);
  Note(t, start + bar / 2, bar / 2, Octave(tones[0], -1), 0.28f, Timbre::kBass);
  if (arp_amp <= 0) return;
  std::vector<std::string> up = tones;
  for (const std::string& n : tones) up.push_back(Octave(n, 1));
  const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int i = 0; i < 8; ++i) {
    const std::string& n = up[static_cast<size_t>(order[i]) % up.size()];
    Note(t, start + i * bar / 8, bar / 8 * 1.6, Octave(n, 1), arp_amp, Timbre::kPluck);
  }
}

// A melody of "NOTE:beats" words (R rests) played from start.
void Melody(Track& t, double start, double beat, const std::string& line, float amp, Timbre timbre) {
  double at = start;
  for (const std::string& w : Words(line)) {
    size_t colon = w.find(':');
    double beats = colon == std::string::npos ? 1.0 : std::stod(w.substr(colon + 1));
    std::string note = w.substr(0, colon);
    if (note != "R") Note(t, at, beat * beats, note, amp, timbre);
    at += beat * beats;
  }
}

Sound TitleIntro() {
  const double bar = 3.0;
  Sound s{"bgm_title_a", Track(2 * bar)};
  ChordBar(s.track, 0, bar, "F3 A3 C4 E4", 0);
  ChordBar(s.track, bar, bar, "Bb2 D3 F3 A3", 0.10f);
  const char* sparkle[] = {"C6", "D6", "F6", "A6", "C7", "E7"};
  for (int i = 0; i < 6; ++i) Note(s.track, 0.4 + i * 0.18, 1.4, sparkle[i], 0.16f, Timbre::kBell);
  Melody(s.track, bar, bar / 4, "A5:2 G5 E5", 0.22f, Timbre::kBell);
  Normalise(s.track, 0.7f);
  return s;
}

Sound TitleLoop() {
  const double bar = 3.0;
  Sound s{"bgm_title_b", Track(4 * bar, true)};
  const char* chords[] = {"F3 A3 C4 E4", "E3 G3 B3 D4", "D3 F3 A3 C4", "Bb2 D3 F3 A3"};
  for (int i = 0; i < 4; ++i) ChordBar(s.track, i * bar, bar, chords[i], 0.12f);
  Melody(s.track, 0, bar / 4, "C6:2 A5 G5  B5:2 G5 E5  A5:2 F5 E5  D5:3 R", 0.22f, Timbre::kBell);
  Normalise(s.track, 0.7f);
  return s;
}

Sound StoryLoop() {
  const double bar = 3.2;
  Sound s{"bgm_story", Track(4 * bar, true)};
  const char* chords[] = {"C3 E3 G3", "A2 C3 E3", "F2 A2 C3", "G2 B2 D3"};
  for (int i = 0; i < 4; ++i) ChordBar(s.track, i * bar, bar, chords[i], 0.10f);
  Normalise(s.track, 0.55f);
  return s;
}

Sound EndingLoop() {
  const double bar = 4.0;
  Sound s{"bgm_end", Track(4 * bar, true)};
  const char* chords[] = {"F3 A3 C4", "G3 B3 D4", "E3 G3 B3", "A2 C3 E3"};
  for (int i = 0; i < 4; ++i) ChordBar(s.track, i * bar, bar, chords[i], 0.06f);
  Melody(s.track, 0, bar / 4, "A5:3 C6  B5:2 G5:2  G5:3 E5  E5:4", 0.24f, Timbre::kBell);
  Normalise(s.track, 0.65f);
  return s;
}

// A voice: one beep per letter of the pattern. Lower-case letters are
// syllables, '!' and '?' rising ones, ' ' a short pause and '.' a long one.
Sound Voice(const std::string& name, const std::string& pattern, uint32_t seed) {
  double length = 0.2;
  for (char c : pattern) length += c == '.' ? 0.30 : c == ' ' ? 0.12 : 0.125;
  Sound s{name, Track(length)};
  double at = 0.05;
  for (char c : pattern) {
    if (c == '.' || c == ' ') {
      at += c == '.' ? 0.30 : 0.12;
      continue;
    }
    seed = seed * 1103515245u + 12345u;
    double hz = 520.0 + static_cast<double>((seed >> 16) % 120);
    double end = c == '!' || c == '?' ? hz * 1.35 : hz * 0.94;
    Glide(s.track, at, 0.095, hz, end, 0.5f, Timbre::kBeep);
    at += 0.125;
  }
  Normalise(s.track, 0.6f);
  return s;
}

}  // namespace

std::vector<Sound> Music() { return {TitleIntro(), TitleLoop(), StoryLoop(), EndingLoop()}; }

std::vector<Sound> Effects() {
  std::vector<Sound> out;
  Sound cursor{"se_cursor", Track(0.12)};
  Note(cursor.track, 0, 0.08, "C7", 0.5f, Timbre::kPluck);
  out.push_back(cursor);
  Sound decide{"se_decide", Track(1.0)};
  Note(decide.track, 0, 0.9, "E6", 0.5f, Timbre::kBell);
  Note(decide.track, 0.08, 0.9, "B6", 0.4f, Timbre::kBell);
  out.push_back(decide);
  Sound door{"se_door", Track(0.6)};
  Knock(door.track, 0.0, 0.2, 0.8f, 7);
  Knock(door.track, 0.24, 0.2, 0.7f, 11);
  out.push_back(door);
  Sound save{"se_save", Track(1.1)};
  Melody(save.track, 0, 0.1, "C6 E6 G6:6", 0.4f, Timbre::kBell);
  out.push_back(save);
  Sound star{"se_star", Track(1.6)};
  Melody(star.track, 0, 0.05, "C6 E6 G6 C7 E7 G7:10", 0.3f, Timbre::kBell);
  Glide(star.track, 0.3, 1.2, 2600, 1800, 0.08f, Timbre::kPad);
  out.push_back(star);
  for (Sound& s : out) Normalise(s.track, 0.7f);
  return out;
}

std::vector<Sound> Voices() {
  // One pattern per spoken line, roughly as long as the line (see the scenes).
  static const char* const kLines[][2] = {
      {"v_h01", "aaaaa! a aaaaaaaa."},        // 失礼しまーす！　あ、やっぱりここにいた。
      {"v_h02", "aaaa aaa? aaa aaaaaaaaaaaaaa."},  // ねえねえ、聞いた？　今夜、流れ星が…
      {"v_h03", "aaaaaaa aaaaaaaaaaaaaa.. aaa."},  // しかも今年は百年に一度の…　……たぶん。
      {"v_h04", "aaaa aaaaaaaaaaaaaaa. a?"},       // だからね、丘の上の公園で…　ね？
      {"v_h05", "aa.. aaaa aaaaa!"},               // わあ……！　見て見て、一番星！
      {"v_h06", "aaaa! a aaaaa aa?"},              // 流れた！　ね、願いごと、した？
      {"v_h07", "aa. aaaa aaaaaaaaa. aaaaaa."},    // ふふ。来年も、またここで見ようね。約束だよ。
      {"v_h08", "aaa... aa aaaaaaaa."},            // そっか……。うん、じゃあまた明日ね。
  };
  std::vector<Sound> out;
  uint32_t seed = 17;
  for (const auto& line : kLines) out.push_back(Voice(line[0], line[1], seed++));
  return out;
}

}  // namespace demo
