# tools/demo.sh as a learner first meets it, without building anything:
# --help tells the lessons, CXX and CXXFLAGS, where a program is built and
# what OPTION means, on standard output, within 80 columns, and exits 0; a
# wrong command line says where help is, on standard error, and exits 2; a
# name given without its .cpp is told so when the file exists.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P DemoScriptTest.cmake
set(demo "${SOURCE_DIR}/tools/demo.sh")

execute_process(COMMAND "${demo}" --help
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
  message(FATAL_ERROR "tools/demo.sh --help: status ${status}, standard error:\n${err}")
endif()
file(GLOB lessons RELATIVE "${SOURCE_DIR}/examples" "${SOURCE_DIR}/examples/*.cpp")
string(REPLACE ".cpp" "" lessons "${lessons}")
foreach(told IN LISTS lessons ITEMS CXX CXXFLAGS OPTION build/compare/
    "the same path\n" --predict)
  string(FIND "${out}" "${told}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "tools/demo.sh --help does not tell ${told}:\n${out}")
  endif()
endforeach()
string(REPLACE ";" "," lines "${out}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" width)
  if(width GREATER 80)
    message(FATAL_ERROR "tools/demo.sh --help has a line wider than 80 columns:\n${line}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/learner.cpp" "int main() {}\n")
# expect_refusal(<said> <argument>...): fails unless tools/demo.sh, given
# the arguments, exits 2 and says <said> on standard error, and nothing on
# standard output.
function(expect_refusal said)
  execute_process(COMMAND "${demo}" ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  string(FIND "${err}" "${said}" found)
  if(NOT status STREQUAL "2" OR found EQUAL -1 OR NOT out STREQUAL "")
    message(FATAL_ERROR "tools/demo.sh ${ARGN}: status ${status}, not 2, or "
      "it did not say \"${said}\":\n${err}")
  endif()
endfunction()
expect_refusal("(tools/demo.sh --help says more)" --bogus)
expect_refusal("no lesson no_such_lesson" no_such_lesson)
string(CONCAT said "no lesson ${WORK_DIR}/learner, but ${WORK_DIR}/learner.cpp "
  "exists: name the file with its .cpp (tools/demo.sh --view "
  "${WORK_DIR}/learner.cpp)")
expect_refusal("${said}" --view "${WORK_DIR}/learner")
