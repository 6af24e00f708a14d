# Fails unless the Markdown files show what the files they quote hold:
# - examples/README.md: each lesson's transcript in UTF-8 and its chart,
#   each pair's comparison, and every C++ excerpt as it stands in a
#   lesson's source;
# - README.md: the demo's view with its statements, its lifetimes chart, and
#   the transcript of MovableString's moves;
# - docs/viewer.md: the viewer's output for the mixed-output program, and
#   its comparison of the elision pair;
# - docs/using-the-library.md: each consumer project's CMakeLists.txt;
# and unless every relative link in every Markdown file resolves. Reports
# itself skipped without iconv.
#
#   cmake -DSOURCE_DIR=... -P DocsTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")
require_program(iconv docs libc-bin iconv)

# expect_shown(<markdown file> <what> <text>): fails unless the file holds
# the text.
function(expect_shown markdown what text)
  file(READ "${SOURCE_DIR}/${markdown}" shown)
  string(FIND "${shown}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${markdown} does not show ${what} as it is:\n${text}")
  endif()
endfunction()

# utf8_of(<var> <file>): the GBK transcript in the file, in UTF-8.
function(utf8_of var file)
  execute_process(COMMAND "${iconv}" -f GBK -t UTF-8
    INPUT_FILE "${SOURCE_DIR}/${file}"
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "iconv failed on ${file}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# chart_of(<var> <file>): the chart part of traced-string-view --chart's
# output, from "Lifetimes:" to the line before the closing summary.
function(chart_of var file)
  file(READ "${file}" output)
  string(FIND "${output}" "\nLifetimes:" start)
  string(FIND "${output}" "\n-- " end REVERSE)
  math(EXPR start "${start} + 1")
  math(EXPR length "${end} + 1 - ${start}")
  string(SUBSTRING "${output}" ${start} ${length} chart)
  set(${var} "${chart}" PARENT_SCOPE)
endfunction()

# --- The lessons --------------------------------------------------------------
set(lessons_page examples/README.md)
file(GLOB lessons "${SOURCE_DIR}/examples/*.cpp")
set(all_sources "")
foreach(program IN LISTS lessons)
  get_filename_component(lesson "${program}" NAME_WE)
  file(READ "${program}" source)
  string(APPEND all_sources "${source}")
  utf8_of(transcript "examples/expected/${lesson}.gbk")
  expect_shown(${lessons_page} "the transcript of ${lesson}" "```\n${transcript}```")
  file(GLOB charts "${SOURCE_DIR}/examples/expected/${lesson}*.chart.txt")
  foreach(chart_file IN LISTS charts)
    chart_of(chart "${chart_file}")
    expect_shown(${lessons_page} "${chart_file}" "```\n${chart}```")
  endforeach()
endforeach()

# Each pair of examples/compare/ side by side, as its test expects it.
file(GLOB comparisons "${SOURCE_DIR}/examples/expected/*.compare.txt")
list(FILTER comparisons EXCLUDE REGEX "\\.libcxx\\.")
foreach(comparison IN LISTS comparisons)
  file(READ "${comparison}" shown)
  expect_shown(${lessons_page} "${comparison}" "```\n${shown}```")
endforeach()

# Each C++ excerpt is a piece of a lesson's source. (Semicolons would split
# CMake's lists, so they are spelled out first.)
file(READ "${SOURCE_DIR}/${lessons_page}" page)
string(REPLACE ";" "<semicolon>" page "${page}")
string(REPLACE ";" "<semicolon>" all_sources "${all_sources}")
string(REGEX MATCHALL "```cpp\n[^`]*```" excerpts "${page}")
foreach(excerpt IN LISTS excerpts)
  string(REGEX REPLACE "^```cpp\n(.*)```$" "\\1" code "${excerpt}")
  string(FIND "${all_sources}" "${code}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${lessons_page} shows code that no lesson holds:\n${code}")
  endif()
endforeach()

# --- The demo, the viewer, the consumer projects -------------------------------
file(READ "${SOURCE_DIR}/tests/expected/viewer_demo_statements.txt" statements)
expect_shown(README.md "the demo's view with its statements" "```\n${statements}```")
chart_of(chart "${SOURCE_DIR}/tests/expected/viewer_demo_chart.txt")
expect_shown(README.md "the demo's lifetimes" "```\n${chart}```")
utf8_of(moves tests/expected/movable_moves.gbk)
expect_shown(README.md "the transcript of MovableString's moves" "```\n${moves}```")
file(READ "${SOURCE_DIR}/examples/expected/elision.compare.txt" elision)
expect_shown(docs/viewer.md "the comparison of the elision pair" "```\n${elision}```")
file(READ "${SOURCE_DIR}/tests/expected/viewer_mixed_output.txt" mixed)
expect_shown(docs/viewer.md "the mixed-output program's view" "```\n${mixed}```")

file(GLOB consumers "${SOURCE_DIR}/tests/consumers/*/CMakeLists.txt")
foreach(project IN LISTS consumers)
  file(READ "${project}" listing)
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" listing "${listing}")
  expect_shown(docs/using-the-library.md "${project}" "```cmake\n${listing}```")
endforeach()

# --- Every relative link resolves ------------------------------------------------
# Every Markdown file of the project: none is looked for under build/, which
# may hold anything, even a Wine prefix whose drive Z: is a link to /, and
# no link to a folder is followed.
cmake_policy(SET CMP0009 NEW)
file(GLOB markdown_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.md")
file(GLOB folders RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES true "${SOURCE_DIR}/*")
list(REMOVE_ITEM folders build .git)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.md")
    list(APPEND markdown_files ${found})
  endif()
endforeach()
foreach(markdown IN LISTS markdown_files)
  file(READ "${SOURCE_DIR}/${markdown}" text)
  get_filename_component(folder "${SOURCE_DIR}/${markdown}" DIRECTORY)
  # Brackets and semicolons would split CMake's lists wrongly: each link's
  # "](" becomes a marker first, and the rest of those characters go.
  string(REPLACE "](" "<link>" text "${text}")
  string(REGEX REPLACE "[][;]" "" text "${text}")
  string(REGEX MATCHALL "<link>[^)]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^<link>([^)#]*)(#.*)?\\)$" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue() # a link within the page, or to the web
    endif()
    if(NOT EXISTS "${folder}/${target}")
      message(FATAL_ERROR "${markdown}: the link ${link} leads nowhere")
    endif()
  endforeach()
endforeach()
message(STATUS "the docs show the files as they are, and every link resolves")
