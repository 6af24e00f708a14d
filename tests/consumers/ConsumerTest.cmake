# Builds and runs a consumer project against TracedString, the way another
# project would use it:
#   find_package         this build installed into a prefix, found there
#   find_package_shared  the library built shared and installed; the
#                        consumer also installed, and run from there
#   add_subdirectory     the source tree added to the consumer's build
#   fetch_content        the source tree pulled in with FetchContent; the
#                        consumer installs and exports a library of its own
#   pkg_config           this build installed; the consumer compiled with one
#                        compiler command and pkg-config
# Each consumer is built with this build's compiler and flags.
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

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/my-project/build")

# build_consumer(<project folder> <configure option>...): copies the consumer
# project in that folder to my-project/ (with the shared main.cpp, unless it
# has its own), then configures and builds it there, as the README shows.
function(build_consumer folder)
  file(COPY "${CMAKE_CURRENT_LIST_DIR}/${folder}/" DESTINATION "${WORK_DIR}/my-project")
  if(NOT EXISTS "${WORK_DIR}/my-project/main.cpp")
    file(COPY "${CMAKE_CURRENT_LIST_DIR}/main.cpp" DESTINATION "${WORK_DIR}/my-project")
  endif()
  run("${CMAKE_COMMAND}" -S my-project -B my-project/build ${ARGN} ${toolchain}
      WORKING_DIRECTORY "${WORK_DIR}")
  run("${CMAKE_COMMAND}" --build "${consumer_build}")
endfunction()

if(MODE STREQUAL "find_package")
  run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
  build_consumer(find_package "-DCMAKE_PREFIX_PATH=${prefix}")
  run("${consumer_build}/consumer")

elseif(MODE STREQUAL "find_package_shared")
  set(library_build "${WORK_DIR}/library")
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${library_build}"
      -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF
      -DTRACED_STRING_BUILD_DEMO=OFF -DTRACED_STRING_BUILD_EXAMPLES=OFF ${toolchain})
  run("${CMAKE_COMMAND}" --build "${library_build}")
  run("${CMAKE_COMMAND}" --install "${library_build}" --prefix "${prefix}")
  file(GLOB library_dir "${prefix}/lib*")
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

elseif(MODE STREQUAL "add_subdirectory")
  build_consumer(add_subdirectory "-DTRACED_STRING_SOURCE_DIR=${SOURCE_DIR}")
  run("${consumer_build}/consumer")

elseif(MODE STREQUAL "fetch_content")
  build_consumer(fetch_content "-DTRACED_STRING_SOURCE_DIR=${SOURCE_DIR}")
  run("${consumer_build}/consumer")
  run("${CMAKE_COMMAND}" --install "${consumer_build}" --prefix "${prefix}")
  foreach(file IN ITEMS lib/cmake/Greeting/GreetingTargets.cmake
                        lib/cmake/TracedString/TracedStringConfig.cmake
                        include/traced_string/String.h bin/consumer)
    expect_file("${prefix}/${file}")
  endforeach()
  run("${prefix}/bin/consumer")

elseif(MODE STREQUAL "pkg_config")
  find_program(pkg_config NAMES pkg-config pkgconf)
  if(NOT pkg_config)
    message("SKIPPED: the pkg-config test needs pkg-config (apt-get install pkgconf)")
    return()
  endif()
  run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
  file(COPY "${CMAKE_CURRENT_LIST_DIR}/main.cpp" DESTINATION "${WORK_DIR}")
  set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
  # The README's command, with this build's compiler and flags for c++.
  run(sh -c "${CXX_COMPILER} ${CXX_FLAGS} main.cpp $(pkg-config --cflags --libs traced_string) -o consumer"
      WORKING_DIRECTORY "${WORK_DIR}")
  run("${WORK_DIR}/consumer")

else()
  message(FATAL_ERROR "unknown MODE: ${MODE}")
endif()
