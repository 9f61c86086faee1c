#include "DumpLine.h"

namespace marbek::cli {

std::string DumpLine(const DumpRow& row) {
    const std::string chars = PrintableDumpChars(row[DUMP_CHARS]);
    return row[DUMP_ADDRESS] + "  " + row[DUMP_LOW] + row[DUMP_SEPARATOR] + " " + row[DUMP_HIGH] +
           " " + chars;
}

} // namespace marbek::cli
