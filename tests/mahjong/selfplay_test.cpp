// Self-play: ten thousand hands for two, three and four players with tiles
// conserved on every turn and every win scored alike by the bridge and the
// scorer; and a lucky computer player winning measurably more often than the
// same style without luck.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "selfplay.h"

namespace {

void ExpectSound(const selfplay::Tally& t) {
  EXPECT_EQ(t.conservation_faults, 0) << t.first_fault;
  EXPECT_EQ(t.score_mismatches, 0) << t.first_fault;
}

TEST(MahjongSelfPlay, TenThousandHandsConserveTilesAndScoreAlike) {
  struct Run { int players, style, hands; uint32_t seed; };
  const Run runs[] = {{4, 2, 4000, 11}, {4, 13, 2000, 12}, {3, 1, 2500, 13}, {2, 7, 1500, 14}};
  int hands = 0, wins = 0, calls = 0, tenpai = 0, draws = 0;
  for (const Run& r : runs) {
    selfplay::Options o;
    o.players = r.players;
    o.style = r.style;
    o.hands = r.hands;
    o.seed = r.seed;
    selfplay::Tally t = selfplay::Play(o);
    ExpectSound(t);
    hands += t.hands;
    for (int w : t.wins) wins += w;
    calls += t.calls;
    tenpai += t.tenpai;
    draws += t.draws;
    EXPECT_GT(t.wins[0], 0) << r.players << " players";
    EXPECT_GT(t.wins[3], 0) << r.players << " players";
  }
  EXPECT_GE(hands, 10000);
  EXPECT_GT(calls, 0);
  EXPECT_GT(tenpai, 0);
  EXPECT_EQ(wins + draws, hands);
  std::printf("%d hands: %d wins, %d exhaustive draws, %d calls, %d computer tenpai\n", hands, wins, draws, calls,
              tenpai);
}

struct Rate {
  double p, low, high;
};

// The win rate with its 95% confidence interval (normal approximation).
Rate WinRate(int wins, int hands) {
  double p = static_cast<double>(wins) / hands;
  double half = 1.96 * std::sqrt(p * (1 - p) / hands);
  return {p, p - half, p + half};
}

TEST(MahjongSelfPlay, LuckWinsMeasurablyMoreOften) {
  selfplay::Options o;
  o.players = 2;
  o.style = 1;
  o.hands = 3000;
  o.seed = 21;
  selfplay::Tally plain = selfplay::Play(o);
  o.com0_luck = 100;
  selfplay::Tally lucky = selfplay::Play(o);
  ExpectSound(plain);
  ExpectSound(lucky);
  Rate a = WinRate(plain.wins[0], plain.hands), b = WinRate(lucky.wins[0], lucky.hands);
  std::printf("computer player 0 wins: luck 0 %.3f [%.3f, %.3f], luck 100 %.3f [%.3f, %.3f] over %d hands each\n", a.p,
              a.low, a.high, b.p, b.low, b.high, o.hands);
  EXPECT_GT(b.low, a.high);
}

}  // namespace
