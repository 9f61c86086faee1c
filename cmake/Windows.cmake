# The Windows programs: marbek-cli.exe (core, link, app and the command line
# with the Win32 sides of src/os and src/ports) and, when MARBEK_WINDOWS_QT
# names a static Qt for MinGW-w64 (scripts/build-windows-qt), the window
# marbek.exe over the same layers. Each one statically linked program, no
# DLLs beside it.

# CLI11 and SimpleIni are header-only: the Debian packages' headers serve.
# Only these headers are linked into a folder of their own, so that no other
# header of the build machine's /usr/include can reach the Windows build.
set(MARBEK_HOST_INCLUDE_DIR /usr/include CACHE PATH "where the CLI11 and SimpleIni headers are")
set(_marbek_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_marbek_headers})
foreach(_header CLI SimpleIni.h)
  if(NOT EXISTS ${MARBEK_HOST_INCLUDE_DIR}/${_header})
    message(FATAL_ERROR "${MARBEK_HOST_INCLUDE_DIR}/${_header} is missing (scripts/setup installs it)")
  endif()
  file(CREATE_LINK ${MARBEK_HOST_INCLUDE_DIR}/${_header} ${_marbek_headers}/${_header} SYMBOLIC)
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${_marbek_headers})
set(SIMPLEINI_INCLUDE_DIR ${_marbek_headers} CACHE PATH "" FORCE)

# localtime_r and the other POSIX names that MinGW-w64 offers, and the
# Windows 7 interfaces (CancelIoEx, SetupAPI's device properties).
target_compile_definitions(marbek_options INTERFACE _POSIX_THREAD_SAFE_FUNCTIONS
                                                    _WIN32_WINNT=0x0601 WINVER=0x0601
                                                    WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)

# -O2: GCC 12's -O3 inlining of std::string raises a false -Wrestrict
# (GCC bug 105651), and the program is smaller.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

include(cmake/Layers.cmake)

set(MARBEK_WINDOWS_QT "" CACHE PATH "a static Qt for MinGW-w64 (scripts/build-windows-qt): builds marbek.exe too")
if(MARBEK_WINDOWS_QT)
  # Qt's packages from that prefix; its moc, rcc and uic from the host Qt of
  # the same version, which the prefix was built against.
  list(APPEND CMAKE_FIND_ROOT_PATH ${MARBEK_WINDOWS_QT})
  list(APPEND CMAKE_PREFIX_PATH ${MARBEK_WINDOWS_QT})
  if(CMAKE_CROSSCOMPILING)
    set(QT_HOST_PATH /usr CACHE PATH "the host Qt whose tools build for the Windows Qt")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
  endif()
  add_subdirectory(src/gui)
endif()
