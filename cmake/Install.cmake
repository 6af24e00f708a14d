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
install(DIRECTORY "${PROJECT_SOURCE_DIR}/string/include/"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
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

# pkg-config: the directories are written relative to the prefix, and the
# prefix relative to the .pc file, so that `cmake --install --prefix` to any
# folder gives a working file.
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH pc_prefix "/root/${pc_dir}" "/root")
string(REGEX REPLACE "/$" "" pc_prefix "${pc_prefix}")
foreach(dir IN ITEMS includedir libdir)
  string(TOUPPER "${dir}" variable)
  set(pc_${dir} "${CMAKE_INSTALL_${variable}}")
  if(NOT IS_ABSOLUTE "${pc_${dir}}")
    set(pc_${dir} "\${prefix}/${pc_${dir}}")
  endif()
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/cmake/traced_string.pc.in"
  "${PROJECT_BINARY_DIR}/traced_string.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/traced_string.pc" DESTINATION "${pc_dir}")
