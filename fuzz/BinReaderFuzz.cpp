// The binary reader with arbitrary files and offset texts. Input layout:
//   byte 0      EPROM type box index: value % 8 - 1 (-1: none, 6: out of range)
//   byte 1      bit 7: make the file larger with a hole (bytes 2-4 give its size);
//               bits 0-5: length n of the offset text
//   bytes 2-4   file size with a hole, big-endian, up to 16 MB
//   n bytes     the offset text
//   the rest    the file's bytes
// Checks the documented results against the file, and that nothing outside
// the loaded range is touched.
#include "FuzzCheck.h"
#include "MemFile.h"
#include "core/BinReader.h"
#include "core/Crc16.h"
#include "core/EpromTypes.h"
#include "core/IntText.h"
#include "support/GuardedImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using marbek::kImageSize;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 5;
    if (size < kHeader) {
        return -1; // not worth keeping in the corpus
    }
    const int epromIndex = data[0] % 8 - 1;
    const bool hole = (data[1] & 0x80) != 0;
    const std::size_t textLength = std::min<std::size_t>(data[1] & 0x3F, size - kHeader);
    const std::size_t holeSize =
        (std::size_t{data[2]} << 16) | (std::size_t{data[3]} << 8) | data[4];
    const std::string offsetText(reinterpret_cast<const char*>(data + kHeader), textLength);
    const std::uint8_t* content = data + kHeader + textLength;
    const std::size_t contentSize = size - kHeader - textLength;
    const std::size_t fileSize = hole ? std::max(contentSize, holeSize) : contentSize;

    static marbek::fuzz::MemFile file;
    file.Replace(content, contentSize, fileSize);

    static marbek::test::GuardedImage image;
    image.Reset();
    const marbek::ImageSpan buffer = image.Span();

    marbek::sMemory record;
    record.FileName = file.Path();
    record.Offset = 0x5A5A;
    const marbek::BinResult code = marbek::LoadBinFile(buffer, record, epromIndex, offsetText);
    const bool refused = code == marbek::BinResult::BadOffset;

    const auto offset = marbek::TryStrToInt(offsetText);
    const std::uint32_t eprom = marbek::EpromTypeForIndex(epromIndex).size;
    FUZZ_CHECK(record.EpromSize == eprom);
    FUZZ_CHECK(record.ByteCount == fileSize);
    // The offset is read only for a file that fits the image.
    FUZZ_CHECK(refused == (fileSize <= kImageSize && !offset));

    std::size_t storedFrom = 0;
    std::size_t storedCount = 0;
    if (fileSize > kImageSize) {
        FUZZ_CHECK(code == marbek::BinResult::TooLarge);
        FUZZ_CHECK(record.Offset == 0x5A5A);
        FUZZ_CHECK(record.Crc16 == 0);
    } else if (!refused) {
        FUZZ_CHECK(record.Offset == static_cast<std::uint32_t>(*offset));
        FUZZ_CHECK(record.StartAddress == record.Offset);
        const std::int64_t end = std::int64_t{*offset} + static_cast<std::int64_t>(fileSize);
        if (*offset < 0 || end > static_cast<std::int64_t>(kImageSize)) {
            FUZZ_CHECK(code == marbek::BinResult::OverCapacity);
            FUZZ_CHECK(record.Crc16 == 0);
        } else {
            FUZZ_CHECK(code == (static_cast<std::uint64_t>(end) > eprom
                                    ? marbek::BinResult::OverCapacity
                                    : marbek::BinResult::Ok));
            storedFrom = static_cast<std::size_t>(*offset);
            storedCount = fileSize;
            std::vector<std::uint8_t> expected(content, content + contentSize);
            expected.resize(fileSize, 0);
            FUZZ_CHECK(fileSize == 0 ||
                       std::memcmp(expected.data(), buffer.data() + storedFrom, fileSize) == 0);
            FUZZ_CHECK(record.Crc16 == marbek::Crc16Of(expected));
        }
    }
    // Before and after the stored bytes, guard areas included: the pattern.
    FUZZ_CHECK(image.UntouchedOutside(storedFrom, storedCount));
    return 0;
}
