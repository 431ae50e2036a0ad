// The tile wall: the shuffled tiles still to be drawn, with a reservation
// flag per entry (tiles held back for the priority computer player's target)
// and two per-kind counters (undrawn, and undrawn and free).
//
// Draws past the last tile, kinds outside the tile tables and returns to a
// full wall are refused (-1 or nothing), so no operation reads or writes
// outside the wall whatever a script asks.
#pragma once
#include <cstdint>

#include "mahjong/staging.h"

namespace mj {

// The number of tiles of each kind in the set for that many players (2 and
// 4: four of each of the 34 kinds; 3: the characters 2 to 8 left out).
int TileSetCount(int players, int kind);

// A new shuffled wall for 2, 3 or 4 players (two passes over the random
// generator); false (nothing changed) for any other count. Tiles left to
// draw: 40, 55 or 70.
bool NewWall(Wall& w, int players);
int TilesLeftAfterNewWall(int players);

// Draw next: the first free entry from the draw position on. When only
// reserved tiles remain the entry at the draw position is taken. -1 when
// the wall is empty.
int32_t DrawNext(Wall& w);
// A tile of the kind, reserved ones first (from the end of the wall);
// -1 when the kind is not in the wall.
int32_t DrawKindPreferReserved(Wall& w, int kind);
// A free tile of the kind; -1 when none is free.
int32_t DrawKindFree(Wall& w, int kind);
// Marks a free tile of the kind reserved and returns its code; -1 when none.
int32_t ReserveKind(Wall& w, int kind);
// Puts a tile back at a random place from the draw position on. Nothing
// happens (false) when nothing was drawn or the code names no tile kind.
bool ReturnTile(Wall& w, int32_t code);

}  // namespace mj
