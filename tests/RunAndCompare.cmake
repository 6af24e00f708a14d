# Runs PROGRAM with ARGUMENTS (a list), writing its standard output to OUTPUT,
# and fails unless that output equals the file EXPECTED byte for byte, the
# exit status is 0 and nothing was written to standard error.
#
#   cmake -DPROGRAM=... -DARGUMENTS=... -DEXPECTED=... -DOUTPUT=... -P RunAndCompare.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")

execute_process(
  COMMAND "${PROGRAM}" ${ARGUMENTS}
  INPUT_FILE /dev/null
  OUTPUT_FILE "${OUTPUT}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)

if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} exited with status ${status}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote to standard error:\n${errors}")
endif()
compare_bytes("${OUTPUT}" "${EXPECTED}")
