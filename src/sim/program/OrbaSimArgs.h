#pragma once

#include "sim/BoxOptions.h"

#include <optional>
#include <string>

namespace marbek::sim {

// What orba-sim was asked to do.
struct OrbaSimArgs {
    BoxOptions box;
    std::string link;          // symbolic link to the pseudo-terminal, or empty
    std::string sramOut;       // file for the 128 KB SRAM at the end, or empty
    std::string transcriptOut; // file for the received bytes at the end, or empty
};

// Parses orba-sim's command line into args. Returns the exit status when the
// program must end at once: 0 after --help or --version (their text is
// printed), 2 after a usage error (the error is printed on stderr);
// nothing when the box should be served.
[[nodiscard]] std::optional<int> ParseOrbaSimArgs(int argc, char** argv, OrbaSimArgs& args);

} // namespace marbek::sim
