# Where `cmake --install` puts things: the GNU layout (bin, libexec, share)
# under CMAKE_INSTALL_PREFIX. marbek-cli-serial is no command of its own: it
# goes to <libexecdir>/marbek, and marbek-cli finds it there relative to its
# own folder, so that the tree can be moved (a DESTDIR, a .deb unpacked
# elsewhere) and still work.
include(GNUInstallDirs)

set(MARBEK_INSTALL_HELPERDIR "${CMAKE_INSTALL_LIBEXECDIR}/marbek")
file(RELATIVE_PATH MARBEK_HELPER_FROM_BINDIR
     "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/marbek")
