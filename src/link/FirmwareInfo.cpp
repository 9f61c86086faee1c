/*
 * Formats the box's replies as log lines by position alone, without checking what the characters
 * mean.
 */
#include "FirmwareInfo.h"

#include <array>

namespace marbek {
namespace {

struct Field {
    const char* label;
    std::size_t first; // counted from 1
    std::size_t length;
};

constexpr std::array<Field, 4> kFields{{
    {"Emulator: ", 1, 4},
    {"Date: ", 5, 11},
    {"Time: ", 16, 8},
    {"Version: ", 24, 8},
}};

} // namespace

std::vector<std::string> FirmwareInfoLines(const std::string& reply) {
    std::vector<std::string> lines{"Emulator Firmware Information"};
    for (const Field& field : kFields) {
        const std::size_t start = field.first - 1;
        // substr throws when its start lies past the end, so the comparison comes first; a reply
        // of 10 characters gives characters 5 to 10 as the date.
        lines.push_back(field.label +
                        (start < reply.size() ? reply.substr(start, field.length) : ""));
    }
    return lines;
}

std::string ReplyLine(const std::string& prefix, const std::string& reply) {
    return prefix + (reply.empty() ? reply : reply.substr(0, reply.size() - 1));
}

} // namespace marbek
