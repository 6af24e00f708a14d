# Fails unless the Markdown files show what the files they quote hold:
# - examples/README.md: each lesson's transcript in UTF-8 and its chart,
#   each pair's comparison, the transcripts of the named-return program
#   built both ways, and every C++ excerpt as it stands in a lesson's
#   source;
# - README.md: the demo's view with its statements, its lifetimes chart,
#   the named-return program's two builds compared, and the transcript of
#   MovableString's moves;
# - docs/viewer.md: the viewer's usage, its output for the mixed-output
#   program and for MovableString's moves, and its comparison of the
#   elision pair;
# - docs/using-the-library.md: each consumer project's CMakeLists.txt;
# unless every block of output (one without a language) in README.md,
# docs/ and examples/README.md is one of those checked, or named below as
# one that no command gives; and unless every relative link in every
# Markdown file resolves. Reports itself skipped without iconv. The checks
# that run the viewer or the named-return programs run where they are
# given, and their blocks are let be where they are not.
#
#   cmake -DSOURCE_DIR=... [-DVIEWER=...] [-DNAMED_RETURN=...
#         -DNAMED_RETURN_NO_ELIDE=...] -P DocsTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")
require_program(iconv docs libc-bin iconv)

# The pages whose every block of output must be checked. Each page's text
# is kept, its blocks checked so far taken out, in the global property
# "unchecked <page>" (semicolons spelled out, as CMake's lists would split
# there).
set(output_pages README.md examples/README.md)
file(GLOB docs_pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/docs/*.md")
list(APPEND output_pages ${docs_pages})
foreach(page IN LISTS output_pages)
  file(READ "${SOURCE_DIR}/${page}" unchecked)
  string(REPLACE ";" "<semicolon>" unchecked "${unchecked}")
  set_property(GLOBAL PROPERTY "unchecked ${page}" "${unchecked}")
endforeach()

# expect_shown(<markdown file> <what> <text>): fails unless the file holds
# the text; the text, a block, is then checked.
function(expect_shown markdown what text)
  file(READ "${SOURCE_DIR}/${markdown}" shown)
  string(FIND "${shown}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${markdown} does not show ${what} as it is:\n${text}")
  endif()
  get_property(unchecked GLOBAL PROPERTY "unchecked ${markdown}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "${text}" "<checked>" unchecked "${unchecked}")
  set_property(GLOBAL PROPERTY "unchecked ${markdown}" "${unchecked}")
endfunction()

# let_be(<markdown file> <start>): the block that starts so, a regular
# expression, needs no check.
function(let_be markdown first)
  get_property(unchecked GLOBAL PROPERTY "unchecked ${markdown}")
  string(REPLACE ";" "<semicolon>" first "${first}")
  string(REGEX REPLACE "```\n${first}[^`]*```" "<checked>" unchecked "${unchecked}")
  set_property(GLOBAL PROPERTY "unchecked ${markdown}" "${unchecked}")
endfunction()

# output_of(<var> <command>...): what the command writes on its standard
# output, run in the source folder; fails unless it exits with status 0.
function(output_of var)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
  set(${var} "${output}" PARENT_SCOPE)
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
file(READ "${SOURCE_DIR}/tests/expected/viewer_movable_moves.txt" moves_view)
expect_shown(docs/viewer.md "MovableString's moves in the view" "```\n${moves_view}```")

# The named-return program compared under two builds, as tools/demo.sh
# names them, and as the elision pair's comparison shows its runs.
string(FIND "${elision}" "\n+++ " second)
string(SUBSTRING "${elision}" ${second} -1 elision_runs)
string(FIND "${elision_runs}" "\n    " start) # after the second heading
string(SUBSTRING "${elision_runs}" ${start} -1 elision_runs)
expect_shown(README.md "the named-return program's two builds compared" "```
--- build/compare/named_return.g++_-O0_-fno-elide-constructors: exit status 0
+++ build/compare/named_return.g++_-O2: exit status 0${elision_runs}```")

if(VIEWER)
  output_of(help "${VIEWER}" --help)
  string(FIND "${help}" "\n\n" end)
  string(SUBSTRING "${help}" 0 ${end} usage)
  expect_shown(docs/viewer.md "the usage of traced-string-view --help" "```\n${usage}\n```")
else()
  let_be(docs/viewer.md "usage: traced-string-view [options] PROGRAM [ARGS...]")
endif()
if(NAMED_RETURN AND NAMED_RETURN_NO_ELIDE)
  foreach(program IN ITEMS "${NAMED_RETURN}" "${NAMED_RETURN_NO_ELIDE}")
    execute_process(COMMAND "${program}" COMMAND "${iconv}" -f GBK -t UTF-8
      OUTPUT_VARIABLE transcript RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "failed (${status}): ${program}")
    endif()
    expect_shown(${lessons_page} "the transcript of ${program}" "```\n${transcript}```")
  endforeach()
else()
  let_be(${lessons_page} "构造函数\nnamed")
  let_be(${lessons_page} "构造函数\n复制构造函数执行...")
endif()

# Blocks that no command gives: the source tree's layout, a sample of the
# records (whose process and addresses differ from run to run), and the
# output of an excerpt of code, which StreamFormattingTest checks.
let_be(docs/development.md "string/     the String library \\(TracedString::String\\)")
let_be(docs/run-records.md "{\"kind\":\"module\",\"pid\":4242,")
let_be(docs/walkthrough.md "\\[operator\\+执行...")

foreach(page IN LISTS output_pages)
  get_property(unchecked GLOBAL PROPERTY "unchecked ${page}")
  string(REGEX MATCHALL "```[a-z]*\n[^`]*```" blocks "${unchecked}")
  foreach(block IN LISTS blocks)
    if(block MATCHES "^```\n([^\n]*)")
      message(FATAL_ERROR "${page} shows a block of output that no check "
        "covers, the one that starts\n${CMAKE_MATCH_1}\nCheck it in "
        "tests/DocsTest.cmake, by the command that gives it or the file it "
        "quotes.")
    endif()
  endforeach()
endforeach()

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
