/*
 * Builds the answer to a version request from the caller's program name, the build's
 * MARBEK_VERSION macro and a fixed licence line, joined by VersionText.
 */
#include "About.h"

namespace marbek {

std::string_view ProgramVersion() noexcept {
    return MARBEK_VERSION;
}

std::string_view LicenceLine() noexcept {
    return "Copyright (c) 2026 The MARBEK developers. MIT License: free to use, copy, change "
           "and pass on; no warranty (see LICENSE).";
}

std::string VersionText(std::string_view program) {
    std::string text(program);
    text += ' ';
    text += ProgramVersion();
    text += '\n';
    text += LicenceLine();
    return text;
}

} // namespace marbek
