#!/bin/sh
# Builds and plays the hello example: compiles start.mjs into start.mjo and
# starts velnor on this folder. Options are passed on to velnor, for example
#   ./build.sh --headless --quit-after-ms=3000 --screenshot=hello.png
# VELNOR_BIN names the folder of the programs (default: the repository's
# build/bin, or the programs on PATH when that does not exist).
set -e
here=$(cd "$(dirname "$0")" && pwd)
bin=${VELNOR_BIN:-$here/../../build/bin}
if [ -x "$bin/velnor-compile" ]; then prefix="$bin/"; else prefix=""; fi
"${prefix}velnor-compile" "$here/start.mjs"
exec "${prefix}velnor" "$@" "$here"
