#include "core/BinReader.h"

#include "ReaderFixture.h"
#include "core/Crc16.h"
#include "core/IntText.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace marbek {
namespace {

using test::Bytes;

// Positions in the type list, counted from 0; the record's EpromType is one higher, so a load with
// k2716 leaves 1 there.
constexpr int k2716 = 0;
constexpr int k27512 = 5;

class BinReader : public test::ReaderFixture {
  protected:
    BinResult Load(const Bytes& file, int epromIndex, const std::string& offset) {
        const std::string path = dir.File("image.bin");
        test::WriteBytes(path, file);
        return LoadPath(path, epromIndex, offset);
    }

    BinResult LoadPath(const std::string& path, int epromIndex, const std::string& offset) {
        Name(path);
        return LoadBinFile(Image(), record, epromIndex, offset);
    }
};

struct FitCase {
    std::size_t size;
    int epromIndex;
    const char* offset;
    BinResult code;
    // Independent of code: 2048 bytes at 0x800 exceed a 2716 and give BIN_OVER_CAPACITY, yet they
    // are stored.
    bool stored;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.size << " bytes, type index " << c.epromIndex << ", offset " << c.offset;
}

class BinFits : public BinReader, public testing::WithParamInterface<FitCase> {};

TEST_P(BinFits, ResultAndStoredBytes) {
    const FitCase& c = GetParam();
    const Bytes file = test::RandomBytes(static_cast<std::uint32_t>(c.size), c.size);
    ASSERT_EQ(Load(file, c.epromIndex, c.offset), c.code);
    // The cast makes "-1" expect 0xFFFFFFFF in the record, the same as "$FFFFFFFF". A text that
    // does not parse would throw here.
    const auto offset = static_cast<std::uint32_t>(TryStrToInt(c.offset).value());
    EXPECT_EQ(record.ByteCount, c.size);
    EXPECT_EQ(record.Offset, offset);
    EXPECT_EQ(record.StartAddress, offset);
    if (c.stored) {
        EXPECT_EQ(At(offset, c.size), file);
        EXPECT_EQ(record.Crc16, Crc16Of(file));
    } else {
        EXPECT_EQ(buffer, Bytes(kImageSize, 0xFF));
        EXPECT_EQ(record.Crc16, 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BinFits,
    testing::Values(FitCase{65536, k27512, "0", BinResult::Ok, true},
                    FitCase{2048, k2716, "0", BinResult::Ok, true},
                    FitCase{2048, k2716, "0x800", BinResult::OverCapacity, true},
                    FitCase{0, k2716, "0", BinResult::Ok, true},
                    FitCase{0, k2716, "4096", BinResult::OverCapacity, true},
                    FitCase{1, -1, "0", BinResult::OverCapacity, true},
                    FitCase{16, k27512, "4096", BinResult::Ok, true},
                    FitCase{16, k27512, "$1000", BinResult::Ok, true},
                    FitCase{16, k27512, "0x1000", BinResult::Ok, true},
                    FitCase{16, k27512, "65520", BinResult::Ok, true},
                    // leaving the buffer stores nothing
                    FitCase{16, k27512, "65521", BinResult::OverCapacity, false},
                    FitCase{16, k27512, "-1", BinResult::OverCapacity, false},
                    FitCase{16, k27512, "$FFFFFFFF", BinResult::OverCapacity, false},
                    FitCase{2, k27512, "2147483647", BinResult::OverCapacity, false}));

TEST_F(BinReader, OversizedFileIsRefusedBeforeTheOffsetIsRead) {
    record.Offset = 7;
    EXPECT_EQ(Load(Bytes(65537, 0x11), k27512, "not a number"), BinResult::TooLarge);
    EXPECT_EQ(record.ByteCount, 65537U);
    EXPECT_EQ(record.Offset, 7U);
    EXPECT_EQ(record.Crc16, 0U);
    EXPECT_EQ(buffer, Bytes(kImageSize, 0xFF));
}

TEST_F(BinReader, UnopenableFilesGiveResult4BeforeTheOffsetIsRead) {
    const std::string fifo = dir.File("pipe.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {dir.File("missing.bin"), dir.Path().string(), fifo};
    for (const auto& path : paths) {
        record.ByteCount = 42;
        EXPECT_EQ(LoadPath(path, k2716, "bad"), BinResult::NotOpen) << path;
        EXPECT_EQ(record.ByteCount, 42U);
        EXPECT_EQ(record.EpromType, 1U);
    }
    EXPECT_EQ(buffer, Bytes(kImageSize, 0xFF));
}

TEST_F(BinReader, OffsetThatIsNotANumberIsRefusedWithoutStoring) {
    for (const std::string text : {"", "12 ", "abc"}) {
        record.Offset = 3;
        record.StartAddress = 5;
        EXPECT_EQ(Load(Bytes(16, 0x22), k27512, text), BinResult::BadOffset) << '"' << text << '"';
        EXPECT_EQ(record.Offset, 3U);
        EXPECT_EQ(record.StartAddress, 5U);
        EXPECT_EQ(record.ByteCount, 16U);
        EXPECT_EQ(record.Crc16, 0U);
    }
    EXPECT_EQ(buffer, Bytes(kImageSize, 0xFF));
}

TEST_F(BinReader, CrcIsTheSameAtAnyOffsetAndOtherBytesStay) {
    const Bytes file = test::RandomBytes(1, 100);
    buffer[0x0FFF] = 0x42;
    ASSERT_EQ(Load(file, k27512, "0"), BinResult::Ok);
    const std::uint16_t atZero = record.Crc16;
    ASSERT_EQ(Load(file, k27512, "$1000"), BinResult::Ok);
    EXPECT_EQ(record.Crc16, atZero);
    EXPECT_EQ(buffer[0x0FFF], 0x42);
    EXPECT_EQ(buffer[0x1064], 0xFF);
}

} // namespace
} // namespace marbek
