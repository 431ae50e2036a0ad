// A tiny synthesiser for the demo's music, effects and voices: mono tracks
// of float samples, a few instrument timbres, notes by name, and a writer for
// 16-bit PCM WAV files (the format the audio engine streams).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr int kRate = 22050;

struct Track {
  std::vector<float> s;
  bool wrap = false;  // a loop: what sounds past the end continues at the start
  explicit Track(double seconds, bool loop = false)
      : s(static_cast<size_t>(seconds * kRate + 0.5)), wrap(loop) {}
  double seconds() const { return static_cast<double>(s.size()) / kRate; }
  void Add(long i, float v) {
    long n = static_cast<long>(s.size());
    if (wrap) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) s[static_cast<size_t>(i)] += v;
  }
};

enum class Timbre {
  kPad,    // slow swell, soft harmonics: chords
  kPluck,  // quick attack, exponential decay: arpeggios
  kBell,   // inharmonic partials, long decay: melody and chimes
  kBass,   // round low notes
  kBeep,   // bright, short: the voices
};

// Frequency of a note given as text: "C4", "F#5", "Bb3".
double NoteHz(const std::string& name);

// One note: start and length in seconds, amplitude 0..1.
void Note(Track& t, double start, double length, double hz, float amp, Timbre timbre);
inline void Note(Track& t, double start, double length, const std::string& name, float amp, Timbre timbre) {
  Note(t, start, length, NoteHz(name), amp, timbre);
}
// A glide from one frequency to another (voice syllables, sweeps).
void Glide(Track& t, double start, double length, double hz0, double hz1, float amp, Timbre timbre);
// Noise through a one-pole low-pass filter, with a fast decay (knocks).
void Knock(Track& t, double start, double length, float amp, uint32_t seed);

// Scales the track so its loudest sample is peak.
void Normalise(Track& t, float peak);
// Writes 16-bit mono PCM. False (with a message) when the file cannot be written.
bool WriteWav(const Track& t, const std::string& path);

}  // namespace demo
