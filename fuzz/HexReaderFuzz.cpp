// The Intel HEX reader on arbitrary files: the whole input is the file.
//
// Beyond "no crash, nothing touched outside the buffer" (the sanitizers and a
// guard pattern), the load is compared with a second, deliberately plain
// reading of the same rules, so that a byte stored at a wrong address, a
// record dropped without a result code or a wrong span fails here.
#include "FuzzCheck.h"
#include "MemFile.h"
#include "RecordModel.h"
#include "core/HexReader.h"
#include "core/InputFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using marbek::kImageSize;
using marbek::fuzz::ByteAt;
using marbek::fuzz::ExpectedLoad;

// The reader's documented rules, read the plain way: whole lines split at
// LF, CR or CR LF, each record decoded field by field.
ExpectedLoad Reference(std::string_view file) {
    ExpectedLoad out;
    const std::vector<std::string_view> lines = marbek::fuzz::SplitLines(file);
    std::uint64_t base = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (marbek::fuzz::IsBlank(line)) {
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
            good = good && (sum & 0xFF) == 0 && ((type != 2 && type != 4) || count == 2) &&
                   marbek::fuzz::IsBlank(line.substr(9 + 2 * static_cast<std::size_t>(count) + 2));
        }
        if (!good) {
            out.code = marbek::RecordResult::BadRecord;
            out.badLine = static_cast<std::uint32_t>(n + 1);
            return out;
        }
        if (type == 1) {
            // Junk may follow; a data record with data may not.
            for (std::size_t later = n + 1; later < lines.size(); ++later) {
                const std::string_view rest = lines[later];
                if (!rest.empty() && rest[0] == ':' && ByteAt(rest, 1) > 0 &&
                    ByteAt(rest, 7) == 0) {
                    out.code = marbek::RecordResult::BadRecord;
                    out.badLine = static_cast<std::uint32_t>(later + 1);
                    return out;
                }
            }
            return out;
        }
        if (type == 2 || type == 4) {
            const std::uint64_t value = static_cast<std::uint64_t>(data[0]) * 256 + data[1];
            base = type == 2 ? value * 16 : value * 65536;
        } else if (type == 0) {
            const std::uint64_t at = base + static_cast<std::uint64_t>(hi * 256 + lo);
            if (at + data.size() > kImageSize) {
                out.code = marbek::RecordResult::PastEnd;
                return out;
            }
            if (data.empty()) {
                // Junk may follow; a later line that starts like a record may not.
                for (std::size_t later = n + 1; later < lines.size(); ++later) {
                    if (!lines[later].empty() && lines[later][0] == ':') {
                        out.code = marbek::RecordResult::BadRecord;
                        out.badLine = static_cast<std::uint32_t>(later + 1);
                        return out;
                    }
                }
                return out;
            }
            for (std::size_t i = 0; i < data.size(); ++i) {
                out.stores.emplace_back(static_cast<std::uint32_t>(at + i), data[i]);
            }
        }
    }
    return out;
}

// The input read in a dozen parts, a thread beside the load reading them:
// every finding, byte and line number as read in one part.
void CheckPartsLoadAsOne(const std::uint8_t* data, std::size_t size) {
    static marbek::fuzz::MemFile file;
    file.Replace(data, size);
    auto load = [](const std::string& path, marbek::ChunkPlan plan,
                   std::vector<std::uint8_t>& image, marbek::sMemory& record) {
        image.assign(kImageSize, marbek::kErasedByte);
        record.FileName = path;
        Result<marbek::InputFile> input = marbek::OpenInputFile(path);
        FUZZ_CHECK(input);
        return marbek::LoadHexFile(marbek::ImageSpan(image.data(), kImageSize), record, 5, *input,
                                   plan);
    };
    static std::vector<std::uint8_t> wholeImage;
    static std::vector<std::uint8_t> partsImage;
    marbek::sMemory wholeRecord;
    marbek::sMemory partsRecord;
    const auto whole = load(file.Path(), {1, 0}, wholeImage, wholeRecord);
    const auto parts = load(file.Path(), {12, 1}, partsImage, partsRecord);
    marbek::fuzz::CheckSameLoad(whole, wholeRecord, parts, partsRecord);
    FUZZ_CHECK(wholeImage == partsImage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    marbek::fuzz::FuzzRecordReader(data, size, marbek::LoadHexFile, Reference);
    CheckPartsLoadAsOne(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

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
