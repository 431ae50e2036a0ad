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
  Input& Hold(int vk, int from, int to) {
    return Add(from, "key_down " + std::to_string(vk)).Add(to, "key_up " + std::to_string(vk));
  }
  Input& Menu(int t, int id) { return Add(t, "menu " + std::to_string(id)); }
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

  // Plays for ms milliseconds with the input (and any further options, such
  // as a seed); the screenshot goes to shot_.
  vtest::Run Play(const Input& input, int ms, const std::vector<std::string>& options = {}) {
    ++runs_;
    std::string input_path = game_.dir + "-input" + std::to_string(runs_) + ".txt";
    std::string shot_path = game_.dir + "-shot" + std::to_string(runs_) + ".png";
    std::ofstream(input_path) << input.Text();
    fsys::remove(game_.dir + "/debugout.log");
    std::vector<std::string> args = {"--input=" + input_path, "--screenshot=" + shot_path};
    args.insert(args.end(), options.begin(), options.end());
    vtest::Run r = vtest::RunVelnor(game_, args, ms, ms + 60000);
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

// The mahjong table's keys: M on the title, N the fourteenth tile's letter,
// S pass, T chi, 1 the first sequence of a chi.
constexpr int kVkM = 0x4D, kVkN = 0x4E, kVkS = 0x53, kVkT = 0x54, kVk1 = 0x31;

// The title's M key opens the mahjong table; N discards the drawn tile (its
// letter) and S lets every call pass, so the hand goes on turn by turn.
TEST_F(DemoTest, MahjongTableIsDrawnAndTakesDiscardsFromTheKeys) {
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

// The fields of the first log line starting with prefix (after it), or none.
std::vector<int> Fields(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  int at = Find(lines, prefix, from);
  std::vector<int> out;
  if (at < 0) return out;
  std::istringstream in(lines[static_cast<size_t>(at)].substr(prefix.size()));
  for (int v; in >> v;) out.push_back(v);
  return out;
}

// With the generator seeded the deal is the same every run: on this one a
// computer player wins by ron in a few turns while the player throws each
// drawn tile and lets every call pass. The result screen names the yaku
// with their han, shows the winning hand and the points, and the payments
// move the scores from the player who dealt in to the winner.
TEST_F(DemoTest, MahjongComputerPlayerWinsAndTheResultShowsYakuAndPayments) {
  Input play = Input().Keys(kVkM, 1500, 1600, 1000).Keys(kVkN, 2500, 30000, 600).Keys(kVkS, 2800, 30000, 600);
  vtest::Run r = Play(play, 30000, {"--seed=7"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectNoBoxes(r);
  std::vector<std::string> lines = Lines(r.log);
  EXPECT_EQ(r.log.find("error"), std::string::npos) << r.log;
  int tenpai = Find(lines, "mj tenpai ");
  ASSERT_GE(tenpai, 0) << r.log;
  std::vector<int> win = Fields(lines, "mj win ", tenpai);  // winner, from, han, fu, ron payment
  ASSERT_EQ(win.size(), 5u) << r.log;
  EXPECT_GE(win[0], 0);
  EXPECT_LE(win[0], 2) << "a computer player wins";
  EXPECT_NE(win[0], win[1]) << "by ron";
  EXPECT_GT(win[2], 0);
  EXPECT_GE(win[3], 20);
  int yaku = Find(lines, "mj yaku ");
  ASSERT_GE(yaku, 0) << r.log;
  int han = 0;
  for (int i = yaku; i < static_cast<int>(lines.size()) && lines[static_cast<size_t>(i)].rfind("mj yaku ", 0) == 0; ++i)
    han += Fields(lines, "mj yaku ", i).at(1);
  EXPECT_EQ(han, win[2]) << "the yaku lines add up to the han total";
  // Payments in points: the winner gains what the discarder loses.
  std::vector<int> pay = Fields(lines, "mj payments ");
  ASSERT_EQ(pay.size(), 4u) << r.log;
  EXPECT_EQ(pay[static_cast<size_t>(win[0])], win[4] * 100);
  EXPECT_EQ(pay[static_cast<size_t>(win[1])], -win[4] * 100);
  EXPECT_EQ(pay[0] + pay[1] + pay[2] + pay[3], 0);
  // The result panel over the table: the title and yaku in white, the
  // winning hand's tile faces, the points line.
  EXPECT_EQ(shot_.at(110, 70), 0x202020u);
  EXPECT_GT(shot_.Count(Box{100, 70, 600, 40}, PureWhite), 200) << "no title";
  EXPECT_GT(shot_.Count(Box{140, 126, 560, 128}, PureWhite), 50) << "no yaku line";
  EXPECT_GT(shot_.Count(Box{170, 262, 14 * 32 + 10, 44}, [](uint32_t c) { return c == 0xF8F4E6; }), 14 * 300)
      << "no winning hand";
  EXPECT_GT(shot_.Count(Box{100, 322, 600, 36}, PureWhite), 100) << "no points";
}

// Chi on the discard of the seat to the left: T calls it (1 picks the first
// sequence when there are several), N throws the drawn tile. On this deal the
// first call the player is offered is a chi; the meld takes the front of the
// hand with the meld kinds 1, 2, 3 and three consecutive kinds, one of them
// the discard, and the player throws a tile after it.
TEST_F(DemoTest, MahjongPlayerCallsChiOnTheLeftSeatsDiscard) {
  Input play = Input().Keys(kVkM, 1500, 1600, 1000).Keys(kVkN, 2500, 20000, 500).Keys(kVk1, 2650, 20000, 500).Keys(
      kVkT, 2800, 20000, 500);
  vtest::Run r = Play(play, 20000, {"--seed=2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectNoBoxes(r);
  std::vector<std::string> lines = Lines(r.log);
  EXPECT_EQ(r.log.find("error"), std::string::npos) << r.log;
  std::vector<int> offer = Fields(lines, "mj offer ");  // tile, what is offered (8: chi)
  ASSERT_EQ(offer.size(), 2u) << r.log;
  EXPECT_EQ(offer[1], 8) << r.log;
  int chi = Find(lines, "mj chi ");
  ASSERT_GE(chi, 0) << r.log;
  std::vector<int> meld = Fields(lines, "mj chi ");  // tile, three codes, three meld kinds
  ASSERT_EQ(meld.size(), 7u) << r.log;
  EXPECT_EQ(meld[0], offer[0]);
  EXPECT_EQ(meld[2] / 10, meld[1] / 10 + 1);
  EXPECT_EQ(meld[3] / 10, meld[1] / 10 + 2);
  EXPECT_TRUE(meld[0] == meld[1] || meld[0] == meld[2] || meld[0] == meld[3]) << "the discard is in the meld";
  EXPECT_EQ(std::vector<int>(meld.begin() + 4, meld.end()), (std::vector<int>{1, 2, 3}));
  EXPECT_GE(Find(lines, "mj discard ", chi), 0) << "the player throws after the chi\n" << r.log;
}

// The menu's mahjong items: difficulty 0-4 (40018-40022) moves every
// computer player's progress counter by 0, 1, 2, 3, 5 over the plan's own
// 4 + (r mod 3); the speed items (40023-40026) leave the plan alone. The seed
// gives every run the same random values, so the counters differ by the
// difficulty alone.
TEST_F(DemoTest, MahjongDifficultyMenuItemsSetTheComputerPlayersProgress) {
  auto plan = [&](const Input& menu) {
    vtest::Run r = Play(Input(menu).Hold(kVkM, 1500, 2500), 6000, {"--seed=7"});
    ExpectNoBoxes(r);
    std::vector<int> p = Fields(Lines(r.log), "mj plan ");
    EXPECT_EQ(p.size(), 3u) << r.log << r.err;
    return p;
  };
  std::vector<int> base = plan(Input());  // the default difficulty, 1
  ASSERT_EQ(base.size(), 3u);
  for (int v : base) {
    EXPECT_GE(v, 5);
    EXPECT_LE(v, 7);
  }
  EXPECT_EQ(plan(Input().Menu(300, 40023).Menu(400, 40024).Menu(500, 40025).Menu(600, 40026)), base);
  const int offset[5] = {0, 1, 2, 3, 5};
  for (int d = 0; d < 5; ++d) {
    std::vector<int> want = base;
    for (int& v : want) v += offset[d] - offset[1];
    EXPECT_EQ(plan(Input().Menu(300, 40018 + d)), want) << "difficulty " << d;
  }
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
