// Fuzzes the scorer's own entry points with hand records as a script could
// fill them: mostly plausible tiles and meld kinds, so that winning shapes
// are common, mixed with any code, meld kind, wind and indicator at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mahjong/score.h"

namespace {

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t Next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

// Below 160: a tile of kind 0..39 (copy from the high bits); above: anything
// from -100 to 600 or so, the empty slot and negative codes included.
int32_t Code(uint8_t b) { return b < 160 ? (b % 40) * 10 + b / 40 : (b - 160) * 8 - 100; }

int32_t MeldKind(uint8_t b) { return b < 160 ? 0 : b % 8 - 1; }  // -1..6

int32_t Small(uint8_t b) { return b < 240 ? b % 4 : static_cast<int8_t>(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  mj::HandRecord hand{};
  mj::Rules rules{};
  for (int32_t& t : hand.tiles) t = Code(in.Next());
  for (int32_t& m : hand.meld_kinds) m = MeldKind(in.Next());
  int32_t* situation[] = {&hand.self_draw, &hand.riichi, &hand.seat_wind, &hand.round_wind,
                          &hand.after_kan, &hand.one_shot, &hand.first_go_around, &hand.last_tile,
                          &rules.in_force, &rules.open_tanyao, &rules.pinfu_tsumo,
                          &rules.red_fives, &rules.players};
  for (int32_t* f : situation) *f = Small(in.Next());
  // Indicators until a zero byte; a full list may come without its -1.
  int n = 0;
  for (; n <= mj::kDoraSlots; ++n) {
    uint8_t b = in.Next();
    if (b == 0) break;
    hand.dora[n] = Code(b);
  }
  if (n <= mj::kDoraSlots) hand.dora[n] = -1;

  mj::IsWinningShape(hand);
  int32_t waits = mj::WaitingTiles(hand);
  if (waits < 0 || waits >= mj::kWaitSlots || hand.waits[waits] != -1) std::abort();
  mj::Evaluation work;
  int32_t ron = mj::EvaluateHand(hand, rules, &work);
  if (ron < 0 || ron > 3 * 480 || work.count > mj::kMaxReadings) std::abort();
  for (const mj::YakuLine& line : hand.yaku) {
    if (std::memchr(line.name, 0, sizeof line.name) == nullptr) std::abort();
  }
  return 0;
}
