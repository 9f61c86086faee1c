/*
 * Joins the columns of a dump row into one line, masking unprintable characters in a copy so that
 * the caller's row keeps its own text.
 */
#include "DumpLine.h"

#include <algorithm>

namespace marbek::cli {

std::string DumpLine(const DumpRow& row) {
    std::string chars = row[DUMP_CHARS];
    std::replace_if(
        chars.begin(), chars.end(),
        [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte > 0x7E;
        },
        '.');
    return row[DUMP_ADDRESS] + "  " + row[DUMP_LOW] + row[DUMP_SEPARATOR] + " " + row[DUMP_HIGH] +
           " " + chars;
}

} // namespace marbek::cli
