# The opening movie, made by the ffmpeg program from pictures and music the
# demo's generator already makes: the title picture and the hill, each
# fading in and out, over the title music's intro; MPEG-1 video with MP2
# sound, four seconds. The game plays it from movie/opening.mpg when it
# starts (scripts/opening.mjs), before the title.
# The demo's start script always plays it, so the movie is not optional.
find_program(FFMPEG_PROGRAM ffmpeg)
if(NOT FFMPEG_PROGRAM)
  message(FATAL_ERROR "ffmpeg not found: the demo's opening movie needs it (scripts/install-deps.sh installs it)")
endif()

set(fades "fade=t=in:st=0:d=0.5,fade=t=out:st=1.5:d=0.5")
add_custom_command(
  OUTPUT ${out}/movie/opening.mpg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/movie
  COMMAND ${FFMPEG_PROGRAM} -v error -y
          -loop 1 -framerate 25 -t 2 -i ${raw}/title.png
          -loop 1 -framerate 25 -t 2 -i ${raw}/hill.png
          -i ${raw}/bgm_title_a.wav
          -filter_complex "[0:v]${fades}[a]\;[1:v]${fades}[b]\;[a][b]concat=n=2:v=1:a=0,format=yuv420p[v]"
          -map "[v]" -map 2:a -t 4 -c:v mpeg1video -q:v 3 -c:a mp2 -b:a 160k ${out}/movie/opening.mpg
  DEPENDS ${raw}/title.png ${raw}/hill.png ${raw}/bgm_title_a.wav
  COMMENT "Making the demo's opening movie")

add_custom_command(
  OUTPUT ${out}/scenario/opening.mjo
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/scenario
  COMMAND velnor-compile --out-dir=${out}/scenario ${src}/scripts/opening.mjs
  DEPENDS velnor-compile ${src}/scripts/opening.mjs
  COMMENT "Compiling the demo's opening")

add_custom_target(demo_opening_movie ALL DEPENDS ${out}/movie/opening.mpg ${out}/scenario/opening.mjo)
add_dependencies(demo_game demo_opening_movie)
