// The Motorola S-record reader on arbitrary files: the whole input is the file.
//
// Beyond "no crash, nothing touched outside the buffer" (the sanitizers and a
// guard pattern), the load is compared with a second, deliberately plain
// reading of the same rules, so that a byte stored at a wrong address, a
// record dropped without a result code or a wrong span fails here.
#include "RecordModel.h"
#include "core/SrecReader.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using marbek::kImageSize;
using marbek::fuzz::ByteAt;
using marbek::fuzz::ExpectedLoad;

// The reader's documented rules, read the plain way: whole lines, each
// record decoded field by field.
ExpectedLoad Reference(std::string_view file) {
    // Address bytes of S0..S9; S4 is no record type.
    constexpr int kAddressBytes[] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    ExpectedLoad out;
    const std::vector<std::string_view> lines = marbek::fuzz::SplitLines(file);
    std::uint64_t dataRecords = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (marbek::fuzz::IsBlank(line)) {
            continue;
        }
        const int type = line.size() >= 2 && line[1] >= '0' && line[1] <= '9' ? line[1] - '0' : 4;
        const int addressBytes = kAddressBytes[type];
        const int count = ByteAt(line, 2);
        bool good = line[0] == 'S' && addressBytes > 0 && count >= 0;
        std::vector<std::uint8_t> bytes; // address, data and checksum
        int sum = count;
        for (int i = 0; good && i < count; ++i) {
            const int b = ByteAt(line, 4 + 2 * static_cast<std::size_t>(i));
            good = b >= 0;
            sum += b;
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
        const bool dataRecord = type >= 1 && type <= 3;
        const bool exactForm = type >= 5;
        good = good && (sum & 0xFF) == 0xFF &&
               (exactForm ? count == addressBytes + 1 : count >= addressBytes + 1) &&
               marbek::fuzz::IsBlank(line.substr(4 + 2 * static_cast<std::size_t>(count)));
        if (!good) {
            out.code = marbek::RecordResult::BadRecord;
            out.badLine = static_cast<std::uint32_t>(n + 1);
            return out;
        }
        std::uint64_t address = 0;
        for (int i = 0; i < addressBytes; ++i) {
            address = address * 256 + bytes[static_cast<std::size_t>(i)];
        }
        if (type >= 7) {
            // Junk may follow; a data record with data may not.
            for (std::size_t later = n + 1; later < lines.size(); ++later) {
                const std::string_view rest = lines[later];
                const int laterType = rest.size() >= 4 && rest[0] == 'S' ? rest[1] - '0' : 0;
                if (laterType >= 1 && laterType <= 3 &&
                    ByteAt(rest, 2) > kAddressBytes[laterType] + 1) {
                    out.code = marbek::RecordResult::BadRecord;
                    out.badLine = static_cast<std::uint32_t>(later + 1);
                    return out;
                }
            }
            return out;
        }
        if (type == 5 || type == 6) {
            // A count record holds the number of data records before it.
            if (address != dataRecords) {
                out.code = marbek::RecordResult::BadRecord;
                out.badLine = static_cast<std::uint32_t>(n + 1);
                return out;
            }
            continue;
        }
        if (!dataRecord) {
            continue;
        }
        ++dataRecords;
        const std::size_t dataBytes = static_cast<std::size_t>(count - addressBytes - 1);
        if (dataBytes > 0 && address + dataBytes > kImageSize) {
            out.code = marbek::RecordResult::PastEnd;
            return out;
        }
        for (std::size_t i = 0; i < dataBytes; ++i) {
            out.stores.emplace_back(static_cast<std::uint32_t>(address + i),
                                    bytes[static_cast<std::size_t>(addressBytes) + i]);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    marbek::fuzz::FuzzRecordReader(data, size, marbek::LoadSrecFile, Reference);
    return 0;
}
