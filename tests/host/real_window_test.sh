#!/usr/bin/env bash
# One run of the real binary in a real window under Xvfb: the window opens at
# the client size (with the menu strip above the image and, in development
# mode, the status strip below; Xvfb has no
# window manager, so no frame), a key press reaches the script, and the
# window shows the screen page. Xvfb and the X tools belong to the tests'
# own set-up (scripts/install-deps.sh): when one is missing, or Xvfb does not
# start, the set-up is broken and the test fails saying so.
set -u
velnor=$1
assembler=$2

source "$(dirname "$0")/xvfb_session.sh" xdotool import convert compare
fail() {
  echo "FAIL: $*"
  [ -f "$work/err" ] && sed 's/^/  velnor: /' "$work/err" | grep -v 'not in this build'
  exit 1
}

W=320
H=240
game="$work/game"
mkdir -p "$game/update" "$work/run" "$work/config"
echo "development mode" >"$game/update/readme.txt"
printf 'TITLEBAR RealWindowTest\nCLIENT_WIDTH %d\nCLIENT_HEIGHT %d\n' $W $H >"$game/velnor.env"
cat >"$work/start.asm" <<'ASM'
.entry main
.function "$init@GLOBAL" init
init:
  push_i 0
  ret
main:
  ; a red 160 x 120 page shown at (40, 30) on the black screen
  push_i 120
  push_i 160
  bcall page_create 2
  set_i_pop i game "@p"
  push_i 0x0000FF
  push_i 120
  push_i 160
  push_i 0
  push_i 0
  load i game "@p"
  bcallp grp_boxfill 6
  load i game "@p"
  bcall sprite_create 1
  set_i_pop i game "@s"
  push_i 30
  push_i 40
  load i game "@s"
  bcallp sprite_move 3
  push_i 0
  bcallp wait_frame 1
  push_i 0
  bcallp wait_frame 1
  push_s "shown"
  bcallp debugout 1
  bcall wait_button 0
  bcallp debugout 1
  bcall wait_button 0
  bcallp system_end 0
  ret
ASM
"$assembler" "$work/start.asm" -o "$game/START.MJO" || fail "cannot assemble the script"

log() { cat "$game/debugout.log" 2>/dev/null; }
wait_log() {
  for _ in $(seq 200); do log | grep -q "$1" && return 0; sleep 0.1; done
  return 1
}

# No sound device is needed (nor wanted: its warning box would take the keys),
# nor a desktop bus. In a sanitizer build, leak checking stays with the
# headless runs: the X libraries SDL loads and unloads leave a few blocks
# behind that are not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
DBUS_SESSION_BUS_ADDRESS=disabled: SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
  "$velnor" --screenshot="$work/shot.png" --quit-after-ms=60000 "$game" 2>"$work/err" &
velnor_pid=$!

wid=$(timeout 20 xdotool search --sync --name '^RealWindowTest$' | head -n1)
[ -n "$wid" ] || fail "the window did not open"
wait_log shown || fail "the script did not start"

# Client size: the menu strip above the game image, the game size, and the
# development-mode status strip below.
M=20
eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(WIDTH|HEIGHT)=')"
width=$WIDTH
height=$HEIGHT
[ "$width" = "$W" ] || fail "window width $width, expected $W"
[ "$height" -gt $((M + H)) ] || fail "window height $height has no room for the status strip"
[ "$height" -le $((M + H + 40)) ] || fail "window height $height too large"

# A key press reaches the script: Enter decides.
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key --clearmodifiers Return
wait_log '^[0-9_]* 1 *$' || fail "the Enter key did not reach the script"

# The window shows the screen page: the image area of a capture equals the
# screen page written at the end (or, with no screen page composed, the
# white the window is painted with).
import -window "$wid" "$work/window.png" || fail "cannot capture the window"
convert "$work/window.png" -crop "${W}x${H}+0+${M}" +repage "$work/image.png"
xdotool key --clearmodifiers Return
for _ in $(seq 200); do kill -0 "$velnor_pid" 2>/dev/null || break; sleep 0.1; done
wait "$velnor_pid"
code=$?
velnor_pid=""
[ "$code" = 0 ] || fail "exit code $code"
if [ -f "$work/shot.png" ]; then
  diff=$(compare -metric AE "$work/image.png" "$work/shot.png" null: 2>&1)
  [ "$diff" = "0" ] || fail "the window differs from the screen page in $diff pixels"
  red=$(convert "$work/image.png" -format '%[pixel:p{100,80}]' info:)
  case "$red" in
    *255,0,0*|red) ;;
    *) fail "the drawn page is not on the window ($red at 100,80)" ;;
  esac
else
  colours=$(convert "$work/image.png" -unique-colors txt:- | tail -n +2)
  echo "$colours" | grep -qi '#FFFFFF' && [ "$(echo "$colours" | wc -l)" = 1 ] || fail "the empty window is not white"
fi
echo "ok: window ${width}x${height}, key reached the script, image shown"
