# Debian packages of the two install components, built by `./run package` (cpack) into
# build/packages/: lumobusiness63 (run time) and lumobusiness63-dev (headers, CMake, pkg-config).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumobusiness63)
set(CPACK_PACKAGE_VENDOR "LumoBusiness63")
set(CPACK_PACKAGE_CONTACT "LumoBusiness63 developers <lumobusiness63@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "business-logic library of a retail and distribution application")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME lumobusiness63)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Business-logic library of a retail and distribution application: run time
 Box and goods-label entry by scanner, bill import, counteract, database
 maintenance and stock views in Qt windows, on SQL Server (ODBC) or an embedded
 SQLite engine that speaks the same dialect. Contains the shared library, the
 sample box-number rule component, the query tool osql, the demo-database
 generator lumo-demo-db and the demo host lumo-demo.")
# Libraries found by dpkg-shlibdeps; what is loaded at run time by name is listed by hand: Qt's
# platform plugins for the windows, FreeTDS for SQL Server, a font with the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "tdsodbc, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME lumobusiness63-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Business-logic library of a retail and distribution application: development files
 The public C++ headers, the CMake package (find_package(LumoBusiness63)) and the
 pkg-config file lumobusiness63.pc for building a host application.")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev")

include(CPack)
