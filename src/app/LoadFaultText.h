#pragma once

#include "ReaderChoice.h"
#include "core/RecordFile.h"

#include <string>

namespace marbek {

// What is wrong with a file, as a phrase for a user: "checksum 0x3C, the
// record's bytes give 0x3D", "count record says 8 data records, 7 were
// read", "no loadable segment ...". reader is the reader that found the
// fault (a record's start and type read differently in each format). Empty
// for kind None.
[[nodiscard]] std::string LoadFaultText(const LoadFault& fault, ReaderKind reader);

} // namespace marbek
