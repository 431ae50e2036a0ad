// End-to-end runs of the real velnor binary on the demo game as the build
// made it (build/games/demo), driven by scripted input as a player would
// drive it: the title screen, the first story page, both routes to their
// endings, read text on a second reading, and a save and load round trip.
//
// Each test plays a fresh copy of the game in development mode (a loose
// update folder), so that the game's own debugout lines and every script
// error reach debugout.log, with its own settings and runtime folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {
namespace fsys = std::filesystem;

// Colours and places the picture generator and the scripts fix
// (games/demo/generator/pictures.h, games/demo/scripts/common.mjh).
constexpr uint32_t kTitleSkyTop = 0x0B1030;  // 0xRRGGBB
constexpr uint32_t kTitleHill = 0x161230;
constexpr uint32_t kWindowFrame = 0xE8D8A8;
struct Box {
  int x, y, w, h;
};
constexpr Box kTitleWords{190, 110, 420, 80};
constexpr Box kTextArea{48, 444, 704, 100};
constexpr int kVkReturn = 0x0D, kVkQ = 0x51;
// Screen positions: the second choice, the window's save and load buttons,
// and a place where nothing reacts to the mouse.
constexpr int kSecondChoiceX = 400, kSecondChoiceY = 250;
constexpr int kSaveX = 576, kLoadX = 656, kButtonsY = 564;
constexpr int kQuietX = 400, kQuietY = 90;

// A scripted input file (DESIGN.md, --input): events at milliseconds.
class Input {
 public:
  Input& Keys(int vk, int from, int to, int step) {
    for (int t = from; t < to; t += step) Add(t, "key_down " + std::to_string(vk)), Add(t + 60, "key_up " + std::to_string(vk));
    return *this;
  }
  Input& MoveTo(int t, int x, int y) { return Add(t, "mouse_move " + std::to_string(x) + " " + std::to_string(y)); }
  Input& Clicks(int from, int to, int step) {
    for (int t = from; t < to; t += step) Add(t, "button_down left"), Add(t + 60, "button_up left");
    return *this;
  }
  std::string Text() const {
    std::ostringstream out;
    for (const std::string& line : lines_) out << line << "\n";
    return out.str();
  }

 private:
  Input& Add(int t, const std::string& event) {
    lines_.push_back(std::to_string(t) + " " + event);
    return *this;
  }
  std::vector<std::string> lines_;
};

// The screenshot, as 0xRRGGBB pixels.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  template <typename Pred>
  int Count(const Box& b, Pred pred) const {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += pred(at(x, y)) ? 1 : 0;
    return n;
  }
};

bool ReadShot(const std::string& path, Shot* shot) {
  vtest::Pixels pixels;
  std::string why;
  if (!vtest::ReadPng(path, &pixels, &why)) {
    ADD_FAILURE() << why;
    return false;
  }
  shot->w = pixels.width;
  shot->h = pixels.height;
  shot->px.resize(pixels.colours.size());
  for (int y = 0; y < shot->h; ++y)
    for (int x = 0; x < shot->w; ++x) shot->px[static_cast<size_t>(y) * shot->w + x] = pixels.Rgb(x, y);
  return true;
}

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
bool PureWhite(uint32_t c) { return c == 0xFFFFFF; }
bool PaleBlue(uint32_t c) { return Blue(c) > 200 && Blue(c) > Red(c) + 40 && Green(c) > Red(c); }

// The lines the game wrote to the log, in order.
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Index of the first line at or after `from` that starts with `prefix`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = vtest::MakeGame("demo");  // a fresh folder with update/ (development mode)
    for (const char* part : {"velnor.env", "data.arc", "voice.arc", "scenario"})
      fsys::copy(fsys::path(DEMO_GAME_DIR) / part, fsys::path(game_.dir) / part,
                 fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
  }
  void TearDown() override {
    ::unsetenv("VELNOR_SOUND_STREAMS");
  }

  // Plays for ms milliseconds with the input; the screenshot goes to shot_.
  vtest::Run Play(const Input& input, int ms) {
    ++runs_;
    std::string input_path = game_.dir + "-input" + std::to_string(runs_) + ".txt";
    std::string shot_path = game_.dir + "-shot" + std::to_string(runs_) + ".png";
    std::ofstream(input_path) << input.Text();
    fsys::remove(game_.dir + "/debugout.log");
    vtest::Run r = vtest::RunVelnor(game_, {"--input=" + input_path, "--screenshot=" + shot_path}, ms, ms + 60000);
    shot_ = Shot();
    EXPECT_TRUE(ReadShot(shot_path, &shot_)) << "no screenshot\n" << r.err;
    return r;
  }

  static void ExpectNoBoxes(const vtest::Run& r) {
    EXPECT_EQ(r.err.find("box "), std::string::npos) << "a box came up:\n" << r.err;
  }

  vtest::Game game_;
  Shot shot_;
  int runs_ = 0;
};

TEST_F(DemoTest, TitleScreenShowsItsPictureTitleAndMusic) {
  ::setenv("VELNOR_SOUND_STREAMS", "1", 1);
  vtest::Run r = Play(Input(), 4000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(shot_.w, 800);
  ASSERT_EQ(shot_.h, 600);
  // The picture: the top of the sky and the near hill, as the generator drew them.
  EXPECT_EQ(shot_.at(0, 0), kTitleSkyTop);
  EXPECT_EQ(shot_.at(799, 0), kTitleSkyTop);
  EXPECT_EQ(shot_.at(0, 599), kTitleHill);
  EXPECT_EQ(shot_.at(799, 599), kTitleHill);
  // The title, drawn in white over the dark sky.
  EXPECT_GT(shot_.Count(kTitleWords, PureWhite), 500);
  // The title music: its intro, and the loop that follows it.
  EXPECT_NE(r.err.find("stream bgm_title_a"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("loop=bgm_title_b"), std::string::npos) << r.err;
  EXPECT_EQ(r.log, "title \n");
  ExpectNoBoxes(r);
}

TEST_F(DemoTest, FirstPageShowsTheWindowAndReadTextComesBackPaleBlue) {
  // Enter on the title; then the first page is shown and waits for a click.
  ::setenv("VELNOR_SOUND_STREAMS", "1", 1);
  Input start = Input().Keys(kVkReturn, 1500, 1600, 1000);
  vtest::Run first = Play(start, 9000);
  ExpectNoBoxes(first);
  // The story's music plays, looping.
  size_t music = first.err.find("stream bgm_story");
  ASSERT_NE(music, std::string::npos) << first.err;
  EXPECT_NE(first.err.find("repeat=-1", music), std::string::npos) << first.err;
  std::vector<std::string> lines = Lines(first.log);
  EXPECT_GE(Find(lines, "page 1 第一話"), 0) << first.log;
  // The window's frame, exactly as drawn, and new text in white.
  EXPECT_EQ(shot_.at(400, 425), kWindowFrame);
  EXPECT_EQ(shot_.at(21, 500), kWindowFrame);
  EXPECT_GT(shot_.Count(kTextArea, PureWhite), 300);
  EXPECT_EQ(shot_.Count(kTextArea, PaleBlue), 0);

  // The same page in a second run: the player has read it, so it is tinted.
  vtest::Run second = Play(start, 9000);
  ExpectNoBoxes(second);
  EXPECT_EQ(shot_.Count(kTextArea, PureWhite), 0);
  EXPECT_GT(shot_.Count(kTextArea, PaleBlue), 300);
}

TEST_F(DemoTest, KeyboardPlaythroughReachesTheEndingAndQuits) {
  // Enter reads on and picks the focused choice (the first); Q chooses
  // "おわる" on the ending screen.
  Input keys = Input().Keys(kVkReturn, 1500, 120000, 700).Keys(kVkQ, 1850, 120000, 700);
  vtest::Run r = Play(keys, 120000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectNoBoxes(r);
  std::vector<std::string> want = {"title",
                                   "new game",
                                   "scene1",
                                   "page 1 第一話　放課後の部室",
                                   "page 2 第一話　ノックの音",
                                   "page 3 第一話　流れ星の噂",
                                   "page 4 第一話　百年に一度",
                                   "page 5 第一話　丘の上の公園",
                                   "choice 一緒に見に行く 今日はやめておく",
                                   "chose 0",
                                   "scene2 0",
                                   "page 6 第二話　夕暮れの丘",
                                   "page 7 第二話　流れ星",
                                   "page 8 第二話　約束",
                                   "ending 0 星降る丘の約束",
                                   "quit"};
  EXPECT_EQ(Lines(r.log), want);
}

TEST_F(DemoTest, MouseTakesTheOtherRoute) {
  // Clicks where the second choice will be: they read on, then pick it.
  Input mouse = Input().MoveTo(1000, kSecondChoiceX, kSecondChoiceY).Clicks(1500, 50000, 500);
  vtest::Run r = Play(mouse, 50000);
  ExpectNoBoxes(r);
  std::vector<std::string> lines = Lines(r.log);
  int chose = Find(lines, "chose ");
  ASSERT_GE(chose, 0) << r.log;
  EXPECT_EQ(lines[static_cast<size_t>(chose)], "chose 1");
  int ending = Find(lines, "ending ", chose);
  ASSERT_GE(ending, 0) << r.log;
  EXPECT_EQ(lines[static_cast<size_t>(ending)], "ending 1 窓辺の流れ星");
  EXPECT_GE(Find(lines, "page 7 第二話　夜の部室", chose), 0) << r.log;
}

TEST_F(DemoTest, SaveAndLoadRoundTrip) {
  // Read a few pages; click the save button (a click that lands while a
  // line is still appearing only completes the line); read on; click load.
  Input play = Input()
                   .Keys(kVkReturn, 1500, 6000, 700)
                   .MoveTo(6300, kSaveX, kButtonsY)
                   .Clicks(6500, 9000, 1000)
                   .MoveTo(9200, kQuietX, kQuietY)
                   .Keys(kVkReturn, 9500, 13000, 700)
                   .MoveTo(14800, kLoadX, kButtonsY)
                   .Clicks(15000, 18000, 1000)
                   .MoveTo(18200, kQuietX, kQuietY)
                   .Keys(kVkReturn, 19000, 22000, 700);
  vtest::Run r = Play(play, 25000);
  ExpectNoBoxes(r);
  EXPECT_TRUE(vtest::FileExists(game_.dir + "/savedata/velnor_0001.sav"));
  std::vector<std::string> lines = Lines(r.log);
  int saved = Find(lines, "saved ");
  ASSERT_GE(saved, 0) << r.log;
  std::string place = lines[static_cast<size_t>(saved)].substr(6);
  int load = Find(lines, "load ", saved);
  ASSERT_GE(load, 0) << r.log;
  int loaded = Find(lines, "loaded ", load);
  ASSERT_GE(loaded, 0) << r.log;
  // The game went back to where it was saved, and the story goes on from there.
  EXPECT_EQ(lines[static_cast<size_t>(load)], "load " + place);
  EXPECT_EQ(lines[static_cast<size_t>(loaded)], "loaded " + place);
  int next = Find(lines, "page ", loaded);
  ASSERT_GE(next, 0) << r.log;
  EXPECT_NE(lines[static_cast<size_t>(next)].find(place), std::string::npos) << r.log;
  // The window is back after the load.
  EXPECT_EQ(shot_.at(400, 425), kWindowFrame);

  // The next start offers to continue from the save.
  vtest::Run again = Play(Input(), 4000);
  ExpectNoBoxes(again);
  EXPECT_EQ(Lines(again.log), std::vector<std::string>{"title continue: " + place});
}

// The title's M key opens the mahjong table; N discards the drawn tile (its
// letter) and S lets every call pass, so the hand goes on turn by turn.
TEST_F(DemoTest, MahjongTableIsDrawnAndTakesDiscardsFromTheKeys) {
  constexpr int kVkM = 0x4D, kVkN = 0x4E, kVkS = 0x53;
  Input play = Input().Keys(kVkM, 1500, 1600, 1000).Keys(kVkN, 2500, 11000, 600).Keys(kVkS, 2800, 11000, 600);
  vtest::Run r = Play(play, 12000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectNoBoxes(r);
  std::vector<std::string> lines = Lines(r.log);
  int table = Find(lines, "mahjong");
  ASSERT_GE(table, 0) << r.log;
  // The deal is random: a computer player may win early, which ends the hand
  // on its result screen (drawn over the table, the hand still below it).
  int discards = 0;
  for (const std::string& l : lines) discards += l.rfind("mj discard ", 0) == 0 ? 1 : 0;
  EXPECT_TRUE(discards >= 3 || Find(lines, "mj win ", table) >= 0) << r.log;
  EXPECT_EQ(r.log.find("error"), std::string::npos) << r.log;
  // The cloth, and the player's hand along the bottom: ivory tile faces with
  // the red, blue and green marks of the suits.
  EXPECT_EQ(shot_.at(790, 300), 0x206030u);
  constexpr Box kHand{120, 516, 14 * 32 + 10, 44};
  EXPECT_GT(shot_.Count(kHand, [](uint32_t c) { return c == 0xF8F4E6; }), 13 * 400) << "no tile faces";
  EXPECT_GT(shot_.Count(kHand, [](uint32_t c) { return c != 0xF8F4E6 && c != 0x206030; }), 200);
}

}  // namespace

// A plain run of the game as shipped (no development folder) says nothing on
// standard error: every part of the program that runs is really there.
TEST(DemoQuiet, HeadlessRunWritesNothingOnStandardError) {
  vtest::Game g = vtest::MakeGame("demo-quiet", "", false);
  for (const char* part : {"velnor.env", "data.arc", "voice.arc", "scenario"})
    fsys::copy(fsys::path(DEMO_GAME_DIR) / part, fsys::path(g.dir) / part,
               fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
  std::string out, err;
  std::vector<std::string> argv = {vtest::VelnorBinary(), "--headless", "--quit-after-ms=3000", g.dir};
  int code = vtest::RunProgram(argv, &out, &err, "", 60000, vtest::GameEnvironment(g));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "");
}
