# The Debian package (`cpack -G DEB` in the build folder, or scripts/package), made from the install
# rules. Its dependencies are found from the libraries the installed files link (dpkg-shlibdeps),
# not written by hand.
set(CPACK_PACKAGE_CONTACT "Talwerk <support@talwerk.invalid>" CACHE STRING "The package's maintainer")

# SOURCE_DATE_EPOCH, when set, fixes both.
string(TIMESTAMP KELO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP KELO_PACKAGE_YEAR "%Y" UTC)
configure_file(${kelo_resources}/package/copyright ${CMAKE_CURRENT_BINARY_DIR}/install/doc/copyright @ONLY)
configure_file(${kelo_resources}/package/changelog ${CMAKE_CURRENT_BINARY_DIR}/install/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/install/doc/changelog.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/install/doc/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/install/doc/changelog)
add_custom_target(kelo_package_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/install/doc/changelog.gz)
add_dependencies(kelo_installed kelo_package_docs)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/install/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelo)
set(CPACK_PACKAGE_VENDOR "Talwerk")
set(CPACK_PACKAGE_VERSION ${KELO_BUNDLE_SHORT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom response for instructors")
set(CPACK_PACKAGE_DESCRIPTION "KELO is the instructor's desktop application for classroom response:
sign in, run polling and quizzing sessions with clickers and students' devices,
see and grade the results, take attendance and export the sessions.")
# Staged with DESTDIR under the real prefix, so that what names installed paths (the desktop entry's
# Exec line) names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR}/VantryClient
    ${CMAKE_CURRENT_BINARY_DIR}/KeloGateway ${CMAKE_CURRENT_BINARY_DIR}/moviraapi)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack gives a package with shared libraries under /usr/lib a postinst and a postrm that run ldconfig. Ours
# are private (lib/kelo, found through the program's run path), so ldconfig has nothing to do, and a postrm
# would keep the removed package as "config-files" until purged: the package is made again without both.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KeloPackageScripts.cmake)
include(CPack)
