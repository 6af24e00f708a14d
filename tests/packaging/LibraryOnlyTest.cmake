# The library alone, as a user who wants nothing else builds it: configured
# with BUILD_TESTING=OFF and without the viewer, no build type and no flags,
# on a machine where GoogleTest, Google Benchmark and nlohmann/json cannot
# be found. It must build optimised (Release) and install. With the tests
# on, the same configure must stop and name the package that is missing.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=... -P LibraryOnlyTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../ScriptSupport.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
set(build "${WORK_DIR}/build")
set(prefix "${WORK_DIR}/prefix")
set(ENV{CXXFLAGS} "")
set(without_test_frameworks
  -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -DBUILD_TESTING=OFF
    -DTRACED_STRING_BUILD_VIEWER=OFF
    ${without_test_frameworks} -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON)
file(STRINGS "${build}/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type MATCHES "=Release$")
  message(FATAL_ERROR "expected the Release build type by default, got: ${build_type}")
endif()
run("${CMAKE_COMMAND}" --build "${build}")
run("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
installed_libdir(library_dir "${build}" "${prefix}")
foreach(file IN ITEMS "${prefix}/include/traced_string/String.h"
                      "${prefix}/include/traced_string/MovableString.h"
                      "${library_dir}/libtraced_string.a"
                      "${library_dir}/pkgconfig/traced_string.pc"
                      "${library_dir}/cmake/TracedString/TracedStringConfig.cmake")
  expect_file("${file}")
endforeach()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/with-tests"
          -DBUILD_TESTING=ON ${without_test_frameworks}
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(status STREQUAL "0" OR NOT output MATCHES "libgtest-dev")
  message(FATAL_ERROR "configuring the tests without GoogleTest must fail and "
                      "name libgtest-dev; it printed:\n${output}")
endif()
