// The Motorola S-record reader: files written by srec_cat and objcopy loaded
// back to their source, every result code, and the record rules line by line.
#include "core/SrecReader.h"

#include "ReaderFixture.h"
#include "core/Crc16.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using test::Counting;
using test::Join;
using test::ShellQuote;

// Formats an address for the command lines of the peer tools, which take the 0x prefix as
// hexadecimal.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// One record line of type S<type> with a correct checksum, upper-case,
// without a line end: the address takes the bytes its type gives it.
std::string Srec(int type, std::uint32_t address, const Bytes& data = {}) {
    // Indexed by the record type, so type must be 0 to 9. S4 has no defined address and gets no
    // bytes.
    static constexpr int kAddressBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    Bytes bytes;
    for (int i = kAddressBytes[type] - 1; i >= 0; --i) {
        // The most significant byte goes first, and address bits above the type's width are
        // dropped.
        bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The count byte covers address, data and the checksum itself, hence the + 1. It is also part
    // of the checksum, so the sum starts from it. At most 255 fits: an S3 record can carry 250
    // data bytes before the count would wrap.
    unsigned sum = static_cast<unsigned>(bytes.size() + 1);
    std::string line = "S" + std::to_string(type) + test::HexByte(static_cast<std::uint8_t>(sum));
    for (const auto b : bytes) {
        line += test::HexByte(b);
        sum += b;
    }
    // The checksum is the ones' complement of the low byte of the sum. For S1 at 0x0010 with data
    // 00 01 02 03 the sum is 07 + 10 + 06 = 1D, which gives E2 and the line S107001000010203E2.
    return line + test::HexByte(static_cast<std::uint8_t>(~sum));
}

const std::string kHeader = Srec(0, 0, {'r', 'o', 'm'});
const std::string kEnd = Srec(9, 0);

// Changes the last digit to another valid hexadecimal digit, so that the checksum is the one thing
// wrong with the line: S9030000FC becomes S9030000F0. The line must not be empty.
std::string WithChecksumOff(std::string line) {
    line.back() = line.back() == '0' ? '1' : '0';
    return line;
}

class SrecReader : public test::RecordReaderFixture {
  protected:
    SrecReader() : RecordReaderFixture(LoadSrecFile, "image.s19") {}

    // The record describes the span it names, with the CRC of the buffer there.
    void ExpectSpan(std::uint32_t start, std::uint32_t count) const {
        EXPECT_EQ(record.StartAddress, start);
        EXPECT_EQ(record.ByteCount, count);
        // The CRC is computed afresh from the buffer, so this shows that record and buffer agree,
        // not that the right bytes were loaded. Tests that care about the contents compare them
        // separately. With a count of 0 it expects the CRC of an empty span.
        EXPECT_EQ(record.Crc16, Crc16Of(std::span(buffer).subspan(start, count)));
    }
};

// --- files written by peer tools -------------------------------------------

struct PeerTool {
    // Also selects the program: PeerCommand runs srec_cat for names that start with srec_cat, and
    // objcopy for the others.
    const char* name;
    const char* extension;
    std::string arguments; // how the tool writes `in` (a binary placed at START) to `out`
};

struct PeerImage {
    std::uint32_t seed;
    std::uint32_t start;
    std::size_t size;
};

void PrintTo(const PeerTool& tool, std::ostream* out) {
    *out << tool.name;
}
void PrintTo(const PeerImage& image, std::ostream* out) {
    *out << image.size << " bytes at " << image.start;
}

// The tool's arguments are appended straight after the format option, so a non-empty value has to
// begin with a blank.
std::string PeerCommand(const PeerTool& tool, const std::string& bin, const std::string& out,
                        std::uint32_t start) {
    if (std::string(tool.name).starts_with("srec_cat")) {
        return "srec_cat " + ShellQuote(bin) + " -binary -offset " + Hex(start) + " -o " +
               ShellQuote(out) + " -motorola" + tool.arguments;
    }
    return "objcopy -I binary -O srec" + tool.arguments + " --change-addresses " + Hex(start) +
           " " + ShellQuote(bin) + " " + ShellQuote(out);
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class PeerSrecFiles : public SrecReader,
                      public testing::WithParamInterface<std::tuple<PeerTool, PeerImage>> {};

TEST_P(PeerSrecFiles, LoadToTheSourceBytes) {
    const auto& [tool, image] = GetParam();
    const Bytes source = test::RandomBytes(image.seed, image.size);
    const std::string bin = dir.File("source.bin");
    const std::string srec = dir.File(std::string("peer") + tool.extension);
    test::WriteBytes(bin, source);
    const auto made = test::RunCommand(PeerCommand(tool, bin, srec, image.start));
    ASSERT_EQ(made.exitCode, 0) << made.err;

    EXPECT_EQ(LoadPath(srec).code, RecordResult::Ok);
    EXPECT_EQ(record.StartAddress, image.start);
    EXPECT_EQ(record.ByteCount, image.size);
    EXPECT_EQ(record.Crc16, Crc16Of(source));
    Bytes expected(kImageSize, kErasedByte);
    std::copy(source.begin(), source.end(), expected.begin() + image.start);
    EXPECT_EQ(buffer, expected);
}

// Between them the tools write data with 2, 3 and 4 address bytes (S1, S2 and S3), so the same
// images pass through each address width. The image at 0xFED4 ends on the last byte of the buffer.
INSTANTIATE_TEST_SUITE_P(
    RandomImages, PeerSrecFiles,
    testing::Combine(testing::Values(PeerTool{"srec_cat_S19", ".s19", ""},
                                     PeerTool{"srec_cat_S28", ".s28", " -address-length=3"},
                                     PeerTool{"srec_cat_S37", ".s37", " -address-length=4"},
                                     PeerTool{"objcopy_S37", ".srec", " --srec-forceS3"}),
                     testing::Values(PeerImage{11, 0x0000, 1}, PeerImage{12, 0x1234, 100},
                                     PeerImage{13, 0x8000, 4096}, PeerImage{14, 0xFED4, 300},
                                     PeerImage{15, 0x0000, 65536})),
    [](const auto& info) {
        const auto& image = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(image.size) +
               "_at_" + std::to_string(image.start);
    });

// --- result codes ----------------------------------------------------------

struct ResultCase {
    const char* name;
    std::string text;
    int epromIndex;
    RecordResult code;
    std::uint32_t start; // the span the record describes afterwards
    std::uint32_t count;
};

void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << c.name;
}

class SrecResults : public SrecReader, public testing::WithParamInterface<ResultCase> {};

TEST_P(SrecResults, CodeAndDescribedSpan) {
    const ResultCase& c = GetParam();
    // A load without data must overwrite these with 0 and 0, as the EmptyFile case expects.
    record.StartAddress = 0x1234; // stale values from an earlier load
    record.ByteCount = 99;
    const RecordLoadResult result = LoadText(c.text, c.epromIndex);
    EXPECT_EQ(result.code, c.code);
    // Only a malformed record names a line. Too much data, or data past the top, is reported by
    // the code alone.
    EXPECT_EQ(result.badLine, 0U);
    ExpectSpan(c.start, c.count);
}

// 64 records of 32 bytes fill the 2048 bytes exactly. The text ends with a line end, so a case can
// append one more record to it.
std::string FullSpanOf2716() {
    std::vector<std::string> lines;
    for (std::uint16_t a = 0; a < 2048; a += 32) {
        lines.push_back(Srec(1, a, Bytes(32, 0x55)));
    }
    return Join(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SrecResults,
    testing::Values(ResultCase{"EmptyFile", "", 5, RecordResult::NoData, 0, 0},
                    ResultCase{"HeaderAndEndOnly", Join({kHeader, Srec(5, 0), kEnd}), 5,
                               RecordResult::NoData, 0, 0},
                    ResultCase{"DataRecordWithoutBytes", Join({Srec(1, 0x0100)}), 5,
                               RecordResult::NoData, 0, 0},
                    ResultCase{"S1Data", Join({kHeader, Srec(1, 0x0100, Counting(16)), kEnd}), 5,
                               RecordResult::Ok, 0x0100, 16},
                    ResultCase{"S2AndS3AtTheTop",
                               Join({Srec(2, 0x00FFF0, Counting(8)),
                                     Srec(3, 0x0000FFF8, Counting(8)), Srec(8, 0)}),
                               5, RecordResult::Ok, 0xFFF0, 16},
                    ResultCase{"ExactlyA2716", FullSpanOf2716(), 0, RecordResult::Ok, 0, 2048},
                    ResultCase{"OneByteOverA2716", FullSpanOf2716() + Srec(1, 2048, {1}) + "\n", 0,
                               RecordResult::OverCapacity, 0, 2049},
                    ResultCase{"NoEpromTypeHoldsNothing", Join({Srec(1, 0, {1})}), -1,
                               RecordResult::OverCapacity, 0, 1},
                    // Past 0xFFFF: reading stops, the record describes what came before.
                    ResultCase{"S1PastTheTop",
                               Join({Srec(1, 0, Counting(4)), Srec(1, 0xFFF1, Counting(16)),
                                     Srec(1, 0x10, Counting(4))}),
                               5, RecordResult::PastEnd, 0, 4},
                    ResultCase{"S2Above64K",
                               Join({Srec(1, 0, Counting(4)), Srec(2, 0x010000, {1}), kEnd}), 5,
                               RecordResult::PastEnd, 0, 4},
                    ResultCase{"S3AtTheTopOf32Bits", Join({Srec(3, 0xFFFFFFFF, Counting(4))}), 5,
                               RecordResult::PastEnd, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SrecReader, PastTheTopStoresNothingOfThatRecord) {
    ASSERT_EQ(LoadText(Join({Srec(1, 0xFFF1, Counting(16))})).code, RecordResult::PastEnd);
    EXPECT_EQ(buffer, Bytes(kImageSize, kErasedByte));
}

TEST_F(SrecReader, UnopenableFilesGiveResult4AndChangeNothingElse) {
    record.StartAddress = 0x1234;
    record.ByteCount = 99;
    record.Crc16 = 0x5555;
    for (const auto& path : {dir.File("missing.s19"), dir.Path().string()}) {
        EXPECT_EQ(LoadPath(path, 2).code, RecordResult::NotOpen) << path;
        EXPECT_EQ(record.Crc16, 0U);
        EXPECT_EQ(record.EpromType, 3U);
        EXPECT_EQ(record.StartAddress, 0x1234U);
        EXPECT_EQ(record.ByteCount, 99U);
    }
    EXPECT_EQ(buffer, Bytes(kImageSize, kErasedByte));
}

// --- malformed lines -------------------------------------------------------

struct BadLineCase {
    const char* name;
    std::string line;
    LoadFaultKind fault;
};

void PrintTo(const BadLineCase& c, std::ostream* out) {
    *out << c.name;
}

class SrecBadLines : public SrecReader, public testing::WithParamInterface<BadLineCase> {};

TEST_P(SrecBadLines, EndReadingWithResult6AndTheLineNumber) {
    const Bytes first = Counting(16);
    const auto result =
        LoadText(Join({Srec(1, 0x0040, first), "", GetParam().line, Srec(1, 0x3000, first), kEnd}));
    EXPECT_EQ(result.code, RecordResult::BadRecord);
    EXPECT_EQ(result.badLine, 3U);
    EXPECT_EQ(result.fault.kind, GetParam().fault);
    // What was stored before the bad line stays and is described.
    ExpectSpan(0x0040, 16);
    EXPECT_EQ(At(0x3000, 1), Bytes{0xFF});
}

// Several lines carry a correct checksum so that the length alone is at fault: S10200FD adds up
// (FD is the complement of 02), but S1 needs a count of at least 3. In the same way S6 needs 4 and
// S7 needs 5. SignInCount guards against number parsing that accepts a plus sign, and
// TwosComplementChecksum has E3 where the ones' complement is E2. In ByteFF the literal is split
// because the digits 70010 would otherwise join the \xFF escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, SrecBadLines,
    testing::Values(
        BadLineCase{"NoS", Srec(1, 0x10, Counting(4)).substr(1), LoadFaultKind::NotARecord},
        BadLineCase{"IntelHexLine", ":0400100001020304E2", LoadFaultKind::NotARecord},
        BadLineCase{"LeadingBlank", " " + Srec(1, 0x10, Counting(4)), LoadFaultKind::NotARecord},
        BadLineCase{"TypeS4", "S4" + Srec(1, 0x10, Counting(4)).substr(2),
                    LoadFaultKind::RecordType},
        BadLineCase{"TypeNotADigit", "SA" + Srec(1, 0x10, Counting(4)).substr(2),
                    LoadFaultKind::RecordType},
        BadLineCase{"OnlyTheType", "S1", LoadFaultKind::LineCut},
        BadLineCase{"NotHex", "S10700100G010203E2", LoadFaultKind::NotHexadecimal},
        BadLineCase{"SignInCount", "S1+7001000010203E2", LoadFaultKind::NotHexadecimal},
        BadLineCase{"TooShort", Srec(1, 0x10, Counting(4)).substr(0, 14), LoadFaultKind::Length},
        BadLineCase{"NoChecksum", "S107001000010203", LoadFaultKind::Length},
        BadLineCase{"CountPastTheLine", "S1FF0010000102030405", LoadFaultKind::Length},
        BadLineCase{"CountBelowTheAddress", "S10200FD", LoadFaultKind::LengthBelowType},
        BadLineCase{"S3CountBelowTheAddress", "S304000000FB", LoadFaultKind::LengthBelowType},
        BadLineCase{"WrongChecksum", WithChecksumOff(Srec(1, 0x10, Counting(4))),
                    LoadFaultKind::Checksum},
        BadLineCase{"TwosComplementChecksum", "S107001000010203E3", LoadFaultKind::Checksum},
        BadLineCase{"HeaderWithWrongChecksum", WithChecksumOff(kHeader), LoadFaultKind::Checksum},
        BadLineCase{"CountRecordWithWrongChecksum", WithChecksumOff(Srec(5, 1)),
                    LoadFaultKind::Checksum},
        BadLineCase{"CountRecordWithExtraByte", Srec(5, 1, {0}), LoadFaultKind::LengthForType},
        BadLineCase{"S6WithTheAddressOfS5", "S603000AF2", LoadFaultKind::LengthForType},
        BadLineCase{"EndRecordWithWrongChecksum", WithChecksumOff(kEnd), LoadFaultKind::Checksum},
        BadLineCase{"EndRecordWithData", Srec(9, 0, {1}), LoadFaultKind::LengthForType},
        BadLineCase{"S7WithA16BitAddress", "S7030000FC", LoadFaultKind::LengthForType},
        BadLineCase{"ByteFF", std::string("S1\xFF") + "70010", LoadFaultKind::NotHexadecimal}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what is read and what is not ------------------------------------------

TEST_F(SrecReader, HeaderAndCountRecordsAreCheckedAndIgnored) {
    const auto result =
        LoadText(Join({kHeader, Srec(1, 0x1000, Counting(8, 0x80)), Srec(5, 1), Srec(6, 0x000001),
                       Srec(0, 0x1234, {0xAA}), Srec(1, 0x0000, Counting(8)), Srec(5, 2), kEnd}));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(At(0x1000, 8), Counting(8, 0x80));
    EXPECT_EQ(At(0x0000, 8), Counting(8));
    EXPECT_EQ(At(0x1234, 1), Bytes{0xFF}); // the header's address and data load nothing
    ExpectSpan(0x0000, 0x1008);
}

TEST_F(SrecReader, StartAddressRecordsEndTheFile) {
    // After the end, lines that are no data record with data are ignored.
    const std::vector<std::string> ignored = {"garbage",       kHeader, Srec(5, 7),
                                              Srec(1, 0x3000), kEnd,    "S1zz"};
    for (const std::string& end : {Srec(7, 0x12345678), Srec(8, 0x123456), Srec(9, 0x1234)}) {
        buffer.assign(kImageSize, kErasedByte);
        std::vector<std::string> lines = {Srec(1, 0, Counting(16)), end};
        lines.insert(lines.end(), ignored.begin(), ignored.end());
        const auto result = LoadText(Join(lines));
        EXPECT_EQ(result.code, RecordResult::Ok) << end;
        EXPECT_TRUE(result.ended) << end;
        ExpectSpan(0, 16);
    }
}

// Two files joined with cat: the second one's data would be dropped unseen.
TEST_F(SrecReader, DataAfterTheEndRecordIsABadRecord) {
    const std::string first = Join({kHeader, Srec(1, 0, Counting(16)), Srec(5, 1), kEnd});
    for (const int type : {1, 2, 3}) {
        const auto result =
            LoadText(first + Join({kHeader, "note", Srec(type, 0x2000, Counting(4)), kEnd}));
        EXPECT_EQ(result.code, RecordResult::BadRecord) << type;
        EXPECT_EQ(result.badLine, 7U) << type;
        EXPECT_EQ(result.fault.kind, LoadFaultKind::DataAfterEnd) << type;
        ExpectSpan(0, 16);
        EXPECT_EQ(At(0x2000, 1), Bytes{0xFF});
    }
}

// A count record that does not match the data records read before it tells
// of a lost (or an extra) line: the image would lack data without a word.
TEST_F(SrecReader, CountRecordsMustMatchTheDataRecordsRead) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::uint32_t badLine; // 0: loads
        std::uint64_t said;
        std::uint64_t read;
    };
    const std::string a = Srec(1, 0x0000, Counting(4));
    const std::string b = Srec(2, 0x000010, Counting(4));
    const std::string empty = Srec(3, 0x00000020); // counts, though it holds no data
    const Case cases[] = {
        {"Matches", {kHeader, a, b, empty, Srec(5, 3), kEnd}, 0, 0, 0},
        {"S6Matches", {a, b, Srec(6, 2), kEnd}, 0, 0, 0},
        {"NoDataNoneSaid", {kHeader, Srec(5, 0), kEnd}, 0, 0, 0},
        {"ALostLine", {kHeader, a, Srec(5, 2), kEnd}, 3, 2, 1},
        {"AnExtraLine", {a, b, a, Srec(6, 2), kEnd}, 4, 2, 3},
        {"SaysMoreThan16Bits", {a, Srec(6, 0x010001), kEnd}, 2, 0x010001, 1},
        {"EachCountRecordCountsFromTheStart", {a, Srec(5, 1), b, Srec(5, 1), kEnd}, 4, 1, 2},
    };
    for (const Case& c : cases) {
        buffer.assign(kImageSize, kErasedByte);
        const auto result = LoadText(Join(c.lines));
        EXPECT_EQ(result.badLine, c.badLine) << c.name;
        if (c.badLine == 0) {
            EXPECT_NE(result.code, RecordResult::BadRecord) << c.name;
            continue;
        }
        EXPECT_EQ(result.code, RecordResult::BadRecord) << c.name;
        EXPECT_EQ(result.fault.kind, LoadFaultKind::RecordCount) << c.name;
        EXPECT_EQ(result.fault.stated, c.said) << c.name;
        EXPECT_EQ(result.fault.actual, c.read) << c.name;
    }
}

// What a bad record's line says is wrong: the numbers it names.
TEST_F(SrecReader, FaultsNameTheirNumbers) {
    struct Case {
        std::string line;
        LoadFault fault;
    };
    const Case cases[] = {
        {"S107001001020304DF", {LoadFaultKind::Checksum, 0xDF, 0, 0xDE}},
        {"S10700100102", {LoadFaultKind::Length, 7, 7, 4}},
        {"S10200FD", {LoadFaultKind::LengthBelowType, 2, 3}},
        {"S5040001FA", {LoadFaultKind::LengthForType, 4, 3}},
        {"S10700100G010203E2", {LoadFaultKind::NotHexadecimal, 10, 0, 'G'}},
        {"S4030000FC", {LoadFaultKind::RecordType, '4'}},
    };
    for (const Case& c : cases) {
        test::ExpectFault(LoadText(c.line + "\n").fault, c.fault, c.line);
    }
}

TEST_F(SrecReader, LineEndsCaseBlankLinesAndTextAfterTheChecksum) {
    std::string lower = Srec(2, 0x000100, Counting(16, 0xA0));
    std::transform(lower.begin() + 2, lower.end(), lower.begin() + 2,
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::vector<std::string> lines = {
        kHeader, lower, "", " \t", Srec(1, 0x0110, Counting(16)) + "  \x1A", kEnd};
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        record = sMemory{};
        const auto result = LoadText(Join(lines, end));
        EXPECT_EQ(result.code, RecordResult::Ok) << "line end " << int(end.back());
        ExpectSpan(0x0100, 32);
        EXPECT_EQ(At(0x0100, 16), Counting(16, 0xA0));
    }
    // Not even a final line end; and ignored blanks of any length.
    EXPECT_EQ(LoadText(Srec(1, 0x0200, Counting(8))).code, RecordResult::Ok);
    ExpectSpan(0x0200, 8);
    EXPECT_EQ(LoadText(Join({Srec(1, 0, Counting(4)) + std::string(100000, ' '), kEnd})).code,
              RecordResult::Ok);
    ExpectSpan(0, 4);
}

TEST_F(SrecReader, OtherTextAfterTheChecksumIsABadRecord) {
    const std::string first = Srec(1, 0, Counting(4));
    for (const std::string& after :
         {std::string("  ; comment"), std::string(100000, 'z'), Srec(1, 4, Counting(4)),
          " " + Srec(1, 4, Counting(4)), std::string(5000, ' ') + "z"}) {
        const auto result = LoadText(Join({kHeader, first + after, kEnd}));
        EXPECT_EQ(result.code, RecordResult::BadRecord) << after.substr(0, 20);
        EXPECT_EQ(result.badLine, 2U) << after.substr(0, 20);
    }
}

TEST_F(SrecReader, EndedAndOverlapAsInAHexFile) {
    // Both files load the same data; ended tells whether an end record was read, and its absence
    // is not a malformed line.
    EXPECT_TRUE(LoadText(Join({kHeader, Srec(1, 0, Counting(4)), kEnd})).ended);
    EXPECT_FALSE(LoadText(Join({kHeader, Srec(1, 0, Counting(4))})).ended);
    // The first record fills 0x20 to 0x23 and the second writes 0x21 again, so one byte overlaps,
    // first at 0x21.
    const auto twice = LoadText(Join({Srec(1, 0x20, Counting(4)), Srec(2, 0x21, Bytes{9}), kEnd}));
    EXPECT_EQ(twice.overlap.bytes, 1U);
    EXPECT_EQ(twice.overlap.first, 0x21U);
}

TEST_F(SrecReader, LongestRecordAndLongBadLines) {
    const Bytes data = test::RandomBytes(7, 250); // S3: 4 address + 250 data + checksum = 255
    EXPECT_EQ(LoadText(Join({Srec(3, 0x0100, data), kEnd})).code, RecordResult::Ok);
    EXPECT_EQ(At(0x0100, 250), data);
    // A line of a megabyte without a line end is a bad record (its checksum
    // does not add up), read in bounded memory.
    const auto result = LoadText("S1FF" + std::string(1 << 20, '1'));
    EXPECT_EQ(result.code, RecordResult::BadRecord);
    EXPECT_EQ(result.badLine, 1U);

    // Blanks past the line reader's bound make a blank line only when nothing
    // follows them: a record behind them is not silently dropped.
    const std::string blanks(3000, ' ');
    EXPECT_EQ(LoadText(Join({blanks, Srec(1, 0, Counting(4)), blanks + "\t", kEnd})).code,
              RecordResult::Ok);
    ExpectSpan(0, 4);
    const auto hidden =
        LoadText(Join({Srec(1, 0, Counting(4)), blanks + Srec(1, 0x100, Counting(4)), kEnd}));
    EXPECT_EQ(hidden.code, RecordResult::BadRecord);
    EXPECT_EQ(hidden.badLine, 2U);
}

} // namespace
} // namespace marbek
