#!/usr/bin/env bash
# Times the interpreter against Lua 5.4 on the same pieces of work, each
# written as its author would: the 10-million-iteration loop compiled from
# source by velnor-compile, once with compound assignments and an increment
# (`_s += _i; @g += 1; _i++;`) and once in plain form (`_s = _s + _i; ...`),
# recursive calls (fib 32) and string building (20,000 appends). Each program
# runs three times; the best time counts. The time of an empty program is
# taken off both sides, so that what is compared is the work, not the
# start-up of a program that opens a window system, a sound device and fonts.
# VELNOR_FUSION=0 in the environment times the interpreter without fusion.
#   bench/runtime/interpreter_vs_lua.sh BUILD_DIR
set -euo pipefail
bin=${1:-build}/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prologue='.entry main
.function "$init@GLOBAL" init
.function "$fib@GLOBAL" fib
init:
  push_i 0
  ret
fib:
  args i
  load i local 0 hint=-2
  push_i 2
  lt_i
  jf recurse
  load i local 0 hint=-2
  ret
recurse:
  load i local 0 hint=-2
  push_i 1
  sub_i
  call "$fib@GLOBAL" 1
  load i local 0 hint=-2
  push_i 2
  sub_i
  call "$fib@GLOBAL" 1
  add_i
  ret
main:'
epilogue='  push_s "result"
  bcall debugout 2
  pop
  bcall system_end 0
  ret'

declare -A velnor lua source
# Compiled from source: what velnor-compile writes for these statements.
source[compound]='int _i = 0;
int _s = 0;
int @g;
while (_i < 10000000) { _s += _i; @g += 1; _i++; }
debugout("result", _s, @g);
system_end();'
lua[compound]='local i = 0; local s = 0; g = 0
while i < 10000000 do s = s + i; g = g + 1; i = i + 1 end
print(s, g)'
source[plain]='int _i = 0;
int _s = 0;
int @g;
while (_i < 10000000) { _s = _s + _i; @g = @g + 1; _i = _i + 1; }
debugout("result", _s, @g);
system_end();'
lua[plain]=${lua[compound]}

velnor[loop]='  locals i
loop:
  load i local 0
  push_i 10000000
  lt_i
  jf done
  load i game "@x@GLOBAL"
  load i local 0
  add_i
  set_i_pop i game "@x@GLOBAL"
  load i local 0 inc=1
  pop
  jmp loop
done:
  load i game "@x@GLOBAL"'
lua[loop]='local i = 0; x = 0
while i < 10000000 do x = x + i; i = i + 1 end
print(x)'

velnor[fib]='  push_i 32
  call "$fib@GLOBAL" 1'
lua[fib]='local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(32))'

velnor[strings]='  locals i s
loop:
  load i local 0
  push_i 20000
  lt_i
  jf done
  push_s "ab"
  addset_s_pop s local 0 hint=1
  load i local 0 inc=1
  pop
  jmp loop
done:
  load s local 0 hint=1
  bcall string_length 1'
lua[strings]='local s = ""
for i = 1, 20000 do s = s .. "ab" end
print(#s)'

best_time() {  # command...: prints the best of three wall times in seconds
  local best=""
  for _ in 1 2 3; do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

velnor[empty]='  push_i 0'
lua[empty]=''

setup() {  # name: a game folder and a Lua file for the work of that name
  local w=$1 game="$work/$1"
  mkdir -p "$game/update"
  echo "development" > "$game/update/readme.txt"
  echo "TITLEBAR bench" > "$game/velnor.env"
  if [ -n "${source[$w]:-}" ]; then
    printf 'func $init() { }\n%s\n' "${source[$w]}" > "$game/start.mjs"
    "$bin/velnor-compile" "$game/start.mjs" -o "$game/start.mjo"
  else
    printf '%s\n%s\n%s\n' "$prologue" "${velnor[$w]}" "$epilogue" > "$game/start.asm"
    "$bin/velnor-asm" "$game/start.asm" -o "$game/start.mjo"
  fi
  printf '%s\n' "${lua[$w]}" > "$work/$w.lua"
}

setup empty
base_v=$(best_time "$bin/velnor" --headless "$work/empty")
base_l=$(best_time lua5.4 "$work/empty.lua")
printf 'empty programs: velnor %.3fs, lua %.3fs (taken off below)\n' "$base_v" "$base_l"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %10s %10s %8s\n' work velnor lua ratio
for w in compound plain loop fib strings; do
  setup "$w"
  tv=$(echo "$(best_time "$bin/velnor" --headless "$work/$w") - $base_v" | bc -l)
  tl=$(echo "$(best_time lua5.4 "$work/$w.lua") - $base_l" | bc -l)
  printf '%-8s %9.3fs %9.3fs %8.2f\n' "$w" "$tv" "$tl" "$(echo "$tv / $tl" | bc -l)"
done
