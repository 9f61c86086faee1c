# The layers and adapters that every build has, below the window: the
# libraries, orba-sim where the system has pseudo-terminals, and marbek-cli.
add_subdirectory(src/core)
add_subdirectory(src/link)
add_subdirectory(src/os)
add_subdirectory(src/sim)
add_subdirectory(src/ports)
add_subdirectory(src/app)
add_subdirectory(src/cli)
