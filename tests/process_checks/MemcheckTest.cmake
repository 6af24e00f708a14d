# Runs PROGRAM under valgrind's memcheck and fails unless it reports no
# errors and every heap block freed. Reports itself skipped without valgrind.
#
#   cmake -DPROGRAM=... -P MemcheckTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../ScriptSupport.cmake")
require_program(valgrind memcheck valgrind valgrind)

execute_process(
  COMMAND "${valgrind}" --tool=memcheck --leak-check=full --error-exitcode=1 "${PROGRAM}"
  INPUT_FILE /dev/null
  OUTPUT_QUIET
  ERROR_VARIABLE report
  RESULT_VARIABLE status)
message("${report}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "memcheck failed with status ${status}")
endif()
foreach(line IN ITEMS "All heap blocks were freed" "ERROR SUMMARY: 0 errors")
  string(FIND "${report}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "memcheck did not report \"${line}\"")
  endif()
endforeach()
