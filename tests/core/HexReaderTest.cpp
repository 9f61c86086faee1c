#include "core/HexReader.h"

#include "ReaderFixture.h"
#include "core/Crc16.h"
#include "core/RecordLineReader.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using test::Counting;
using test::Join;

std::string Rec(std::uint8_t type, std::uint16_t address, const Bytes& data) {
    return test::HexRecordLine(type, address, data);
}

std::string Data(std::uint16_t address, const Bytes& data) {
    return Rec(HEX_DATA, address, data);
}
const std::string kEnd = ":00000001FF";

// Swaps the last digit for another valid one, so the line fails on its checksum and not on its
// digits or length.
std::string WithChecksumOff(std::string line) {
    line.back() = line.back() == '0' ? '1' : '0';
    return line;
}

class HexReader : public test::RecordReaderFixture {
  protected:
    HexReader() : RecordReaderFixture(LoadHexFile, "image.hex") {}

    // Takes the bytes from the buffer and not from the file, so gaps count with the value they
    // hold there.
    std::uint16_t SpanCrc() const {
        return Crc16Of(std::span(buffer).subspan(record.StartAddress, record.ByteCount));
    }
};

TEST_F(HexReader, OneRecordGivesItsRangeAndCrc) {
    const Bytes data = Counting(16, 0x30);
    const auto result = LoadText(Join({Data(0x0100, data), kEnd}));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(record.StartAddress, 0x0100U);
    EXPECT_EQ(record.ByteCount, 16U);
    EXPECT_EQ(record.Crc16, Crc16Of(data));
    EXPECT_EQ(At(0x0100, 16), data);
    EXPECT_EQ(record.EpromType, 6U);
    EXPECT_EQ(record.EpromSize, 65536U);
}

TEST_F(HexReader, GapsAndRepeatsDescribeTheSpanInAddressOrder) {
    // Written out of order, with a gap and a repeated record.
    const Bytes a = Counting(16, 0x00), b = Counting(16, 0x80);
    const auto result = LoadText(Join({Data(0x1000, b), Data(0x0000, a), Data(0x1000, b), kEnd}));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(record.StartAddress, 0x0000U);
    EXPECT_EQ(record.ByteCount, 0x1010U);
    EXPECT_EQ(record.Crc16, SpanCrc());
    EXPECT_EQ(At(0x0010, 1), Bytes{0xFF}); // the gap keeps the erased value
}

TEST_F(HexReader, RecordsUpToTheTopOfMemory) {
    EXPECT_EQ(LoadText(Join({Data(0xFFF0, Counting(16)), kEnd})).code, RecordResult::Ok);
    EXPECT_EQ(record.StartAddress, 0xFFF0U);
    EXPECT_EQ(record.ByteCount, 16U);

    record = sMemory{};
    buffer.assign(kImageSize, kErasedByte);
    const auto past = LoadText(Join({Data(0x0000, Counting(4)), Data(0xFFF1, Counting(16)), kEnd}));
    EXPECT_EQ(past.code, RecordResult::PastEnd);
    // The record describes what was stored before the refused record.
    EXPECT_EQ(record.StartAddress, 0U);
    EXPECT_EQ(record.ByteCount, 4U);
    EXPECT_EQ(record.Crc16, Crc16Of(Counting(4)));
    EXPECT_EQ(At(0xFFF1, 15), Bytes(15, 0xFF));
}

TEST_F(HexReader, ReadingEndsAtTheEndRecordOrAnEmptyDataRecord) {
    const std::string after = Data(0x2000, Counting(16));
    // After the end record, lines that are no data record are ignored.
    EXPECT_EQ(LoadText(Join({Data(0, Counting(16)), kEnd, "garbage", kEnd, Data(0x3000, {}),
                             Rec(HEX_LINEAR_BASE, 0, {0, 0}), ":zz"}))
                  .code,
              RecordResult::Ok);
    EXPECT_EQ(record.ByteCount, 16U);

    // Old tools end a file with a data record without bytes and may pad it
    // with junk; a record after it, though, would be dropped unseen.
    const auto padded =
        LoadText(Join({Data(0, Counting(16)), Data(0x0100, {}), "\x1A\x1A", "garbage"}));
    EXPECT_EQ(padded.code, RecordResult::Ok);
    EXPECT_TRUE(padded.ended);
    EXPECT_EQ(record.ByteCount, 16U);
    const auto dropped =
        LoadText(Join({Data(0, Counting(16)), Data(0x0100, {}), "garbage", "", after}));
    EXPECT_EQ(dropped.code, RecordResult::BadRecord);
    EXPECT_EQ(dropped.badLine, 5U);
    EXPECT_FALSE(dropped.ended);
    EXPECT_EQ(At(0x2000, 1), Bytes{0xFF});
}

// Two files joined with cat: the second one's data would be dropped unseen.
TEST_F(HexReader, DataAfterTheEndRecordIsABadRecord) {
    const std::string first = Join({Data(0, Counting(16)), kEnd});
    const std::string second =
        Join({Rec(HEX_LINEAR_BASE, 0, {0, 0}), Data(0x2000, Counting(16)), kEnd});
    for (const std::string& after : {second, Join({"note"}) + Data(0x2000, {1}) + "\n"}) {
        const auto result = LoadText(first + after);
        EXPECT_EQ(result.code, RecordResult::BadRecord);
        EXPECT_EQ(result.badLine, 4U);
        EXPECT_EQ(result.fault.kind, LoadFaultKind::DataAfterEnd);
        EXPECT_FALSE(result.ended);
        EXPECT_EQ(record.ByteCount, 16U); // what came before stays and is described
        EXPECT_EQ(At(0x2000, 1), Bytes{0xFF});
    }
    // Even a data record that is broken otherwise.
    const auto broken = LoadText(first + WithChecksumOff(Data(0x2000, {1})) + "\n");
    EXPECT_EQ(broken.badLine, 3U);
    EXPECT_EQ(broken.fault.kind, LoadFaultKind::DataAfterEnd);
}

// The flag is separate from the code: a file without an end record still loads with RECORD_OK, and
// only ended tells the two apart.
TEST_F(HexReader, EndedTellsWhetherTheEndRecordWasRead) {
    EXPECT_TRUE(LoadText(Join({Data(0, Counting(4)), kEnd})).ended);
    EXPECT_FALSE(LoadText(Join({Data(0, Counting(4))})).ended); // a writer not done yet
    EXPECT_FALSE(LoadText("").ended);
}

// What may follow a record's checksum on its line.
struct TrailerCase {
    const char* name;
    std::string after;
    bool good;
};

void PrintTo(const TrailerCase& c, std::ostream* out) {
    *out << c.name;
}

class HexTrailers : public HexReader, public testing::WithParamInterface<TrailerCase> {};

TEST_P(HexTrailers, OnlyBlanksAndCtrlZFollowAChecksum) {
    const auto result =
        LoadText(Join({Data(0, Counting(4)), Data(4, Counting(4)) + GetParam().after, kEnd}));
    if (GetParam().good) {
        EXPECT_EQ(result.code, RecordResult::Ok);
        EXPECT_EQ(record.ByteCount, 8U);
    } else {
        EXPECT_EQ(result.code, RecordResult::BadRecord);
        EXPECT_EQ(result.badLine, 2U);
    }
}

// The rows with 5000 blanks are longer than the line reader keeps. What lies beyond the kept part
// must still be looked at, or the z at the end would go unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexTrailers,
    testing::Values(TrailerCase{"Blanks", "  \t ", true}, TrailerCase{"CtrlZ", "\x1A", true},
                    TrailerCase{"BlanksThousands", std::string(5000, ' '), true},
                    TrailerCase{"Letter", "z", false},
                    TrailerCase{"Comment", "  ; version 2", false},
                    TrailerCase{"JoinedRecord", Data(8, Counting(4)), false},
                    TrailerCase{"BlankThenRecord", " " + Data(8, Counting(4)), false},
                    TrailerCase{"JunkAfterLongBlanks", std::string(5000, ' ') + "z", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexReader, RecordsJoinedOnOneLineAreABadRecord) {
    // 65 records of 16 bytes on one line: longer than the line reader keeps,
    // so all but the first would be lost if what follows a checksum were ignored.
    std::string joined;
    for (std::uint16_t i = 0; i < 65; ++i) {
        joined += Data(static_cast<std::uint16_t>(i * 16), Counting(16));
    }
    const auto result = LoadText(Join({joined, kEnd}));
    EXPECT_EQ(result.code, RecordResult::BadRecord);
    EXPECT_EQ(result.badLine, 1U);
}

TEST_F(HexReader, BytesWrittenTwiceWithDifferentValuesAreFound) {
    // Same values again: no finding.
    EXPECT_EQ(LoadText(Join({Data(0, Counting(16)), Data(0, Counting(16)), kEnd})).overlap.bytes,
              0U);

    // A patch record over a version byte and a second section over the first:
    // the last value stays, and the lowest conflicting address is named.
    const auto result =
        LoadText(Join({Data(0x0100, Counting(16)), Data(0x0010, Counting(8)),
                       Data(0x0108, Bytes{0xEE, 0x09}), Data(0x0010, Counting(8, 1)), kEnd}));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(result.overlap.bytes, 9U); // 0x0010..0x0017 and 0x0108 (0x0109 holds 9 already)
    EXPECT_EQ(result.overlap.first, 0x0010U);
    EXPECT_EQ(result.overlap.runs, (std::vector<AddressRange>{{0x0010, 0x0017}, {0x0108, 0x0108}}));
    EXPECT_EQ(At(0x0108, 2), (Bytes{0xEE, 0x09}));
    EXPECT_EQ(At(0x0010, 1), Bytes{1});
}

TEST_F(HexReader, DataAboveTheEpromIsFoundWithoutChangingTheResult) {
    constexpr int k27256 = 4;
    const auto high =
        LoadText(Join({Data(0x8000, Counting(16)), Data(0xFFF0, Counting(16)), kEnd}), k27256);
    EXPECT_EQ(high.code, RecordResult::Ok); // the span 0x8000-0xFFFF is exactly 32 KB: it fits
    ASSERT_TRUE(high.aboveEprom.any);
    EXPECT_EQ(high.aboveEprom.first, 0x8000U);
    EXPECT_EQ(high.aboveEprom.last, 0xFFFFU);

    // A span that fits the capacity but lies above it: result 3, and found.
    const auto shifted = LoadText(Join({Data(0x8000, Counting(16)), kEnd}), k27256);
    EXPECT_EQ(shifted.code, RecordResult::Ok);
    EXPECT_EQ(shifted.aboveEprom.first, 0x8000U);
    EXPECT_EQ(shifted.aboveEprom.last, 0x800FU);

    // The first written byte above is named, not the first of a gap.
    const auto gap =
        LoadText(Join({Data(0x7FF0, Counting(16)), Data(0x9000, Counting(4)), kEnd}), k27256);
    EXPECT_EQ(gap.aboveEprom.first, 0x9000U);
    EXPECT_EQ(gap.aboveEprom.last, 0x9003U);

    EXPECT_FALSE(LoadText(Join({Data(0x7FF0, Counting(16)), kEnd}), k27256).aboveEprom.any);
    EXPECT_FALSE(LoadText(Join({Data(0x8000, Counting(16)), kEnd}), -1).aboveEprom.any); // no type
}

TEST_F(HexReader, FileWithoutEndRecordKeepsItsData) {
    EXPECT_EQ(LoadText(Data(0x0200, Counting(8))).code,
              RecordResult::Ok); // not even a final line feed
    EXPECT_EQ(record.StartAddress, 0x0200U);
    EXPECT_EQ(record.ByteCount, 8U);
}

TEST_F(HexReader, LowerCaseDigitsAndAllLineEnds) {
    std::string lower = Data(0x0100, Counting(16, 0xA0));
    for (auto& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        record = sMemory{};
        const auto result = LoadText(Join({lower, Data(0x0110, Counting(16)), kEnd}, end));
        EXPECT_EQ(result.code, RecordResult::Ok) << "line end " << int(end.back());
        EXPECT_EQ(record.ByteCount, 32U);
    }
}

TEST_F(HexReader, BlankLinesAreSkipped) {
    const auto result =
        LoadText(Join({"", Data(0, Counting(4)), " \t", "\r", Data(4, Counting(4)), kEnd}));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(record.ByteCount, 8U);
}

struct BadLineCase {
    const char* name;
    std::string line;
    LoadFaultKind fault;
};

void PrintTo(const BadLineCase& c, std::ostream* out) {
    *out << c.name;
}

class HexBadLines : public HexReader, public testing::WithParamInterface<BadLineCase> {};

TEST_P(HexBadLines, EndReadingWithResult6AndTheLineNumber) {
    const Bytes first = Counting(16);
    const auto result =
        LoadText(Join({Data(0x0040, first), "", GetParam().line, Data(0x3000, first), kEnd}));
    EXPECT_EQ(result.code, RecordResult::BadRecord);
    EXPECT_EQ(result.badLine, 3U);
    EXPECT_EQ(result.fault.kind, GetParam().fault);
    // What was stored before the bad line stays and is described.
    EXPECT_EQ(record.StartAddress, 0x0040U);
    EXPECT_EQ(record.ByteCount, 16U);
    EXPECT_EQ(record.Crc16, Crc16Of(first));
    EXPECT_EQ(At(0x3000, 1), Bytes{0xFF});
}

// The row with the plus sign matters because common number parsers accept "+0" as a number. Four
// data bytes need 19 characters, so the rows with 15 and 17 fail on their length. A blank before
// the colon is refused, although blank lines are skipped. In the last row the text is split after
// FF because the escape would otherwise swallow the digits that follow.
INSTANTIATE_TEST_SUITE_P(
    Lines, HexBadLines,
    testing::Values(
        BadLineCase{"NoColon", Data(0x10, Counting(4)).substr(1), LoadFaultKind::NotARecord},
        BadLineCase{"LeadingBlank", " " + Data(0x10, Counting(4)), LoadFaultKind::NotARecord},
        BadLineCase{"NotHex", ":04001000G0010203E6", LoadFaultKind::NotHexadecimal},
        BadLineCase{"SignInField", ":04001000+0010203E6", LoadFaultKind::NotHexadecimal},
        BadLineCase{"TooShort", Data(0x10, Counting(4)).substr(0, 15), LoadFaultKind::Length},
        BadLineCase{"NoChecksum", ":0400100000010203", LoadFaultKind::Length},
        BadLineCase{"WrongChecksum", WithChecksumOff(Data(0x10, Counting(4))),
                    LoadFaultKind::Checksum},
        BadLineCase{"Type06", Rec(0x06, 0, {0, 0}), LoadFaultKind::RecordType},
        BadLineCase{"SegmentBaseCount1", Rec(HEX_SEGMENT_BASE, 0, {0x10}),
                    LoadFaultKind::LengthForType},
        BadLineCase{"LinearBaseCount3", Rec(HEX_LINEAR_BASE, 0, {0, 0, 0}),
                    LoadFaultKind::LengthForType},
        BadLineCase{"ByteFF", std::string(":\xFF") + "4001000", LoadFaultKind::NotHexadecimal}),
    [](const auto& info) { return std::string(info.param.name); });

// What a bad record's line says is wrong: the numbers it names.
TEST_F(HexReader, FaultsNameTheirNumbers) {
    struct Case {
        std::string line;
        LoadFault fault;
    };
    // The first number is what the line holds, the last what was expected or found. In the first
    // case the bytes add up to 0x1E, so the checksum should be 0xE2 and not 0xE3. A count of 4
    // calls for 8 more bytes: two of address, one type, four data and one checksum; the second
    // line has 7 of them. The G is the tenth character, with the colon as the first. A line that
    // ends inside its count has no numbers to name.
    const Case cases[] = {
        {":0400100001020304E3", {LoadFaultKind::Checksum, 0xE3, 0, 0xE2}},
        {":0400100001020304", {LoadFaultKind::Length, 4, 8, 7}},
        {":04", {LoadFaultKind::Length, 4, 8, 0}},
        {":0", {LoadFaultKind::LineCut}},
        {":04001000G0010203E6", {LoadFaultKind::NotHexadecimal, 10, 0, 'G'}},
        {":00000007F9", {LoadFaultKind::RecordType, 7}},
        {Rec(HEX_LINEAR_BASE, 0, {0}), {LoadFaultKind::LengthForType, 1, 2}},
        {Data(0x10, Counting(4)) + ";", {LoadFaultKind::TextAfterRecord}},
    };
    for (const Case& c : cases) {
        test::ExpectFault(LoadText(c.line + "\n").fault, c.fault, c.line);
    }
}

TEST_F(HexReader, BaseAddressRecordsMoveLaterData) {
    // Segment base 0x0100 * 16 = 0x1000; linear base 0 brings data back to 0.
    const auto result =
        LoadText(Join({Rec(HEX_SEGMENT_BASE, 0, {0x01, 0x00}), Data(0x0020, Counting(4)),
                       Rec(HEX_LINEAR_BASE, 0, {0x00, 0x00}), Data(0x0010, Counting(4, 9)),
                       Rec(HEX_LINEAR_START, 0, {0, 0, 0x12, 0x34}),
                       Rec(HEX_SEGMENT_START, 0, {0, 0, 0x12, 0x34}), kEnd}));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(At(0x1020, 4), Counting(4));
    EXPECT_EQ(At(0x0010, 4), Counting(4, 9));
    EXPECT_EQ(record.StartAddress, 0x0010U);
    EXPECT_EQ(record.ByteCount, 0x1014U);
}

TEST_F(HexReader, BaseAboveTheImageGivesResult2) {
    EXPECT_EQ(
        LoadText(Join({Rec(HEX_LINEAR_BASE, 0, {0x00, 0x01}), Data(0, Counting(4)), kEnd})).code,
        RecordResult::PastEnd);
    EXPECT_EQ(
        LoadText(Join({Rec(HEX_SEGMENT_BASE, 0, {0xF0, 0x00}), Data(0xFFFE, Counting(2)), kEnd}))
            .code,
        RecordResult::PastEnd);
    EXPECT_EQ(buffer, Bytes(kImageSize, 0xFF));
}

// In a segment (type 02) a record's address wraps within the segment's
// 64 KB, as the format has it and srec_cat reads it: F000:FFF8 with 16 bytes
// puts bytes 8 to 15 at 0xF0000, never at 0x100000. A linear base (type 04)
// does not wrap.
TEST_F(HexReader, SegmentRecordsWrapWithinTheirSegment) {
    const std::string wrapping =
        Join({Rec(HEX_SEGMENT_BASE, 0, {0xF0, 0x00}), Data(0xFFF8, Counting(16)), kEnd});
    record.BaseAddress = 0xF0000;
    EXPECT_EQ(LoadText(wrapping).code, RecordResult::Ok);
    EXPECT_EQ(At(0xFFF8, 8), Counting(8));
    EXPECT_EQ(At(0x0000, 8), Counting(8, 8));
    EXPECT_EQ(record.ByteCount, kImageSize);

    // srec_cat reads the file the same way: its linear rewrite loads alike.
    const std::string linear = dir.File("linear.hex");
    const auto made = test::RunCommand("srec_cat " + test::ShellQuote(dir.File("image.hex")) +
                                       " -intel -o " + test::ShellQuote(linear) + " -intel");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Bytes wrapped = buffer;
    std::fill(buffer.begin(), buffer.end(), kErasedByte);
    EXPECT_EQ(LoadPath(linear).code, RecordResult::Ok);
    EXPECT_EQ(buffer, wrapped);

    // A 2716 at 0xFFFF8 holds the first 8 bytes only: the rest lies at 0xF0000.
    record.BaseAddress = 0xFFFF8;
    const RecordLoadResult onA2716 = LoadText(wrapping, 0);
    EXPECT_EQ(onA2716.code, RecordResult::OutsideBase);
    EXPECT_EQ(onA2716.outside.first, 0xF0000U);
    EXPECT_EQ(onA2716.outside.last, 0xF0007U);

    // Segment 0 without a base wraps to address 0; a linear base runs on past 0xFFFF.
    record.BaseAddress.reset();
    std::fill(buffer.begin(), buffer.end(), kErasedByte);
    EXPECT_EQ(
        LoadText(Join({Rec(HEX_SEGMENT_BASE, 0, {0, 0}), Data(0xFFF8, Counting(16)), kEnd})).code,
        RecordResult::Ok);
    EXPECT_EQ(At(0x0000, 8), Counting(8, 8));
    EXPECT_EQ(
        LoadText(Join({Rec(HEX_LINEAR_BASE, 0, {0, 0}), Data(0xFFF8, Counting(16)), kEnd})).code,
        RecordResult::PastEnd);
}

TEST_F(HexReader, CapacityComparesTheSpan) {
    struct Case {
        int index;
        std::string text;
        RecordResult code;
    };
    const Bytes full(2048, 0x55);
    std::string exact, over;
    for (std::uint16_t a = 0; a < 2048; a += 32) {
        exact += Data(a, Bytes(32, 0x55)) + "\n";
    }
    over = exact + Data(2048, {0x01}) + "\n";
    const Case cases[] = {
        {0, exact, RecordResult::Ok},
        {0, over, RecordResult::OverCapacity},
        {0, Join({Data(0, Counting(16)), Data(0x7F0, Counting(16))}), RecordResult::Ok},
        {0, Join({Data(0, Counting(16)), Data(0x7F1, Counting(16))}), RecordResult::OverCapacity},
        {-1, Join({Data(0, {0x01})}), RecordResult::OverCapacity},
        {5, over, RecordResult::Ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadText(c.text, c.index).code, c.code) << c.index << "\n"
                                                          << c.text.substr(0, 60);
    }
}

TEST_F(HexReader, LongestRecordAndLongLines) {
    const Bytes data = test::RandomBytes(7, 255);
    const std::string longest = Data(0x0100, data);
    ASSERT_EQ(longest.size(), kMaxHexRecordChars);
    EXPECT_EQ(LoadText(Join({longest, kEnd})).code, RecordResult::Ok);
    EXPECT_EQ(At(0x0100, 255), data);

    // Blanks after the checksum are ignored, however many.
    EXPECT_EQ(LoadText(Join({Data(0, Counting(4)) + std::string(100000, ' '), kEnd})).code,
              RecordResult::Ok);
    // A line of a megabyte without a line feed is a bad record, read in bounded memory.
    EXPECT_EQ(LoadText(":FF" + std::string(1 << 20, '0')).code, RecordResult::BadRecord);
}

// Records of every length, which the decoder takes in pieces of 16, eight,
// four and one byte and in one pass with the header and the checksum.
std::string RecordOfLength(std::size_t count) {
    return Data(static_cast<std::uint16_t>(count * 256),
                Counting(count, static_cast<std::uint8_t>(count)));
}

TEST_F(HexReader, EveryRecordLengthLoadsItsBytes) {
    std::vector<std::string> lines;
    for (std::size_t count = 1; count <= 255; ++count) {
        lines.push_back(RecordOfLength(count));
        const auto parsed = ParseHexRecord(lines.back());
        ASSERT_TRUE(parsed) << count;
        EXPECT_EQ(parsed->count, count);
        EXPECT_EQ(parsed->address, count * 256);
        EXPECT_EQ(parsed->type, HEX_DATA);
        EXPECT_TRUE(std::equal(parsed->data.begin(),
                               parsed->data.begin() + static_cast<std::ptrdiff_t>(count),
                               Counting(count, static_cast<std::uint8_t>(count)).begin()))
            << count;
    }
    ASSERT_EQ(LoadText(Join(lines) + kEnd).code, RecordResult::Ok);
    for (std::size_t count = 1; count <= 255; ++count) {
        EXPECT_EQ(At(count * 256, count), Counting(count, static_cast<std::uint8_t>(count)))
            << count;
    }
    const auto empty = ParseHexRecord(RecordOfLength(0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count, 0U);
}

// A character that is not a digit in each place of a record of each length
// makes it no record; those next to the digits and letters, and with the top
// bit set, catch a range test off by one or a compare that is not signed.
TEST_F(HexReader, EveryPlaceOfEveryLengthRefusesACharacterThatIsNoDigit) {
    const std::string notDigits = "/:@G`g \x80\xB0\xC1\xFF";
    for (std::size_t count = 0; count <= 255; ++count) {
        const std::string line = RecordOfLength(count);
        for (std::size_t place = 0; place < line.size(); ++place) {
            for (const char c : notDigits) {
                std::string changed = line;
                changed[place] = c;
                if (changed == line) {
                    continue; // the ":" in its place
                }
                ASSERT_FALSE(ParseHexRecord(changed))
                    << count << " bytes, character " << int(c) << " in column " << place + 1;
            }
        }
        ASSERT_FALSE(ParseHexRecord(WithChecksumOff(line))) << count;
    }
}

// The faults of such lines through a load, for the lengths around each
// piece the decoder takes: the column of the character and the character,
// or for the ":" that the line is no record; a wrong checksum of every
// length names the checksum and what the bytes give.
TEST_F(HexReader, EveryPlaceOfARecordNamesTheColumnOfItsBadCharacter) {
    for (const std::size_t count :
         {0, 1, 3, 4, 7, 8, 9, 11, 12, 15, 16, 17, 23, 24, 31, 32, 33, 63, 64, 255}) {
        const std::string line = RecordOfLength(count);
        for (std::size_t place = 0; place < line.size(); ++place) {
            // Both kinds of bad character in turn: one below the letters,
            // one with the top bit set.
            const char c = place % 2 == 0 ? 'G' : '\x80';
            std::string changed = line;
            changed[place] = c;
            const auto where = std::to_string(count) + " bytes, column " +
                               std::to_string(place + 1) + ", character " +
                               std::to_string(static_cast<unsigned char>(c));
            const auto result = LoadText(Join({changed, kEnd}));
            ASSERT_EQ(result.code, RecordResult::BadRecord) << where;
            ASSERT_EQ(result.badLine, 1U) << where;
            test::ExpectFault(result.fault,
                              place == 0 ? LoadFault{LoadFaultKind::NotARecord}
                                         : LoadFault{LoadFaultKind::NotHexadecimal, place + 1, 0,
                                                     static_cast<unsigned char>(c)},
                              where);
        }
    }
    for (std::size_t count = 0; count <= 255; ++count) {
        const std::string line = RecordOfLength(count);
        const auto stated =
            static_cast<std::uint64_t>(HexByteAt(WithChecksumOff(line), line.size() - 2));
        const auto given = static_cast<std::uint64_t>(HexByteAt(line, line.size() - 2));
        test::ExpectFault(LoadText(Join({WithChecksumOff(line), kEnd})).fault,
                          {LoadFaultKind::Checksum, stated, 0, given}, std::to_string(count));
    }
}

// Plain data records are taken a bufferful at a time, and a line that is
// not one goes to the record rules alone: at the end of the line reader's
// buffer, where the records taken so stop for the next read, each kind of
// other line must end the load, or not, as it would anywhere, with its line
// number counted across both.
struct EdgeLine {
    const char* name;
    std::string (*line)(const std::string& plain);
    const char* terminator;
    RecordResult code;            // the load's result
    LoadFaultKind fault;          // None: the file's last line, junk, is the bad one
    int stop;                     // 1: this line and those after it store nothing (past the image)
    std::uint32_t extraLines = 0; // lines the case adds
};

void PrintTo(const EdgeLine& c, std::ostream* out) {
    *out << c.name;
}

class HexLinesAtTheBufferEdge : public HexReader, public testing::WithParamInterface<EdgeLine> {};

TEST_P(HexLinesAtTheBufferEdge, EndTheLoadAsAnywhereElse) {
    const EdgeLine& c = GetParam();
    constexpr std::size_t kRecords = 1600; // 44 characters each: past the first buffer
    const auto data = [](std::size_t i) { return Counting(16, static_cast<std::uint8_t>(i)); };
    // A blank line in front of the records shifts the buffer's end across
    // the characters of the line there; the case's line lies two and one
    // lines before it (among the records taken many at a time), on it (read
    // alone) or after it (in the buffer's second filling).
    for (std::size_t shift = 0; shift < 44; shift += shift < 40 ? 4 : 1) {
        for (const int offset : {-2, -1, 0, 1}) {
            std::string text(shift, ' ');
            text += "\n";
            std::size_t edgeLine = 0; // the record line the buffer's end falls in (from 0)
            for (std::size_t i = 0; edgeLine == 0; ++i) {
                if (text.size() + (i + 1) * 44 > RecordLineReader::kBufferBytes) {
                    edgeLine = i;
                }
            }
            const std::size_t caseLine = edgeLine + static_cast<std::size_t>(offset + 2) - 2;
            for (std::size_t i = 0; i < kRecords; ++i) {
                const std::string plain = Data(static_cast<std::uint16_t>(i * 16), data(i));
                text += i == caseLine ? c.line(plain) + c.terminator : plain + "\n";
            }
            text += "junk\n";
            const std::string where = std::string(c.name) + ", shift " + std::to_string(shift) +
                                      ", line " + std::to_string(offset) + " from the edge";
            std::fill(buffer.begin(), buffer.end(), kErasedByte);
            const auto result = LoadText(text);
            ASSERT_EQ(result.code, c.code) << where;
            const auto lineOfCase = static_cast<std::uint32_t>(caseLine) + 2;
            if (c.code == RecordResult::BadRecord) {
                ASSERT_EQ(result.fault.kind,
                          c.fault == LoadFaultKind::None ? LoadFaultKind::NotARecord : c.fault)
                    << where;
                const std::uint32_t badLine =
                    c.fault == LoadFaultKind::None           ? kRecords + 2 + c.extraLines
                    : c.fault == LoadFaultKind::DataAfterEnd ? lineOfCase + 1
                                                             : lineOfCase;
                ASSERT_EQ(result.badLine, badLine) << where;
            }
            for (std::size_t i = 0; i < kRecords; ++i) {
                const bool stored = i < caseLine || (c.stop == 0 && c.fault == LoadFaultKind::None);
                ASSERT_EQ(At(i * 16, 16), stored ? data(i) : Bytes(16, kErasedByte))
                    << where << ", record " << i;
            }
            if (c.code == RecordResult::PastEnd) {
                ASSERT_EQ(result.pastEnd.first, 0U) << where;
                ASSERT_EQ(result.pastEnd.last, 0xFFF8U + 15) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    HexReader, HexLinesAtTheBufferEdge,
    testing::Values(
        EdgeLine{"Lf", [](const std::string& l) { return l; }, "\n", RecordResult::BadRecord,
                 LoadFaultKind::None, 0},
        EdgeLine{"CrLf", [](const std::string& l) { return l; }, "\r\n", RecordResult::BadRecord,
                 LoadFaultKind::None, 0},
        EdgeLine{"CrOnly", [](const std::string& l) { return l; }, "\r", RecordResult::BadRecord,
                 LoadFaultKind::None, 0},
        EdgeLine{"BlankAfterChecksum", [](const std::string& l) { return l + " \t"; }, "\n",
                 RecordResult::BadRecord, LoadFaultKind::None, 0},
        EdgeLine{"LinearBaseZeroBefore",
                 [](const std::string& l) {
                     return Rec(HEX_LINEAR_BASE, 0, {0, 0}) + "\n" + l;
                 },
                 "\n", RecordResult::BadRecord, LoadFaultKind::None, 0, 1},
        EdgeLine{"BadCharacter",
                 [](const std::string& l) { return l.substr(0, 20) + "G" + l.substr(21); }, "\n",
                 RecordResult::BadRecord, LoadFaultKind::NotHexadecimal, 0},
        EdgeLine{"WrongChecksum", [](const std::string& l) { return WithChecksumOff(l); }, "\n",
                 RecordResult::BadRecord, LoadFaultKind::Checksum, 0},
        EdgeLine{"TextAfterChecksum", [](const std::string& l) { return l + "x"; }, "\n",
                 RecordResult::BadRecord, LoadFaultKind::TextAfterRecord, 0},
        EdgeLine{"EndRecord", [](const std::string&) { return kEnd; }, "\n",
                 RecordResult::BadRecord, LoadFaultKind::DataAfterEnd, 0},
        EdgeLine{"PastTheImage", [](const std::string&) { return Data(0xFFF8, Counting(16)); },
                 "\n", RecordResult::PastEnd, LoadFaultKind::None, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexReader, RecordBehindLongBlanksIsABadLine) {
    const std::string blanks(3000, ' ');
    EXPECT_EQ(LoadText(Join({blanks, Data(0, Counting(4)), blanks, kEnd})).code, RecordResult::Ok);
    EXPECT_EQ(record.ByteCount, 4U);
    const auto hidden =
        LoadText(Join({Data(0, Counting(4)), blanks + Data(0x100, Counting(4)), kEnd}));
    EXPECT_EQ(hidden.code, RecordResult::BadRecord);
    EXPECT_EQ(hidden.badLine, 2U);
}

TEST_F(HexReader, EmptyFileHasNoData) {
    record.StartAddress = 0x1234;
    record.ByteCount = 99;
    EXPECT_EQ(LoadText("").code, RecordResult::NoData);
    EXPECT_EQ(record.StartAddress, 0U);
    EXPECT_EQ(record.ByteCount, 0U);
    EXPECT_EQ(record.Crc16, 0U);
    EXPECT_EQ(LoadText(kEnd + "\n").code, RecordResult::NoData);
}

TEST_F(HexReader, UnopenableFilesGiveResult4AndChangeNothingElse) {
    record.StartAddress = 0x1234;
    record.ByteCount = 99;
    record.Crc16 = 0x5555;
    const std::string paths[] = {dir.File("missing.hex"), dir.Path().string()};
    for (const auto& path : paths) {
        EXPECT_EQ(LoadPath(path, 2).code, RecordResult::NotOpen) << path;
        EXPECT_EQ(record.Crc16, 0U);
        EXPECT_EQ(record.EpromType, 3U);
        EXPECT_EQ(record.StartAddress, 0x1234U);
        EXPECT_EQ(record.ByteCount, 99U);
    }
    EXPECT_EQ(buffer, Bytes(kImageSize, 0xFF));
}

} // namespace
} // namespace marbek
