/*
 * Formats image bytes as the rows of a hex dump, 16 bytes to a row, and checks the text of each
 * column. MakeDumpRow gives a single row by its index, and MakeDumpRows gives all the rows of an
 * image.
 */
#include "core/HexDump.h"

#include <gtest/gtest.h>
#include <vector>

namespace marbek {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexDump, ErasedRow) {
    const Bytes erased(32, 0xFF);
    const DumpRow row = MakeDumpRow(erased, 1);
    // Row 1 starts at byte 16, which is 0x10.
    EXPECT_EQ(row[DUMP_ADDRESS], "00010");
    EXPECT_EQ(row[DUMP_LOW], "FF FF FF FF FF FF FF FF ");
    EXPECT_EQ(row[DUMP_SEPARATOR], "-");
    EXPECT_EQ(row[DUMP_HIGH], "FF FF FF FF FF FF FF FF ");
    EXPECT_EQ(row[DUMP_CHARS], "................");
}

TEST(HexDump, CharactersKeep01To7FAndDotTheRest) {
    Bytes bytes(16, 0x20);
    bytes[0] = 0x41;
    bytes[1] = 0x42;
    bytes[2] = 0x00;
    bytes[3] = 0x80;
    bytes[8] = 0x01;
    bytes[9] = 0x1B;
    bytes[10] = 0x7F;
    bytes[11] = 0xFE;
    const DumpRow row = MakeDumpRow(bytes, 0);
    EXPECT_EQ(row[DUMP_LOW], "41 42 00 80 20 20 20 20 ");
    EXPECT_EQ(row[DUMP_HIGH], "01 1B 7F FE 20 20 20 20 ");
    // The escape for 7F ends at the dot because a dot is no hex digit; a letter from A to F there
    // would be taken into it.
    EXPECT_EQ(row[DUMP_CHARS], std::string("AB..    \x01\x1B\x7F.    "));
}

TEST(HexDump, AddressesCountFromZeroInFiveDigits) {
    // The row index times 16 is the address, so row 0x123 reads 01230.
    const Bytes image(65536, 0);
    EXPECT_EQ(MakeDumpRow(image, 0x123)[DUMP_ADDRESS], "01230");
    EXPECT_EQ(MakeDumpRow(image, 0xFFF)[DUMP_ADDRESS], "0FFF0");
}

TEST(HexDump, RowCountsAndRepeatableFill) {
    const Bytes image(65536, 0x5A);
    const auto rows = MakeDumpRows(image);
    EXPECT_EQ(rows.size(), 4096U);
    EXPECT_EQ(MakeDumpRows(std::span(image).first(32768)).size(), 2048U);
    EXPECT_EQ(MakeDumpRows(image), rows);
    // Only full rows count: 20 bytes make one row, and the last four are not shown.
    EXPECT_EQ(MakeDumpRows(std::span(image).first(20)).size(), 1U);
    EXPECT_EQ(kDumpHeader[DUMP_SEPARATOR], "");
    EXPECT_EQ(kDumpHeader[DUMP_ADDRESS], "Address");
    EXPECT_EQ(kDumpHeader[DUMP_LOW], "Low-Bytes");
    EXPECT_EQ(kDumpHeader[DUMP_HIGH], "High-Bytes");
    EXPECT_EQ(kDumpHeader[DUMP_CHARS], "Data");
}

} // namespace
} // namespace marbek
