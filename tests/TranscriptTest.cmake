# add_transcript_test(<name> PROGRAM <target> EXPECTED <file> [ARGUMENTS <arg>...])
#
# A test that runs the program built by <target> as a process and passes only
# if its standard output equals <file> byte for byte, its exit status is 0 and
# it writes nothing to standard error.
set(run_and_compare "${CMAKE_CURRENT_LIST_DIR}/RunAndCompare.cmake")
function(add_transcript_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;EXPECTED" "ARGUMENTS")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND}
    "-DPROGRAM=$<TARGET_FILE:${arg_PROGRAM}>"
    "-DARGUMENTS=${arg_ARGUMENTS}"
    "-DEXPECTED=${arg_EXPECTED}"
    "-DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${name}.out"
    -P "${run_and_compare}")
endfunction()
