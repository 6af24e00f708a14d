# Cross-builds the demo for Windows with MinGW-w64, runs it under Wine with its
# standard output redirected to a file, and compares that file with the
# expected transcript in which every line feed became carriage return and
# line feed, as the Windows runtime writes it; likewise the program of
# MovableString's moves, with its own transcript. The build asks for a shared
# library (BUILD_SHARED_LIBS=ON), which Windows builds keep static: a program
# that redirects std::cout must catch the trace of a String it builds.
# Reports itself skipped when the cross compiler or Wine is missing.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DWINE_PREFIX=... -DEXPECTED=...
#         -DMOVES_EXPECTED=... -DGENERATOR=... -P WindowsTranscriptTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../ScriptSupport.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../RunAndCompare.cmake") # compare_bytes

require_program(cross_compiler Windows g++-mingw-w64-x86-64 x86_64-w64-mingw32-g++)
require_program(wine Windows wine64 wine wine64)

set(build_dir "${WORK_DIR}/build")
run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/redirect" -B "${build_dir}"
    -G "${GENERATOR}"
    "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
    "-DTRACED_STRING_SOURCE_DIR=${SOURCE_DIR}"
    -DCMAKE_CXX_FLAGS=-O2 -DBUILD_SHARED_LIBS=ON
    -DTRACED_STRING_BUILD_DEMO=ON -DTRACED_STRING_WARNINGS_AS_ERRORS=ON)
run("${CMAKE_COMMAND}" --build "${build_dir}")

# The build's Wine prefix, made by its first use (which takes some twenty
# seconds) without a display and without the Mono and Gecko installers,
# which a console program does not need; then kept, for the next run and
# for any other Windows program run from this build.
set(ENV{WINEPREFIX} "${WINE_PREFIX}")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})

# windows_transcript(<program> <expected>): runs <program> under Wine with
# its output in a file, and compares that file with <expected>, each line
# feed in it turned into carriage return and line feed.
function(windows_transcript program expected)
  get_filename_component(name "${program}" NAME_WE)
  set(output "${WORK_DIR}/${name}.out")
  execute_process(
    COMMAND "${wine}" "${program}"
    INPUT_FILE /dev/null
    OUTPUT_FILE "${output}"
    RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${name} under Wine exited with status ${status}")
  endif()
  file(READ "${expected}" transcript)
  string(REPLACE "\n" "\r\n" transcript "${transcript}")
  file(WRITE "${WORK_DIR}/${name}-crlf.gbk" "${transcript}")
  compare_bytes("${output}" "${WORK_DIR}/${name}-crlf.gbk")
endfunction()

windows_transcript("${build_dir}/traced_string/demo/string_demo.exe" "${EXPECTED}")
windows_transcript("${build_dir}/movable_moves.exe" "${MOVES_EXPECTED}")

execute_process(
  COMMAND "${wine}" "${build_dir}/redirect.exe"
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE caught
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT caught MATCHES "^caught 25 bytes\r?\n$")
  message(FATAL_ERROR "redirect.exe (status ${status}) printed: ${caught}")
endif()
message(STATUS "redirect.exe: ${caught}")
