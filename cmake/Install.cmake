# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, and the Debian package that CPack builds from it.
# The package installs where the build was configured to: configure it with
# -DCMAKE_INSTALL_PREFIX=/usr (tests/package/run does).
include(GNUInstallDirs)

set(WIREVANE_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/wirevane)
set(WIREVANE_PROGRAM_PATH ${CMAKE_INSTALL_FULL_BINDIR}/wirevane)
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(made ${PROJECT_BINARY_DIR}/dist)

install(TARGETS wirevane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program reads its animation frames from its current folder; the entries below start it in
# this one.
install(FILES
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley1.ico
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley2.ico
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley3.ico
  ${PROJECT_SOURCE_DIR}/app/resources/animation/Smiley4.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wirevane)

configure_file(${dist}/wirevane.desktop.in ${made}/wirevane.desktop @ONLY)
install(FILES ${made}/wirevane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Not started at login unless a user asks for it: copied to ~/.config/autostart.
configure_file(${dist}/wirevane-autostart.desktop.in ${made}/autostart/wirevane.desktop @ONLY)
install(FILES ${made}/autostart/wirevane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wirevane/autostart)
install(FILES ${dist}/org.wirevane.Wirevane.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/icons/wirevane-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME wirevane.png)
endforeach()
install(FILES ${dist}/wirevane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wirevane)

configure_file(${dist}/debian/postinst.in ${made}/debian/postinst @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wirevane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Wirevane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps an idle Internet connection alive with a light ping")
set(CPACK_PACKAGE_DESCRIPTION "Wirevane sends one ICMP echo request every 5 to 30 seconds to \
the next of seven fixed hosts and shows the outcome as an icon in the desktop's notification area.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font; Qt's X11 and icon plugins come with the Qt libraries found above.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")  # setcap, for the post-install step
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${made}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
