// Scoring whole hands: every yaku, the fu rules, payments and limits, the
// choice between readings. Payments are in hundreds of points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mahjong/reading.h"
#include "mahjong/score.h"
#include "tests/mahjong/hand_text.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// `what` names the case in test output. `ron` and the two shares are in hundreds of points, and
// `yaku` lists the lines in the order the scorer writes them.
struct ScoreCase {
  const char* what;
  const char* hand;
  const char* situation;
  int han, fu, ron, dealer_share, others_share;
  Lines yaku;
};

// Makes googletest print a case by its description instead of its raw bytes.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.what; }

// A plain closed hand: 234m 567m 345p 678s with a 9s pair, won on the 6s
// (low end of 678s, a two-sided wait).
constexpr const char* kPinfu = "234m567m345p99s78s6s";
// An open all-simples hand of runs, won on the 8s: no fu at all.
constexpr const char* kOpenTanyao = "c234m 567p22s345s678s";

// Payments are in hundreds: ron 77 means 7700. A non-dealer's self-draw is paid as dealer_share by
// the dealer and others_share by each other player, so 30 fu 4 han is 39 and 20. A dealer win has
// equal shares, as in 180 with 60 and 60. The nine-line case shows that yaku past the seventh line
// are summed into その他, here 1 + 2 + 1 = 4 han.
const ScoreCase kCases[] = {
    // Riichi, pinfu and the situation yaku.
    {"riichi and pinfu on a discard", kPinfu, "riichi", 2, 30, 20, 10, 5,
     {{"立直", 1}, {"平和", 1}}},
    {"double riichi and one shot: 30 fu 4 han pays 7700", kPinfu, "double ippatsu", 4, 30, 77,
     39, 20, {{"ダブル立直", 2}, {"一発", 1}, {"平和", 1}}},
    {"pinfu self-drawn: 20 fu", kPinfu, "tsumo", 2, 20, 13, 7, 4, {{"平和", 1}, {"自摸", 1}}},
    {"pinfu self-drawn under the rules without tumopin: not counted, fu as computed", kPinfu,
     "tsumo rules", 1, 30, 10, 5, 3, {{"自摸", 1}}},
    {"pinfu self-drawn under the rules with tumopin", kPinfu, "tsumo rules tumopin", 2, 20, 13,
     7, 4, {{"平和", 1}, {"自摸", 1}}},
    {"last tile", kPinfu, "last", 2, 30, 20, 10, 5, {{"平和", 1}, {"ハイテイ", 1}}},
    {"heavenly hand", kPinfu, "seat=0 tsumo first", 100, 30, 480, 160, 160, {{"天和", 100}}},
    {"earthly hand", kPinfu, "tsumo first", 100, 30, 320, 160, 80, {{"地和", 100}}},
    {"hand of man", kPinfu, "first", 100, 30, 320, 160, 80, {{"人和", 100}}},

    // Open tanyao and the 20 -> 30 fu rule.
    {"open tanyao alone: 20 fu becomes 30", kOpenTanyao, "", 1, 30, 10, 5, 3,
     {{"タンヤオ", 1}}},
    {"open tanyao with one dora: yaku han still 1, 30 fu", kOpenTanyao, "dora=4p", 2, 30, 20, 10,
     5, {{"タンヤオ", 1}, {"ドラ", 1}}},
    {"open hand self-drawn starts at 22 fu", kOpenTanyao, "tsumo", 1, 30, 10, 5, 3,
     {{"タンヤオ", 1}}},
    {"open tanyao under the rules with kuitan", kOpenTanyao, "rules kuitan", 1, 30, 10, 5, 3,
     {{"タンヤオ", 1}}},
    {"open tanyao under the rules without kuitan: no yaku", kOpenTanyao, "rules", 0, 0, 0, 0, 0,
     {}},
    {"dora alone are no yaku: the results stay cleared", kOpenTanyao, "rules dora=4p", 0, 0, 0, 0, 0, {}},
    {"open hand, two yaku: 20 fu stays", "c234m 234p567s88s34s2s", "", 2, 20, 13, 7, 4,
     {{"三色同順", 1}, {"タンヤオ", 1}}},

    // Honour yaku and pair fu.
    {"little three dragons with white and green", "234m567p555z666z7z7z", "", 4, 50, 80, 40, 20,
     {{"小三元", 2}, {"白", 1}, {"発", 1}}},
    {"half flush, straight, round wind; seat-wind pair", "123m456m78m111z22z9m", "", 6, 40, 120,
     60, 30, {{"混一色", 3}, {"一気通貫", 2}, {"東", 1}}},
    {"the same for the dealer: double east, dealer haneman", "123m456m78m111z22z9m", "seat=0", 7,
     40, 180, 60, 60, {{"混一色", 3}, {"一気通貫", 2}, {"ダブ東", 2}}},
    {"dora indicator north points at east", "123m456m78m111z22z9m", "dora=4z", 9, 40, 160, 80, 40,
     {{"混一色", 3}, {"一気通貫", 2}, {"東", 1}, {"ドラ３", 3}}},
    {"open half flush and straight", "p111z 123m456m789m2z2z", "", 4, 30, 77, 39, 20,
     {{"混一色", 2}, {"一気通貫", 1}, {"東", 1}}},
    {"seat and round wind triplets, the lower wind first", "222z333z234m567p9p9p",
     "seat=2 round=1", 2, 50, 32, 16, 8, {{"南", 1}, {"西", 1}}},
    {"a double-wind pair counts 2 fu", "11z999m234m567p34s5s", "seat=0 riichi", 1, 40, 20, 7, 7,
     {{"立直", 1}}},

    // Flushes, kans, kan dora.
    {"full flush, open", "c123p 234p567p888p9p9p", "", 5, 30, 80, 40, 20, {{"清一色", 5}}},
    {"three kans: 70 fu", "k1111m k2222p a3333s 77z45s6s", "", 2, 70, 45, 23, 12,
     {{"三槓子", 2}}},
    {"a kan holds four dora; indicator 9 points at 1", "k1111m k2222p a3333s 77z45s6s", "dora=9m",
     6, 70, 120, 60, 30, {{"三槓子", 2}, {"ドラ４", 4}}},
    {"after a kan, with a concealed kan of the round wind", "a1111z 234m567p789s9p9p",
     "tsumo kan", 3, 60, 77, 39, 20, {{"嶺上開花", 1}, {"自摸", 1}, {"東", 1}}},

    // Set patterns.
    {"three colour triplets", "p111m 111p111s23m99p4m", "", 2, 40, 26, 13, 7,
     {{"三色同刻", 2}}},
    {"three colour runs, double run, outside hand; edge wait", "123m123m123p12s55z3s", "", 5, 40,
     80, 40, 20, {{"三色同順", 2}, {"一盃口", 1}, {"チャンタ", 2}}},
    {"two double runs and pinfu beat the seven pairs reading", "223344m55667p99s7p", "", 4, 30,
     77, 39, 20, {{"平和", 1}, {"二盃口", 3}}},
    {"shanpon on a discard: that triplet halved and no longer concealed", "222m444p666s88s55m8s",
     "", 5, 50, 80, 40, 20, {{"三暗刻", 2}, {"対々和", 2}, {"タンヤオ", 1}}},
    {"three step triplets, three concealed", "222m333m444m56p99s7p", "", 4, 50, 80, 40, 20,
     {{"三連刻", 2}, {"三暗刻", 2}}},
    {"111222333 reads as triplets: no double run", "111222333m456p9p9p", "", 4, 50, 80, 40, 20,
     {{"三連刻", 2}, {"三暗刻", 2}}},
    {"pure outside hand", "123m789m12p789s11s3p", "", 3, 40, 52, 26, 13, {{"ジュンチャン", 3}}},
    {"pure outside hand, open", "c123m 789m123p789s9p9p", "", 2, 30, 20, 10, 5,
     {{"ジュンチャン", 2}}},
    {"outside hand, open; round-wind pair; edge wait on 7", "c123m 789m999p11z89s7s", "", 1, 40,
     13, 7, 4, {{"チャンタ", 1}}},
    {"all terminals and honours takes the outside hand's line", "p111m 999p111s11z99s9s", "", 4,
     50, 80, 40, 20, {{"対々和", 2}, {"混老頭", 2}}},
    {"open straight", "c123p 456p789p234m5s5s", "", 1, 30, 10, 5, 3, {{"一気通貫", 1}}},
    {"closed wait", "234m567p789s55s13p2p", "riichi", 1, 40, 13, 7, 4, {{"立直", 1}}},

    // Seven pairs.
    {"dealer's seven pairs, riichi, self-draw: 9600", "11m22p33p44s55s66s7z7z",
     "seat=0 riichi tsumo", 4, 25, 96, 32, 32, {{"立直", 1}, {"七対子", 2}, {"自摸", 1}}},
    {"seven pairs on the first go-around: no heavenly hand", "11m22p33p44s55s66s7z7z",
     "seat=0 tsumo first", 3, 25, 48, 16, 16, {{"七対子", 2}, {"自摸", 1}}},
    {"seven pairs of terminals and honours", "11m99m11p99p11s99s1z1z", "seat=0 tsumo", 5, 25, 120,
     40, 40, {{"混老頭", 2}, {"七対子", 2}, {"自摸", 1}}},
    {"seven pairs, half flush counted closed", "11m22m33m55m77m11z2z2z", "", 5, 25, 80, 40, 20,
     {{"混一色", 3}, {"七対子", 2}}},
    {"seven pairs, all simples", "22m33m55p66p77p22s8s8s", "", 3, 25, 32, 16, 8,
     {{"七対子", 2}, {"タンヤオ", 1}}},
    {"seven pairs of honours", "11z22z33z44z55z66z7z7z", "", 100, 25, 320, 160, 80,
     {{"字一色", 100}}},

    // Dora and red fives; limits from mangan up.
    {"4 han 40 fu reaches the mangan cap", "555z234m567p789s9p9p", "riichi dora=8p", 4, 40, 80, 40,
     20, {{"立直", 1}, {"白", 1}, {"ドラドラ", 2}}},
    {"baiman", "123p234p567p888p9p9p", "riichi dora=7p", 10, 40, 160, 80, 40,
     {{"立直", 1}, {"清一色", 6}, {"ドラ３", 3}}},
    {"sanbaiman, five dora", "123p234p567p888p9p9p", "riichi dora=7p,1p", 12, 40, 240, 120, 60,
     {{"立直", 1}, {"清一色", 6}, {"ドラ爆", 5}}},
    {"red five under the rules", "234m567m304p99s78s6s", "riichi rules akau", 3, 30, 39, 20, 10,
     {{"立直", 1}, {"平和", 1}, {"ドラ", 1}}},
    {"red five ignored when the rules are not in force", "234m567m304p99s78s6s", "riichi akau",
     2, 30, 20, 10, 5, {{"立直", 1}, {"平和", 1}}},
    {"red five always counts with two players", "234m567m304p99s78s6s", "riichi players=2", 3,
     30, 39, 20, 10, {{"立直", 1}, {"平和", 1}, {"ドラ", 1}}},
    {"nine yaku lines: the eighth is その他 with both han; counted yakuman",
     "123p123p56p789p55p4p", "riichi ippatsu tsumo last dora=4p", 17, 20, 320, 160, 80,
     {{"立直", 1}, {"一発", 1}, {"平和", 1}, {"清一色", 6}, {"一盃口", 1}, {"一気通貫", 2},
      {"ハイテイ", 1}, {"その他", 4}}},

    // Yakuman.
    {"self-drawn shanpon: four concealed triplets", "222m444p666s88s55m8s", "tsumo", 100, 40, 320,
     160, 80, {{"四暗刻", 100}}},
    {"four concealed triplets on a single wait: double", "222m444p666s888s5m5m", "", 200, 50, 640,
     320, 160, {{"四暗刻単騎", 200}}},
    {"four step triplets", "p222m 333m444m555m9s9s", "", 100, 40, 320, 160, 80,
     {{"四連刻", 100}}},
    {"four kans", "k1111m k2222p a3333s k4444s 7z7z", "", 100, 80, 320, 160, 80,
     {{"四槓子", 100}}},
    {"big three dragons", "555z666z777z23m99m4m", "", 100, 60, 320, 160, 80,
     {{"大三元", 100}}},
    {"all honours", "111z222z555z66z77z6z", "", 100, 70, 320, 160, 80, {{"字一色", 100}}},
    {"big four winds", "p111z 222z333z444z9m9m", "", 200, 50, 640, 320, 160,
     {{"大四喜", 200}}},
    {"all honours and big four winds: triple", "p111z 222z333z444z5z5z", "", 300, 60, 960,
     480, 240, {{"字一色", 100}, {"大四喜", 200}}},
    {"little four winds", "p111z 222z333z44z12m3m", "", 100, 50, 320, 160, 80,
     {{"小四喜", 100}}},
    {"all terminals", "p111m 999m111p99p11s9p", "", 100, 50, 320, 160, 80, {{"清老頭", 100}}},
    {"all green", "22334s666s888s66z4s", "", 100, 40, 320, 160, 80, {{"緑一色", 100}}},
    {"big wheels", "2233445566778p8p", "", 100, 30, 320, 160, 80, {{"大車輪", 100}}},
    {"nine gates", "1112345678999m5m", "", 100, 50, 320, 160, 80, {{"九連宝燈", 100}}},
    {"a million stones, the kan's fourth tile counted", "k9999m 888m777m55m45m6m", "", 100, 50,
     320, 160, 80, {{"百万石", 100}}},
    {"thirteen orphans", "19m19p19s1234567z1m", "", 100, 30, 320, 160, 80,
     {{"国士無双", 100}}},
    {"thirteen orphans with the heavenly hand: double, dealer", "19m19p19s1234567z1m",
     "seat=0 tsumo first", 200, 30, 960, 320, 320, {{"天和", 100}, {"国士無双", 100}}},
};

// Runs Scores once for each entry of kCases.
class ScoreTable : public testing::TestWithParam<ScoreCase> {};

// EvaluateHand both returns the discard payment and writes it into the hand, so both are checked,
// along with every other result field and the yaku lines.
TEST_P(ScoreTable, Scores) {
  const ScoreCase& c = GetParam();
  mj::HandRecord hand = mjtest::HandFromText(c.hand);
  mj::Rules rules;
  mjtest::ApplySituation(c.situation, &hand, &rules);
  int32_t ron = mj::EvaluateHand(hand, rules);
  EXPECT_EQ(ron, c.ron);
  EXPECT_EQ(hand.ron, c.ron);
  EXPECT_EQ(hand.han, c.han);
  EXPECT_EQ(hand.fu, c.fu);
  EXPECT_EQ(hand.dealer_share, c.dealer_share);
  EXPECT_EQ(hand.others_share, c.others_share);
  EXPECT_EQ(mjtest::YakuLines(hand), c.yaku);
}

INSTANTIATE_TEST_SUITE_P(Hands, ScoreTable, testing::ValuesIn(kCases));

// --- choosing the reading ---

mj::Evaluation Evaluate(const char* tiles, const char* situation, mj::HandRecord* hand) {
  *hand = mjtest::HandFromText(tiles);
  // Returns the Evaluation so a test can inspect every reading kept and which one was chosen, not
  // just the final score.
  mj::Rules rules;
  mjtest::ApplySituation(situation, hand, &rules);
  mj::Evaluation work;
  mj::EvaluateHand(*hand, rules, &work);
  return work;
}

// The first reading (pair 1m) has no yaku and pays nothing. The search must still score the second
// reading and choose it at 2600.
TEST(Readings, AReadingWithoutYakuDoesNotHideALaterOne) {
  // Pair 1m reads 11 123m 444m 234p 234s (no yaku); pair 4m reads
  // 111m 234m 44 234p 234s (mixed triple run). The first must not end the search.
  mj::HandRecord hand;
  mj::Evaluation work = Evaluate("11123444m234p34s2s", "", &hand);
  ASSERT_EQ(work.count, 2);
  EXPECT_EQ(work.readings[0].total_fu, 0);  // the no-yaku mark, rounded
  EXPECT_EQ(work.readings[0].ron, 0);
  EXPECT_EQ(work.chosen, 1);
  EXPECT_EQ(hand.ron, 26);
  EXPECT_EQ(mjtest::YakuLines(hand), (Lines{{"三色同順", 2}}));
}

// When two readings pay the same, the later one is chosen (index 1).
TEST(Readings, EqualReadingsGoToTheLaterOne) {
  // 22334455m reads as 22 345 345 or as 234 234 55: both pinfu and double run.
  mj::HandRecord hand;
  mj::Evaluation work = Evaluate("22334455m56p789s7p", "", &hand);
  ASSERT_EQ(work.count, 2);
  EXPECT_EQ(work.readings[0].pair_kind, 2);
  EXPECT_EQ(work.readings[1].pair_kind, 5);
  EXPECT_EQ(work.readings[0].ron, work.readings[1].ron);
  EXPECT_EQ(work.chosen, 1);
  EXPECT_EQ(mjtest::YakuLines(hand), (Lines{{"平和", 1}, {"一盃口", 1}}));
}

// Pairs 12, 15 and 18 fill all three slots, so the seven-pairs reading is not recorded. The first
// reading is chosen because it pays most.
TEST(Readings, OnlyThreeReadingsAreKept) {
  // 2233445566778p8p: pairs 2p, 5p and 8p all read; the seven pairs reading
  // finds no room. The first (big wheels) pays most.
  mj::HandRecord hand;
  mj::Evaluation work = Evaluate("2233445566778p8p", "", &hand);
  ASSERT_EQ(work.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(work.readings[i].type, mj::kReadingFourSets);
  EXPECT_EQ(work.readings[0].pair_kind, 12);
  EXPECT_EQ(work.readings[1].pair_kind, 15);
  EXPECT_EQ(work.readings[2].pair_kind, 18);
  EXPECT_EQ(work.chosen, 0);
}

// With one four-sets reading in the first slot, seven pairs takes the second at 25 fu. It pays
// 1600, which loses to the first.
TEST(Readings, SevenPairsJoinsWhenThereIsRoom) {
  mj::HandRecord hand;
  mj::Evaluation work = Evaluate("223344m55667p99s7p", "", &hand);
  ASSERT_EQ(work.count, 2);
  EXPECT_EQ(work.readings[1].type, mj::kReadingSevenPairs);
  EXPECT_EQ(work.readings[1].total_fu, 25);
  EXPECT_EQ(work.readings[1].ron, 16);  // seven pairs alone: 2 han 25 fu
  EXPECT_EQ(work.chosen, 0);
}

// The open pon of 555z comes first with source 1, and the concealed sets follow with source 0. The
// 888s triplet completed by the discard gets source 99, and its concealed-triplet fu of 4 is
// halved to 2.
TEST(Readings, DecompositionRecordsSetsAndSources) {
  // A pon, then the concealed sets in scan order; the shanpon triplet
  // completed by the discard gets source 99 and half its fu.
  mj::HandRecord hand;
  mj::Evaluation work = Evaluate("p555z 222m444p88s66s8s", "", &hand);
  ASSERT_EQ(work.count, 1);
  const mj::Decomposition& d = work.readings[0];
  EXPECT_EQ(d.pair_kind, 26);
  const int32_t kinds[4] = {35, 2, 14, 28}, sources[4] = {1, 0, 0, 99}, fu[4] = {4, 4, 4, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.set_kind[i], kinds[i]);
    EXPECT_EQ(d.set_type[i], 0);
    EXPECT_EQ(d.set_source[i], sources[i]);
    EXPECT_EQ(d.set_fu[i], fu[i]);
  }
  EXPECT_EQ(d.total_fu, 40);  // 20 open + 2 wait on a triplet + 14 sets, rounded
}

// --- results left alone, no yaku ---

TEST(Evaluate, NoWinningShapeLeavesTheResultsAsTheyWere) {
  // This hand has no winning shape: it returns 0 and leaves every result field, including a yaku
  // line, exactly as it was.
  mj::HandRecord hand = mjtest::HandFromText("123m456m789m12p5s9s1z");
  std::strcpy(hand.yaku[0].name, "x");
  hand.yaku[0].han = 7;
  hand.fu = 11;
  hand.han = 12;
  hand.ron = 13;
  hand.dealer_share = 14;
  hand.others_share = 15;
  EXPECT_EQ(mj::EvaluateHand(hand, mj::Rules{}), 0);
  EXPECT_STREQ(hand.yaku[0].name, "x");
  EXPECT_EQ(hand.yaku[0].han, 7);
  EXPECT_EQ(hand.fu, 11);
  EXPECT_EQ(hand.han, 12);
  EXPECT_EQ(hand.ron, 13);
  EXPECT_EQ(hand.dealer_share, 14);
  EXPECT_EQ(hand.others_share, 15);
}

// A winning shape with no yaku still returns 0, but it clears the payments, the fu and every yaku
// line, even one set at position 3.
TEST(Evaluate, AWinningShapeClearsEarlierResults) {
  // Open tanyao under the rules without kuitan: a winning shape, no yaku.
  mj::HandRecord hand = mjtest::HandFromText(kOpenTanyao);
  mj::Rules rules;
  mjtest::ApplySituation("rules", &hand, &rules);
  std::strcpy(hand.yaku[3].name, "x");
  hand.ron = 99;
  hand.fu = 99;
  EXPECT_EQ(mj::EvaluateHand(hand, rules), 0);
  EXPECT_EQ(hand.ron, 0);
  EXPECT_EQ(hand.fu, 0);
  EXPECT_EQ(hand.yaku[3].name[0], '\0');
}

// --- rules reachable only through a reading built by hand ---

// The scan never reads three equal runs (111222333 becomes three triplets),
// but the double-run rule must hold for any reading.
TEST(Yaku, DoubleRunNeedsRunsThatComeInPairs) {
  // Each case is four run kinds fed straight to FindYaku, with the pair fixed. Three equal runs
  // ({1,1,1,14}) count no double run, and neither do four equal runs. One matched pair gives 一盃口
  // and two matched pairs give 二盃口.
  struct Case {
    int32_t kinds[4];
    Lines yaku;
  };
  const Case cases[] = {
      {{1, 1, 1, 14}, {{"立直", 1}}},
      {{1, 1, 4, 14}, {{"立直", 1}, {"一盃口", 1}}},
      {{1, 1, 14, 14}, {{"立直", 1}, {"二盃口", 3}}},
      {{1, 1, 1, 1}, {{"立直", 1}}},
  };
  for (const Case& c : cases) {
    mj::HandRecord hand = mjtest::HandFromText("123m123m123m456p9p9p");
    mj::Rules rules;
    mjtest::ApplySituation("riichi", &hand, &rules);
    mj::Decomposition d{};
    d.pair_kind = 15;  // a 5p pair keeps the outside hands out of the way
    for (int i = 0; i < 4; ++i) {
      d.set_kind[i] = c.kinds[i];
      d.set_type[i] = 1;
    }
    mj::YakuLine lines[mj::kYakuLines] = {};
    // The Tally writes into `lines`, which are then copied into the hand so YakuLines can read
    // them.
    mj::Tally tally{lines};
    mj::FindYaku(hand, rules, mj::GatherFacts(hand), d, tally);
    std::memcpy(hand.yaku, lines, sizeof lines);
    EXPECT_EQ(mjtest::YakuLines(hand), c.yaku) << c.kinds[0] << c.kinds[1] << c.kinds[2] << c.kinds[3];
  }
}

// Adding ten lines of 1..10 han keeps 1..7 in the first seven lines and sums the rest into the
// eighth: 8 + 9 + 10 = 27. That line is renamed その他.
TEST(Yaku, OverflowGoesIntoTheEighthLine) {
  mj::YakuLine lines[mj::kYakuLines] = {};
  for (int i = 0; i < 10; ++i) mj::AddYakuLine(lines, "x", i + 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[i].han, i + 1);
  EXPECT_EQ(lines[7].han, 8 + 9 + 10);
  mj::HandRecord hand{};
  std::memcpy(hand.yaku, lines, sizeof lines);
  EXPECT_EQ(mjtest::YakuLines(hand).back().first, "その他");
}

}  // namespace
