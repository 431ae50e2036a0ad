#!/usr/bin/env bash
# A movie in a real window under Xvfb (1024 x 768) that goes to full screen
# with a fit rule: the movie placed on a game rectangle follows the image
# onto the 640 x 480 canvas (scaled onto the display by 1.6), so that it
# covers exactly that rectangle as the rule scales and centres it. The game
# is 320 x 240 and black; the movie plays a plain colour from the start, and
# the switch happens while it plays.
set -u
velnor=$1
compiler=$2
ffmpeg=$3

source "$(dirname "$0")/../host/xvfb_session.sh" xdotool import convert
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

game="$work/game"
mkdir -p "$game/update" "$game/movie" "$work/run"
chmod 700 "$work/run"
echo "development mode" >"$game/update/readme.txt"
printf 'TITLEBAR FullScreenMovie\nCLIENT_WIDTH 320\nCLIENT_HEIGHT 240\nDETECTWIDEMONITOR 1\n' >"$game/velnor.env"
"$ffmpeg" -v error -f lavfi -i "color=c=0xC03060:s=160x120:r=25:d=40" -c:v mpeg1video "$game/movie/m.mpg" ||
  fail "ffmpeg could not make the movie"
cat >"$game/start.mjs" <<'SRC'
func $init() {}
movie_play("m.mpg", 1, 80, 60, 100, 50);
debugout("playing", movie_stat());
wait(60000);
system_end();
SRC
(cd "$game" && "$compiler" start.mjs) >"$work/compile.err" 2>&1 || fail "cannot compile the script: $(cat "$work/compile.err")"

# The movie's colour (decoders are not bit-exact: within 40 a channel).
is_movie() {
  local r g b
  IFS=, read -r r g b <<<"$(pixel "$1" "$2" "$3")"
  [ $((r > 192 - 40 && r < 192 + 40 && g > 48 - 40 && g < 48 + 40 && b > 96 - 40 && b < 96 + 40)) = 1 ]
}
is_black() {
  local r g b
  IFS=, read -r r g b <<<"$(pixel "$1" "$2" "$3")"
  [ $((r < 40 && g < 40 && b < 40)) = 1 ]
}

# rule and the display rectangle of game (80, 60)-(180, 110): the canvas
# rectangle times 1.6. Rule 0 centres the image unscaled (+160, +120), rule
# 1 doubles it, rule 4 scales by 1.06 across (+151) and by 2 down.
while read -r rule x0 y0 x1 y1; do
  start_with_fit_rule "$rule" FullScreenMovie
  wait_log "playing 1" || fail "rule $rule: the movie did not start"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  toggle_to 1024 || fail "rule $rule: no full screen"
  sleep 1  # frames at the new size replace those queued at the old one
  import -window root "$work/full$rule.png" || fail "cannot capture the display"
  mx=$(((x0 + x1) / 2)) my=$(((y0 + y1) / 2))
  for p in "$((x0 + 6)) $((y0 + 6))" "$mx $my" "$((x1 - 7)) $((y1 - 7))"; do
    is_movie "$work/full$rule.png" $p || fail "rule $rule: no movie at display ($p): $(pixel "$work/full$rule.png" $p)"
  done
  for p in "$((x0 - 6)) $my" "$((x1 + 6)) $my" "$mx $((y0 - 6))" "$mx $((y1 + 6))"; do
    is_black "$work/full$rule.png" $p || fail "rule $rule: the movie reaches display ($p): $(pixel "$work/full$rule.png" $p)"
  done
  kill "$velnor_pid" 2>/dev/null
  wait "$velnor_pid" 2>/dev/null
  velnor_pid=""
  echo "ok: rule $rule"
done <<'TABLE'
0 384 288 544 368
1 256 192 576 352
4 376 192 545 352
TABLE

echo "ok: the movie covers its game rectangle in full screen for every fit rule tried"
