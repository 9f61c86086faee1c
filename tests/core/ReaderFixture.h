#pragma once

// What the reader tests share: an erased 64 KB buffer, its record, a folder
// for the files, and a look at the buffer's bytes.
#include "core/Memory.h"
#include "support/TestFiles.h"

#include <cstddef>
#include <gtest/gtest.h>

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

} // namespace marbek::test
