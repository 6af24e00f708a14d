# Runs traced-string-view --compare on two of this build's programs from the
# source folder, as examples/README.md shows the command, and fails unless
# its output equals EXPECTED byte for byte, with this build's folder named
# build/default as the README names it; its exit status must be 0 and it
# must write nothing to standard error.
#
#   cmake -DVIEWER=... -DFIRST=... -DSECOND=... -DSOURCE_DIR=...
#         -DBINARY_DIR=... -DEXPECTED=... -DOUTPUT=... -P CompareTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/RunAndCompare.cmake")

file(RELATIVE_PATH first "${SOURCE_DIR}" "${FIRST}")
file(RELATIVE_PATH second "${SOURCE_DIR}" "${SECOND}")
file(RELATIVE_PATH build "${SOURCE_DIR}" "${BINARY_DIR}")
execute_process(
  COMMAND "${VIEWER}" --compare "${first}" "${second}"
  WORKING_DIRECTORY "${SOURCE_DIR}"
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
expect_quiet_success("${VIEWER}" "${status}" "${errors}")
string(REPLACE "${build}/" "build/default/" output "${output}")
file(WRITE "${OUTPUT}" "${output}")
compare_bytes("${OUTPUT}" "${EXPECTED}")
