// Hands written as text for the mahjong tests.
//
// Tiles: digits followed by a suit letter, m characters, p circles,
// s bamboo, z honours (1-4 east..north, 5-7 white, green, red); "0p" is a
// red five (codes 150, then 151). Called melds come first, one per token,
// prefixed c (chi), p (pon), k (open kan, four tiles) or a (concealed kan,
// four tiles); the remaining tokens are concealed tiles, and the very last
// tile is the winning tile:  "c234m p555z 22s345s6s".
//
// Each tile gets its own code: plain tiles take the highest free copy, red
// fives the lowest, so the two only meet when a hand holds three 5p.
//
// A situation is a list of words: tsumo, riichi, double (riichi), ippatsu,
// kan (won on the kan replacement), first (first go-around), last (last
// tile), seat=N, round=N, dora=KIND[,KIND..] (indicators as tiles, "9m"),
// and the rule words rules, kuitan, tumopin, akau, players=N. Default: a
// non-dealer (seat 1) in the east round wins on a discard.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "mahjong/score.h"

namespace mjtest {

mj::HandRecord HandFromText(const std::string& tiles);
void ApplySituation(const std::string& words, mj::HandRecord* hand, mj::Rules* rules);

// The used yaku lines as (UTF-8 name, han), in order.
std::vector<std::pair<std::string, int>> YakuLines(const mj::HandRecord& hand);

}  // namespace mjtest
