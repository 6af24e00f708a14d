# Installs the headers, the library, a CMake package config (so that another
# project can say find_package(TracedString) and link TracedString::String)
# and a pkg-config file, traced_string.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/TracedString")

install(TARGETS traced_string EXPORT TracedStringTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The mapped records file's reader, whose header sits beside the others for
# the viewer and the tests, is not installed, so neither is its header.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/string/include/"
  "${PROJECT_BINARY_DIR}/string/include/"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  PATTERN "MappedRecordsFile.h" EXCLUDE)
install(EXPORT TracedStringTargets
  NAMESPACE TracedString::
  DESTINATION "${config_dir}")

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/TracedStringConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TracedStringConfig.cmake"
  INSTALL_DESTINATION "${config_dir}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/TracedStringConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/TracedStringConfig.cmake"
  "${PROJECT_BINARY_DIR}/TracedStringConfigVersion.cmake"
  DESTINATION "${config_dir}")

# pkg-config: with relative install directories (the usual case), the
# directories are written relative to the prefix, and the prefix relative to
# the .pc file, so that `cmake --install --prefix` to any folder gives a
# working file. An absolute libdir (as Nix and some distribution builds pass)
# fixes where the .pc file lies, so the file names the configured prefix and
# absolute directories instead.
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/root/${pc_dir}" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(pc_prefix "\${pcfiledir}/${up}")
endif()
foreach(dir IN ITEMS includedir libdir)
  string(TOUPPER "${dir}" variable)
  set(pc_${dir} "${CMAKE_INSTALL_${variable}}")
  if(NOT IS_ABSOLUTE "${pc_${dir}}")
    set(pc_${dir} "\${prefix}/${pc_${dir}}")
  endif()
endforeach()
set(pc_dl "")
foreach(library IN LISTS CMAKE_DL_LIBS)
  string(APPEND pc_dl " -l${library}")
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/cmake/traced_string.pc.in"
  "${PROJECT_BINARY_DIR}/traced_string.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/traced_string.pc" DESTINATION "${pc_dir}")

# The licence, where the platform keeps a package's documents.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
