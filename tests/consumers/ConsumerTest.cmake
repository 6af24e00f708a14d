# Builds and runs a consumer project against TracedString, the way another
# project would use it: MODE find_package installs this build into a prefix
# and finds it there; MODE add_subdirectory adds the source tree.
#
#   cmake -DMODE=... -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DGENERATOR=...
#         -DCXX_COMPILER=... -DCXX_FLAGS=... -DCXX_STANDARD=... -P ConsumerTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../ScriptSupport.cmake")

set(toolchain
  -G "${GENERATOR}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
if(CXX_STANDARD)
  list(APPEND toolchain "-DCMAKE_CXX_STANDARD=${CXX_STANDARD}")
endif()

if(MODE STREQUAL "find_package")
  set(prefix "${WORK_DIR}/prefix")
  file(REMOVE_RECURSE "${prefix}")
  run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
  set(project_options "-DCMAKE_PREFIX_PATH=${prefix}")
elseif(MODE STREQUAL "add_subdirectory")
  set(project_options "-DTRACED_STRING_SOURCE_DIR=${SOURCE_DIR}")
else()
  message(FATAL_ERROR "MODE must be find_package or add_subdirectory")
endif()

set(consumer_build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${consumer_build}")
run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/${MODE}" -B "${consumer_build}"
    ${toolchain} ${project_options})
run("${CMAKE_COMMAND}" --build "${consumer_build}")
run("${consumer_build}/consumer")
