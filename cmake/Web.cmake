# The page's own build, configured by emcmake (scripts/build-web, or the
# native build's marbek_page step in cmake/WebPage.cmake): core, link, os,
# app and the simulated box as on the desktop, and src/web over them.

# The link's ports report failures as exceptions, which emscripten only
# catches when every object is built for it.
target_compile_options(marbek_options INTERFACE -fexceptions)
target_link_options(marbek_options INTERFACE -fexceptions)

# SimpleIni is header-only; emscripten looks for headers in its own system
# root only, so the one header is copied into the build.
find_file(MARBEK_SIMPLEINI_HEADER SimpleIni.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${MARBEK_SIMPLEINI_HEADER} DESTINATION ${CMAKE_BINARY_DIR}/simpleini)
set(SIMPLEINI_INCLUDE_DIR ${CMAKE_BINARY_DIR}/simpleini CACHE PATH "SimpleIni.h's folder" FORCE)

add_subdirectory(src/core)
add_subdirectory(src/link)
add_subdirectory(src/os)
add_subdirectory(src/sim)
add_subdirectory(src/app)
add_subdirectory(src/web)
