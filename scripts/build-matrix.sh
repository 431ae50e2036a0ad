#!/usr/bin/env bash
# Builds the optimised configurations with both compilers, warnings as errors,
# so that a Release build never breaks on a warning only -O3 or clang reports.
# The tests run on the regular and sanitizer builds (scripts/test.sh); here
# building everything (engine, tools, tests, benchmarks) is the check.
#   scripts/build-matrix.sh [CONFIG...]   CONFIG: gcc-release clang-release gcc-relwithdebinfo clang-relwithdebinfo
set -euo pipefail
cd "$(dirname "$0")/.."
configs=("$@")
if [ ${#configs[@]} -eq 0 ]; then configs=(gcc-release clang-release); fi
for config in "${configs[@]}"; do
  compiler=${config%%-*}
  case ${config#*-} in
    release) type=Release ;;
    relwithdebinfo) type=RelWithDebInfo ;;
    *) echo "unknown configuration $config" >&2; exit 2 ;;
  esac
  case $compiler in
    gcc) cc=gcc; cxx=g++ ;;
    clang) cc=clang; cxx=clang++ ;;
    *) echo "unknown compiler in $config" >&2; exit 2 ;;
  esac
  echo "== $config"
  CC=$cc CXX=$cxx cmake -S . -B "build-$config" -G Ninja -DCMAKE_BUILD_TYPE=$type >/dev/null
  ninja -C "build-$config"
done
