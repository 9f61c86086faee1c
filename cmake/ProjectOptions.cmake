# Warnings and sanitizers travel with each target through this interface
# library instead of global flags, so that third-party code is not affected.
add_library(marbek_options INTERFACE)
target_compile_options(marbek_options INTERFACE -Wall -Wextra -Wpedantic)
if(MARBEK_WERROR)
  target_compile_options(marbek_options INTERFACE -Werror)
endif()
if(MARBEK_SANITIZE)
  set(_marbek_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(marbek_options INTERFACE ${_marbek_san})
  target_link_options(marbek_options INTERFACE ${_marbek_san})
endif()
