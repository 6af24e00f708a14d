# Helpers for the test scripts run with `cmake -P`.

# run(<command> [<arg>...]): runs a command and fails the script unless it
# exits with status 0.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

# expect_file(<path>): fails unless the path exists.
function(expect_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing: ${path}")
  endif()
endfunction()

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

# installed_libdir(<var> <build dir> <prefix>): the folder that the build in
# <build dir> installs its libraries into under <prefix>, as its
# configuration says (CMAKE_INSTALL_LIBDIR, relative or absolute).
function(installed_libdir var build prefix)
  file(STRINGS "${build}/CMakeCache.txt" line REGEX "^CMAKE_INSTALL_LIBDIR:")
  string(REGEX REPLACE "^[^=]*=" "" dir "${line}")
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${prefix}/${dir}")
  endif()
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()
