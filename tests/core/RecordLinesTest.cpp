// The pieces under the record readers that a large file leans on: the line
// reader at the edges of its buffer, the hexadecimal digits read 16 and eight
// at a time, and the image writer's record of written bytes a word at a time.
#include "core/InputFile.h"
#include "core/RecordFile.h"
#include "core/RecordLineReader.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using Lines = std::vector<std::pair<RecordLine, std::string>>;

// What a reader of text must give, one character at a time: a line ends at
// LF, CR or CR LF, and a line longer than kMaxRecordLineChars comes in cut
// pieces of that length.
Lines LinesByHand(std::string_view text) {
    Lines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::string line;
        RecordLine got = RECORD_LINE_WHOLE;
        for (; at < text.size(); line.push_back(text[at++])) {
            const char c = text[at];
            if (c == '\n' || c == '\r') {
                at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
                break;
            }
            if (line.size() == kMaxRecordLineChars) {
                got = RECORD_LINE_CUT;
                break;
            }
        }
        lines.emplace_back(got, line);
    }
    return lines;
}

Lines LinesRead(const std::string& path) {
    const Result<InputFile> file = OpenInputFile(path);
    if (!file) {
        ADD_FAILURE() << file.Why();
        return {};
    }
    RecordLineReader reader(file->get());
    Lines lines;
    std::string_view line;
    for (RecordLine got; (got = reader.Read(line)) != RECORD_LINE_NONE;) {
        lines.emplace_back(got, std::string(line));
    }
    EXPECT_EQ(reader.Read(line), RECORD_LINE_NONE) << "the end stays the end";
    return lines;
}

struct EdgeCase {
    const char* name;
    std::string atEdge; // text whose first character lands near the buffer's end
};

class LinesAtTheBufferEdge : public testing::TestWithParam<EdgeCase> {};

// Every shift of the text across the end of the first buffer and of the
// second: 43-character lines leave 4 characters of the first buffer unread,
// moved to the front, so the second ends 4 characters before 2 x its size.
TEST_P(LinesAtTheBufferEdge, ComeOutAsReadOneCharacterAtATime) {
    const test::TempDir dir;
    const std::string path = dir.File("lines.hex");
    constexpr std::size_t kEdge = RecordLineReader::kBufferBytes;
    for (const std::size_t edge : {kEdge, 2 * kEdge - 4}) {
        for (std::size_t before = edge - 4; before <= edge + 2; ++before) {
            // Filler lines of 43 characters and one of what is left, so that
            // the case's text starts at `before`.
            std::string text;
            while (before - text.size() > 100) {
                text += std::string(42, 'F') + "\n";
            }
            text += std::string(before - text.size() - 1, '0') + "\n";
            text += GetParam().atEdge + ":00000001FF\n";
            test::WriteText(path, text);
            EXPECT_EQ(LinesRead(path), LinesByHand(text)) << "at " << before;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecordLineReader, LinesAtTheBufferEdge,
    testing::Values(EdgeCase{"CrLf", ":0100000041BE\r\n:0100010042BC\r\n"},
                    EdgeCase{"CrOnly", ":0100000041BE\r:0100010042BC\r\r"},
                    EdgeCase{"LfOnly", "\n\n:0100000041BE\n"},
                    EdgeCase{"CrThenLfLater", "\r\r\n\n\r"},
                    EdgeCase{"LongLine", std::string(2 * kMaxRecordLineChars + 7, 'A') + "\r\n"},
                    EdgeCase{"LineOfTheLongestLength", std::string(kMaxRecordLineChars, 'B') +
                                                           "\r" +
                                                           std::string(kMaxRecordLineChars, 'C')},
                    EdgeCase{"LastLineWithoutEnd", "\r\n:0100000041BE"}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(RecordLineReader, LastLineWithoutTerminatorAndAnEmptyFile) {
    const test::TempDir dir;
    const std::string path = dir.File("lines.hex");
    test::WriteText(path, "");
    EXPECT_EQ(LinesRead(path), Lines{});
    test::WriteText(path, "a\r\nb\r");
    EXPECT_EQ(LinesRead(path), (Lines{{RECORD_LINE_WHOLE, "a"}, {RECORD_LINE_WHOLE, "b"}}));
    test::WriteText(path, "\r\n\rc");
    EXPECT_EQ(LinesRead(path),
              (Lines{{RECORD_LINE_WHOLE, ""}, {RECORD_LINE_WHOLE, ""}, {RECORD_LINE_WHOLE, "c"}}));
}

// Every character in every place of a word of eight digits and of the pairs
// after the last whole word: the same as two digits at a time.
// Offset is where the next line starts, a CR LF split by the buffer's edge
// included; SkipTo a line's start reads that line next, whether the buffer
// holds it or not.
TEST(RecordLineReader, OffsetAndSkipToFollowTheLines) {
    std::mt19937 random(5);
    std::string text;
    std::vector<std::size_t> starts;
    const char* ends[] = {"\n", "\r", "\r\n"};
    while (text.size() < 3 * RecordLineReader::kBufferBytes) {
        starts.push_back(text.size());
        text += std::string(1 + random() % 90, 'x'); // not empty: a CR then LF would be one end
        // A CR LF across the end of the first bufferful.
        const bool edge = text.size() < RecordLineReader::kBufferBytes &&
                          text.size() + 91 + 2 > RecordLineReader::kBufferBytes;
        text += edge ? std::string(RecordLineReader::kBufferBytes - 1 - text.size(), 'y') + "\r\n"
                     : ends[random() % 3];
    }
    ASSERT_EQ(text.substr(RecordLineReader::kBufferBytes - 1, 2), "\r\n");
    test::TempDir dir;
    const std::string path = dir.File("lines.txt");
    test::WriteText(path, text);
    const Result<InputFile> file = OpenInputFile(path);
    ASSERT_TRUE(file);
    RecordLineReader reader(file->get());
    std::string_view line;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        ASSERT_EQ(reader.Offset(), starts[i]) << "line " << i + 1;
        ASSERT_EQ(reader.Read(line), RECORD_LINE_WHOLE);
    }
    EXPECT_EQ(reader.Offset(), text.size());

    const Result<InputFile> again = OpenInputFile(path);
    ASSERT_TRUE(again);
    RecordLineReader skipping(again->get());
    for (std::size_t i = 3; i < starts.size(); i += 1 + random() % 900) {
        ASSERT_TRUE(skipping.SkipTo(starts[i]));
        ASSERT_EQ(skipping.Read(line), RECORD_LINE_WHOLE);
        EXPECT_EQ(std::string(line),
                  text.substr(starts[i], text.find_first_of("\r\n", starts[i]) - starts[i]))
            << "line " << i + 1;
    }
}

TEST(DecodeHexBytes, AgreesWithTheDigitTableForEveryCharacterInEveryPlace) {
    constexpr std::size_t kBytes = 6; // a word of four bytes, then two pairs alone
    for (std::size_t place = 0; place < 2 * kBytes; ++place) {
        for (int c = 0; c < 256; ++c) {
            std::string digits = "0123456789aB";
            digits[place] = static_cast<char>(c);
            std::array<std::uint8_t, kBytes> out{};
            unsigned sum = 7;
            const bool ok = DecodeHexBytes(digits, out, sum);
            const bool digit = kHexDigitValue[static_cast<unsigned char>(c)] >= 0;
            ASSERT_EQ(ok, digit) << "character " << c << " in place " << place;
            if (!ok) {
                continue;
            }
            unsigned expectedSum = 7;
            for (std::size_t i = 0; i < kBytes; ++i) {
                ASSERT_EQ(out[i], HexByteAt(digits, 2 * i)) << "character " << c << " byte " << i;
                expectedSum += out[i];
            }
            EXPECT_EQ(sum, expectedSum);
        }
    }
}

TEST(DecodeHexBytes, EveryByteValueInBothCases) {
    std::string upper;
    std::string lower;
    for (unsigned value = 0; value < 256; ++value) {
        upper += test::HexByte(static_cast<std::uint8_t>(value));
    }
    for (const char c : upper) {
        lower += static_cast<char>(c >= 'A' ? c + ('a' - 'A') : c);
    }
    for (const std::string& digits : {upper, lower}) {
        std::array<std::uint8_t, 256> out{};
        unsigned sum = 0;
        ASSERT_TRUE(DecodeHexBytes(digits, out, sum)) << digits;
        for (unsigned value = 0; value < 256; ++value) {
            EXPECT_EQ(out[value], value);
        }
        EXPECT_EQ(sum, 255U * 256U / 2U);
    }
}

// Every length up to 40 bytes takes each way through the decoder: pairs
// and words alone (below eight bytes), 16 and then eight bytes at a time,
// and the last one to seven bytes decoded again over the eight before them.
// Each character in each place gives what the portable decoder and the
// digit table give, and nothing is read past the digits or written past
// the bytes.
TEST(DecodeHexBytes, EveryLengthAndEveryCharacterInEveryPlaceAsThePortableDecoder) {
    constexpr std::size_t kMostBytes = 40;
    constexpr std::uint8_t kUntouched = 0xA5;
    const std::string sample = "0123456789abcdefABCDEF";
    for (std::size_t bytes = 0; bytes <= kMostBytes; ++bytes) {
        std::string digits;
        for (std::size_t i = 0; i < 2 * bytes; ++i) {
            digits += sample[(i * 7 + bytes) % sample.size()];
        }
        // Text that is not a digit right after the digits: a read past them
        // would refuse them.
        const std::string text = digits + "GG\xFFxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
        for (std::size_t place = 0; place <= 2 * bytes; ++place) {
            for (int c = 0; c < 256; ++c) {
                std::string changed = text;
                if (place < 2 * bytes) {
                    changed[place] = static_cast<char>(c);
                } else if (c > 0) {
                    break; // the unchanged digits once
                }
                const std::string_view view(changed.data(), 2 * bytes);
                std::array<std::uint8_t, kMostBytes + 8> out{};
                std::array<std::uint8_t, kMostBytes + 8> portable{};
                out.fill(kUntouched);
                portable.fill(kUntouched);
                unsigned sum = 7;
                unsigned portableSum = 7;
                const bool ok = DecodeHexBytes(view, std::span(out).first(bytes), sum);
                const bool portableOk =
                    DecodeHexBytesPortable(view, std::span(portable).first(bytes), portableSum);
                const bool digit =
                    place == 2 * bytes || kHexDigitValue[static_cast<unsigned char>(c)] >= 0;
                ASSERT_EQ(ok, digit) << bytes << " bytes, character " << c << " in place " << place;
                ASSERT_EQ(portableOk, digit)
                    << bytes << " bytes, character " << c << " in place " << place;
                ASSERT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end(),
                                        [](std::uint8_t b) { return b == kUntouched; }))
                    << bytes << " bytes: written past them";
                if (!ok) {
                    continue;
                }
                unsigned expectedSum = 7;
                for (std::size_t i = 0; i < bytes; ++i) {
                    ASSERT_EQ(out[i], HexByteAt(view, 2 * i)) << bytes << " bytes, byte " << i;
                    expectedSum += out[i];
                }
                ASSERT_EQ(sum, expectedSum) << bytes << " bytes";
                ASSERT_EQ(out, portable) << bytes << " bytes";
                ASSERT_EQ(portableSum, expectedSum) << bytes << " bytes";
            }
        }
    }
}

// The overlap finding of a byte by byte record of conflicting addresses.
OverlapFinding OverlapOf(const std::vector<bool>& conflicting) {
    OverlapFinding found;
    for (std::uint32_t a = 0; a < kImageSize; ++a) {
        if (!conflicting[a]) {
            continue;
        }
        ++found.bytes;
        if (!found.runs.empty() && found.runs.back().last + 1 == a) {
            found.runs.back().last = a;
        } else {
            found.runs.push_back({a, a});
        }
    }
    found.first = found.runs.empty() ? 0 : found.runs.front().first;
    return found;
}

// Stores of every length at many places, most over earlier ones with the
// same bytes, some with others: after each, what was written, what conflicts
// and the buffer are those of a byte by byte record of the same stores.
TEST(ImageWriter, WrittenAndConflictingBytesAsStoredByteByByte) {
    std::mt19937 random(35);
    Bytes buffer(kImageSize, kErasedByte);
    ImageWriter writer(ImageSpan(buffer.data(), kImageSize));
    std::vector<bool> written(kImageSize);
    std::vector<bool> conflicting(kImageSize);
    Bytes model(kImageSize, kErasedByte);
    for (int store = 0; store < 300; ++store) {
        const std::uint32_t size = 1 + random() % 255;
        const std::uint32_t at = 1000 + (random() % 256) * 61;
        // Half of them all 0xFF, as padding is: the erased byte's value, so
        // that a store over bytes not written yet finds the same bytes there.
        const bool padding = random() % 2 == 0;
        Bytes bytes(size, kErasedByte);
        for (std::uint32_t i = 0; i < size && !padding; ++i) {
            bytes[i] = static_cast<std::uint8_t>((at + i) / 128);
        }
        ASSERT_TRUE(writer.Store(at, bytes));
        for (std::uint32_t i = 0; i < size; ++i) {
            conflicting[at + i] =
                conflicting[at + i] || (written[at + i] && model[at + i] != bytes[i]);
            written[at + i] = true;
            model[at + i] = bytes[i];
        }
        const OverlapFinding expected = OverlapOf(conflicting);
        const OverlapFinding found = writer.Overlap();
        ASSERT_EQ(found.bytes, expected.bytes) << "store " << store;
        ASSERT_EQ(found.runs, expected.runs) << "store " << store;
        ASSERT_EQ(found.first, expected.first) << "store " << store;
        // The lowest written byte above a small EPROM: found through the same record.
        const auto lowest = static_cast<std::uint32_t>(
            std::find(written.begin(), written.end(), true) - written.begin());
        ASSERT_EQ(writer.AboveEprom(512).first, lowest) << "store " << store;
    }
    EXPECT_EQ(buffer, model);
    EXPECT_GT(OverlapOf(conflicting).bytes, 0U);
}

// Runs of every size up to three words at every place in a word, over a
// set whose words hold a few addresses: how much of each run is in it, and
// the set after adding each, as a set kept a bit at a time says.
TEST(ImageAddressSet, RunsInOneWordAndAcrossWordsAsBitByBit) {
    constexpr std::uint32_t kFirst = 640; // a word's first address
    constexpr std::uint32_t kHeld[] = {kFirst + 5, kFirst + 63, kFirst + 64, kFirst + 130};
    for (std::uint32_t size = 1; size <= 3 * 64; ++size) {
        for (std::uint32_t first = kFirst; first < kFirst + 64; ++first) {
            ImageAddressSet set;
            std::vector<bool> model(kImageSize);
            for (const std::uint32_t a : kHeld) {
                set.Insert(a);
                model[a] = true;
            }
            std::uint32_t in = 0;
            for (std::uint32_t a = first; a < first + size; ++a) {
                in += model[a] ? 1 : 0;
            }
            const auto expected = in == size ? ImageAddressSet::Share::All
                                  : in > 0   ? ImageAddressSet::Share::Some
                                             : ImageAddressSet::Share::None;
            ASSERT_EQ(set.ShareOf(first, size), expected) << size << " at " << first;
            set.InsertAll(first, size);
            for (std::uint32_t a = kFirst - 64; a < kFirst + 5 * 64; ++a) {
                const bool held = model[a] || (a >= first && a < first + size);
                ASSERT_EQ(set.Contains(a), held) << size << " at " << first << ": " << a;
            }
            ASSERT_EQ(set.ShareOf(first, size), ImageAddressSet::Share::All);
        }
    }
}

// A record written again with one byte changed, in each place of records of
// the common sizes: exactly that byte is found, whether the compare of the
// same bytes takes it a word or a byte at a time.
TEST(ImageWriter, OneChangedByteInARewrittenRecordIsFound) {
    for (const std::uint32_t size : {1U, 7U, 8U, 15U, 16U, 17U, 32U, 64U, 255U}) {
        for (std::uint32_t changed = 0; changed < size; ++changed) {
            Bytes buffer(kImageSize, kErasedByte);
            ImageWriter writer(ImageSpan(buffer.data(), kImageSize));
            Bytes bytes(size);
            for (std::uint32_t i = 0; i < size; ++i) {
                bytes[i] = static_cast<std::uint8_t>(i * 3);
            }
            constexpr std::uint32_t kAt = 0x1230;
            ASSERT_TRUE(writer.Store(kAt, bytes));
            ASSERT_TRUE(writer.Store(kAt, bytes));
            ASSERT_EQ(writer.Overlap().bytes, 0U) << size;
            bytes[changed] ^= 0x40;
            ASSERT_TRUE(writer.Store(kAt, bytes));
            const OverlapFinding found = writer.Overlap();
            ASSERT_EQ(found.bytes, 1U) << size << ", byte " << changed;
            ASSERT_EQ(found.first, kAt + changed) << size;
            ASSERT_EQ(buffer[kAt + changed], bytes[changed]) << size;
        }
    }
}

} // namespace
} // namespace marbek
