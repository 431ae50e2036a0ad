// The stream record shared by the engine and the sound file readers, and the
// readers' interface. Everything here is touched only under the stream lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/device.h"
#include "audio/format.h"

namespace vfs {
struct FfFile;
}

namespace snd {

// Stop and end times: milliseconds of the engine clock, or one of these.
constexpr uint32_t kNoTime = 0;
constexpr uint32_t kTimeToCompute = 0xFFFFFFFFu;

enum class ReaderKind : uint8_t { kNone, kWav, kOgg };

struct OggReader;  // ogg_reader.cpp

// One open sound file: which reader decodes it, its formats and chunk sizes,
// and the reader's position. No file handle stays open: every read opens the
// resource again by name and seeks.
struct Source {
  ReaderKind kind = ReaderKind::kNone;
  std::string name;  // lower-cased resource name
  WaveFormat source_format;
  WaveFormat output_format;
  uint32_t read_chunk = 0;    // bytes read from the file per chunk
  uint32_t output_chunk = 0;  // bytes of PCM produced per chunk
  // WAV: data offset inside the resource, size (whole blocks) and position.
  int64_t data_offset = 0;
  int64_t data_size = 0;
  int64_t read_pos = 0;
  OggReader* ogg = nullptr;  // owned
};

// Converts a file's PCM to the stream buffer's format as it streams
// (convert.cpp): the source's format, where the next output frame lies and
// the last input frame, held for the interpolation across calls.
struct PcmConverter {
  WaveFormat from;
  uint64_t phase = 0;  // the next output frame, in 1 / (output rate) input frames after prev
  bool have_prev = false;
  int32_t prev[2] = {0, 0};
};

// A device buffer with the attenuation last sent to it.
struct SoundBuffer {
  DeviceBuffer* dev = nullptr;
  bool has_volume = false;
  int last_volume = 0;
};

struct Stream {
  std::string file, loop_file;                // lower-cased, at most 259 bytes
  std::string queued_file, queued_loop_file;  // empty when nothing is queued
  WaveFormat output_format;
  int32_t id = 0;
  SoundBuffer* buffer = nullptr;  // none until the thread has opened the file
  uint32_t write_pos = 0;
  uint32_t play_pos = 0;
  Source src;
  PcmConverter convert;             // used while src's PCM differs from output_format
  std::vector<uint8_t> converted;  // converted frames not yet written
  bool ended = false;
  bool in_loop = false;
  bool alive = true;
  int loop = 0;  // -1 loop, 0 once
  int queued_loop = 0;
  int volume = 0;
  uint32_t fade_start = 0;  // 0: no fade
  int32_t fade_duration = 0;
  int32_t fade_start_volume = 0;
  int64_t fade_delta = 0;
  bool stop_after_fade = false;
  bool volume_changed = false;
  uint32_t stop_time = kNoTime;
  uint32_t end_time = kNoTime;
  int pause_state = 0;  // 0 playing, 1 pause requested, -1 paused
  bool resume_request = false;
  int pan = 0;
  bool pan_changed = false;
  uint32_t frequency = 0;
  bool frequency_changed = false;
  bool fast_voice = false;
  Stream* prev = nullptr;
  Stream* next = nullptr;
};

// --- readers ---
// Results of the open functions: -1 the name does not carry the reader's
// extension, 0 opened, 1 failed.
int WavOpen(const std::string& name, Source* out);
int OggOpen(const std::string& name, Source* out);
// Opens with the WAV reader, then the Ogg reader. False when neither can.
bool OpenSource(const std::string& name, Source* out);
void CloseSource(Source* src);

// The WAV header walk, on an open resource: the fmt chunk and where the data
// lies (size clamped to the resource and rounded down to whole blocks).
struct WavHeader {
  WaveFormat format;
  int64_t data_offset = 0;
  int64_t data_size = 0;
};
bool ParseWavHeader(vfs::FfFile* f, WavHeader* out);
// Chunk sizes and output format for a parsed header. False for a format the
// engine cannot play.
bool SetupWavSource(const WavHeader& h, Source* out);

// Microsoft ADPCM: decodes the whole blocks of src (n bytes) into 16-bit PCM
// at out, which must hold 2 * n samples. Returns the samples written; 0 when
// a block's predictor index is out of range.
size_t DecodeMsAdpcm(const uint8_t* src, size_t n, const WaveFormat& fmt, int16_t* out);

// Produces the next k chunks of the stream into *out (never empty). Runs the
// end-of-file rule when the current file is exhausted.
void ProduceChunks(Stream* s, int k, std::vector<uint8_t>* out);
// Read steps of the two readers; false when they produced nothing usable.
bool WavRead(Stream* s, int k, std::vector<uint8_t>* out);
bool OggDecode(Stream* s, size_t n, std::vector<uint8_t>* out);
void FreeOggReader(OggReader* r);
// A decoded float sample to 16 bits: scaled by 32767, truncated toward zero,
// clamped to -32768 ... 32767.
int16_t FloatToPcm16(float v);

// The end-of-file rule: what happens when the current file is exhausted.
enum class EofAction {
  kSwitched,  // another file now plays (s->src was replaced)
  kRestart,   // the same file again from its start
  kEnded,     // nothing more to play
};
EofAction EndOfFile(Stream* s);

// The converter for a new file whose PCM is from.
void ResetConverter(PcmConverter* c, const WaveFormat& from);
// Appends the n bytes of input (whole frames of c->from), converted to `to`,
// to out. Without flush the last input frame is held for the next call; with
// flush (the file's last bytes) every frame up to the end is given and the
// converter starts over.
void ConvertPcm(PcmConverter* c, const WaveFormat& to, const uint8_t* in, size_t n, bool flush,
                std::vector<uint8_t>* out);
// Shrinks the read sizes of a file that will be converted to `to`, so that
// one read converts to about what it would have given unconverted. False
// when a single block of it would convert to too much to stream.
bool FitForConversion(Source* next, const WaveFormat& to);

// Fast voice playback: halves the duration of mono 16-bit data in place.
void ShortenForFastVoice(std::vector<uint8_t>* bytes);

// Lower-cases ASCII letters of a CP932 name (never trail bytes) and cuts it
// to at most 259 bytes on a character boundary.
std::string LowerName(const char* name);

}  // namespace snd
