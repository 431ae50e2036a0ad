// The demo's synthesiser (see synth.h). Every timbre is a sum of sine
// partials under an envelope; nothing here needs to be fast.
#include "games/demo/generator/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/file.h"

namespace demo {
namespace {

// Full circle in radians, used for sine phase steps.
constexpr double kTwoPi = 6.283185307179586;

// One sine component of a timbre, sounding at ratio times the note frequency and weighted by amp.
struct Partial {
  double ratio;
  float amp;
  double decay;  // per second; 0: held by the envelope only
};

std::vector<Partial> PartialsOf(Timbre t) {
  switch (t) {
    case Timbre::kPad: return {{1, 1.0f, 0}, {2, 0.25f, 0}, {3, 0.08f, 0}, {1.003, 0.6f, 0}};
    case Timbre::kPluck: return {{1, 1.0f, 3.0}, {2, 0.5f, 5.0}, {3, 0.25f, 8.0}, {4, 0.12f, 11.0}};
    case Timbre::kBell: return {{1, 1.0f, 1.2}, {2.76, 0.35f, 2.5}, {5.4, 0.15f, 4.0}, {2, 0.2f, 1.8}};
    case Timbre::kBass: return {{1, 1.0f, 0.8}, {2, 0.3f, 1.5}};
    case Timbre::kBeep: return {{1, 1.0f, 0}, {2, 0.35f, 0}, {3, 0.3f, 0}, {5, 0.1f, 0}};
  }
  return {{1, 1.0f, 0}};
}

// Attack and release in seconds.
void EnvelopeOf(Timbre t, double* attack, double* release) {
  switch (t) {
    case Timbre::kPad: *attack = 0.35, *release = 0.45; break;
    case Timbre::kBeep: *attack = 0.012, *release = 0.03; break;
    default: *attack = 0.004, *release = 0.06; break;
  }
}

// Linear rise over attack and fall over the last release seconds, taking the lower of the two.
// With the default 0.004/0.06 on a 0.1 s note, x = 0.07 gives (0.1 - 0.07) / 0.06 = 0.5. Notes
// shorter than attack plus release never reach full level.
float Envelope(double x, double length, double attack, double release) {
  double a = x < attack ? x / attack : 1.0;
  double r = x > length - release ? std::max(0.0, (length - x) / release) : 1.0;
  return static_cast<float>(std::min(a, r));
}

// Each partial keeps its own running phase, so a glide changes pitch smoothly without jumps.
// Samples are added through Track::Add, so overlapping notes mix and loops wrap.
void Render(Track& t, double start, double length, double hz0, double hz1, float amp, Timbre timbre) {
  std::vector<Partial> parts = PartialsOf(timbre);
  double attack, release;
  EnvelopeOf(timbre, &attack, &release);
  // Start and length are rounded to whole samples; a zero length renders nothing.
  long first = std::lround(start * kRate), n = std::lround(length * kRate);
  std::vector<double> phase(parts.size(), 0.0);
  for (long i = 0; i < n; ++i) {
    double x = static_cast<double>(i) / kRate;
    double hz = hz0 + (hz1 - hz0) * (x / length);
    float v = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
      phase[p] += kTwoPi * hz * parts[p].ratio / kRate;
      v += parts[p].amp * static_cast<float>(std::sin(phase[p]) * std::exp(-parts[p].decay * x));
    }
    t.Add(first + i, amp * Envelope(x, length, attack, release) * v);
  }
}

}  // namespace

// Counts semitones as MIDI numbers, where A4 is 69. C4 gives 12 × 5 + 0 = 60, so 440 × 2^(-9/12) ≈
// 261.6 Hz. A malformed name falls back to 440.
double NoteHz(const std::string& name) {
  static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 440.0;
  int semi = kSemis[name[0] - 'A'];
  size_t i = 1;
  // A sharp or flat moves the note one semitone before the octave digits are read.
  if (name[i] == '#') ++semi, ++i;
  else if (name[i] == 'b') --semi, ++i;
  int octave = std::atoi(name.c_str() + i);
  int midi = 12 * (octave + 1) + semi;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

void Note(Track& t, double start, double length, double hz, float amp, Timbre timbre) {
  Render(t, start, length, hz, hz, amp, timbre);
}

void Glide(Track& t, double start, double length, double hz0, double hz1, float amp, Timbre timbre) {
  Render(t, start, length, hz0, hz1, amp, timbre);
}

// The same seed always gives the same knock. The noise is dulled by a one-pole low-pass, mixed
// with a 140 Hz tone and faded by exp(-40x).
void Knock(Track& t, double start, double length, float amp, uint32_t seed) {
  long first = std::lround(start * kRate), n = std::lround(length * kRate);
  float low = 0;
  for (long i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top 23 bits of the generator are mapped to -1..1.
    float white = static_cast<float>(seed >> 9) / static_cast<float>(1 << 23) * 2.0f - 1.0f;
    low += 0.12f * (white - low);
    double x = static_cast<double>(i) / kRate;
    float body = static_cast<float>(std::sin(kTwoPi * 140.0 * x));
    t.Add(first + i, amp * static_cast<float>(std::exp(-40.0 * x)) * (3.0f * low + 0.6f * body));
  }
}

void Normalise(Track& t, float peak) {
  float most = 0;
  for (float v : t.s) most = std::max(most, std::fabs(v));
  // A silent track is left as it is, which avoids dividing by zero.
  if (most <= 0) return;
  for (float& v : t.s) v *= peak / most;
}

// Builds the 44-byte RIFF header little-endian: PCM format 1, one channel, two bytes a sample.
bool WriteWav(const Track& t, const std::string& path) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  uint32_t data = static_cast<uint32_t>(t.s.size() * 2);
  tag("RIFF"), u32(36 + data), tag("WAVE");
  tag("fmt "), u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
  tag("data"), u32(data);
  // Samples are clamped before scaling, and negatives are stored as two's-complement bytes.
  for (float v : t.s) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
  if (plat::WriteFileAtomic(path, out.data(), out.size(), false)) return true;
  std::fprintf(stderr, "demo-assets: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace demo
