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

# require_program(<var> <test> <package> <name>...): finds a program by any
# of its names into <var>. Without it, the script reports the test skipped,
# saying which Debian package to install, and ends there: a macro, so that
# its return() ends the script that calls it.
macro(require_program var test package)
  find_program(${var} NAMES ${ARGN})
  if(NOT ${var})
    message("SKIPPED: the ${test} test needs ${ARGV3} (apt-get install ${package})")
    return()
  endif()
endmacro()
