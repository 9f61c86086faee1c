#pragma once

// What the fuzz targets of the record readers (Intel HEX, S-record, ELF)
// share: the pieces of their plain reference readings, and the comparison
// of a reader's load with what the reference expects.
#include "core/RecordFile.h"
#include "support/GuardedImage.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace marbek::fuzz {

// Two hexadecimal digits (either case) at pos, or -1.
[[nodiscard]] int ByteAt(std::string_view line, std::size_t pos);

// Whole lines split at LF, CR or CR LF.
[[nodiscard]] std::vector<std::string_view> SplitLines(std::string_view file);

// True for a line of nothing but blanks, tabs, CR and Ctrl-Z: what a blank
// line may hold, and what may follow a record's checksum.
[[nodiscard]] bool IsBlank(std::string_view line);

// What the reference reading expects of a load.
struct ExpectedLoad {
    RecordResult code =
        RecordResult::NoData; // RecordResult::NoData with stores: decided by the span
    std::uint32_t badLine = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> stores; // address and byte, in file order
};

// Checks a load into image against the expectation: result code and bad
// line, the record's span and CRC, and that the bytes stored are exactly the
// expected ones (every other byte, the guards included, kept its pattern).
void CheckRecordLoad(const ExpectedLoad& expected, const RecordLoadResult& result,
                     const sMemory& record, const test::GuardedImage& image, int epromIndex);

// Checks that two loads of one file told the same: result code, line,
// fault, findings and the record's span and CRC.
void CheckSameLoad(const RecordLoadResult& a, const sMemory& aRecord, const RecordLoadResult& b,
                   const sMemory& bRecord);

using RecordReader = RecordLoadResult (*)(ImageSpan, sMemory&, int);
using ReferenceReading = ExpectedLoad (*)(std::string_view);

// One fuzz input: the whole input is the file. Loads it with reader into a
// guarded image (EPROM type chosen from the input's size) and checks the
// load against the reference reading of the same text.
void FuzzRecordReader(const std::uint8_t* data, std::size_t size, RecordReader reader,
                      ReferenceReading reference);

} // namespace marbek::fuzz
