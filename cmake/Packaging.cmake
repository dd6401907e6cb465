# Debian package of the tool: `cpack -G DEB` in the build folder makes qmx40xx_<version>_<arch>.deb
# with everything `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qmx40xx)
set(CPACK_PACKAGE_VENDOR "QMX40XX tools")
set(CPACK_PACKAGE_CONTACT "QMX40XX tools maintainers <qmx40xx-maintainers@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Evaluation tool for QMX40XX LED-matrix driver chips")
# Debian shows each line of the long description indented by one blank, within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop tool for a USB HID evaluation board with a QMX40XX LED-matrix\n\
driver chip: draw and play PWM patterns, set auto-breath modes, audio and\n\
board options, save and load pattern files. Includes qmxctl, a command-line\n\
tool, and qmx40xx-virtual-board, a stand-in board that shows the lit LEDs in\n\
a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; the Qt platform plugins are loaded at run time,
# so no library link shows them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
                                       ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)

# The package's own documents: the machine-readable copyright file and the changelog, compressed
# as Debian expects.
include(GNUInstallDirs)
find_program(QMX_GZIP gzip REQUIRED)
set(QMX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${QMX_CHANGELOG_GZ}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
                   COMMAND ${QMX_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog >
                           ${QMX_CHANGELOG_GZ}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
add_custom_target(qmx_changelog ALL DEPENDS ${QMX_CHANGELOG_GZ})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${QMX_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
