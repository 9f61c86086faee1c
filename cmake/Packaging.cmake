# What `cmake --install` puts where, and the Debian package made of it
# (`cpack -G DEB` in the build tree; scripts/package makes it into dist/).
# Only the programs, their desktop files, man pages and the documents of a
# release are installed: no tests, benchmarks, fuzz targets or static
# libraries. The layout comes from cmake/InstallLayout.cmake. The package is
# meant to pass lintian without an error or a warning (tests/package).

set(MARBEK_DEB_RELEASE 1)
set(MARBEK_DEB_MAINTAINER "The MARBEK developers <marbek@packages.example.org>")
include(cmake/ReleaseDocs.cmake)

install(TARGETS marbek marbek-cli orba-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/data/marbek.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/data/marbek.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
# The PNGs are rendered from the SVG (librsvg2-bin) and kept beside it:
#   rsvg-convert -w N -h N data/marbek.svg -o data/marbek-N.png
foreach(_marbek_icon_size 48 256)
  install(FILES "${PROJECT_SOURCE_DIR}/data/marbek-${_marbek_icon_size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_marbek_icon_size}x${_marbek_icon_size}/apps"
          RENAME marbek.png)
endforeach()
install(FILES ${MARBEK_MAN_PAGES_GZ} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# The page, where this build made it (cmake/WebPage.cmake).
if(MARBEK_PAGE)
  install(FILES "${MARBEK_PAGE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/marbek")
endif()
# The licence in Debian's machine-readable form (data/copyright names what
# the programs carry besides our own code), the upstream and the Debian
# changelog.
set(_marbek_docdir "${CMAKE_INSTALL_DATADIR}/doc/marbek")
install(FILES "${PROJECT_SOURCE_DIR}/data/copyright" DESTINATION "${_marbek_docdir}")
install(FILES "${MARBEK_CHANGELOG_GZ}" "${MARBEK_DEB_CHANGELOG_GZ}" DESTINATION "${_marbek_docdir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marbek)
set(CPACK_PACKAGE_VENDOR "The MARBEK developers")
set(CPACK_PACKAGE_CONTACT "${MARBEK_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host tool for the ORBA EPROM emulator")
set(CPACK_PACKAGE_DESCRIPTION
    "MARBEK loads Intel HEX, Motorola S-record and raw binary files into one of
two 64 KB images, shows their CRC-16 and a hex dump, and sends them to the
ORBA EPROM emulator over a serial line.

The package holds the window (marbek), the command line (marbek-cli) and a
simulated box on a pseudo-terminal (orba-sim) to try both without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MARBEK_DEB_MAINTAINER}")
# A Debian revision: the package is made from an upstream release, whose
# own changelog it carries beside the Debian one.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MARBEK_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (dpkg-dev) names the runtime packages from the libraries
# the programs link: the Qt 6 libraries, libstdc++6, libc6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No library names the font the window's dump needs: a fixed-pitch face
# (Lucida Console is not in Debian; DejaVu Sans Mono stands in for it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")

include(CPack)
