#include "BinReader.h"

#include "Crc16.h"
#include "EpromTypes.h"
#include "IntText.h"
#include "RecordFile.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace marbek {

BinResult LoadBinFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                      std::string_view offsetText) {
    Result<InputFile> input = OpenInputFile(record.FilePath());
    if (!input) {
        return NotOpenedBinLoad(record, epromItemIndex);
    }
    return LoadBinFile(buffer, record, epromItemIndex, offsetText, *input);
}

BinResult NotOpenedBinLoad(sMemory& record, int epromItemIndex) noexcept {
    BeginLoad(record, epromItemIndex);
    return BinResult::NotOpen;
}

BinResult LoadBinFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                      std::string_view offsetText, InputFile& input) {
    BeginLoad(record, epromItemIndex);
    const std::uint64_t size = input.size;
    record.ByteCount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
    if (size > kImageSize) {
        return BinResult::TooLarge;
    }

    const std::optional<std::int32_t> typed = TryStrToInt(offsetText);
    if (!typed) {
        return BinResult::BadOffset;
    }
    const std::int32_t offset = *typed;
    record.Offset = static_cast<std::uint32_t>(offset);
    record.StartAddress = record.Offset;
    const std::int64_t end = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(size);
    if (offset < 0 || end > static_cast<std::int64_t>(kImageSize)) {
        return BinResult::OverCapacity;
    }

    // Read into a scratch copy first: a file that shrinks while it is read
    // must not leave half of it in the image. A byte past the size taken
    // above means the file grew meanwhile (or, like the kernel's files, never
    // told its size): the image would hold only a part of it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), input.get()) != bytes.size() ||
        std::fgetc(input.get()) != EOF) {
        return BinResult::NotOpen;
    }
    const auto at = static_cast<std::size_t>(offset);
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    record.Crc16 = Crc16Of(buffer.subspan(at, bytes.size()));
    return static_cast<std::uint64_t>(end) > ImageCapacity(record) ? BinResult::OverCapacity
                                                                   : BinResult::Ok;
}

} // namespace marbek
