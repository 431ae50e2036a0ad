// The computer players: a target hand planned for each at the start of a
// hand (by recipes its playing style selects), and the turn-by-turn answers
// the script asks for (draws, discards, calls, completing the target), plus
// the human player's luck-shaped draws and the dora indicators.
//
// Every random value comes from the runtime's generator in the order the
// operations name them. A computer player index outside the table's
// computer players gives 0 and changes nothing.
#pragma once
#include <cstdint>

#include "mahjong/staging.h"

namespace mj {

void ComPlan(MahjongState& st, int difficulty);
int32_t ComDraw(MahjongState& st, int c);
int32_t ComDiscardSlot(MahjongState& st, int c);
int32_t ComComplete(MahjongState& st, int c);
int32_t ComTenpaiDiscard(MahjongState& st, int c, int32_t tile);
void ComShowHand(Staging& s, int c);
int32_t ComPon(MahjongState& st, int c);
int32_t ComChi(MahjongState& st, int c);
int32_t PlayerDraw(MahjongState& st);
void AddDora(MahjongState& st);

// Usefulness of tile x to the human player's hand (a win scores above any
// non-winning tile).
int32_t Usefulness(MahjongState& st, int32_t x);

}  // namespace mj
