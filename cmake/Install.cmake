# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, and the Debian package that CPack builds from it.
# The package installs where the build was configured to: configure it with
# -DCMAKE_INSTALL_PREFIX=/usr (tests/package/run does).
include(GNUInstallDirs)

set(WIREVANE_PROGRAM_PATH ${CMAKE_INSTALL_FULL_BINDIR}/wirevane)
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(made ${PROJECT_BINARY_DIR}/dist)

install(TARGETS wirevane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program finds its animation frames here, in share/wirevane beside the folder that holds it,
# wherever it is started from and whatever the prefix.
install(FILES
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley1.ico
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley2.ico
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley3.ico
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley4.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wirevane)

configure_file(${dist}/wirevane.desktop.in ${made}/${WIREVANE_APP_ID}.desktop @ONLY)
install(FILES ${made}/${WIREVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Not started at login unless a user asks for it: copied to ~/.config/autostart.
configure_file(${dist}/wirevane-autostart.desktop.in ${made}/autostart/wirevane.desktop @ONLY)
install(FILES ${made}/autostart/wirevane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wirevane/autostart)
install(FILES ${dist}/${WIREVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/icons/wirevane-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME wirevane.png)
endforeach()
install(FILES ${dist}/wirevane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wirevane)

# What Debian asks of every package: the copyright and licence, the changelog (of a package
# made by its own upstream, so changelog.gz), and a manual page for each program on the PATH.
# Compressed without name or time stamp, so that rebuilds give the same bytes.
install(FILES ${dist}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wirevane)
set(documents)
foreach(document debian/changelog wirevane.1)
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${made}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${dist}/${document} ${made}/${name}
    COMMAND gzip -9nf ${made}/${name}
    DEPENDS ${dist}/${document} VERBATIM)
  list(APPEND documents ${made}/${name}.gz)
endforeach()
add_custom_target(wirevane_documents ALL DEPENDS ${documents})
# Installing needs only the program built (scripts/package, the README): it brings these along.
add_dependencies(wirevane wirevane_documents)
install(FILES ${made}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wirevane)
install(FILES ${made}/wirevane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

configure_file(${dist}/debian/postinst.in ${made}/debian/postinst @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wirevane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A list, not a person: the hosting that names the project keeps its mailing lists too.
set(CPACK_PACKAGE_CONTACT "Wirevane developers <wirevane-devel@lists.sourceforge.net>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps an idle Internet connection alive with a light ping")
# CPack indents each line and marks the empty one as Debian's control file wants.
set(CPACK_PACKAGE_DESCRIPTION "\
Wirevane keeps an idle Internet connection from being dropped for inactivity.
While it is started, it sends one ICMP echo request every 5 to 30 seconds to
the next of seven fixed hosts, and shows the outcome as an icon in the
desktop's notification area: gray while stopped, red while echoes go
unanswered, an animated green face while they are answered.

A click on the icon starts it; its menu stops it, and its window chooses the
interval, which is kept across restarts.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font; Qt's X11 and icon plugins come with the Qt libraries found above.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# setcap, for the post-install step; Qt's Wayland plugin, for Wayland sessions.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${made}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
