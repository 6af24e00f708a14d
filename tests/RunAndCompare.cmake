# Runs PROGRAM with ARGUMENTS (a list), writing its standard output to OUTPUT,
# and fails unless that output equals the file EXPECTED byte for byte, the
# exit status is 0 and nothing was written to standard error. On a
# difference it says at which byte the two first differ.
#
#   cmake -DPROGRAM=... -DARGUMENTS=... -DEXPECTED=... -DOUTPUT=... -P RunAndCompare.cmake
#
# Included without PROGRAM, it only defines compare_bytes and
# expect_quiet_success.

# compare_bytes(<actual> <expected>): fails, showing where the two files first
# differ, unless they are equal byte for byte.
function(compare_bytes actual expected)
  file(READ "${actual}" actual_hex HEX)
  file(READ "${expected}" expected_hex HEX)
  if(actual_hex STREQUAL expected_hex)
    string(LENGTH "${actual_hex}" digits)
    math(EXPR bytes "${digits} / 2")
    message(STATUS "${actual}: ${bytes} bytes, as expected")
    return()
  endif()

  string(LENGTH "${actual_hex}" actual_digits)
  string(LENGTH "${expected_hex}" expected_digits)
  set(offset 0)
  while(offset LESS actual_digits AND offset LESS expected_digits)
    string(SUBSTRING "${actual_hex}" ${offset} 2 a)
    string(SUBSTRING "${expected_hex}" ${offset} 2 e)
    if(NOT a STREQUAL e)
      break()
    endif()
    math(EXPR offset "${offset} + 2")
  endwhile()
  math(EXPR byte "${offset} / 2")
  math(EXPR actual_bytes "${actual_digits} / 2")
  math(EXPR expected_bytes "${expected_digits} / 2")
  string(SUBSTRING "${actual_hex}" ${offset} 32 actual_near)
  string(SUBSTRING "${expected_hex}" ${offset} 32 expected_near)
  message(FATAL_ERROR
    "${actual} (${actual_bytes} bytes) differs from ${expected} "
    "(${expected_bytes} bytes) from byte ${byte} on:\n"
    "  actual:   ${actual_near}\n"
    "  expected: ${expected_near}")
endfunction()

# Fails unless PROGRAM ended with status 0 and wrote nothing to standard
# error.
function(expect_quiet_success program status errors)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program} exited with status ${status}:\n${errors}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "${program} wrote to standard error:\n${errors}")
  endif()
endfunction()

if(NOT DEFINED PROGRAM)
  return()
endif()

execute_process(
  COMMAND "${PROGRAM}" ${ARGUMENTS}
  INPUT_FILE /dev/null
  OUTPUT_FILE "${OUTPUT}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
expect_quiet_success("${PROGRAM}" "${status}" "${errors}")
compare_bytes("${OUTPUT}" "${EXPECTED}")
