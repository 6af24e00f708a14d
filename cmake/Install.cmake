# Installs the header, the library and a package config, so that another
# project can say find_package(TracedString) and link TracedString::String.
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
