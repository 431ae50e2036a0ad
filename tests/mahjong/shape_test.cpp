// Winning shapes and waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mahjong/score.h"
#include "tests/mahjong/hand_text.h"

namespace {

TEST(Shape, ClassifiesHands) {
  struct Case {
    const char* hand;
    int32_t shape;
  };
  const Case cases[] = {
      {"234m567m345p99s78s6s", mj::kFourSets},
      {"11m22p33p44s55s66s7z7z", mj::kSevenPairs},
      {"223344m55667p99s7p", mj::kSevenPairs},  // also four sets: seven pairs is tested first
      {"19m19p19s1234567z1m", mj::kThirteenOrphans},
      {"123m456m789m12p5s9s1z", mj::kNoShape},
      {"11m22m33m44m55m66m7m7m", mj::kSevenPairs},
      {"1111m22m33m44m55m7z7z", mj::kNoShape},  // four of a kind is not two pairs
      {"c234m 567p22s345s678s", mj::kFourSets},   // only the concealed part is tested
      {"k1111m k2222p a3333s k4444s 7z7z", mj::kFourSets},
      {"111z222z555z66z77z6z", mj::kFourSets},
      {"111z222z555z66z77z5z", mj::kNoShape},  // an honour must come in threes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mj::IsWinningShape(mjtest::HandFromText(c.hand)), c.shape) << c.hand;
  }
}

TEST(Shape, AnOutOfRangeCodeEndsTheCounting) {
  // What follows an empty slot (600) is not counted: here the pair before it
  // is all that is left, and a lone pair is a complete concealed part.
  mj::HandRecord hand = mjtest::HandFromText("234m567m345p99s78s6s");
  hand.tiles[0] = 110;
  hand.tiles[1] = 111;
  hand.tiles[2] = 600;
  EXPECT_EQ(mj::IsWinningShape(hand), mj::kFourSets);
  hand.tiles[2] = -1;
  EXPECT_EQ(mj::IsWinningShape(hand), mj::kFourSets);
  hand.tiles[1] = 400;
  EXPECT_EQ(mj::IsWinningShape(hand), mj::kNoShape);
}

TEST(Waits, ListsTheKindsThatComplete) {
  struct Case {
    const char* hand;  // the last tile is ignored
    std::vector<int32_t> waits;
  };
  const Case cases[] = {
      {"1112345678999m5m", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"19m19p19s1234567z5m", {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37}},
      {"19m19p19s123456z1z5m", {37}},
      {"11m22p33p44s55s66s7z1m", {37}},                   // seven pairs, single wait
      {"1111m234p567p789s5m", {}},                        // a fifth 1m does not exist
      {"c123m p555z 456p78s99s1z", {26, 29}},             // melds: the concealed part
      {"23m456p789s111z55z9m", {1, 4}},
      {"234m567m345p99s78s6s", {26, 29}},
  };
  for (const Case& c : cases) {
    mj::HandRecord hand = mjtest::HandFromText(c.hand);
    int32_t before = hand.tiles[13];
    int32_t n = mj::WaitingTiles(hand);
    std::vector<int32_t> got(hand.waits, hand.waits + n);
    EXPECT_EQ(got, c.waits) << c.hand;
    EXPECT_EQ(hand.waits[n], -1);
    EXPECT_EQ(hand.tiles[13], before);
  }
}

}  // namespace
