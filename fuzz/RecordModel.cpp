#include "RecordModel.h"

#include "FuzzCheck.h"
#include "MemFile.h"
#include "core/Crc16.h"
#include "core/EpromTypes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace marbek::fuzz {
namespace {

int Nibble(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

} // namespace

int ByteAt(std::string_view line, std::size_t pos) {
    // Both digits must lie inside the line: with five characters, pos 3 can be read and pos 4
    // gives -1.
    if (pos + 1 >= line.size()) {
        return -1;
    }
    const int high = Nibble(line[pos]);
    const int low = Nibble(line[pos + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::vector<std::string_view> SplitLines(std::string_view file) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = start;
        while (end < file.size() && file[end] != '\n' && file[end] != '\r') {
            ++end;
        }
        lines.push_back(file.substr(start, end - start));
        // CR LF is one break, which keeps line numbers right: "a\r\n\nb" gives "a", an empty line
        // and "b". A break at the very end adds no empty line.
        if (end < file.size() && file[end] == '\r' && end + 1 < file.size() &&
            file[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\x1A") == std::string_view::npos;
}

void CheckRecordLoad(const ExpectedLoad& expected, const RecordLoadResult& result,
                     const sMemory& record, const test::GuardedImage& image, int epromIndex) {
    constexpr std::size_t kGuard = test::GuardedImage::kGuard;
    const std::vector<std::uint8_t>& pattern = test::GuardedImage::Pattern();
    static std::vector<std::uint8_t> expectedMemory = pattern;
    const std::uint32_t eprom = EpromTypeForIndex(epromIndex).size;
    FUZZ_CHECK(record.EpromSize == eprom);

    // What the reference stored decides the span and the code; the reader must agree.
    std::uint32_t lowest = kImageSize;
    std::uint32_t end = 0;
    for (const auto& [address, byte] : expected.stores) {
        lowest = std::min(lowest, address);
        end = std::max(end, address + 1);
        expectedMemory[kGuard + address] = byte;
    }
    const bool any = !expected.stores.empty();
    RecordResult code = expected.code;
    if (code == RecordResult::NoData && any) {
        code = end - lowest > eprom ? RecordResult::OverCapacity : RecordResult::Ok;
    }
    FUZZ_CHECK(result.code == code);
    FUZZ_CHECK(result.badLine == expected.badLine);
    FUZZ_CHECK(record.StartAddress == (any ? lowest : 0));
    FUZZ_CHECK(record.ByteCount == (any ? end - lowest : 0));
    FUZZ_CHECK(record.Crc16 ==
               Crc16Of(std::span<const std::uint8_t>(image.Memory())
                           .subspan(kGuard + record.StartAddress, record.ByteCount)));
    FUZZ_CHECK(image.Memory() == expectedMemory);
    for (const auto& store : expected.stores) {
        expectedMemory[kGuard + store.first] = pattern[kGuard + store.first];
    }
}

void CheckSameLoad(const RecordLoadResult& a, const sMemory& aRecord, const RecordLoadResult& b,
                   const sMemory& bRecord) {
    FUZZ_CHECK(a.code == b.code);
    FUZZ_CHECK(a.badLine == b.badLine);
    FUZZ_CHECK(a.fault.kind == b.fault.kind && a.fault.stated == b.fault.stated &&
               a.fault.expected == b.fault.expected && a.fault.actual == b.fault.actual);
    FUZZ_CHECK(a.ended == b.ended && a.counted == b.counted);
    FUZZ_CHECK(a.overlap.bytes == b.overlap.bytes && a.overlap.first == b.overlap.first &&
               a.overlap.runs.size() == b.overlap.runs.size());
    for (std::size_t i = 0; i < a.overlap.runs.size(); ++i) {
        FUZZ_CHECK(a.overlap.runs[i].first == b.overlap.runs[i].first &&
                   a.overlap.runs[i].last == b.overlap.runs[i].last);
    }
    FUZZ_CHECK(a.aboveEprom.any == b.aboveEprom.any && a.aboveEprom.first == b.aboveEprom.first &&
               a.aboveEprom.last == b.aboveEprom.last &&
               a.aboveEprom.fittingBase == b.aboveEprom.fittingBase);
    FUZZ_CHECK(a.outside.any == b.outside.any && a.outside.first == b.outside.first &&
               a.outside.last == b.outside.last);
    FUZZ_CHECK(a.pastEnd.any == b.pastEnd.any && a.pastEnd.first == b.pastEnd.first &&
               a.pastEnd.last == b.pastEnd.last && a.pastEnd.fittingBase == b.pastEnd.fittingBase);
    FUZZ_CHECK(aRecord.StartAddress == bRecord.StartAddress &&
               aRecord.ByteCount == bRecord.ByteCount && aRecord.Crc16 == bRecord.Crc16);
}

void FuzzRecordReader(const std::uint8_t* data, std::size_t size, RecordReader reader,
                      ReferenceReading reference) {
    static MemFile file;
    file.Replace(data, size);
    static test::GuardedImage image;
    image.Reset();
    sMemory record;
    record.FileName = file.Path();
    const int epromIndex = static_cast<int>(size % 7) - 1; // -1 (none) .. 5
    const RecordLoadResult result = reader(image.Span(), record, epromIndex);
    CheckRecordLoad(reference(std::string_view(reinterpret_cast<const char*>(data), size)), result,
                    record, image, epromIndex);
}

} // namespace marbek::fuzz
