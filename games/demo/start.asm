; The demo game's start object. Until the script compiler and the picture,
; text and sound subsystems are in, it shows the script machine at work:
; threads, a computed result and a question to the player.
.entry main
.function "$init@GLOBAL" init
.function "$fib@GLOBAL" fib
.function "$counter@GLOBAL" counter

init:
  push_i 0
  ret

fib:                          ; fib(n), recursively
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

counter:                      ; a second thread counting ticks of 100 ms
  push_i 100
  bcall wait 1
  pop
  load i game "@ticks@GLOBAL" inc=3
  pop
  jmp counter

main:
  line 1
  push_i "$counter@GLOBAL"
  bcall thread_create 1
  pop
again:
  line 2
  push_i 25
  call "$fib@GLOBAL" 1
  push_s "fib(25) ="
  push_s "ようこそ、Velnor へ。\nスクリプトの計算結果:"
  bcall message_box 3
  pop
  line 3
  load i game "@ticks@GLOBAL"
  push_s "ticks so far:"
  push_s "もう一度計算しますか？"
  bcall question_box_yes_no 3
  jt again
  bcall system_end 0
  ret
