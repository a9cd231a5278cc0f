# Installing KELO, and the Debian package made from the same rules (CPack).
#
# The installed tree, under the prefix:
#   lib/kelo/                 the application folder: the program and the libraries it loads, found
#                             through a run path relative to the folder ($ORIGIN), so that the folder
#                             works wherever it is put; an update replaces this folder whole (the
#                             update archive's folder "KELO Dedezeraz" holds what this folder holds);
#                             its file kelo-application ("KELO Dedezeraz <version>", then the entries
#                             installed there, one a line) marks it as the application's own, the only
#                             kind of folder an update replaces, and only while it holds nothing else
#   bin/kelo                  a relative link to lib/kelo/VantryDesktop
#   share/applications/kelo.desktop          the desktop entry, which handles kelo:// addresses
#   share/icons/hicolor/<size>/apps/kelo.*   the icon
#   share/doc/kelo/                          copyright and changelog
#   share/man/man1/kelo.1.gz                 the manual page
# The updater script travels inside the program (a resource), so an update brings its own.
include(GNUInstallDirs)

set(KELO_INSTALL_APPDIR "lib/kelo" CACHE STRING "The application folder, relative to the prefix")
set(KELO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(kelo_resources ${PROJECT_SOURCE_DIR}/VantryDesktop/resources)

# The program and the libraries it loads. The simulated base station takes the place of the real
# station's library; it stays unplugged unless its control socket is asked for (KELO_MOVIRA_CONTROL).
set(kelo_installed_targets VantryDesktop VantryClient KeloGateway)
if(TARGET moviraapi)
  list(APPEND kelo_installed_targets moviraapi)
endif()
set_target_properties(${kelo_installed_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${kelo_installed_targets}
        RUNTIME DESTINATION ${KELO_INSTALL_APPDIR}
        LIBRARY DESTINATION ${KELO_INSTALL_APPDIR})
# The marker that makes lib/kelo the application's own folder, which an update may replace whole
# (update/UpdateInstaller.h): the application and its version, then each entry installed there, one a line;
# an update refuses a folder that holds anything else. The build's own program folder has none: it holds
# the build's files too.
set(kelo_marker_entries "kelo-application")
foreach(target ${kelo_installed_targets})
  string(APPEND kelo_marker_entries "\n$<TARGET_FILE_NAME:${target}>")
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/install/kelo-application
     CONTENT "KELO Dedezeraz ${KELO_BUNDLE_SHORT_VERSION}\n${kelo_marker_entries}\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/kelo-application DESTINATION ${KELO_INSTALL_APPDIR})

# bin/kelo: the program is started through a link, and finds its folder through the link's target.
file(RELATIVE_PATH kelo_program_from_bindir ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KELO_INSTALL_APPDIR}/VantryDesktop)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install)
file(CREATE_LINK ${kelo_program_from_bindir} ${CMAKE_CURRENT_BINARY_DIR}/install/kelo SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/kelo DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon in the hicolor theme: the logo as it is, and rendered to the usual sizes.
add_executable(kelo_render_icon cmake/RenderIcon.cpp)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Svg)
target_link_libraries(kelo_render_icon PRIVATE Qt6::Gui Qt6::Svg)
# It runs during the build: a sanitizer build's leak report at its exit must not fail the build.
target_compile_options(kelo_render_icon PRIVATE -fno-sanitize=all)
target_link_options(kelo_render_icon PRIVATE -fno-sanitize=all)
set(kelo_icon_pngs)
foreach(size ${KELO_ICON_SIZES})
  list(APPEND kelo_icon_pngs ${CMAKE_CURRENT_BINARY_DIR}/install/icons/${size}x${size}/apps/kelo.png)
endforeach()
add_custom_command(OUTPUT ${kelo_icon_pngs}
  COMMAND kelo_render_icon ${kelo_resources}/frame/kelo_logo.svg ${CMAKE_CURRENT_BINARY_DIR}/install/icons
          ${KELO_ICON_SIZES}
  DEPENDS kelo_render_icon ${kelo_resources}/frame/kelo_logo.svg
  COMMENT "Rendering the application icon")
add_custom_target(kelo_icons ALL DEPENDS ${kelo_icon_pngs})
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${kelo_resources}/frame/kelo_logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME kelo.svg)

# The desktop entry. Its Exec line names the installed program by its full path, which is known only
# when installing (`cmake --install --prefix` may choose another prefix than the one configured); a
# path with characters the entry's Exec key reserves is quoted as the entry's format asks.
set(kelo_install_desktop_entry [[
  set(kelo_program "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/kelo")
  if(kelo_program MATCHES "[^-A-Za-z0-9_./+,=]")
    string(REPLACE "\\" "\\\\" kelo_program "${kelo_program}")
    string(REPLACE "\"" "\\\"" kelo_program "${kelo_program}")
    string(REPLACE "`" "\\`" kelo_program "${kelo_program}")
    string(REPLACE "$" "\\$" kelo_program "${kelo_program}")
    set(kelo_program "\"${kelo_program}\"")
    # The entry's string values escape their backslashes once more.
    string(REPLACE "\\" "\\\\" kelo_program "${kelo_program}")
  endif()
  string(REPLACE "%" "%%" KELO_DESKTOP_EXEC "${kelo_program}")
  configure_file("@kelo_resources@/kelo.desktop.in" "@CMAKE_CURRENT_BINARY_DIR@/install/kelo.desktop" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/applications" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       FILES "@CMAKE_CURRENT_BINARY_DIR@/install/kelo.desktop")
]])
# The code runs as written: the configure-time values (@...@) go in here, the install-time ones stay.
string(CONFIGURE "${kelo_install_desktop_entry}" kelo_install_desktop_entry @ONLY)
install(CODE "${kelo_install_desktop_entry}")

# The manual page, compressed as Debian's policy asks (no name or time stamp in the gzip header).
configure_file(${kelo_resources}/package/kelo.1 ${CMAKE_CURRENT_BINARY_DIR}/install/man/kelo.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/install/man/kelo.1.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/install/man/kelo.1
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/install/man/kelo.1)
add_custom_target(kelo_manual_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/install/man/kelo.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/man/kelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# After a plain install (not one staged for a package, whose triggers do this on the target
# machine), the desktop learns of the kelo:// handler at once.
set(kelo_refresh_handlers [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(kelo_update_desktop_database update-desktop-database)
    if(kelo_update_desktop_database)
      execute_process(COMMAND "${kelo_update_desktop_database}" "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/applications")
    else()
      message(STATUS "update-desktop-database not found: kelo:// addresses reach KELO after the desktop's next scan")
    endif()
  endif()
]])
string(CONFIGURE "${kelo_refresh_handlers}" kelo_refresh_handlers @ONLY)
install(CODE "${kelo_refresh_handlers}")

# Everything the install rules take, and nothing else (no tests, no benchmarks):
#   cmake --build BUILD --target kelo_installed && cmake --install BUILD --prefix PREFIX
add_custom_target(kelo_installed)
add_dependencies(kelo_installed ${kelo_installed_targets} kelo_icons kelo_manual_page)
