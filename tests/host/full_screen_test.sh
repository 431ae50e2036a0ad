#!/usr/bin/env bash
# Full screen in a real window under Xvfb (1024 x 768), for every fit rule:
# the full-screen key switches to the desktop's full screen, the window then
# covers the display, the 640 x 480 canvas (the stored full-screen size) is
# scaled onto it, a click at a known display position lands on the expected
# image pixel, the drawn image is where the rule puts it, and the key brings
# the window back with its menu strip above the image. The game is 320 x 240.
set -u
velnor=$1
compiler=$2

source "$(dirname "$0")/xvfb_session.sh" xdotool import convert
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

game="$work/game"
mkdir -p "$game/update" "$work/run"
chmod 700 "$work/run"
echo "development mode" >"$game/update/readme.txt"
printf 'TITLEBAR FullScreenTest\nCLIENT_WIDTH 320\nCLIENT_HEIGHT 240\nDETECTWIDEMONITOR 1\n' >"$game/velnor.env"
cat >"$game/start.mjs" <<'SRC'
func $init() {}
// A red 160 x 120 box at (40, 30) on the black screen.
int _p = page_create(160, 120);
grp_boxfill(_p, 0, 0, 160, 120, 0x0000FF);
int _s = sprite_create(_p);
sprite_move(_s, 40, 30);
wait_frame(0);
wait_frame(0);
debugout("shown");
int _n = 0;
while (_n < 20) {
  wait_button();
  debugout("click", mouse_x(), mouse_y(), fullscreen_mode());
  _n = _n + 1;
}
system_end();
SRC
(cd "$game" && "$compiler" start.mjs) >"$work/compile.err" 2>&1 || fail "cannot compile the script: $(cat "$work/compile.err")"

# rule, an image point and the display point it is shown at (the canvas
# point times 1.6; one display pixel more so that rounding cannot matter).
while read -r rule ix iy dx dy; do
  start_with_fit_rule "$rule" FullScreenTest
  wait_log shown || fail "rule $rule: the script did not start"
  geometry
  [ "$WIDTH" = 320 ] || fail "rule $rule: window width $WIDTH"
  window_height=$HEIGHT

  # Windowed: a click below the menu strip lands on the image pixel.
  xdotool mousemove --window "$wid" 100 $((20 + 50)) click 1
  wait_log "click 100 50 0" || fail "rule $rule: a windowed click missed image (100, 50)"

  # The menu strip above the image: its light face across the top.
  if [ "$rule" = 0 ]; then
    import -window "$wid" "$work/window.png" || fail "cannot capture the window"
    face=$(pixel "$work/window.png" 316 2)
    IFS=, read -r r g b <<<"$face"
    [ "$r" -gt 180 ] && [ "$g" -gt 180 ] && [ "$b" -gt 170 ] || fail "no menu strip above the image ($face)"
  fi

  # F4: full screen over the whole display.
  xdotool windowfocus --sync "$wid" 2>/dev/null
  toggle_to 1024
  [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "rule $rule: full-screen window ${WIDTH}x${HEIGHT}"
  sleep 0.3
  xdotool mousemove "$((dx + 1))" "$((dy + 1))" click 1
  wait_log "click $ix $iy 1" || fail "rule $rule: the click at display ($dx, $dy) missed image ($ix, $iy)"

  # The drawn image: the middle of the red box, and the black outside it.
  import -window root "$work/full$rule.png" || fail "cannot capture the display"
  # The red box's middle is image (120, 90); display (16, 700) is black in
  # every rule (a bar, or the image outside the box).
  case $rule in
    0) red="448 336" ;;  # canvas (120 + 160, 90 + 120)
    1) red="384 288" ;;  # canvas (240, 180): twice the size, filling the canvas
    2) red="448 326" ;;  # canvas (280, 90 x 1.2 + 96)
    3) red="448 288" ;;  # canvas (280, 180)
    4) red="445 288" ;;  # canvas (120 x 1.06 + 151, 180)
  esac
  black="16 700"
  set -- $red
  [ "$(pixel "$work/full$rule.png" "$1" "$2")" = "255,0,0" ] || fail "rule $rule: no red at display ($1, $2): $(pixel "$work/full$rule.png" "$1" "$2")"
  set -- $black
  [ "$(pixel "$work/full$rule.png" "$1" "$2")" = "0,0,0" ] || fail "rule $rule: not black at display ($1, $2)"

  # F4 again (after the one-second debounce): back to the window.
  sleep 1.1
  toggle_to 320
  [ "$WIDTH" = 320 ] && [ "$HEIGHT" = "$window_height" ] || fail "rule $rule: window after full screen ${WIDTH}x${HEIGHT}"
  sleep 0.3
  xdotool mousemove --window "$wid" 100 $((20 + 50)) click 1
  wait_log "click 100 50 0" || fail "rule $rule: a click after full screen missed"
  kill "$velnor_pid" 2>/dev/null
  wait "$velnor_pid" 2>/dev/null
  velnor_pid=""
  echo "ok: rule $rule"
done <<'TABLE'
0 100 50 416 272
1 100 50 320 160
2 100 20 416 192
3 100 20 416 64
4 150 20 496 64
TABLE

echo "ok: full screen and back for every fit rule"
