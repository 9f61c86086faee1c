#pragma once

// The readers' result codes in a test's messages: their number, as the
// "result N" line shows it.
#include "core/BinReader.h"
#include "core/RecordFile.h"

#include <ostream>

namespace marbek {

inline std::ostream& operator<<(std::ostream& out, RecordResult code) {
    return out << "result " << ResultNumber(code);
}

inline std::ostream& operator<<(std::ostream& out, BinResult code) {
    return out << "result " << ResultNumber(code);
}

} // namespace marbek
