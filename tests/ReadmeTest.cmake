# Fails unless README.md shows, verbatim, what the files it quotes hold: each
# lesson's program (without its leading comment) and its expected transcript
# in UTF-8, and each consumer project's CMakeLists.txt (without its leading
# comment). Reports itself skipped without iconv.
#
#   cmake -DSOURCE_DIR=... -P ReadmeTest.cmake
find_program(iconv iconv)
if(NOT iconv)
  message("SKIPPED: the README test needs iconv (apt-get install libc-bin)")
  return()
endif()

file(READ "${SOURCE_DIR}/README.md" readme)

# expect_in_readme(<what> <text>): fails unless the README holds the text.
function(expect_in_readme what text)
  string(FIND "${readme}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "README.md does not show ${what} as it is:\n${text}")
  endif()
endfunction()

# without_leading_comment(<var> <file> <comment prefix>): the file's text
# after the comment lines it starts with.
function(without_leading_comment var file prefix)
  file(READ "${file}" text)
  string(REGEX REPLACE "^(${prefix}[^\n]*\n)+" "" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB lessons "${SOURCE_DIR}/examples/*.cpp")
foreach(program IN LISTS lessons)
  get_filename_component(lesson "${program}" NAME_WE)
  without_leading_comment(code "${program}" "//")
  expect_in_readme("examples/${lesson}.cpp" "```cpp\n${code}```")
  execute_process(COMMAND "${iconv}" -f GBK -t UTF-8
    INPUT_FILE "${SOURCE_DIR}/examples/expected/${lesson}.gbk"
    OUTPUT_VARIABLE transcript RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "iconv failed on the transcript of ${lesson}")
  endif()
  expect_in_readme("the transcript of ${lesson}" "```\n${transcript}```")
endforeach()

file(GLOB consumers "${SOURCE_DIR}/tests/consumers/*/CMakeLists.txt")
foreach(project IN LISTS consumers)
  without_leading_comment(listing "${project}" "#")
  expect_in_readme("${project}" "```cmake\n${listing}```")
endforeach()
