# Sourced by the real-window tests: checks that the X tools are there, makes
# a work folder, starts Xvfb (1024 x 768) on a free display and exports
# DISPLAY; on exit the started velnor ($velnor_pid) and Xvfb are ended and
# the work folder removed (kept, and named, when KEEP is set). Xvfb and the
# X tools belong to the tests' own set-up (scripts/install-deps.sh): when
# one is missing, or Xvfb does not start, the test fails saying so.
# Arguments: the tools the test needs besides Xvfb.
for tool in Xvfb "$@"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed; scripts/install-deps.sh installs it"
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=""
velnor_pid=""
cleanup() {
  [ -n "$velnor_pid" ] && kill "$velnor_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if ! [ -s "$work/display" ]; then
  echo "FAIL: Xvfb did not start: $(tail -n 5 "$work/xvfb.err")"
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# For the tests that drive a game in a window: $game is the game's folder,
# $wid its window once found. A failure with what velnor and the script
# said, the script's debugout lines, waiting for one, the window's place and
# size (X, Y, WIDTH, HEIGHT), the full-screen key pressed until the window is
# that wide, and a pixel of a capture as "r,g,b".
fail() {
  echo "FAIL: $*"
  [ -f "$work/err" ] && sed 's/^/  velnor: /' "$work/err"
  [ -f "$game/debugout.log" ] && sed 's/^/  log: /' "$game/debugout.log"
  exit 1
}
log() { cat "$game/debugout.log" 2>/dev/null; }
wait_log() {
  for _ in $(seq 100); do log | grep -q "$1" && return 0; sleep 0.1; done
  return 1
}
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
}
# Presses F4 until the window is that wide (a press that comes within the
# one-second debounce of the last toggle, on a loaded machine, does nothing).
toggle_to() {
  for _ in $(seq 5); do
    xdotool key --clearmodifiers F4
    for _ in $(seq 15); do geometry; [ "$WIDTH" = "$1" ] && return 0; sleep 0.1; done
    sleep 0.5
  done
  return 1
}
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# Starts $velnor on $game with the full-screen fit rule $1, a 640 x 480
# full-screen size and the window at (10, 10), and finds its window, whose
# caption is $2 ($work/run must exist, private).
start_with_fit_rule() {
  rm -f "$game/debugout.log"
  mkdir -p "$work/config/velnor/VELNOR_SYSTEM"
  printf '; velnor settings\nFullScreenFit=%d\nRegWidth3=640\nRegHeight3=480\nWinPosX=10\nWinPosY=10\n' "$1" \
    >"$work/config/velnor/VELNOR_SYSTEM/VELNOR_RUNTIME.ini"
  DBUS_SESSION_BUS_ADDRESS=disabled: SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
    "$velnor" --quit-after-ms=60000 "$game" 2>"$work/err" &
  velnor_pid=$!
  wid=$(timeout 20 xdotool search --sync --name "^$2\$" | head -n1)
  [ -n "$wid" ] || fail "rule $1: the window did not open"
}
