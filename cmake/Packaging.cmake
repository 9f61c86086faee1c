# What `cmake --install` puts where, and the Debian package made of it
# (`cpack -G DEB` in the build tree). Only the programs and their desktop
# files are installed: no tests, benchmarks, fuzz targets or static
# libraries. The layout comes from cmake/InstallLayout.cmake.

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
install(FILES
          "${PROJECT_SOURCE_DIR}/docs/man/marbek.1"
          "${PROJECT_SOURCE_DIR}/docs/man/marbek-cli.1"
          "${PROJECT_SOURCE_DIR}/docs/man/orba-sim.1"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marbek)
set(CPACK_PACKAGE_VENDOR "MARBEK team")
set(CPACK_PACKAGE_CONTACT "MARBEK team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host tool for the ORBA EPROM emulator")
set(CPACK_PACKAGE_DESCRIPTION
    "MARBEK loads Intel HEX, Motorola S-record and raw binary files into one of
two 64 KB images, shows their CRC-16 and a hex dump, and sends them to the
ORBA EPROM emulator over a serial line.

The package holds the window (marbek), the command line (marbek-cli) and a
simulated box on a pseudo-terminal (orba-sim) to try both without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "MARBEK team")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (dpkg-dev) names the runtime packages from the libraries
# the programs link: the Qt 6 libraries, libstdc++6, libc6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
