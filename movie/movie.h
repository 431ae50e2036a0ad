// Movies as the rest of the program sees them: the life cycle, the one movie
// window (a rectangle of the main window in which the player's frames are
// drawn over the game screen), the operations other subsystems call on it,
// and the picture the presentation draws.
//
// The method number keeps its meaning (0 or anything but 1 and 2: movies do
// not play; 1 and 2 both play through the FFmpeg player, with method 1's
// window reuse, loop and range); the start-up sequence chooses it.
#pragma once
#include <cstdint>
#include <vector>

namespace movie {

// Game coordinates to window coordinates (the display's conversion).
using GameToWindowFn = void (*)(int game_x, int game_y, int* window_x, int* window_y);

// --- life cycle (host/startup.cpp calls these in order) ---
void RegisterBuiltins();
// Start-up: the method the start-up sequence chose, and the conversion.
void Init(int method, GameToWindowFn to_window);
// Every new run and every load: a movie window still open is closed.
void BeginRun();
// Program end: the movie window closed before the sound goes.
void Shutdown();

// --- the method ---
int MovieMethod();
// Stores the method for the next start-up (the menu's method items:
// 0 movies off, 1 and 2 the two methods).
void StoreMovieMethod(int method);
// The method stored for the next start-up (the menu's check marks), kept in
// memory so that the menu, refreshed every frame, never reads the settings.
int StoredMovieMethod();

// --- operations for other subsystems ---
// Closes the movie window (movie_stop, loads, returning to the title).
void CloseMovie();
// Around a modal dialog: hidden until as many shows as hides came.
void HideMovie();
void ShowMovie();
// The display's conversion changed (window size or mode): place it again.
void RepositionMovie();
// True while a movie window is open (shown or hidden, playing or ended).
bool MovieWindowOpen();
// True while a movie plays.
bool MoviePlaying();

// --- what the presentation draws ---
struct MoviePicture {
  int x = 0, y = 0;           // window coordinates of the rectangle
  int width = 0, height = 0;  // the picture's size (the rectangle's)
  const uint8_t* pixels = nullptr;  // blue, green, red, unused; width * 4 bytes a row
};
// Takes the frame due now; true when the picture or its place changed.
bool UpdateMoviePicture();
// The picture to draw; false when there is none (no window, no frame yet).
bool CurrentMoviePicture(MoviePicture* out);

// Test and benchmark aid: with VELNOR_MOVIE_STATS=1 every closed player writes
// "movie shown=N dropped=N max_late_ms=N mean_late_ms=N.N late_over_40_ms=N"
// on standard error.

}  // namespace movie
