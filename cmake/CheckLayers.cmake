# The layer check: every `#include "folder/..."` in an engine folder must name
# a folder that the table below allows, and only platform/ may include SDL.
# Run as `cmake -P cmake/CheckLayers.cmake` (ctest runs it as the test
# "layers"); it prints every forbidden include as file:line and fails.
#
# The order, lowest first: platform, base, fs, config, runtime, the
# subsystems, host. A folder may include its own headers and those of the
# folders its row lists; nothing else. docs/architecture.md shows the same
# table; change both together.
#
# Programs and checks on top (tools, games, tests, bench, fuzz) are not
# checked: they may include anything.

set(below_runtime runtime config fs base platform)

set(allowed_platform platform)
set(allowed_base     base platform)
set(allowed_fs       fs base platform)
set(allowed_config   config fs base platform)
set(allowed_runtime  ${below_runtime})
set(allowed_graphics graphics ${below_runtime})
set(allowed_text     text graphics ${below_runtime})
set(allowed_audio    audio ${below_runtime})
set(allowed_movie    movie graphics audio ${below_runtime})
set(allowed_persist  persist graphics text audio ${below_runtime})
set(allowed_mahjong  mahjong ${below_runtime})
set(allowed_host     host persist movie audio text graphics mahjong ${below_runtime})

set(engine_folders platform base fs config runtime graphics text audio movie persist mahjong host)
# Folders above the engine; an engine file that includes one of them breaks
# the order as well.
set(program_folders tools games tests bench fuzz)

if(NOT DEFINED VELNOR_SOURCE_DIR)
  get_filename_component(VELNOR_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(failures 0)
set(checked 0)
foreach(folder IN LISTS engine_folders)
  if(NOT IS_DIRECTORY "${VELNOR_SOURCE_DIR}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${VELNOR_SOURCE_DIR}"
       "${VELNOR_SOURCE_DIR}/${folder}/*.h" "${VELNOR_SOURCE_DIR}/${folder}/*.cpp"
       "${VELNOR_SOURCE_DIR}/${folder}/*.inc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(READ "${VELNOR_SOURCE_DIR}/${source}" text)
    # Only the part up to the last include matters.
    string(FIND "${text}" "#include" last REVERSE)
    if(last EQUAL -1)
      continue()
    endif()
    string(SUBSTRING "${text}" ${last} -1 tail)
    string(FIND "${tail}" "\n" eol)
    math(EXPR cut "${last} + ${eol}")
    string(SUBSTRING "${text}" 0 ${cut} text)
    # One list element per line: characters that CMake lists treat specially
    # are replaced first, so that line numbers stay right.
    string(REPLACE "\\" "/" text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(line_no 0)
    foreach(line IN LISTS lines)
      math(EXPR line_no "${line_no} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(target MATCHES "^SDL[^/]*\\.h$|^SDL2/" AND NOT folder STREQUAL "platform")
        message("${source}:${line_no}: ${folder} -> SDL: only platform/ may include SDL (${target})")
        math(EXPR failures "${failures} + 1")
        continue()
      endif()
      if(NOT target MATCHES "^([a-z_]+)/")
        continue()
      endif()
      set(to "${CMAKE_MATCH_1}")
      list(FIND engine_folders ${to} is_engine)
      list(FIND program_folders ${to} is_program)
      if(is_engine EQUAL -1 AND is_program EQUAL -1)
        continue()  # not a folder of this project
      endif()
      list(FIND allowed_${folder} ${to} ok)
      if(ok EQUAL -1)
        message("${source}:${line_no}: ${folder} -> ${to}: ${folder}/ may not include ${to}/ (\"${target}\")")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) against the layer order (see cmake/CheckLayers.cmake)")
endif()
message("layers: ${checked} engine files follow the layer order")
