// Movies from scripts: small games compiled at test time play movies that
// the ffmpeg program makes from test patterns and tones, headless through
// the velnor program. What a player sees is read from the window as
// presented (--screenshot-window), what they hear from the mixed output
// (VELNOR_SOUND_CAPTURE), and what a script sees from the diagnostic log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "host/menu.h"
#include "tests/audio/fixtures.h"

namespace {

constexpr int kW = 320, kH = 240;  // the games' client size

struct Movie {
  std::vector<std::string> colours;  // one second each
  std::vector<std::string> codec = {"-c:v", "mpeg1video", "-c:a", "mp2"};
  bool sound = true;
};

// Makes a movie of 160 x 120 at 25 frames a second with a 440 Hz tone.
void MakeMovie(const std::string& path, const Movie& m) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string graph;
  for (size_t i = 0; i < m.colours.size(); ++i)
    graph += "color=c=" + m.colours[i] + ":s=160x120:r=25:d=1[c" + std::to_string(i) + "];";
  for (size_t i = 0; i < m.colours.size(); ++i) graph += "[c" + std::to_string(i) + "]";
  graph += "concat=n=" + std::to_string(m.colours.size()) + ":v=1:a=0,format=yuv420p[v]";
  std::vector<std::string> argv = {FFMPEG_PROGRAM, "-v", "error", "-y", "-filter_complex", graph};
  if (m.sound) {
    std::string secs = std::to_string(m.colours.size());
    argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + secs, "-map", "0:a"});
  }
  argv.insert(argv.end(), {"-map", "[v]"});
  argv.insert(argv.end(), m.codec.begin(), m.codec.end());
  argv.push_back(path);
  std::string out, err;
  ASSERT_EQ(vtest::RunProgram(argv, &out, &err), 0) << err;
}

vtest::Game MakeMovieGame(const std::string& name, const std::string& env_extra = "") {
  return vtest::MakeGame(name, "TITLEBAR Movie\nCLIENT_WIDTH 320\nCLIENT_HEIGHT 240\n" + env_extra);
}

struct Played {
  vtest::Run run;
  vtest::Pixels window;  // the window as presented at the end
  std::vector<int16_t> sound;  // stereo, when captured
};

// Compiles the script as the game's start and plays it to its system_end.
Played PlayScript(const vtest::Game& g, const std::string& body, std::vector<std::string> args = {},
                  bool capture = false, std::vector<std::string> env = {}) {
  Played p;
  if (!vtest::Compile(g, "start", "func $init() {}\n" + body + "\nsystem_end();\n")) return p;
  std::string shot = g.dir + "/window.png", cap = g.dir + "/capture.wav";
  vtest::Launch launch;
  launch.args = args;
  launch.args.push_back("--screenshot-window=" + shot);
  launch.quit_after_ms = 20000;
  launch.env = env;
  if (capture) launch.env.push_back("VELNOR_SOUND_CAPTURE=" + cap);
  p.run = vtest::Play(g, launch);
  std::string why;
  EXPECT_TRUE(vtest::ReadPng(shot, &p.window, &why)) << why << "\n" << p.run.err;
  if (capture) audiotest::ReadWav16(cap, &p.sound);
  return p;
}

bool Near(uint32_t rgb, uint32_t want, int tolerance = 40) {
  for (int shift = 0; shift < 24; shift += 8) {
    int a = static_cast<int>((rgb >> shift) & 255), b = static_cast<int>((want >> shift) & 255);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", v);
  return buf;
}

// The colour at a point of the game image: in window mode the menu strip
// lies above the image.
uint32_t At(const Played& p, int x, int y) {
  y += host::MenuBarHeight();
  if (p.window.empty() || x >= p.window.width || y < 0 || y >= p.window.height) return 0xFFFFFFFFu;
  return p.window.Rgb(x, y);
}

bool Logged(const Played& p, const std::string& line) { return p.run.log.find(line + " \n") != std::string::npos; }

// --- every container and codec plays ---

struct Format {
  const char* file;
  std::vector<std::string> codec;
};

TEST(Movies, EveryContainerPlaysAndReportsPlayingUntilItsEnd) {
  const Format formats[] = {
      {"mpeg1.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"}},
      {"mpeg2.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}},
      {"mpeg4.avi", {"-c:v", "mpeg4", "-c:a", "mp2"}},
      {"h264.mp4", {"-c:v", "libx264", "-c:a", "aac"}},
      {"wmv.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
      {"theora.ogv", {"-c:v", "libtheora", "-c:a", "libvorbis"}},
      {"vp8.webm", {"-c:v", "libvpx", "-c:a", "libvorbis"}},
      {"vp9.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"}},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    vtest::Game g = MakeMovieGame(std::string("format_") + f.file);
    MakeMovie(g.dir + "/movie/" + f.file, Movie{{"0x2080E0"}, f.codec, true});
    Played p = PlayScript(g, std::string("movie_play(\"") + f.file + "\");\n"
                             "debugout(\"start\", movie_stat());\n"
                             "movie_wait();\n"
                             "debugout(\"end\", movie_stat());\n");
    EXPECT_EQ(p.run.exit_code, 0) << p.run.err;
    EXPECT_TRUE(Logged(p, "start 1")) << p.run.log;
    EXPECT_TRUE(Logged(p, "end 0")) << p.run.log;
    // The ended movie keeps its window and its last frame, over the screen.
    EXPECT_TRUE(Near(At(p, kW / 2, kH / 2), 0x2080E0)) << Hex(At(p, kW / 2, kH / 2));
  }
}

// --- what is seen and heard ---

TEST(Movies, TheFrameShownIsTheOneDueAtThatTime) {
  vtest::Game g = MakeMovieGame("frame_time");
  // Red for the first second, then green: late enough into the green part
  // that a sound clock lagging the wall clock on a busy machine (the sound is
  // the clock) still shows it.
  MakeMovie(g.dir + "/movie/two.mpg", Movie{{"0xE02020", "0x20E020", "0x20E020", "0x20E020"}});
  struct Case {
    int wait_ms;
    uint32_t rgb;
  } cases[] = {{400, 0xE02020}, {2600, 0x20E020}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait_ms);
    Played p = PlayScript(g, "movie_play(\"two.mpg\");\nwait(" + std::to_string(c.wait_ms) + ");\n");
    EXPECT_TRUE(Near(At(p, kW / 2, kH / 2), c.rgb)) << Hex(At(p, kW / 2, kH / 2));
  }
}

double LoudestRms(const std::vector<int16_t>& stereo) {
  const size_t window = 44100 / 4 * 2;
  double best = 0;
  for (size_t at = 0; at + window <= stereo.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += static_cast<double>(stereo[i]) * stereo[i];
    best = std::max(best, std::sqrt(sum / window));
  }
  return best;
}

TEST(Movies, TheMovieSoundGoesThroughTheMixerAtTheMovieVolume) {
  vtest::Game g = MakeMovieGame("sound_level");
  MakeMovie(g.dir + "/movie/tone.mpg", Movie{{"gray", "gray"}});
  // The tone is 1/8 of full scale (RMS 2896); the music volume setting
  // (650 by default) and the one-shot movie volume scale it.
  Played full = PlayScript(g, "movie_play(\"tone.mpg\");\nmovie_wait();\n", {}, true);
  Played muted = PlayScript(g, "movie_vol(0);\nmovie_play(\"tone.mpg\");\nmovie_wait();\n", {}, true);
  Played again = PlayScript(g, "movie_vol(0);\nmovie_play(\"tone.mpg\");\nmovie_stop();\nmovie_play(\"tone.mpg\");\nmovie_wait();\n", {}, true);
  double level = LoudestRms(full.sound);
  EXPECT_GT(level, 900) << "about 2896 x gain(650)";
  EXPECT_LT(level, 2000);
  EXPECT_LT(LoudestRms(muted.sound), 20);
  EXPECT_GT(LoudestRms(again.sound), 900) << "the one-shot volume returns to 1000 after a start";
}

// --- waiting, looping, ranges, stopping ---

TEST(Movies, WaitEndsAtAClickOnlyWithCancel) {
  vtest::Game g = MakeMovieGame("wait_cancel");
  MakeMovie(g.dir + "/movie/long.mpg", Movie{{"red", "red", "red"}, {"-c:v", "mpeg1video", "-c:a", "mp2"}, false});
  vtest::WriteFile(g, "click.txt", "500 mouse_move 160 120\n600 button_down left\n650 button_up left\n");
  std::string input = "--input=" + g.dir + "/click.txt";
  Played cancel = PlayScript(g, "movie_play(\"long.mpg\");\nmovie_wait();\ndebugout(\"after\", movie_stat());\n", {input});
  EXPECT_TRUE(Logged(cancel, "after 1")) << "the click ended the wait while the movie plays\n" << cancel.run.log;
  Played no_cancel = PlayScript(g, "movie_play(\"long.mpg\");\nmovie_wait(0);\ndebugout(\"after\", movie_stat());\n", {input});
  EXPECT_TRUE(Logged(no_cancel, "after 0")) << no_cancel.run.log;
}

constexpr uint32_t kAnyColour = 0xFFFFFFFFu;  // any of the movie's colours

TEST(Movies, LoopAndRangePlayWithTheFirstMethodOnly) {
  struct Case {
    const char* env;
    const char* body;
    const char* logged;
    uint32_t rgb;  // at the end; 0 for the screen (no movie window)
  } cases[] = {
      // MOVIEMETHOD 0 makes method 1 the default.
      // Still playing at twice its length (the sound clock may lag the wall
      // clock on a busy machine, so the colour is not checked here).
      {"MOVIEMETHOD 0\n", "movie_play_loop(\"rgb.mpg\");\nwait(6000);\ndebugout(\"stat\", movie_stat());\n", "stat 1", kAnyColour},
      {"", "movie_play_loop(\"rgb.mpg\");\nwait(300);\ndebugout(\"stat\", movie_stat());\n", "stat 0", 0},
      {"MOVIEMETHOD 0\n", "movie_play_range(\"rgb.mpg\", 1000, 1800);\ndebugout(\"start\", movie_stat());\nmovie_wait();\ndebugout(\"stat\", movie_stat());\n", "stat 0", 0x20E020},
      {"", "movie_play_range(\"rgb.mpg\", 1000, 1800);\ndebugout(\"stat\", movie_stat());\n", "stat 0", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    vtest::Game g = MakeMovieGame("loop_range_" + std::to_string(n++), c.env);
    MakeMovie(g.dir + "/movie/rgb.mpg", Movie{{"0xE02020", "0x20E020", "0x2020E0"}});
    Played p = PlayScript(g, c.body);
    EXPECT_TRUE(Logged(p, c.logged)) << p.run.log;
    uint32_t centre = At(p, kW / 2, kH / 2);
    if (c.rgb == kAnyColour) EXPECT_TRUE(Near(centre, 0xE02020) || Near(centre, 0x20E020) || Near(centre, 0x2020E0)) << Hex(centre);
    else if (c.rgb) EXPECT_TRUE(Near(centre, c.rgb)) << Hex(centre);
    else EXPECT_FALSE(Near(centre, 0xE02020) || Near(centre, 0x20E020) || Near(centre, 0x2020E0)) << Hex(centre);
  }
}

TEST(Movies, StopClosesTheWindowAndPlacementFollowsTheGameRectangle) {
  vtest::Game g = MakeMovieGame("stop_place");
  MakeMovie(g.dir + "/movie/m.mpg", Movie{{"0xC03060", "0xC03060"}});
  Played stopped = PlayScript(g, "movie_play(\"m.mpg\");\nmovie_stop();\ndebugout(\"stat\", movie_stat());\n");
  EXPECT_TRUE(Logged(stopped, "stat 0")) << stopped.run.log;
  EXPECT_FALSE(Near(At(stopped, kW / 2, kH / 2), 0xC03060)) << Hex(At(stopped, kW / 2, kH / 2));
  // Well inside the two seconds, with room for a loaded machine to show the first frame.
  Played placed = PlayScript(g, "movie_play(\"m.mpg\", 1, 80, 60, 100, 50);\nwait(800);\n");
  EXPECT_TRUE(Near(At(placed, 81, 61), 0xC03060)) << Hex(At(placed, 81, 61));
  EXPECT_TRUE(Near(At(placed, 178, 108), 0xC03060)) << Hex(At(placed, 178, 108));
  for (auto [x, y] : {std::pair{78, 58}, {182, 60}, {80, 112}, {10, 200}})
    EXPECT_FALSE(Near(At(placed, x, y), 0xC03060)) << x << "," << y << " " << Hex(At(placed, x, y));
}

// --- files that cannot play ---

TEST(Movies, MissingBrokenAndForeignFilesNeverPlayNorCrash) {
  vtest::Game g = MakeMovieGame("bad_files");
  MakeMovie(g.dir + "/movie/good.mpg", Movie{{"0xC03060", "0xC03060"}});
  MakeMovie(g.dir + "/good.mp4", Movie{{"0xC03060", "0xC03060"}, {"-c:v", "libx264", "-c:a", "aac"}});
  std::string mpg = vtest::ReadFile(g.dir + "/movie/good.mpg"), mp4 = vtest::ReadFile(g.dir + "/good.mp4");
  vtest::WriteFile(g.dir + "/movie/half.mpg", mpg.substr(0, mpg.size() / 2));
  vtest::WriteFile(g.dir + "/movie/cut.mp4", mp4.substr(0, mp4.size() / 3));
  vtest::WriteFile(g.dir + "/movie/text.mpg", "this is no movie\n");
  vtest::WriteFile(g.dir + "/movie/empty.webm", "");
  vtest::WriteFile(g.dir + "/movie/noise.avi", std::string(20000, '\x47'));
  struct Case {
    const char* file;
    const char* after_start;
  } cases[] = {{"half.mpg", "stat 1"}, {"cut.mp4", "stat 0"}, {"text.mpg", "stat 0"}, {"empty.webm", "stat 0"}, {"noise.avi", "stat 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Played p = PlayScript(g, std::string("movie_play(\"") + c.file + "\");\ndebugout(\"stat\", movie_stat());\n"
                             "movie_wait();\ndebugout(\"end\", movie_stat());\n"
                             "debugout(\"flag\", reg_read_int(\"AbnormalMovieTerminateFlg\", 9));\n");
    EXPECT_EQ(p.run.exit_code, 0) << p.run.err;
    EXPECT_TRUE(Logged(p, c.after_start)) << p.run.log;
    EXPECT_TRUE(Logged(p, "end 0")) << p.run.log;
    EXPECT_TRUE(Logged(p, "flag 0")) << p.run.log;
  }
  Played missing = PlayScript(g, "movie_play(\"nothere.mpg\");\ndebugout(\"stat\", movie_stat());\n"
                                 "debugout(\"flag\", reg_read_int(\"AbnormalMovieTerminateFlg\", 9));\n", {"--boxes=retry"});
  EXPECT_NE(missing.run.err.find("movie_play : ムービーファイル[nothere.mpg]が存在しません"), std::string::npos) << missing.run.err;
  EXPECT_TRUE(Logged(missing, "stat 0")) << missing.run.log;
  EXPECT_TRUE(Logged(missing, "flag 0")) << missing.run.log;
}

// --- the crash guard ---

TEST(Movies, AStartThatNeverReturnedSwitchesTheMethodAtTheNextStartUp) {
  vtest::Game g = MakeMovieGame("crash_fallback");
  MakeMovie(g.dir + "/movie/m.mpg", Movie{{"gray"}});
  // The first run leaves the flag set as a start that crashed would: from
  // then on starts do nothing.
  Played first = PlayScript(g, "debugout(\"method\", reg_read_int(\"MoviePlayMethod\", -1));\n"
                               "movie_play(\"m.mpg\");\ndebugout(\"first\", movie_stat());\nmovie_stop();\n"
                               "reg_write_string(\"AbnormalMovieTerminateFlg\", \"1\");\n"
                               "movie_play(\"m.mpg\");\ndebugout(\"guarded\", movie_stat());\n");
  EXPECT_TRUE(Logged(first, "method -1")) << first.run.log;
  EXPECT_TRUE(Logged(first, "first 1")) << first.run.log;
  EXPECT_TRUE(Logged(first, "guarded 0")) << first.run.log;
  // The next start-up moves from the default method (2) to 1 and clears the flag.
  Played second = PlayScript(g, "debugout(\"method\", reg_read_int(\"MoviePlayMethod\", -1));\n"
                                "debugout(\"flag\", reg_read_int(\"AbnormalMovieTerminateFlg\", 9));\n"
                                "movie_play(\"m.mpg\");\ndebugout(\"second\", movie_stat());\n");
  EXPECT_TRUE(Logged(second, "method 1")) << second.run.log;
  EXPECT_TRUE(Logged(second, "flag 0")) << second.run.log;
  EXPECT_TRUE(Logged(second, "second 1")) << second.run.log;
}

}  // namespace
