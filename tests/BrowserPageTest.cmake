# Writes the page of a program's run with traced-string-view --html, checks
# that it references nothing outside itself, loads it in headless Chromium
# and fails on any console message, then checks the DOM after loading: one
# lifeline per String (unless STRINGS is empty), and the given characters.
# With LINE, the page is also opened at #line=LINE, and its element #now must
# show each of NOW (texts separated by "|"), and the chart each of ROWS.
#
# With MOST_BYTES, the page must be no larger. With DRAWN_SAME, the page is
# written a second time with its chart drawn as it scrolls, as a long run's
# is, and must show the same row texts, titles, table and #now as the chart
# drawn whole.
# With NOTES, at every line where the terminal view gives a note (any line
# it writes between numbered lines but a statement's place and the way to
# it), the page opened at that line must show the note in #now.
# With LAYOUT, the page is also loaded 1100 and 900 pixels wide with
# tests/page/LayoutCheck.js put in: no lifeline may be cut off, and at every
# step the current statement's lines must be in the source panel's view.
# With PREDICT, the page is also written with --predict and loaded with
# tests/page/PredictCheck.js put in, which answers every statement with
# zeros: the page must end with PREDICT, its score.
# Chromium runs through tools/chromium.sh. Without Chromium it reports itself
# skipped, except under CI, where that is
# a failure.
#
#   cmake -DVIEWER=... -DPROGRAM=... -DWORK_DIR=... -DSTRINGS=<n or empty>
#         -DTEXT=<chars> [-DLINE=<n> -DNOW=<text>... -DROWS=<text>...]
#         [-DMOST_BYTES=<n>] [-DDRAWN_SAME=ON] [-DNOTES=ON] [-DLAYOUT=ON]
#         [-DPREDICT=<score>]
#         -P BrowserPageTest.cmake

find_program(chromium NAMES chromium chromium-browser)
if(NOT chromium)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "the page test needs Chromium (apt-get install chromium)")
  endif()
  message("SKIPPED: the page test needs Chromium (apt-get install chromium)")
  return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# write_page(<page> [<environment>...]): the page of the program's run;
# with the variable options set, written with those options too.
function(write_page page)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN}
    "${VIEWER}" --html "${page}" ${options} "${PROGRAM}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "traced-string-view --html exited with status ${status}")
  endif()
endfunction()

# Headless Chromium in a fresh profile, with none of its own network
# traffic.
cmake_path(SET chromium_script NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../tools/chromium.sh")
set(browser "${chromium_script}" "${WORK_DIR}")

# load(<var> <address>): the DOM after the page's script ran; fails on any
# console message.
function(load var address)
  execute_process(
    COMMAND ${browser} --enable-logging=stderr --v=0 --dump-dom "${address}"
    OUTPUT_VARIABLE dom ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT 200)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "Chromium failed (${status}):\n${log}")
  endif()
  string(REGEX MATCHALL "[^\n]*:CONSOLE[^\n]*" console "${log}")
  if(console)
    message(FATAL_ERROR "the page wrote to the console:\n${console}")
  endif()
  set(${var} "${dom}" PARENT_SCOPE)
endfunction()

# now_of(<var> <dom>): the element #now.
function(now_of var dom)
  string(REGEX MATCH "<div id=\"now\">.*</div>" now "${dom}")
  string(FIND "${now}" "</div>" end)
  string(SUBSTRING "${now}" 0 ${end} now)
  set(${var} "${now}" PARENT_SCOPE)
endfunction()

# shown(<var> <dom>): what the chart and the table show a person: the row
# texts in order, the titles sorted, and the table's rows.
function(shown var dom)
  # A semicolon would split a text in two as CMake lists go.
  string(REPLACE ";" "," dom "${dom}")
  string(REGEX MATCHALL "<text class=\"event[^>]*>[^<]*</text>" rows "${dom}")
  string(REGEX REPLACE "<text[^>]*>" "" rows "${rows}")
  string(REGEX MATCHALL "<title>[^<]*</title>" titles "${dom}")
  list(SORT titles)
  string(REGEX MATCHALL "<tr data-string[^>]*>(<td[^>]*>[^<]*</td>)*</tr>" table "${dom}")
  set(${var} "${rows}\n${titles}\n${table}" PARENT_SCOPE)
endfunction()

# expect_all(<texts> <shown> <where>): fails unless <shown> holds each of
# <texts>, separated by "|".
function(expect_all texts shown where)
  string(REPLACE "|" ";" texts "${texts}")
  foreach(text IN LISTS texts)
    string(FIND "${shown}" "${text}" found)
    if(found EQUAL -1)
      string(SUBSTRING "${shown}" 0 2000 start)
      message(FATAL_ERROR "at #line=${LINE}, ${where} does not show \"${text}\":\n${start}")
    endif()
  endforeach()
endfunction()

set(page "${WORK_DIR}/page.html")
write_page("${page}")

if(DEFINED MOST_BYTES)
  file(SIZE "${page}" bytes)
  if(bytes GREATER MOST_BYTES)
    message(FATAL_ERROR "the page has ${bytes} bytes, more than ${MOST_BYTES}")
  endif()
  message(STATUS "${page}: ${bytes} bytes")
endif()

# Nothing from elsewhere: no linked file, no stylesheet, no script, no image.
file(READ "${page}" html)
string(REGEX MATCHALL "(src|href) *= *\"[^\"]*\"|url\\([^)]*\\)|@import|<link|<iframe" references "${html}")
foreach(reference IN LISTS references)
  if(NOT reference MATCHES "^(src|href) *= *\"#|^url\\(#")
    message(FATAL_ERROR "the page refers to something outside itself: ${reference}")
  endif()
endforeach()
unset(html)

load(dom "file://${page}")
if(NOT "${STRINGS}" STREQUAL "")
  string(REGEX MATCHALL "class=\"lifeline[ \"]" lifelines "${dom}")
  list(LENGTH lifelines count)
  if(NOT count EQUAL STRINGS)
    message(FATAL_ERROR "the page shows ${count} lifelines, not ${STRINGS}")
  endif()
  message(STATUS "${page}: ${count} lifelines")
endif()
string(FIND "${dom}" "${TEXT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the page does not show \"${TEXT}\"")
endif()
message(STATUS "${page}: \"${TEXT}\" shown, nothing from elsewhere")

if(DRAWN_SAME)
  set(drawn "${WORK_DIR}/drawn.html")
  write_page("${drawn}" TRACED_STRING_VIEW_PAGE_ROWS=0)
  load(drawn_dom "file://${drawn}")
  shown(written "${dom}")
  shown(drawn_shown "${drawn_dom}")
  if(NOT written STREQUAL drawn_shown)
    file(WRITE "${WORK_DIR}/written.txt" "${written}")
    file(WRITE "${WORK_DIR}/drawn.txt" "${drawn_shown}")
    message(FATAL_ERROR "the chart drawn as it scrolls differs from the one "
      "drawn whole: compare ${WORK_DIR}/written.txt and drawn.txt")
  endif()
  string(FIND "${drawn_dom}" "the page draws the rows in view" said)
  if(said EQUAL -1)
    message(FATAL_ERROR "the page does not say that it draws the chart as it scrolls")
  endif()
  message(STATUS "${drawn}: the same rows, titles and table")
endif()

# The page's address names a line of the run: #now shows it, its statement
# and the Strings alive; the chart shows the rows around it.
if(DEFINED LINE)
  load(dom "file://${page}#line=${LINE}")
  now_of(now "${dom}")
  expect_all("${NOW}" "${now}" "#now")
  expect_all("${ROWS}" "${dom}" "the chart")
  message(STATUS "#line=${LINE}: ${now}")
  if(DRAWN_SAME)
    load(drawn_dom "file://${drawn}#line=${LINE}")
    now_of(drawn_now "${drawn_dom}")
    if(NOT now STREQUAL drawn_now)
      message(FATAL_ERROR "at #line=${LINE}, #now differs where the chart "
        "is drawn as it scrolls:\n${drawn_now}")
    endif()
  endif()
endif()

if(NOTES)
  execute_process(COMMAND "${VIEWER}" "${PROGRAM}" OUTPUT_VARIABLE view
    RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "traced-string-view exited with status ${status}")
  endif()
  string(REPLACE ";" "," view "${view}")
  string(REPLACE "\n" ";" view "${view}")
  set(waiting)
  set(checked 0)
  foreach(line IN LISTS view)
    if(line MATCHES "^ *([0-9]+)  ")
      set(LINE "${CMAKE_MATCH_1}")
      if(waiting)
        load(dom "file://${page}#line=${LINE}")
        now_of(now "${dom}")
        string(REPLACE "&amp;" "&" now "${now}")
        string(REPLACE "&quot;" "\"" now "${now}")
        string(REPLACE "&#39;" "'" now "${now}")
        string(REPLACE ";" "," now "${now}")
        list(JOIN waiting "|" notes)
        expect_all("${notes}" "${now}" "#now")
        math(EXPR checked "${checked} + 1")
      endif()
      set(waiting)
    elseif(line MATCHES "^ +" AND NOT line MATCHES "^ +(← |[^ ]+:[0-9]+( |$))")
      string(STRIP "${line}" note)
      string(REGEX REPLACE "…$" "" note "${note}")
      list(APPEND waiting "${note}")
    endif()
  endforeach()
  if(checked EQUAL 0)
    message(FATAL_ERROR "the terminal view gives no note")
  endif()
  message(STATUS "#now holds the terminal's notes at ${checked} lines")
endif()

if(LAYOUT)
  file(READ "${page}" html)
  file(READ "${CMAKE_CURRENT_LIST_DIR}/page/LayoutCheck.js" check)
  string(REPLACE "</body>" "<script>\n${check}</script>\n</body>" html "${html}")
  file(WRITE "${WORK_DIR}/layout.html" "${html}")
  unset(html)
  foreach(width 1100 900)
    execute_process(
      COMMAND ${browser} --window-size=${width},760 --dump-dom "file://${WORK_DIR}/layout.html"
      OUTPUT_VARIABLE dom ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT 200)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "Chromium failed (${status}):\n${log}")
    endif()
    string(REGEX MATCH "data-layout=\"[^\"]*\"" verdict "${dom}")
    if(NOT verdict STREQUAL "data-layout=\"ok\"")
      message(FATAL_ERROR "${width} pixels wide: ${verdict}")
    endif()
    message(STATUS "${width} pixels wide: every lifeline and every step's statement in view")
  endforeach()
endif()

if(DEFINED PREDICT)
  set(options --predict)
  write_page("${WORK_DIR}/predict.html")
  unset(options)
  file(READ "${WORK_DIR}/predict.html" html)
  file(READ "${CMAKE_CURRENT_LIST_DIR}/page/PredictCheck.js" check)
  string(REPLACE "</body>" "<script>\n${check}</script>\n</body>" html "${html}")
  file(WRITE "${WORK_DIR}/predict-check.html" "${html}")
  unset(html)
  load(dom "file://${WORK_DIR}/predict-check.html")
  string(REGEX MATCH "data-predict=\"[^\"]*\"" verdict "${dom}")
  if(NOT verdict STREQUAL "data-predict=\"ok ${PREDICT}\"")
    message(FATAL_ERROR "in predict mode: ${verdict}")
  endif()
  message(STATUS "in predict mode, every guess judged: ${PREDICT}")
endif()
