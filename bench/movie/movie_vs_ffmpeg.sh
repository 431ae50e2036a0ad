#!/usr/bin/env bash
# Plays a 1280 x 720 H.264 clip at 30 frames a second (with AAC sound) to
# its end in a headless game and compares the CPU time (user + system) with
# "ffmpeg -i clip -f null -" decoding the same clip. The start-up of an
# empty game is taken off velnor's side, so that what is compared is the
# playing, not the opening of a window system, a sound device and fonts.
# A game that only waits as long as the clip gives the runtime's own cost of
# being alive that long (its run loop), reported apart as well.
# The player's own figures give the audio/video drift: the largest lateness
# of a shown frame against the sound clock, and the frames dropped.
#   bench/movie/movie_vs_ffmpeg.sh BUILD_DIR [SECONDS]
set -euo pipefail
bin=$(cd "${1:-build}" && pwd)/bin
secs=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/game/movie" "$work/empty" "$work/idle"
ffmpeg -v error -f lavfi -i "testsrc2=s=1280x720:r=30:d=$secs" -f lavfi -i "sine=frequency=440:duration=$secs" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/game/movie/clip.mp4"
for g in game empty idle; do
  printf 'TITLEBAR Bench\nCLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n' > "$work/$g/velnor.env"
done
printf 'func $init() {}\nmovie_play("clip.mp4");\nmovie_wait(0);\nsystem_end();\n' > "$work/game/start.mjs"
printf 'func $init() {}\nsystem_end();\n' > "$work/empty/start.mjs"
printf 'func $init() {}\nwait(%d);\nsystem_end();\n' "$((secs * 1000))" > "$work/idle/start.mjs"
for g in game empty idle; do (cd "$work/$g" && "$bin/velnor-compile" start.mjs); done
export XDG_CONFIG_HOME="$work/config"

# CPU seconds (user + system) of a command.
cpu() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>>"$work/stderr"; } 2>&1 | awk '{ printf "%.3f\n", $1 + $2 }'
}

ffmpeg_cpu=$(cpu ffmpeg -v error -i "$work/game/movie/clip.mp4" -f null -)
empty_cpu=$(cpu "$bin/velnor" --headless "$work/empty")
idle_cpu=$(cpu "$bin/velnor" --headless "$work/idle")
start=$(date +%s.%N)
velnor_cpu=$(VELNOR_MOVIE_STATS=1 cpu "$bin/velnor" --headless "$work/game")
wall=$(echo "$(date +%s.%N) - $start" | bc)
stats=$(grep '^movie shown=' "$work/stderr" | tail -1)
echo "clip: 1280x720 H.264 30 fps + AAC, $secs s"
echo "machine load:       $(cut -d' ' -f1-3 /proc/loadavg) (the figures are CPU time, but a busy machine makes the player drop frames)"
echo "ffmpeg -f null:     $ffmpeg_cpu s CPU"
echo "velnor playing:     $velnor_cpu s CPU, $wall s wall"
echo "velnor start-up:    $empty_cpu s CPU (an empty game)"
echo "velnor waiting:     $idle_cpu s CPU (a game that waits $secs s)"
awk -v v="$velnor_cpu" -v e="$empty_cpu" -v i="$idle_cpu" -v f="$ffmpeg_cpu" \
  'BEGIN { printf "ratio:              %.2f; without start-up %.2f; without the waiting game %.2f (goal: at most 1.2)\n", v / f, (v - e) / f, (v - i) / f }'
echo "player:             $stats"
