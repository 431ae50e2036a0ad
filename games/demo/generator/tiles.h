// The mahjong tiles of the demo's table, drawn from the tile kinds.
#pragma once
#include "games/demo/generator/canvas.h"

namespace demo {

// One row of cells TILE_W x TILE_H (scripts/mahjong.mjh): cell k shows the
// face of tile kind k (1-9 characters, 11-19 circles, 21-29 bamboo, 31-34
// the winds east to north, 35-37 the dragons); cell 0 is the back.
constexpr int kTileW = 32;
constexpr int kTileH = 44;
constexpr int kTileCells = 38;
Canvas TileSheet();

}  // namespace demo
