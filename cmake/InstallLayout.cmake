# Where `cmake --install` puts things: the GNU layout (bin, share) under
# CMAKE_INSTALL_PREFIX.
include(GNUInstallDirs)
