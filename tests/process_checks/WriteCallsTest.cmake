# Runs PROGRAM under strace with its standard output redirected to a file and
# fails if it makes more than MAX_WRITES write calls: the trace lines are
# buffered, and only the program's own std::endl flushes. Reports itself
# skipped without strace.
#
#   cmake -DPROGRAM=... -DWORK_DIR=... -DMAX_WRITES=... -P WriteCallsTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../ScriptSupport.cmake")
require_program(strace write-call strace strace)

file(MAKE_DIRECTORY "${WORK_DIR}")
set(log "${WORK_DIR}/write-calls.log")
execute_process(
  COMMAND "${strace}" -e trace=write -o "${log}" "${PROGRAM}"
  INPUT_FILE /dev/null
  OUTPUT_FILE "${WORK_DIR}/write-calls.out"
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "strace ${PROGRAM} failed with status ${status}")
endif()

file(STRINGS "${log}" writes REGEX "^write\\(1,")
list(LENGTH writes count)
message("${count} write calls to standard output")
if(count GREATER MAX_WRITES)
  message(FATAL_ERROR "expected at most ${MAX_WRITES} write calls:\n${writes}")
endif()
