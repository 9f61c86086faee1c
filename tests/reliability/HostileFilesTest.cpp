// Hostile and broken input files for the two loaders: each gives a clear
// result code, nothing outside the loaded range changes (GuardedImage), and
// nothing blocks. Cases the reader tests in tests/core already hold (an empty
// HEX file, a directory, a missing file, a FIFO given as binary, a 1 MB HEX
// line, one line-end style per file) are not repeated here; see
// docs/dev/reliability.md for where each case lives.
#include "Unprivileged.h"
#include "core/BinReader.h"
#include "core/Crc16.h"
#include "core/HexReader.h"
#include "support/GuardedImage.h"
#include "support/ReaderCodes.h"
#include "support/TestFiles.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr int k27512 = 5;

// One record line with a correct checksum.
std::string Rec(std::uint8_t type, std::uint16_t address, const Bytes& data) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8U) + (address & 0xFFU) + type;
    std::string line = ":" + test::HexByte(static_cast<std::uint8_t>(data.size())) +
                       test::HexByte(static_cast<std::uint8_t>(address >> 8U)) +
                       test::HexByte(static_cast<std::uint8_t>(address & 0xFFU)) +
                       test::HexByte(type);
    for (const std::uint8_t b : data) {
        line += test::HexByte(b);
        sum += b;
    }
    return line + test::HexByte(static_cast<std::uint8_t>(0x100U - (sum & 0xFFU)));
}

std::string Data(std::uint16_t address, const Bytes& data) {
    return Rec(0x00, address, data);
}
const std::string kEnd = ":00000001FF";

class HostileFiles : public testing::Test {
  protected:
    RecordLoadResult LoadHex(const std::string& path) {
        record.FileName = path;
        return LoadHexFile(image.Span(), record, k27512);
    }
    BinResult LoadBin(const std::string& path, const std::string& offset = "0") {
        record.FileName = path;
        return LoadBinFile(image.Span(), record, k27512, offset);
    }
    // The span the record describes is the only part of the buffer written.
    [[nodiscard]] bool OnlyTheSpanChanged() const {
        return image.UntouchedOutside(record.StartAddress, record.ByteCount);
    }
    [[nodiscard]] std::uint16_t SpanCrc() {
        return Crc16Of(std::span<const std::uint8_t>(image.Span())
                           .subspan(record.StartAddress, record.ByteCount));
    }

    test::TempDir dir;
    test::GuardedImage image;
    sMemory record;
};

// ---- empty, huge and zero-filled files ----

TEST_F(HostileFiles, EmptyBinaryFileLoadsNothing) {
    const std::string path = dir.File("empty.bin");
    test::WriteBytes(path, {});
    EXPECT_EQ(LoadBin(path, "$100"), BinResult::Ok);
    EXPECT_EQ(record.ByteCount, 0U);
    EXPECT_EQ(record.StartAddress, 0x100U);
    EXPECT_EQ(record.Crc16, 0U);
    EXPECT_TRUE(image.UntouchedOutside());
}

struct SparseCase {
    std::uint64_t size;
    std::uint32_t byteCount; // as recorded: the size, up to the largest 32-bit value
};

void PrintTo(const SparseCase& c, std::ostream* out) {
    *out << c.size << " bytes";
}

class SparseBinary : public HostileFiles, public testing::WithParamInterface<SparseCase> {};

// A hole costs no disk: the reader must refuse the file by its size, before
// it reads or allocates anything.
TEST_P(SparseBinary, IsRefusedByItsSizeAlone) {
    const std::string path = dir.File("huge.bin");
    test::WriteBytes(path, {0x55});
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(GetParam().size)), 0);
    record.Offset = 7;
    EXPECT_EQ(LoadBin(path, "not even a number"), BinResult::TooLarge);
    EXPECT_EQ(record.ByteCount, GetParam().byteCount);
    EXPECT_EQ(record.Offset, 7U);
    EXPECT_EQ(record.Crc16, 0U);
    EXPECT_TRUE(image.UntouchedOutside());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SparseBinary,
                         testing::Values(SparseCase{65537, 65537}, SparseCase{2ULL << 30, 2U << 30},
                                         SparseCase{5ULL << 30, 0xFFFFFFFFU}));

TEST_F(HostileFiles, ZeroBytesAreDataInABinaryFile) {
    const std::string path = dir.File("zeros.bin");
    const Bytes zeros(4096, 0);
    test::WriteBytes(path, zeros);
    EXPECT_EQ(LoadBin(path, "$F000"), BinResult::Ok);
    EXPECT_EQ(record.ByteCount, 4096U);
    EXPECT_EQ(record.Crc16, Crc16Of(zeros));
    EXPECT_TRUE(OnlyTheSpanChanged());
    EXPECT_TRUE(std::all_of(image.Span().begin() + 0xF000, image.Span().end(),
                            [](auto b) { return b == 0; }));
}

// ---- NUL bytes and line ends in HEX files ----

struct HexTextCase {
    const char* name;
    std::string text;
    RecordResult code;
    std::uint32_t badLine;
    std::uint32_t byteCount;
};

void PrintTo(const HexTextCase& c, std::ostream* out) {
    *out << c.name;
}

class HexText : public HostileFiles, public testing::WithParamInterface<HexTextCase> {};

TEST_P(HexText, GivesItsResultAndLine) {
    const HexTextCase& c = GetParam();
    const std::string path = dir.File("input.hex");
    test::WriteText(path, c.text);
    const RecordLoadResult result = LoadHex(path);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.badLine, c.badLine);
    EXPECT_EQ(record.ByteCount, c.byteCount);
    EXPECT_EQ(record.Crc16, SpanCrc());
    EXPECT_TRUE(OnlyTheSpanChanged());
}

const std::string kA = Data(0x0000, {1, 2, 3, 4});
const std::string kB = Data(0x0004, {5, 6, 7, 8});
const std::string kBad = ":0400080009";
using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Files, HexText,
    testing::Values(
        // NUL bytes break a record, inside it or after its checksum (where
        // only blanks and Ctrl-Z may follow).
        HexTextCase{"NulInsideARecord", kA + "\n:04\0"s + "0004000506070808\n" + kEnd + "\n",
                    RecordResult::BadRecord, 2, 4},
        HexTextCase{"LineOfNuls", kA + "\n" + std::string(64, '\0') + "\n" + kB + "\n",
                    RecordResult::BadRecord, 2, 4},
        HexTextCase{"NulAfterTheChecksum", kA + "\0\0junk"s + "\n" + kB + "\n" + kEnd + "\n",
                    RecordResult::BadRecord, 1, 0},
        HexTextCase{"OnlyNuls", std::string(4096, '\0'), RecordResult::BadRecord, 1, 0},
        HexTextCase{"NulBetweenLineEnds", kA + "\r\0\n"s + kB + "\n", RecordResult::BadRecord, 2,
                    4},
        // Mixed line ends in one file; the line number counts each end.
        HexTextCase{"LfCrlfCr", kA + "\n" + kB + "\r\n" + kEnd + "\r", RecordResult::Ok, 0, 8},
        HexTextCase{"BadLineAfterMixedEnds", kA + "\r\n" + kB + "\r" + "\n" + kBad + "\n",
                    RecordResult::BadRecord, 3, 8},
        HexTextCase{"LfCrIsTwoEnds", kA + "\n\r" + kBad + "\n", RecordResult::BadRecord, 3, 4},
        HexTextCase{"CrCrLfIsTwoEnds", kA + "\r\r\n" + kBad, RecordResult::BadRecord, 3, 4},
        HexTextCase{"CrOnlyWithBlankLines", "\r\r" + kA + "\r \t\r" + kB + "\r\r", RecordResult::Ok,
                    0, 8},
        HexTextCase{"NoEndAfterTheLastLine", kA + "\r\n" + kB, RecordResult::Ok, 0, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files that are not regular, or not readable ----

// Runs a load on its own thread; when it has not returned after five
// seconds, opens the FIFO's other end (which ends a reader blocked on it) and
// fails the test, instead of hanging the suite.
template <typename Load> auto WithinFiveSeconds(Load load, const std::string& fifo) {
    auto result = std::async(std::launch::async, load);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the load blocked on " << fifo;
        ::close(::open(fifo.c_str(), O_WRONLY));
    }
    return result.get();
}

TEST_F(HostileFiles, FifosAndDevicesAreNotOpenedAndNeverBlock) {
    const std::string fifo = dir.File("pipe.hex");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = dir.File("link.hex");
    fs::create_symlink(fifo, linkToFifo);
    // /dev/zero never ends: a reader that took it would never return.
    for (const std::string& path :
         {fifo, linkToFifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        record = sMemory{};
        record.ByteCount = 42;
        EXPECT_EQ(WithinFiveSeconds([&] { return LoadHex(path).code; }, fifo),
                  RecordResult::NotOpen)
            << path;
        EXPECT_EQ(record.ByteCount, 42U);
        EXPECT_EQ(WithinFiveSeconds([&] { return LoadBin(path); }, fifo), BinResult::NotOpen)
            << path;
        EXPECT_EQ(record.ByteCount, 42U);
    }
    EXPECT_TRUE(image.UntouchedOutside());
}

// Tests run as root, who reads any file: the loads run in a child process
// that has become the user nobody (see RunUnprivileged). The file itself
// exists and is regular; only its permission bits refuse it.
TEST_F(HostileFiles, FileWithoutReadPermissionIsNotOpened) {
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string hex = dir.File("secret.hex");
    const std::string bin = dir.File("secret.bin");
    test::WriteText(hex, kA + "\n" + kEnd + "\n");
    test::WriteBytes(bin, {1, 2, 3});
    ASSERT_EQ(::chmod(hex.c_str(), 0), 0);
    ASSERT_EQ(::chmod(bin.c_str(), 0), 0);

    // Result codes as the exit status; 50 when the buffer or the record changed.
    const auto hexCode = test::RunUnprivileged([&] {
        const auto code = static_cast<int>(LoadHex(hex).code);
        return image.UntouchedOutside() && record.ByteCount == 0 ? code : 50;
    });
    const auto binCode = test::RunUnprivileged([&] {
        const auto code = static_cast<int>(LoadBin(bin, "bad offset"));
        return image.UntouchedOutside() && record.ByteCount == 0 ? code : 50;
    });
    ASSERT_TRUE(hexCode && binCode) << "cannot run as an unprivileged user";
    EXPECT_EQ(*hexCode, static_cast<int>(RecordResult::NotOpen));
    EXPECT_EQ(*binCode, static_cast<int>(BinResult::NotOpen));

    // The same user reads them once they may be read.
    ASSERT_EQ(::chmod(hex.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(bin.c_str(), 0644), 0);
    EXPECT_EQ(test::RunUnprivileged([&] { return static_cast<int>(LoadHex(hex).code); }),
              static_cast<int>(RecordResult::Ok));
    EXPECT_EQ(test::RunUnprivileged([&] { return static_cast<int>(LoadBin(bin)); }),
              static_cast<int>(BinResult::Ok));
}

// ---- files that change while they are read ----

// A file whose size says less than it holds, as one that grows while it is
// read: the kernel's files report size 0 and yet have content. The image
// would hold a part of the file: refused.
TEST_F(HostileFiles, BinaryFileLargerThanItsSizeIsRefused) {
    ASSERT_EQ(fs::file_size("/proc/version"), 0U);
    EXPECT_EQ(LoadBin("/proc/version"), BinResult::NotOpen);
    EXPECT_EQ(record.Crc16, 0U);
    EXPECT_TRUE(image.UntouchedOutside());
}

// Another thread rewrites the file between two versions of different
// lengths while the loads run. Every load must give one of the reader's
// results, describe exactly what it stored, and store nothing elsewhere.
class ChangingFile : public HostileFiles {
  protected:
    // Writes the versions in turn, growing and shrinking the file in place,
    // until stopped.
    void StartWriter(const std::string& path, const std::string& small, const std::string& large) {
        writer = std::thread([this, path, small, large] {
            const int fd = ::open(path.c_str(), O_WRONLY);
            while (fd >= 0 && !stop) {
                for (const std::string* version : {&large, &small}) {
                    (void)::ftruncate(fd, 0);
                    for (std::size_t at = 0; at < version->size(); at += 512) {
                        const std::size_t n = std::min<std::size_t>(512, version->size() - at);
                        (void)::pwrite(fd, version->data() + at, n, static_cast<off_t>(at));
                    }
                }
            }
            ::close(fd);
        });
    }
    void TearDown() override {
        stop = true;
        if (writer.joinable()) {
            writer.join();
        }
    }

    std::atomic<bool> stop{false};
    std::thread writer;
};

constexpr int kChangingLoads = 300;

TEST_F(ChangingFile, BinaryLoadsAreWholeOrRefused) {
    const std::string path = dir.File("changing.bin");
    const Bytes smallBytes(1000, 0xAA);
    const Bytes largeBytes(3000, 0xBB);
    test::WriteBytes(path, smallBytes);
    StartWriter(path, std::string(smallBytes.begin(), smallBytes.end()),
                std::string(largeBytes.begin(), largeBytes.end()));
    int loaded = 0;
    for (int i = 0; i < kChangingLoads; ++i) {
        test::GuardedImage fresh;
        record = sMemory{};
        record.FileName = path;
        const BinResult code = LoadBinFile(fresh.Span(), record, k27512, "$100");
        ASSERT_TRUE(code == BinResult::Ok || code == BinResult::NotOpen) << code;
        if (code == BinResult::Ok) {
            ++loaded;
            ASSERT_LE(record.ByteCount, 3000U);
            ASSERT_TRUE(fresh.UntouchedOutside(0x100, record.ByteCount));
            ASSERT_EQ(
                record.Crc16,
                Crc16Of(
                    std::span<const std::uint8_t>(fresh.Span()).subspan(0x100, record.ByteCount)));
        } else {
            ASSERT_TRUE(fresh.UntouchedOutside()) << "a refused load stored bytes";
        }
    }
    RecordProperty("whole_loads", loaded);
}

TEST_F(ChangingFile, HexLoadsDescribeWhatTheyStored) {
    const std::string path = dir.File("changing.hex");
    std::string smallText;
    std::string largeText;
    for (std::uint16_t a = 0; a < 1000; a += 16) {
        smallText += Data(a, Bytes(16, 0xAA)) + "\n";
    }
    for (std::uint16_t a = 0; a < 3000; a += 16) {
        largeText += Data(static_cast<std::uint16_t>(0x2000 + a), Bytes(16, 0xBB)) + "\r\n";
    }
    test::WriteText(path, smallText + kEnd + "\n");
    StartWriter(path, smallText + kEnd + "\n", largeText + kEnd + "\r\n");
    for (int i = 0; i < kChangingLoads; ++i) {
        test::GuardedImage fresh;
        record = sMemory{};
        record.FileName = path;
        const RecordLoadResult result = LoadHexFile(fresh.Span(), record, k27512);
        // A record cut short by the writer is a bad line; anything else loads.
        ASSERT_TRUE(result.code == RecordResult::Ok || result.code == RecordResult::NoData ||
                    result.code == RecordResult::BadRecord)
            << result.code;
        ASSERT_TRUE(fresh.UntouchedOutside(record.StartAddress, record.ByteCount));
        ASSERT_EQ(record.Crc16, Crc16Of(std::span<const std::uint8_t>(fresh.Span())
                                            .subspan(record.StartAddress, record.ByteCount)));
    }
}

} // namespace
} // namespace marbek
