// The FFmpeg player: one open movie file decoded on a worker thread. Video
// frames are converted once (libswscale) to the window's 32-bit pixels at the
// size of the movie's window rectangle and queued with their times; the
// sound is resampled (libswresample) to the mixer's output format and written
// into one device buffer of the mixer, which plays it as one more stream.
// The sound is the clock: a frame is due when the samples played reach its
// time, and frames that come too late are dropped, never the sound. Without
// sound (no audio stream, or no device) the wall clock takes its place.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace movie {

struct Player;

struct PlayOptions {
  bool loop = false;        // start again at the end, for ever
  int64_t from_ms = 0;      // the part to play
  int64_t to_ms = -1;       // -1: to the end
  int width = 1, height = 1;  // the picture size (the window rectangle)
  int attenuation = 0;      // sound volume, hundredths of a decibel (0 full)
};

// Opens the file (taken over, closed by the player) and returns once the
// first frame is ready to be shown; null when the file is no movie this
// player can decode (nothing is left open then).
Player* OpenPlayer(FILE* file, const PlayOptions& options);
// Stops the worker, the sound and frees everything. Harmless on null.
void ClosePlayer(Player* p);

// True until the last frame has been shown and the last sample played.
bool PlayerPlaying(Player* p);
// The player's clock in milliseconds of the movie.
int64_t PlayerClockMs(Player* p);
// A new picture size (the window rectangle changed): later frames use it.
void SetPictureSize(Player* p, int width, int height);

// A converted frame.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // blue, green, red, unused; rows width * 4 bytes apart
  int64_t ms = 0;               // its time
};
// The newest frame that is due now, replacing *out (frames due before it are
// dropped). False when no new frame is due.
bool TakeDueFrame(Player* p, Picture* out);

// What playing cost: frames shown and dropped, the largest and the summed
// lateness of a shown frame against the clock when it was taken (ms), and
// how many were shown more than kDriftGoalMs late.
constexpr int64_t kDriftGoalMs = 40;
struct PlayerStats {
  int64_t shown = 0, dropped = 0;
  int64_t max_late_ms = 0, sum_late_ms = 0;
  int64_t over_goal = 0;
};
PlayerStats GetPlayerStats(Player* p);

}  // namespace movie
