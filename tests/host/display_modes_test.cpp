// The display-mode arithmetic: the aspect classes, the full-screen
// resolution search with the wide-mode preferences, the fit rules' scales,
// and the toggle's one-second debounce.
#include <gtest/gtest.h>

#include "host/display_modes.h"

namespace {

using host::DisplayModeEntry;

TEST(DisplayModes, AspectClasses) {
  EXPECT_EQ(host::AspectClass(640, 480), 0);    // 133
  EXPECT_EQ(host::AspectClass(1280, 1024), 0);  // 125
  EXPECT_EQ(host::AspectClass(1280, 800), 1);   // 160
  EXPECT_EQ(host::AspectClass(1920, 1080), 2);  // 177
  EXPECT_EQ(host::AspectClass(1280, 720), 2);
}

TEST(DisplayModes, ResolutionSearch) {
  const DisplayModeEntry modes[] = {{1280, 800, 32}, {1280, 720, 32}, {1440, 900, 32}, {1024, 768, 32}, {1280, 800, 8}};
  struct Case {
    int w, h, wide, W, H;
  };
  const Case cases[] = {
      {1024, 768, 0, 1024, 768},  // no wide mode: the game size
      {1024, 768, 1, 1280, 800},  // 16:10 first: the smallest that holds the game
      {1024, 768, 2, 1280, 800},  // wider first, but 1280 x 720 is not high enough
      {1024, 700, 2, 1280, 720},  // now it is
      {1600, 1000, 1, 1600, 1000},  // nothing holds it: the game size
  };
  for (const Case& c : cases) {
    int W = 0, H = 0;
    host::ChooseFullScreenSize(c.w, c.h, c.wide, modes, 5, &W, &H);
    EXPECT_EQ(W, c.W) << c.w << "x" << c.h << " wide " << c.wide;
    EXPECT_EQ(H, c.H) << c.w << "x" << c.h << " wide " << c.wide;
  }
}

TEST(DisplayModes, FitRules) {
  struct Case {
    int rule, w, h, W, H, sx, sy;
  };
  const Case cases[] = {
      {1, 800, 600, 1280, 1024, 1600, 1600},  // k = min(80, 85)
      {1, 800, 600, 800, 600, 1000, 1000},    // k = 50: no scaling
      {2, 800, 600, 1280, 1024, 1000, 1200},
      {2, 1024, 768, 1280, 1024, 1000, 1300},
      {3, 800, 600, 1280, 1024, 1000, 1700},  // kv = 85
      {4, 800, 600, 1280, 1024, 1060, 1700},
      {0, 800, 600, 1280, 1024, 1000, 1000},
  };
  for (const Case& c : cases) {
    int sx = 0, sy = 0;
    host::FitScale(c.rule, c.w, c.h, c.W, c.H, &sx, &sy);
    EXPECT_EQ(sx, c.sx) << "rule " << c.rule;
    EXPECT_EQ(sy, c.sy) << "rule " << c.rule;
  }
}

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

// Two toggles within a second: only the first happens.
TEST(DisplayModes, ToggleDebounce) {
  host::ResetDisplayModes();
  host::SetDisplayClock(Now);
  g_now = 50000;
  host::ToggleFullScreen(true);
  EXPECT_TRUE(host::IsFullScreen());
  g_now += 999;
  host::ToggleFullScreen(false);
  EXPECT_TRUE(host::IsFullScreen());
  g_now += 1;
  host::ToggleFullScreen(false);
  EXPECT_FALSE(host::IsFullScreen());
  host::SetDisplayClock(nullptr);
  host::ResetDisplayModes();
}

}  // namespace
