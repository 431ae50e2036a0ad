#!/usr/bin/env bash
# Sets up a fresh machine, builds Velnor and its demo game, and plays it.
# Extra arguments go to velnor (for example --headless --quit-after-ms=5000).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${VELNOR_SKIP_DEPS:-0}" != "1" ]; then
  bash scripts/install-deps.sh
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build velnor demo_game
exec build/bin/velnor "$@" build/games/demo
