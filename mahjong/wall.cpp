// The tile wall and its operations; every random value comes from the
// runtime's generator, the same one the script's rand uses, in the order the
// operations name them.
#include "mahjong/wall.h"

#include <algorithm>

#include "runtime/vm.h"

namespace mj {
namespace {

// Takes the entry at index i: the entry at the draw position moves into its
// place, the position advances, the counters follow.
int32_t TakeAt(Wall& w, int i) {
  int32_t code = w.tiles[i];
  int kind = KindOf(code);
  if (!w.reserved[i]) w.free_count[kind] = std::max(0, w.free_count[kind] - 1);
  w.undrawn[kind] = std::max(0, w.undrawn[kind] - 1);
  w.tiles[i] = w.tiles[w.pos];
  w.reserved[i] = w.reserved[w.pos];
  w.tiles[w.pos] = code;
  w.reserved[w.pos] = 0;
  ++w.pos;
  return code;
}

bool Drawable(const Wall& w) { return w.count > 0 && w.count <= kWallSlots && w.pos >= 0 && w.pos < w.count; }

enum Which { kAny, kFree, kReserved };

// The undrawn entry of the kind nearest the end of the wall among the free,
// the reserved or all entries; -1 when there is none.
int LastOfKind(const Wall& w, int kind, Which which) {
  for (int i = w.count - 1; i >= w.pos; --i) {
    bool reserved = w.reserved[i] != 0;
    if (KindOf(w.tiles[i]) == kind && (which == kAny || reserved == (which == kReserved))) return i;
  }
  return -1;
}

}  // namespace

int TileSetCount(int players, int kind) {
  if (!IsTileKind(kind)) return 0;
  if (players == 3 && kind >= 2 && kind <= 8) return 0;
  return players >= 2 && players <= 4 ? 4 : 0;
}

int TilesLeftAfterNewWall(int players) { return players == 2 ? 40 : players == 3 ? 55 : 70; }

bool NewWall(Wall& w, int players) {
  if (players < 2 || players > 4) return false;
  int n = 0;
  for (int k = 0; k < kKinds; ++k) {
    int c = TileSetCount(players, k);
    w.free_count[k] = w.undrawn[k] = c;
    for (int copy = 0; copy < c; ++copy) w.tiles[n++] = k * 10 + copy;
  }
  for (int i = n; i < kWallSlots; ++i) w.tiles[i] = -1;
  std::fill(std::begin(w.reserved), std::end(w.reserved), 0);
  w.count = n;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) std::swap(w.tiles[i], w.tiles[rt::NextRandom() % n]);
  }
  w.pos = 0;
  return true;
}

int32_t DrawNext(Wall& w) {
  if (!Drawable(w)) return -1;
  for (int i = w.pos; i < w.count; ++i) {
    if (!w.reserved[i]) return TakeAt(w, i);
  }
  return TakeAt(w, w.pos);
}

int32_t DrawKindPreferReserved(Wall& w, int kind) {
  if (!Drawable(w) || !IsTileKind(kind)) return -1;
  int i = LastOfKind(w, kind, kReserved);
  if (i < 0) i = LastOfKind(w, kind, kAny);
  return i >= 0 ? TakeAt(w, i) : -1;
}

int32_t DrawKindFree(Wall& w, int kind) {
  if (!Drawable(w) || !IsTileKind(kind)) return -1;
  int i = LastOfKind(w, kind, kFree);
  return i >= 0 ? TakeAt(w, i) : -1;
}

int32_t ReserveKind(Wall& w, int kind) {
  if (!Drawable(w) || !IsTileKind(kind)) return -1;
  int i = LastOfKind(w, kind, kFree);
  if (i < 0) return -1;
  w.reserved[i] = 1;
  w.free_count[kind] = std::max(0, w.free_count[kind] - 1);
  return w.tiles[i];
}

bool ReturnTile(Wall& w, int32_t code) {
  int kind = KindOf(code);
  if (!IsTileKind(kind) || w.count <= 0 || w.count > kWallSlots || w.pos <= 0 || w.pos > w.count) return false;
  ++w.free_count[kind];
  ++w.undrawn[kind];
  --w.pos;
  int q = w.pos + rt::NextRandom() % (w.count - w.pos);
  w.tiles[w.pos] = w.tiles[q];
  w.reserved[w.pos] = w.reserved[q];
  w.tiles[q] = code;
  w.reserved[q] = 0;
  return true;
}

}  // namespace mj
