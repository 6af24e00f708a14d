# Builds and runs a consumer project against TracedString, the way another
# project would use it:
#   find_package         the library installed into a prefix, found there,
#                        the consumer built as Debug and, given VIEWER, shown
#                        with its statements; and, from the same install, a
#                        consumer compiled with one compiler command and
#                        pkg-config
#   find_package_shared  the library built shared and installed; the
#                        consumer also installed, and run from there
#   add_subdirectory     the source tree added to the consumer's build
#   fetch_content        the source tree pulled in with FetchContent; the
#                        consumer installs and exports a library of its own
#   install_layouts      the library alone installed with a relative lib64
#                        and with an absolute libdir; find_package and
#                        pkg-config consumers against each
# Each test builds the library in a folder of its own under WORK_DIR, and each
# consumer with this build's compiler and flags.
#
#   cmake -DMODE=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=...
#         -DCXX_COMPILER=... -DCXX_FLAGS=... -DCXX_STANDARD=...
#         [-DVIEWER=traced-string-view] -P ConsumerTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../ScriptSupport.cmake")

set(toolchain
  -G "${GENERATOR}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
if(CXX_STANDARD)
  list(APPEND toolchain "-DCMAKE_CXX_STANDARD=${CXX_STANDARD}")
endif()

if(MODE MATCHES "^(find_package|find_package_shared|install_layouts)$")
  require_program(pkg_config_program ${MODE} pkgconf pkg-config pkgconf)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/my-project/build")

# build_library(<build dir> <configure option>...): the library alone.
function(build_library build)
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -DBUILD_TESTING=OFF
      -DTRACED_STRING_BUILD_DEMO=OFF -DTRACED_STRING_BUILD_EXAMPLES=OFF
      -DTRACED_STRING_BUILD_VIEWER=OFF ${ARGN} ${toolchain})
  run("${CMAKE_COMMAND}" --build "${build}")
endfunction()

# pkg_config_consumer(<libdir> [<extra flag>...]): compiles main.cpp with the
# README's one compiler command, the .pc file taken from <libdir>, and runs
# the program.
function(pkg_config_consumer libdir)
  file(COPY "${CMAKE_CURRENT_LIST_DIR}/main.cpp" DESTINATION "${WORK_DIR}")
  set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
  string(JOIN " " extra ${ARGN})
  run(sh -c "${CXX_COMPILER} ${CXX_FLAGS} main.cpp $(pkg-config --cflags --libs traced_string) ${extra} -o consumer"
      WORKING_DIRECTORY "${WORK_DIR}")
  run("${WORK_DIR}/consumer")
endfunction()

# build_consumer(<project folder> <configure option>...): copies the consumer
# project in that folder to my-project/ (with the shared main.cpp, unless it
# has its own), then configures and builds it there, as the README shows.
function(build_consumer folder)
  file(REMOVE_RECURSE "${WORK_DIR}/my-project")
  file(COPY "${CMAKE_CURRENT_LIST_DIR}/${folder}/" DESTINATION "${WORK_DIR}/my-project")
  if(NOT EXISTS "${WORK_DIR}/my-project/main.cpp")
    file(COPY "${CMAKE_CURRENT_LIST_DIR}/main.cpp" DESTINATION "${WORK_DIR}/my-project")
  endif()
  run("${CMAKE_COMMAND}" -S my-project -B my-project/build ${ARGN} ${toolchain}
      WORKING_DIRECTORY "${WORK_DIR}")
  run("${CMAKE_COMMAND}" --build "${consumer_build}")
endfunction()

set(library_build "${WORK_DIR}/library")

if(MODE STREQUAL "find_package")
  build_library("${library_build}")
  run("${CMAKE_COMMAND}" --install "${library_build}" --prefix "${prefix}")
  build_consumer(find_package "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Debug)
  run("${consumer_build}/consumer")
  if(VIEWER)
    # Built with -g, as the Debug build type gives it: the viewer names the
    # consumer's statements.
    execute_process(COMMAND "${VIEWER}" my-project/build/consumer
      WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE shown ERROR_VARIABLE said
      RESULT_VARIABLE status)
    string(FIND "${shown}" "my-project/main.cpp:" placed)
    if(NOT status STREQUAL "0" OR placed EQUAL -1 OR NOT said STREQUAL "")
      message(FATAL_ERROR "the viewer did not name the consumer's statements "
        "(status ${status}):\n${shown}\n${said}")
    endif()
  endif()
  installed_libdir(library_dir "${library_build}" "${prefix}")
  pkg_config_consumer("${library_dir}")

elseif(MODE STREQUAL "find_package_shared")
  build_library("${library_build}" -DBUILD_SHARED_LIBS=ON)
  run("${CMAKE_COMMAND}" --install "${library_build}" --prefix "${prefix}")
  installed_libdir(library_dir "${library_build}" "${prefix}")
  foreach(name IN ITEMS libtraced_string.so libtraced_string.so.1 libtraced_string.so.1.0.0)
    expect_file("${library_dir}/${name}")
  endforeach()
  file(READ_SYMLINK "${library_dir}/libtraced_string.so" link)
  if(NOT link STREQUAL "libtraced_string.so.1")
    message(FATAL_ERROR "libtraced_string.so points to ${link}")
  endif()
  build_consumer(find_package "-DCMAKE_PREFIX_PATH=${prefix}"
    -DCMAKE_INSTALL_RPATH_USE_LINK_PATH=ON)
  # Installed, the consumer finds the library through its run path.
  run("${consumer_build}/consumer")
  run("${CMAKE_COMMAND}" --install "${consumer_build}" --prefix "${WORK_DIR}/app")
  run("${WORK_DIR}/app/bin/consumer")
  # With pkg-config, the run path is the compiler command's to give.
  pkg_config_consumer("${library_dir}"
    "-Wl,-rpath,$(pkg-config --variable=libdir traced_string)")

elseif(MODE STREQUAL "add_subdirectory")
  build_consumer(add_subdirectory "-DTRACED_STRING_SOURCE_DIR=${SOURCE_DIR}")
  run("${consumer_build}/consumer")

elseif(MODE STREQUAL "fetch_content")
  build_consumer(fetch_content "-DTRACED_STRING_SOURCE_DIR=${SOURCE_DIR}")
  run("${consumer_build}/consumer")
  run("${CMAKE_COMMAND}" --install "${consumer_build}" --prefix "${prefix}")
  installed_libdir(library_dir "${consumer_build}" "${prefix}")
  foreach(file IN ITEMS "${prefix}/lib/cmake/Greeting/GreetingTargets.cmake"
                        "${library_dir}/cmake/TracedString/TracedStringConfig.cmake"
                        "${prefix}/include/traced_string/String.h"
                        "${prefix}/bin/consumer")
    expect_file("${file}")
  endforeach()
  run("${prefix}/bin/consumer")

elseif(MODE STREQUAL "install_layouts")
  foreach(libdir IN ITEMS lib64 "${prefix}/lib64")
    message(STATUS "CMAKE_INSTALL_LIBDIR=${libdir}")
    # One build serves both layouts: the libdir changes what is installed
    # where, not what is compiled.
    file(REMOVE_RECURSE "${prefix}")
    build_library("${library_build}" "-DCMAKE_INSTALL_PREFIX=${prefix}"
      "-DCMAKE_INSTALL_LIBDIR=${libdir}")
    run("${CMAKE_COMMAND}" --install "${library_build}")
    installed_libdir(library_dir "${library_build}" "${prefix}")
    expect_file("${library_dir}/libtraced_string.a")
    pkg_config_consumer("${library_dir}")
    # Only platforms that use lib64 search it for packages (Debian does not),
    # so the consumer names the package's folder.
    build_consumer(find_package "-DTracedString_DIR=${library_dir}/cmake/TracedString")
    run("${consumer_build}/consumer")
  endforeach()

else()
  message(FATAL_ERROR "unknown MODE: ${MODE}")
endif()
