// The Intel HEX reader on arbitrary files: the whole input is the file.
//
// Beyond "no crash, nothing touched outside the buffer" (the sanitizers and a
// guard pattern), the load is compared with a second, deliberately plain
// reading of the same rules, so that a byte stored at a wrong address, a
// record dropped without a result code or a wrong span fails here.
#include "FuzzCheck.h"
#include "GuardedImage.h"
#include "MemFile.h"
#include "core/Crc16.h"
#include "core/EpromTypes.h"
#include "core/HexReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using marbek::kImageSize;

// The buffer's bytes before the load: any byte a load writes may be 0xFF, so
// a pattern shows what was touched.
int Nibble(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// Two hex digits at pos, or -1.
int ByteAt(std::string_view line, std::size_t pos) {
    if (pos + 1 >= line.size()) {
        return -1;
    }
    const int high = Nibble(line[pos]);
    const int low = Nibble(line[pos + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

struct Expected {
    std::uint32_t code = marbek::HEX_NO_DATA;
    std::uint32_t badLine = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> stores; // address and byte, in file order
};

// The reader's documented rules, read the plain way: whole lines split at
// LF, CR or CR LF, each record decoded field by field.
Expected Reference(std::string_view file) {
    Expected out;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = start;
        while (end < file.size() && file[end] != '\n' && file[end] != '\r') {
            ++end;
        }
        lines.push_back(file.substr(start, end - start));
        if (end < file.size() && file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    std::uint64_t base = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        const int count = ByteAt(line, 1);
        const int hi = ByteAt(line, 3);
        const int lo = ByteAt(line, 5);
        const int type = ByteAt(line, 7);
        bool good = line[0] == ':' && count >= 0 && hi >= 0 && lo >= 0 && type >= 0 && type <= 5;
        std::vector<std::uint8_t> data;
        if (good) {
            int sum = count + hi + lo + type;
            for (int i = 0; i <= count && good; ++i) {
                const int b = ByteAt(line, 9 + 2 * static_cast<std::size_t>(i));
                good = b >= 0;
                sum += b;
                if (good && i < count) {
                    data.push_back(static_cast<std::uint8_t>(b));
                }
            }
            good = good && (sum & 0xFF) == 0 && ((type != 2 && type != 4) || count == 2);
        }
        if (!good) {
            out.code = marbek::HEX_BAD_RECORD;
            out.badLine = static_cast<std::uint32_t>(n + 1);
            return out;
        }
        if (type == 1) {
            return out;
        }
        if (type == 2 || type == 4) {
            const std::uint64_t value = static_cast<std::uint64_t>(data[0]) * 256 + data[1];
            base = type == 2 ? value * 16 : value * 65536;
        } else if (type == 0) {
            const std::uint64_t at = base + static_cast<std::uint64_t>(hi * 256 + lo);
            if (at + data.size() > kImageSize) {
                out.code = marbek::HEX_PAST_END;
                return out;
            }
            if (data.empty()) {
                return out;
            }
            for (std::size_t i = 0; i < data.size(); ++i) {
                out.stores.emplace_back(static_cast<std::uint32_t>(at + i), data[i]);
            }
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static marbek::fuzz::MemFile file;
    file.Replace(data, size);

    // Everything but the bytes the reference stores must keep its pattern.
    constexpr std::size_t kGuard = marbek::fuzz::kGuardBytes;
    const std::vector<std::uint8_t>& pattern = marbek::fuzz::GuardPattern();
    static std::vector<std::uint8_t> expectedMemory = pattern;
    const auto [memory, buffer] = marbek::fuzz::FreshGuardedMemory();

    marbek::sMemory record;
    record.FileName = file.Path();
    const int epromIndex = static_cast<int>(size % 7) - 1; // -1 (none) .. 5
    const marbek::HexLoadResult result = marbek::LoadHexFile(buffer, record, epromIndex);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Expected expected = Reference(text);
    const std::uint32_t eprom = marbek::EpromTypeForIndex(epromIndex).size;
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
    std::uint32_t code = expected.code;
    if (code == marbek::HEX_NO_DATA && any) {
        code = end - lowest > eprom ? marbek::HEX_OVER_CAPACITY : marbek::HEX_OK;
    }
    FUZZ_CHECK(result.code == code);
    FUZZ_CHECK(result.badLine == expected.badLine);
    FUZZ_CHECK(record.StartAddress == (any ? lowest : 0));
    FUZZ_CHECK(record.ByteCount == (any ? end - lowest : 0));
    FUZZ_CHECK(record.Crc16 == marbek::Crc16Of(std::span<const std::uint8_t>(buffer).subspan(
                                   record.StartAddress, record.ByteCount)));
    FUZZ_CHECK(std::memcmp(memory.data(), expectedMemory.data(), memory.size()) == 0);
    for (const auto& store : expected.stores) {
        expectedMemory[kGuard + store.first] = pattern[kGuard + store.first];
    }

    // Every line that parses must say what it holds: re-encoding the record
    // gives the line's own digits back.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, stop - start);
        if (const auto rec = marbek::ParseHexRecord(line)) {
            FUZZ_CHECK(rec->type <= marbek::HEX_LINEAR_START);
            FUZZ_CHECK(ByteAt(line, 1) == rec->count);
            FUZZ_CHECK(ByteAt(line, 3) * 256 + ByteAt(line, 5) == rec->address);
            for (std::size_t i = 0; i < rec->count; ++i) {
                FUZZ_CHECK(ByteAt(line, 9 + 2 * i) == rec->data[i]);
            }
        }
        start = stop + 1;
    }
    return 0;
}
