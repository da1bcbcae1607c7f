# What `cmake --install` puts where. Two install components, one per Debian package:
#   runtime  the shared library, the component plugins, the tools and the demo host
#   dev      the public headers, the CMake package and the pkg-config file
include(CMakePackageConfigHelpers)

set(LUMO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/LumoBusiness63)
# The library looks for companion components in components/ beside its own file.
set(LUMO_INSTALL_COMPONENTSDIR ${CMAKE_INSTALL_LIBDIR}/components)

install(TARGETS LumoBusiness63 EXPORT LumoBusiness63Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS LumoBoxRules_Validate
  LIBRARY DESTINATION ${LUMO_INSTALL_COMPONENTSDIR} COMPONENT runtime)
# The SQLite extension for standard tools (sqlite3 ".load <libdir>/lumo_sqlite") lies beside the library.
install(TARGETS lumo_sqlite LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)

# The tools, the demo host and, once it is built, the job agent.
set(LUMO_INSTALL_PROGRAMS osql lumo-demo-db lumo-demo)
if(TARGET lumo-agent)
  list(APPEND LUMO_INSTALL_PROGRAMS lumo-agent)
endif()
install(TARGETS ${LUMO_INSTALL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# The demo host finds the library beside it in any prefix.
file(RELATIVE_PATH lumo_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(lumo-demo PROPERTIES INSTALL_RPATH "$ORIGIN/${lumo_bin_to_lib}")

# Every header under include/ is public; private headers live beside their sources in src/.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/LumoBusiness63
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")

# CMake package: find_package(LumoBusiness63 1.0 CONFIG REQUIRED) -> LumoBusiness63::LumoBusiness63
install(EXPORT LumoBusiness63Targets NAMESPACE LumoBusiness63::
  DESTINATION ${LUMO_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LumoBusiness63Config.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/LumoBusiness63Config.cmake
  INSTALL_DESTINATION ${LUMO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/LumoBusiness63ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/cmake/LumoBusiness63Config.cmake
  ${PROJECT_BINARY_DIR}/cmake/LumoBusiness63ConfigVersion.cmake
  DESTINATION ${LUMO_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: the prefix is found from the .pc file's own place, so the installed tree can move.
file(RELATIVE_PATH lumo_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" lumo_pc_to_prefix "${lumo_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/lumobusiness63.pc.in
  ${PROJECT_BINARY_DIR}/cmake/lumobusiness63.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmake/lumobusiness63.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
