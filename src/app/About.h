#pragma once

#include <string>
#include <string_view>

namespace marbek {

// Who made the program, which version it is and the licence it comes
// under, in the words every front end shows: `marbek-cli --version`,
// `marbek --version` and `--help`, and the window's About box. The version
// is the project's (CMakeLists.txt); the licence text itself is the file
// LICENSE, which every package carries.

// The version, such as "0.5.0".
[[nodiscard]] std::string_view ProgramVersion() noexcept;

// One line: "Copyright (c) 2026 The MARBEK developers. MIT License: free to
// use, copy, change and pass on; no warranty (see LICENSE)."
[[nodiscard]] std::string_view LicenceLine() noexcept;

// The answer to --version: "<program> <version>", a line end, then
// LicenceLine() (no line end after it).
[[nodiscard]] std::string VersionText(std::string_view program);

} // namespace marbek
