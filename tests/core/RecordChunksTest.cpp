// A large file is read in parts by several threads and put together in the
// file's order: whatever the parts, the load must be the one of reading the
// file line by line, to the byte, the finding and the line number.
#include "core/RecordChunks.h"

#include "ReaderFixture.h"
#include "core/HexReader.h"
#include "core/InputFile.h"
#include "core/RecordLineReader.h"
#include "support/TestFiles.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using test::HexRecordLine;

std::string Data(std::uint16_t address, const Bytes& data) {
    return HexRecordLine(HEX_DATA, address, data);
}
std::string LinearBase(std::uint16_t value) {
    return HexRecordLine(
        HEX_LINEAR_BASE, 0,
        {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)});
}
const std::string kEnd = ":00000001FF";

// The whole image as records of perRecord bytes, each line ended by eol.
std::string ImageText(const Bytes& image, std::size_t perRecord, const std::string& eol = "\n") {
    std::string text;
    for (std::size_t at = 0; at < image.size(); at += perRecord) {
        const auto first = image.begin() + static_cast<std::ptrdiff_t>(at);
        text += Data(static_cast<std::uint16_t>(at),
                     Bytes(first, first + static_cast<std::ptrdiff_t>(perRecord))) +
                eol;
    }
    return text;
}

// Everything a load tells, as one text, so that a difference shows where.
std::string Described(const RecordLoadResult& r, const sMemory& record) {
    std::ostringstream out;
    out << "code " << ResultNumber(r.code) << " line " << r.badLine << " fault "
        << static_cast<int>(r.fault.kind) << '/' << r.fault.stated << '/' << r.fault.expected << '/'
        << r.fault.actual << " ended " << r.ended << " counted " << r.counted << "\noverlap "
        << r.overlap.bytes << " first " << r.overlap.first << " runs";
    for (const AddressRange& run : r.overlap.runs) {
        out << ' ' << run.first << '-' << run.last;
    }
    out << "\nabove " << r.aboveEprom.any << ' ' << r.aboveEprom.first << ' ' << r.aboveEprom.last
        << ' ' << r.aboveEprom.fittingBase.value_or(0xFFFFFFFF) << "\noutside " << r.outside.any
        << ' ' << r.outside.first << ' ' << r.outside.last << "\npast end " << r.pastEnd.any << ' '
        << r.pastEnd.first << ' ' << r.pastEnd.last << ' '
        << r.pastEnd.fittingBase.value_or(UINT64_MAX) << "\nstart " << record.StartAddress
        << " count " << record.ByteCount << " crc " << record.Crc16;
    return out.str();
}

struct Load {
    std::string told;
    Bytes image;
};

Load LoadInParts(const std::string& path, ChunkPlan plan, std::optional<std::uint32_t> base,
                 int epromIndex) {
    Load load;
    load.image.assign(kImageSize, kErasedByte);
    sMemory record;
    record.FileName = path;
    record.BaseAddress = base;
    Result<InputFile> input = OpenInputFile(path);
    EXPECT_TRUE(input) << path;
    if (!input) {
        return load;
    }
    const RecordLoadResult result =
        LoadHexFile(ImageSpan(load.image.data(), kImageSize), record, epromIndex, *input, plan);
    load.told = Described(result, record);
    return load;
}

// Few parts and many, few threads and more than parts, and parts of a few
// lines on a small file: part starts fall on every kind of line.
const ChunkPlan kPlans[] = {{2, 1}, {5, 2}, {16, 3}, {64, 7}, {300, 4}, {9, 0}};

void ExpectLoadsAsInOnePart(const std::string& path, const std::string& what,
                            std::optional<std::uint32_t> base = {}, int epromIndex = 5) {
    const Load whole = LoadInParts(path, {1, 0}, base, epromIndex);
    for (const ChunkPlan plan : kPlans) {
        const Load parts = LoadInParts(path, plan, base, epromIndex);
        EXPECT_EQ(parts.told, whole.told) << what << ", " << plan.parts << " parts";
        EXPECT_TRUE(parts.image == whole.image) << what << ", " << plan.parts << " parts";
    }
}

class RecordChunksLoad : public test::ReaderFixture {
  protected:
    std::string Write(const std::string& text) {
        const std::string path = dir.File("image.hex");
        test::WriteText(path, text);
        return path;
    }

    const Bytes image = test::RandomBytes(7, kImageSize);
    const std::string body = ImageText(image, 16);
};

TEST_F(RecordChunksLoad, EveryKindOfFileLoadsAsReadInOnePart) {
    Bytes patched = image;
    patched[0x1234] ^= 0x5A;
    std::string badLate = body + body;
    badLate[badLate.size() - 300] = badLate[badLate.size() - 300] == '0' ? '1' : '0';
    std::string withBlanks;
    for (std::size_t line = 0, at = 0; at < body.size(); ++line) {
        const std::size_t end = body.find('\n', at) + 1;
        withBlanks += body.substr(at, end - at);
        withBlanks += line % 97 == 0 ? " \t\n" : "";
        at = end;
    }
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"the image twice", body + body + kEnd + "\n"},
        {"CR LF lines", ImageText(image, 16, "\r\n") + ImageText(image, 16, "\r\n") + kEnd},
        {"32 bytes a record", ImageText(image, 32) + ImageText(image, 32) + kEnd + "\n"},
        // a byte rewritten with another value in a late part, and one set
        // back again: both are overlaps
        {"a patch at the end", body + body + Data(0x1234, {0x00}) + "\n" + kEnd + "\n"},
        {"a patch set back", body + ImageText(patched, 16) + body + kEnd + "\n"},
        {"a bad checksum late", badLate + kEnd + "\n"},
        {"data past 0xFFFF in the middle", body + Data(0xFFF8, Bytes(16, 1)) + "\n" + body},
        {"a base of 0 first", LinearBase(0) + "\n" + body + body + kEnd + "\n"},
        {"a base of 1 in the middle", body + LinearBase(1) + "\n" + body + kEnd + "\n"},
        {"a segment base of 0 first",
         HexRecordLine(HEX_SEGMENT_BASE, 0, {0, 0}) + "\n" + body + body},
        // A segment wraps a record at 0xFFFF, which a fresh parser does not
        // take; what it noted of it must not reach the span past 0xFFFF.
        {"a segment that wraps a record, then data past 0xFFFF",
         HexRecordLine(HEX_SEGMENT_BASE, 0, {0, 0}) + "\n" + body + Data(0xFFF8, Bytes(16, 3)) +
             "\n" + body + LinearBase(1) + "\n" + Data(0, Bytes(4, 4)) + "\n" + kEnd + "\n"},
        {"blank lines", withBlanks + withBlanks + kEnd + "\n"},
        {"lone CRs", ImageText(image, 16, "\r") + kEnd + "\r"},
        {"an end record in the middle", body + kEnd + "\n" + body},
        {"a data record without bytes in the middle", body + Data(0, {}) + "\n" + body},
        {"no last line end", body + body + kEnd},
        {"no end record", body + body},
        {"a long line of blanks",
         body + Data(0, Bytes(16, 2)) + std::string(700, ' ') + "\n" + body},
        {"a cut record", body + body.substr(0, body.size() / 2 + 7)},
    };
    for (const Case& c : cases) {
        ExpectLoadsAsInOnePart(Write(c.text), c.what);
    }
}

TEST_F(RecordChunksLoad, ALoadWithABaseOrIntoASmallEpromLoadsAsReadInOnePart) {
    const std::string path = Write(body + body + kEnd + "\n");
    ExpectLoadsAsInOnePart(path, "base 0x8000", 0x8000U, 4);
    ExpectLoadsAsInOnePart(path, "a 32 KB EPROM", std::nullopt, 4);
}

// Files of every kind of line in random order, small enough that parts of
// a few lines start anywhere.
TEST_F(RecordChunksLoad, RandomFilesLoadAsReadInOnePart) {
    std::mt19937 random(11);
    auto pick = [&random](unsigned below) { return random() % below; };
    for (int file = 0; file < 150; ++file) {
        std::string text;
        const unsigned lines = 50 + pick(400);
        for (unsigned line = 0; line < lines; ++line) {
            const unsigned kind = pick(1000);
            std::string rec;
            if (kind < 900) {
                const auto address =
                    static_cast<std::uint16_t>(kind < 890 ? pick(0x400) * 16 : 0xFFFF - pick(40));
                rec = Data(address, test::RandomBytes(random(), 1 + pick(kind < 600 ? 16 : 40)));
            } else if (kind < 930) {
                rec = "  ";
            } else if (kind < 960) {
                rec = LinearBase(pick(8) == 0 ? 1 : 0);
            } else if (kind < 975) {
                rec = Data(static_cast<std::uint16_t>(pick(0x400) * 16),
                           {static_cast<std::uint8_t>(pick(256))});
            } else if (kind < 985) {
                rec = HexRecordLine(HEX_SEGMENT_BASE, 0, {0, static_cast<std::uint8_t>(pick(2))});
            } else if (kind < 990) {
                rec = Data(0, Bytes(4, 9));
                rec[5] = 'x'; // not a digit
            } else {
                rec = kEnd;
            }
            const unsigned end = pick(10);
            text += rec + (end < 7 ? "\n" : end < 9 ? "\r\n" : "\r");
        }
        ExpectLoadsAsInOnePart(Write(text), "random file " + std::to_string(file));
        if (HasFailure()) {
            return; // one file's report is enough
        }
    }
}

// A format of its own for the parts themselves: "AAAABB" stores byte BB at
// AAAA; a line starting with '#' is taken one at a time.
class PairParser final : public RecordParser {
  public:
    static constexpr std::size_t kLine = 7; // with its LF

    RecordStep TakeLine(std::string_view, ImageWriter&, LoadFault&) override {
        return RecordStep::Next;
    }
    bool StartsRecord(std::string_view) const noexcept override { return true; }
    bool StartsDataRecord(std::string_view) const noexcept override { return false; }
    std::size_t TakePlainRecords(std::string_view text, ImageWriter& image,
                                 std::uint32_t& lineNo) override {
        std::size_t at = 0;
        for (; at + kLine <= text.size() && text[at] != '#'; at += kLine, ++lineNo) {
            const std::string line(text.substr(at, kLine - 1));
            const auto value = std::stoul(line, nullptr, 16);
            EXPECT_TRUE(image.Store(value >> 8, Bytes{static_cast<std::uint8_t>(value)}));
        }
        return at;
    }
    std::unique_ptr<RecordParser> Fresh() const override { return std::make_unique<PairParser>(); }
    bool TakesAsFresh() const noexcept override { return true; }
};

// A part starts at a line's start, is taken there whole and leaves the
// reader at the next part's start; one that meets a line it cannot take
// leaves the reader at that line.
TEST(RecordChunks, PartsStartAtLinesAndAreTakenWhole) {
    test::TempDir dir;
    std::string text;
    for (unsigned i = 0; i < 1000; ++i) {
        char line[8];
        std::snprintf(line, sizeof line, "%04X%02X\n", i, i & 0xFF);
        text += i == 900 ? "#comm\n" : line;
    }
    const std::string path = dir.File("pairs.txt");
    test::WriteText(path, text);
    Result<InputFile> input = OpenInputFile(path);
    ASSERT_TRUE(input);
    Bytes bytes(kImageSize, kErasedByte);
    ImageWriter image(ImageSpan(bytes.data(), kImageSize));
    PairParser parser;
    RecordChunks chunks(*input, parser, {4, 2});
    RecordLineReader lines(input->get());

    std::uint32_t lineNo = 0;
    std::vector<std::uint64_t> starts;
    for (;;) {
        const std::uint64_t at = lines.Offset();
        const std::size_t rest = text.size() - at;
        const std::size_t before = chunks.Before(at, rest);
        if (before == rest) {
            break; // no part after here
        }
        starts.push_back(at + before);
        ASSERT_TRUE(lines.SkipTo(at + before));
        // Read up to the part as the load does, here by skipping its lines.
        lineNo += static_cast<std::uint32_t>(before / PairParser::kLine);
        if (!chunks.TakeAt(lines, parser, image, lineNo)) {
            break;
        }
    }
    // Three parts at the lines nearest a quarter, a half, three quarters.
    ASSERT_EQ(starts.size(), 3U);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i] % PairParser::kLine, 0U) << i;
        EXPECT_LE(starts[i] - text.size() * (i + 1) / 4, PairParser::kLine) << i;
    }
    // The last part stopped at the comment, line 901.
    EXPECT_EQ(lines.Offset(), 900 * PairParser::kLine);
    EXPECT_EQ(lineNo, 900U);
    EXPECT_EQ(bytes[899], 899 & 0xFF);
    EXPECT_EQ(bytes[900], kErasedByte);
}

TEST(ChunkPlanFor, ASmallFileIsOnePart) {
    EXPECT_EQ(ChunkPlanFor(200 * 1024).parts, 1U);
    EXPECT_EQ(ChunkPlanFor(200 * 1024).threads, 0U);
    const ChunkPlan large = ChunkPlanFor(64 * 1024 * 1024);
    EXPECT_LT(large.threads, std::max(large.parts, 1U));
}

// Stores split between two writers and put together give what one writer
// given them all in order holds: bytes, conflicts, spans.
TEST(ImageWriterTakeStores, TwoWritersPutTogetherAreOneWriter) {
    struct Store {
        std::uint32_t at;
        Bytes bytes;
    };
    const std::vector<Store> stores = {
        {0x0100, Bytes(16, 1)}, {0x0108, Bytes(16, 1)}, // rewritten, same values
        {0x0200, Bytes(70, 3)}, {0x0210, Bytes(5, 4)},  // across words; other values
        {0x0100, Bytes(3, 1)},  {0x0102, {7}},          // one byte changed
        {0xFFF0, Bytes(16, 5)}, {0x0300, Bytes(64, 6)}, // the top; one whole word
        {0x0300, Bytes(64, 6)}, {0x0340, Bytes(1, 8)},
    };
    for (std::size_t split = 0; split <= stores.size(); ++split) {
        Bytes oneImage(kImageSize, kErasedByte);
        ImageWriter one(ImageSpan(oneImage.data(), kImageSize));
        Bytes firstImage(kImageSize, kErasedByte);
        ImageWriter first(ImageSpan(firstImage.data(), kImageSize));
        Bytes laterImage(kImageSize, 0);
        ImageWriter later(ImageSpan(laterImage.data(), kImageSize));
        for (std::size_t i = 0; i < stores.size(); ++i) {
            ASSERT_TRUE(one.Store(stores[i].at, stores[i].bytes));
            ASSERT_TRUE((i < split ? first : later).Store(stores[i].at, stores[i].bytes));
        }
        first.TakeStoresOf(later);
        sMemory oneRecord;
        sMemory firstRecord;
        one.Describe(oneRecord);
        first.Describe(firstRecord);
        RecordLoadResult oneResult;
        RecordLoadResult firstResult;
        oneResult.overlap = one.Overlap();
        firstResult.overlap = first.Overlap();
        oneResult.aboveEprom = one.AboveEprom(0x8000);
        firstResult.aboveEprom = first.AboveEprom(0x8000);
        oneResult.pastEnd = one.FileSpan(0x8000);
        firstResult.pastEnd = first.FileSpan(0x8000);
        EXPECT_EQ(Described(firstResult, firstRecord), Described(oneResult, oneRecord))
            << "split after " << split;
        EXPECT_TRUE(firstImage == oneImage) << "split after " << split;
    }
}

} // namespace
} // namespace marbek
