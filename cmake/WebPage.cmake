# The page, marbek.html, built beside the native programs when emscripten
# is installed (scripts/setup --tests installs it): a build of its own with
# emcmake in web/ of this build folder, run as one step of this build. A
# machine without emscripten builds everything else; the page's tests then
# say they were skipped (tests/web).
find_program(MARBEK_EMCMAKE emcmake)
option(MARBEK_BUILD_PAGE "Build marbek.html (needs emscripten)" ON)
set(MARBEK_PAGE "")
if(MARBEK_BUILD_PAGE AND MARBEK_EMCMAKE)
  include(ExternalProject)
  set(MARBEK_PAGE ${CMAKE_BINARY_DIR}/web/marbek.html)
  ExternalProject_Add(marbek_page
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/web
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                      ${MARBEK_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
                      -DCMAKE_BUILD_TYPE=MinSizeRel -DMARBEK_WERROR=${MARBEK_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                  ${CMAKE_COMMAND} --build <BINARY_DIR>
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${MARBEK_PAGE}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON
  )
endif()
