#include "os/ProgramArguments.h"

namespace marbek::os {

// The system hands the bytes of each argument over unchanged.
ProgramArguments::ProgramArguments(int argc, char** argv) : argv_(argv, argv + argc) {
    argv_.push_back(nullptr);
}

} // namespace marbek::os
