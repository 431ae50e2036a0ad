// Tiles and the per-kind tables the scorer reads.
//
// A tile code is kind * 10 + copy (copy 0..3), so codes run 10..379. Kinds
// 1-9 are characters, 11-19 circles, 21-29 bamboo, 31-34 the winds east to
// north, 35-37 the dragons white, green and red. Kinds 0, 10, 20 and 30 never
// occur, which is what keeps a sequence from running across two suits. The
// codes 150 and 151 (the first two copies of the 5 of circles) are red fives.
//
// Every table is indexed by kind 0..39 and holds 0 for a kind it does not
// list, so a code that is out of range maps to kind 0 and reads zeros
// everywhere instead of reading outside a table.
#pragma once
#include <array>
#include <cstdint>

namespace mj {

constexpr int kKinds = 40;      // table size: kinds 0..39
constexpr int kHandTiles = 14;  // a complete hand, the winning tile last
constexpr int kWinningPos = 13;
constexpr int32_t kRedFiveA = 150;
constexpr int32_t kRedFiveB = 151;
constexpr int kFirstWind = 31;    // east; seat and round winds count from it
constexpr int kFirstDragon = 35;  // white, then green (36) and red (37)

// Meld kinds, one per tile position of a hand.
constexpr int32_t kConcealed = 0;
constexpr int32_t kChi = 1;  // 2 and 3 mark the later positions of a chi
constexpr int32_t kPon = 4;
constexpr int32_t kOpenKan = 5;
constexpr int32_t kConcealedKan = -1;

// The kind of a tile code; 0 (a kind no table lists) for codes outside
// 0..399, so garbage from a script can never index past a table.
inline int KindOf(int32_t code) { return code >= 0 && code <= 399 ? code / 10 : 0; }

struct KindTables {
  std::array<int8_t, kKinds> valid{};
  std::array<int8_t, kKinds> orphan{};    // the thirteen orphan kinds
  std::array<int8_t, kKinds> terminal{};  // 1 and 9 of each suit
  std::array<int8_t, kKinds> terminal_or_honour{};
  std::array<int8_t, kKinds> simple{};  // 2..8 of each suit
  std::array<int8_t, kKinds> green{};
  std::array<int8_t, kKinds> char_value{};   // characters 1..9 -> 1..9
  std::array<int8_t, kKinds> triplet_fu{};   // 2 simples, 4 terminals and honours
  std::array<int8_t, kKinds> outside_class{};  // 2 terminal, 1 a seven, 3 honour
  std::array<int8_t, kKinds> next_tile{};      // what a dora indicator points at
};

constexpr KindTables MakeKindTables() {
  KindTables t;
  for (int suit = 0; suit < 30; suit += 10) {
    for (int n = 1; n <= 9; ++n) {
      int k = suit + n;
      bool end = n == 1 || n == 9;
      t.valid[k] = 1;
      t.orphan[k] = end;
      t.terminal[k] = end;
      t.terminal_or_honour[k] = end;
      t.simple[k] = !end;
      t.triplet_fu[k] = end ? 4 : 2;
      t.outside_class[k] = end ? 2 : n == 7 ? 1 : 0;
      t.next_tile[k] = static_cast<int8_t>(n == 9 ? suit + 1 : k + 1);
    }
  }
  for (int n = 1; n <= 9; ++n) t.char_value[n] = static_cast<int8_t>(n);
  for (int k = 31; k <= 37; ++k) {
    t.valid[k] = t.orphan[k] = t.terminal_or_honour[k] = 1;
    t.triplet_fu[k] = 4;
    t.outside_class[k] = 3;
  }
  for (int k : {22, 23, 24, 26, 28, 36}) t.green[k] = 1;
  for (int k = 31; k <= 34; ++k) t.next_tile[k] = static_cast<int8_t>(k == 34 ? 31 : k + 1);
  for (int k = 35; k <= 37; ++k) t.next_tile[k] = static_cast<int8_t>(k == 37 ? 35 : k + 1);
  return t;
}

inline constexpr KindTables kTables = MakeKindTables();

// Basic points per fu for han 0..6: 2^(han + 2) from 1 han on.
inline constexpr int32_t kHanMultiplier[7] = {0, 8, 16, 32, 64, 128, 256};

inline bool IsHonour(int kind) { return kind >= 31 && kind <= 37; }
inline bool IsWind(int kind) { return kind >= 31 && kind <= 34; }
inline bool IsDragon(int kind) { return kind >= 35 && kind <= 37; }
inline bool IsSuit(int kind) { return kind >= 1 && kind <= 29 && kind % 10 != 0; }
// A kind some tile has (any other index, in range or not, is none).
inline bool IsTileKind(int kind) { return kind > 0 && kind < kKinds && kTables.valid[kind]; }

}  // namespace mj
