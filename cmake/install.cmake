# SPDX-License-Identifier: GPL-3.0-or-later
# Installation as a desktop program (`cmake --install`, `make install`) and the Debian package
# (`make package`, through CPack).
include(GNUInstallDirs)

install(TARGETS vellamorine vellamorine-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES assets/vellamorine.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/org.vellamorine.Vellamorine.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/vellamorine.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages are installed compressed, as Debian wants them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VELLAMORINE_MAN_PAGES vellamorine.1 vellamorine-cli.1)
foreach(page IN LISTS VELLAMORINE_MAN_PAGES)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/assets/${page} > ${compressed}
        DEPENDS ${CMAKE_SOURCE_DIR}/assets/${page})
    list(APPEND VELLAMORINE_MAN_OUTPUTS ${compressed})
endforeach()
add_custom_target(vellamorine_man_pages ALL DEPENDS ${VELLAMORINE_MAN_OUTPUTS})
install(FILES ${VELLAMORINE_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's documentation files: the copyright notice and the change log.
set(VELLAMORINE_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${VELLAMORINE_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/assets/debian/changelog > ${VELLAMORINE_CHANGELOG}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/debian/changelog)
add_custom_target(vellamorine_changelog ALL DEPENDS ${VELLAMORINE_CHANGELOG})
install(FILES assets/debian/copyright ${VELLAMORINE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellamorine)
# The notice of the components the program links or runs: beside the documentation when installed,
# and beside the program in the build folder (a portable copy is that folder).
install(FILES THIRD_PARTY_NOTICES.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellamorine)
configure_file(THIRD_PARTY_NOTICES.txt ${CMAKE_BINARY_DIR}/bin/THIRD_PARTY_NOTICES.txt COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellamorine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vellamorine developers <developers@vellamorine.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename photos and videos by their capture time")
set(CPACK_PACKAGE_DESCRIPTION "Vellamorine renames photos and videos in batches by their capture time,
read with ExifTool: one chronological naming with the date, a daily number,
event and place from the folder name, the capture time and the camera's own
name. Every name is previewed first; a rename never replaces a file, rolls
itself back on errors and writes an undo log to restore the old names later.
Comes with the command-line companion vellamorine-cli.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries found by dpkg-shlibdeps: the SVG plugin for the icon, the SQLite driver of the
# metadata cache, the platform plugins and ExifTool, which the program runs as a child process; the
# picture libraries of the thumbnails.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libqt6sql6-sqlite, qt6-qpa-plugins, libimage-exiftool-perl, libexiv2-27, libheif1, libffmpegthumbnailer4v5, zlib1g")
# The program's own catalogues are built in (qt6-l10n-tools and qt6-tools-dev at build time); Qt's
# catalogue translates the standard buttons of its dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk | fonts-wqy-microhei | fonts-droid-fallback")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
