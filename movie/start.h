// The start of a movie, shared by the three start builtins, and the one-shot
// volume the next start uses.
#pragma once
#include <cstdint>

namespace movie {

enum class StartKind { kPlay, kLoop, kRange };

// Placement in game coordinates.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};

// The start algorithm: the crash guard, the skip rule, finding the file, the
// sound release and the start by the current method.
void StartMovie(StartKind kind, const char* file, bool stop_sound, const Placement& place, int64_t from_ms,
                int64_t to_ms);
void SetOneShotVolume(int volume);

}  // namespace movie
