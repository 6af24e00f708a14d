# Writes the page of a program's run with traced-string-view --html, checks
# that it references nothing outside itself, loads it in headless Chromium
# and fails on any console message, then checks the DOM after loading: one
# lifeline per String, and the given characters. Leaves a screenshot,
# page.png, in WORK_DIR for a person to look at. With LINE, the page is also
# opened at #line=LINE, and its element #now must show each of NOW (texts
# separated by "|"). Chromium runs through tools/chromium.sh.
# Without Chromium it reports itself skipped, except under CI, where that is
# a failure.
#
#   cmake -DVIEWER=... -DPROGRAM=... -DWORK_DIR=... -DSTRINGS=<n> -DTEXT=<chars>
#         [-DLINE=<n> -DNOW=<text>...] -P BrowserPageTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(page "${WORK_DIR}/page.html")
execute_process(COMMAND "${VIEWER}" --html "${page}" "${PROGRAM}"
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "traced-string-view --html exited with status ${status}")
endif()

# Nothing from elsewhere: no linked file, no stylesheet, no script, no image.
file(READ "${page}" html)
string(REGEX MATCHALL "(src|href) *= *\"[^\"]*\"|url\\([^)]*\\)|@import|<link|<iframe" references "${html}")
foreach(reference IN LISTS references)
  if(NOT reference MATCHES "^(src|href) *= *\"#|^url\\(#")
    message(FATAL_ERROR "the page refers to something outside itself: ${reference}")
  endif()
endforeach()

# Headless Chromium in a fresh profile, with none of its own network
# traffic; tools/chromium.sh exits 127 when there is no Chromium.
cmake_path(SET chromium NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../tools/chromium.sh")
set(browser "${chromium}" "${WORK_DIR}")
execute_process(
  COMMAND ${browser} --enable-logging=stderr --v=0 --dump-dom "file://${page}"
  OUTPUT_VARIABLE dom ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT 90)
if(status STREQUAL "127")
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "the page test needs Chromium (apt-get install chromium)")
  endif()
  message("SKIPPED: the page test needs Chromium (apt-get install chromium)")
  return()
elseif(NOT status STREQUAL "0")
  message(FATAL_ERROR "Chromium failed (${status}):\n${log}")
endif()
string(REGEX MATCHALL "[^\n]*:CONSOLE[^\n]*" console "${log}")
if(console)
  message(FATAL_ERROR "the page wrote to the console:\n${console}")
endif()

string(REGEX MATCHALL "class=\"lifeline[ \"]" lifelines "${dom}")
list(LENGTH lifelines count)
if(NOT count EQUAL STRINGS)
  message(FATAL_ERROR "the page shows ${count} lifelines, not ${STRINGS}")
endif()
string(FIND "${dom}" "${TEXT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the page does not show \"${TEXT}\"")
endif()
message(STATUS "${page}: ${count} lifelines, \"${TEXT}\" shown, nothing from elsewhere")

# The page's address names a line of the run: #now shows it, its statement
# and the Strings alive.
if(DEFINED LINE)
  execute_process(
    COMMAND ${browser} --dump-dom "file://${page}#line=${LINE}"
    OUTPUT_VARIABLE dom ERROR_QUIET RESULT_VARIABLE status TIMEOUT 90)
  string(REGEX MATCH "<div id=\"now\">.*</div>" now "${dom}")
  string(FIND "${now}" "</div>" end)
  string(SUBSTRING "${now}" 0 ${end} now)
  string(REPLACE "|" ";" texts "${NOW}")
  foreach(text IN LISTS texts)
    string(FIND "${now}" "${text}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "at #line=${LINE}, #now does not show \"${text}\":\n${now}")
    endif()
  endforeach()
  message(STATUS "#line=${LINE}: ${now}")
endif()

execute_process(
  COMMAND ${browser} --hide-scrollbars --window-size=1100,900
          "--screenshot=${WORK_DIR}/page.png" "file://${page}"
  OUTPUT_QUIET ERROR_QUIET TIMEOUT 90)
expect_file("${WORK_DIR}/page.png")
message(STATUS "screenshot: ${WORK_DIR}/page.png")
