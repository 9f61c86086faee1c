#pragma once

// What the reader tests share: an erased 64 KB buffer, its record, a folder
// for the files, and a look at the buffer's bytes; for the record readers, a
// text written to a file and loaded.
#include "core/Memory.h"
#include "core/RecordFile.h"
#include "support/ReaderCodes.h"
#include "support/TestFiles.h"

#include <cstddef>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace marbek::test {

class ReaderFixture : public testing::Test {
  protected:
    ReaderFixture() : buffer(kImageSize, kErasedByte) {}

    [[nodiscard]] ImageSpan Image() { return ImageSpan(buffer.data(), kImageSize); }

    // Points the record at path, as a front end does before a load.
    void Name(const std::string& path) { record.FileName = path; }

    [[nodiscard]] Bytes At(std::size_t address, std::size_t count) const {
        return Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(address),
                     buffer.begin() + static_cast<std::ptrdiff_t>(address + count));
    }

    TempDir dir;
    Bytes buffer;
    sMemory record;
};

// count bytes counting up from first, wrapping at 0xFF.
[[nodiscard]] inline Bytes Counting(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The lines of a file, each followed by end.
[[nodiscard]] inline std::string Join(const std::vector<std::string>& lines,
                                      const std::string& end = "\n") {
    std::string text;
    for (const auto& line : lines) {
        text += line + end;
    }
    return text;
}

// One Intel HEX record line with a correct checksum, upper-case, without a
// line end.
[[nodiscard]] inline std::string HexRecordLine(std::uint8_t type, std::uint16_t address,
                                               const Bytes& data) {
    std::string line = ":";
    auto put = [&line](unsigned byte) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", byte & 0xFFU);
        line += text;
    };
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    put(static_cast<unsigned>(data.size()));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (const auto b : data) {
        put(b);
        sum += b;
    }
    put(0x100 - (sum & 0xFF));
    return line;
}

// A text record reader (Intel HEX, S-records) under test: LoadText writes a
// file of the reader's own kind and loads it as a front end would.
class RecordReaderFixture : public ReaderFixture {
  protected:
    using Reader = RecordLoadResult (*)(ImageSpan, sMemory&, int);

    RecordReaderFixture(Reader reader, std::string fileName)
        : reader_(reader), fileName_(std::move(fileName)) {}

    RecordLoadResult LoadText(const std::string& text, int epromIndex = 5) {
        const std::string path = dir.File(fileName_);
        WriteText(path, text);
        return LoadPath(path, epromIndex);
    }

    RecordLoadResult LoadPath(const std::string& path, int epromIndex = 5) {
        Name(path);
        return reader_(Image(), record, epromIndex);
    }

  private:
    Reader reader_;
    std::string fileName_;
};

// A fault as expected: its kind and every number it names.
inline void ExpectFault(const LoadFault& got, const LoadFault& want, const std::string& where) {
    EXPECT_EQ(got.kind, want.kind) << where;
    EXPECT_EQ(got.stated, want.stated) << where;
    EXPECT_EQ(got.expected, want.expected) << where;
    EXPECT_EQ(got.actual, want.actual) << where;
}

} // namespace marbek::test
