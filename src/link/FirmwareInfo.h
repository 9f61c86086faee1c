#pragma once

#include <string>
#include <vector>

namespace marbek {

// The lines that show a firmware information reply: "Emulator Firmware
// Information", then "Emulator: ", "Date: ", "Time: " and "Version: " with
// characters 1-4, 5-15, 16-23 and 24-31 of the reply (CR included, cut at
// the reply's end, empty past it, not trimmed).
[[nodiscard]] std::vector<std::string> FirmwareInfoLines(const std::string& reply);

// A reply without its last character (the CR), after a prefix such as
// "Status - ".
[[nodiscard]] std::string ReplyLine(const std::string& prefix, const std::string& reply);

} // namespace marbek
