#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELNOR_FUZZ=ON -DVELNOR_TESTS=OFF -DVELNOR_BENCH=OFF
ninja -C build-fuzz
shopt -s nullglob
targets=(build-fuzz/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$PWD/build-fuzz/corpus/$name"
  mkdir -p "$corpus" build-fuzz/artifacts
  echo "== $name ($seconds s)"
  # Absolute paths: a target may change its working folder.
  log="build-fuzz/artifacts/$name.log"
  if ! "$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/artifacts/$name-" \
    "$corpus" > "$log" 2>&1; then
    # The finding itself (the sanitizer's report and the input) comes
    # before the final figures: show it.
    grep -v '^#[0-9]' "$log" | tail -n 80
    echo "$name failed; inputs kept in build-fuzz/artifacts/"
    exit 1
  fi
  tail -n 4 "$log"
done
