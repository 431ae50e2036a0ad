#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, seeds each corpus with small valid
# files made by the project's own tools (and sox/oggenc for sounds), and runs
# each target for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#     CI mode: 20 s per target by default, every target.
#   scripts/fuzz.sh --long [SECONDS_PER_TARGET] [TARGET...]
#     A long run: 8 hours per target by default. The figures of each target
#     (executions, coverage, corpus) are in build-fuzz/artifacts/TARGET.log.
# FUZZ_BUILD_JOBS limits the build's parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
long=0
if [ "${1:-}" = "--long" ]; then
  long=1
  shift
fi
if [ $long -eq 1 ]; then seconds=${1:-28800}; else seconds=${1:-20}; fi
if [ $# -gt 0 ]; then shift; fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELNOR_FUZZ=ON -DVELNOR_TESTS=OFF -DVELNOR_BENCH=OFF > /dev/null
ninja -C build-fuzz -j"${FUZZ_BUILD_JOBS:-2}"
bin=$PWD/build-fuzz/bin

# A few small valid inputs for a target, made fresh (never committed): the
# fuzzer starts from files that pass the readers' first checks.
seed() {
  local name=$1 dir=$2 work
  work=$(mktemp -d)
  case $name in
    fuzz_object)
      "$bin/velnor-compile" -o "$dir/hello.mjo" examples/hello/start.mjs > /dev/null
      "$bin/velnor-compile" -x -o "$dir/hello_scrambled.mjo" examples/hello/start.mjs > /dev/null
      printf '.entry main\n.function "$init@GLOBAL" init\ninit:\n  push_i 0\n  ret\nmain:\n  push_s "a"\n  bcallp debugout 1\n  ret\n' > "$work/small.s"
      "$bin/velnor-asm" "$work/small.s" -o "$dir/small.mjo" > /dev/null ;;
    fuzz_ogg)
      sox -n -r 22050 -c 1 -b 16 "$work/mono.wav" synth 0.2 sine 440
      sox -n -r 44100 -c 2 -b 16 "$work/stereo.wav" synth 0.1 sine 660
      oggenc -Q -o "$dir/mono.ogg" "$work/mono.wav"
      oggenc -Q -o "$dir/stereo.ogg" "$work/stereo.wav" ;;
    fuzz_wav)
      sox -n -r 22050 -c 1 -b 16 "$dir/pcm.wav" synth 0.05 sine 440
      sox -n -r 22050 -c 2 -e ms-adpcm "$dir/adpcm.wav" synth 0.05 sine 440 ;;
    fuzz_bmp | fuzz_rct | fuzz_image_libs)
      for b in tests/data/bmpsuite/g/rgb24.bmp tests/data/bmpsuite/g/pal8.bmp; do
        [ -f "$b" ] || continue
        case $name in
          fuzz_bmp) cp "$b" "$dir/" ;;
          fuzz_rct) # the target's first byte picks the key: 0, none
                    "$bin/velnor-image" to-rct "$b" -o "$work/x.rct" > /dev/null
                    "$bin/velnor-image" to-rc8 "$b" -o "$work/x.rc8" --grey > /dev/null
                    for x in rct rc8; do { printf '\0'; cat "$work/x.$x"; } > "$dir/$(basename "$b" .bmp).$x"; done ;;
          fuzz_image_libs) "$bin/velnor-image" to-png "$b" -o "$dir/$(basename "$b" .bmp).png" > /dev/null ;;
        esac
      done ;;
    fuzz_archive_index)
      printf 'one\n' > "$work/a.txt"
      printf 'two\n' > "$work/b.png"
      for f in v1 v2 v3; do "$bin/velnor-arc" pack --format=$f "$dir/$f.arc" "$work" > /dev/null; done ;;
    fuzz_env_file) cp examples/hello/velnor.env "$dir/" ;;
    fuzz_compiler) cp examples/hello/start.mjs "$dir/" ;;
  esac
  rm -rf "$work"
}

shopt -s nullglob
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=("build-fuzz/bin/$t"); done
else
  targets=(build-fuzz/bin/fuzz_*)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$PWD/build-fuzz/corpus/$name"
  mkdir -p "$corpus" build-fuzz/artifacts
  [ -n "$(ls -A "$corpus")" ] || seed "$name" "$corpus"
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
