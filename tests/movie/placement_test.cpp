// Where the movie lands in the window: the placement in game coordinates
// goes through the presentation's game-to-window conversion, so a scaled and
// offset image carries the movie with it; hiding moves it away until as many
// shows as hides came. In process, on the manual sound device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "game_fixture.h"
#include "host/presentation.h"
#include "movie/movie.h"
#include "movie/start.h"
#include "platform/clock.h"

namespace {

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

// The picture's rectangle once a frame for it is there.
Rect Shown() {
  movie::MoviePicture pic;
  for (int i = 0; i < 400; ++i) {
    movie::UpdateMoviePicture();
    if (movie::CurrentMoviePicture(&pic)) break;
    plat::SleepMs(5);
  }
  return Rect{pic.x, pic.y, pic.width, pic.height};
}

TEST(MoviePlacement, TheGameRectangleFollowsTheDisplayConversionAndHiding) {
  vtest::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  std::string file = dir / "m.mpg", out, err;
  ASSERT_EQ(vtest::RunProgram({FFMPEG_PROGRAM, "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=2",
                               "-c:v", "mpeg1video", file},
                              &out, &err),
            0)
      << err;
  snd::SetEngineMode(snd::EngineMode::kManual);
  host::SetScreenSize(320, 240);
  host::SetDisplayScale(2000, 2000);  // the image shown twice as large, 40 and 30 pixels in
  host::SetImageOffset(40, 30);
  movie::Init(2, host::GameToWindow);
  movie::StartMovie(movie::StartKind::kPlay, file.c_str(), false, movie::Placement{80, 60, 100, 50}, 0, -1);
  ASSERT_TRUE(movie::MoviePlaying());
  EXPECT_EQ(Shown(), (Rect{200, 150, 200, 100}));
  movie::HideMovie();
  movie::HideMovie();
  Rect hidden = Shown();
  EXPECT_EQ((Rect{hidden.x, hidden.y, 0, 0}), (Rect{-8000, -8000, 0, 0})) << "hidden: far away";
  movie::ShowMovie();
  host::SetDisplayScale(1000, 1000);  // a change while hidden does not bring it back
  host::SetImageOffset(0, 0);
  EXPECT_EQ(Shown().x, -8000) << "still hidden after one show of two hides";
  movie::ShowMovie();  // the second show: back, without drifting by the nested hide
  movie::UpdateMoviePicture();
  movie::MoviePicture pic;
  ASSERT_TRUE(movie::CurrentMoviePicture(&pic));
  EXPECT_EQ((Rect{pic.x, pic.y, 0, 0}), (Rect{80, 60, 0, 0})) << "back at the placement, by the new conversion";
  movie::CloseMovie();
  EXPECT_FALSE(movie::MovieWindowOpen());
  EXPECT_FALSE(movie::CurrentMoviePicture(&pic));
  movie::Shutdown();
  snd::ShutdownAudio();
}

}  // namespace
