/*
 * Deals every lanes-th byte of a 64 KB image into one lane's buffer, then describes that lane in
 * its own record. The bytes go first because the CRC is computed from the filled lane buffer.
 */
#include "ImageLanes.h"

#include "Crc16.h"

#include <algorithm>

namespace marbek {

void DealLane(const sMemory& record, ConstImageSpan buffer, std::uint32_t lanes, std::uint32_t lane,
              sMemory& laneRecord, ImageSpan laneBuffer) noexcept {
    const std::size_t laneSize = kImageSize / lanes;
    for (std::size_t i = 0; i < laneSize; ++i) {
        laneBuffer[i] = buffer[i * lanes + lane];
    }
    std::fill(laneBuffer.begin() + static_cast<std::ptrdiff_t>(laneSize), laneBuffer.end(),
              kErasedByte);

    laneRecord = record;
    laneRecord.Lanes = 1;
    // Added in 64 bits, so a large start plus count cannot wrap around and slip under the
    // kImageSize test.
    const std::uint64_t end = std::uint64_t{record.StartAddress} + record.ByteCount;
    if (record.ByteCount == 0 || end > kImageSize) {
        // Nothing to deal, or a span no send takes: the lane keeps it empty.
        laneRecord.StartAddress = record.StartAddress / lanes;
        laneRecord.ByteCount = 0;
        laneRecord.Crc16 = 0;
        return;
    }
    const std::uint32_t first = record.StartAddress / lanes;
    // With 2 lanes, start 3 and count 4, end is 7, first 1 and last 4: three bytes per lane.
    const auto last = static_cast<std::uint32_t>((end + lanes - 1) / lanes);
    laneRecord.StartAddress = first;
    laneRecord.ByteCount = last - first;
    laneRecord.Crc16 = Crc16Of(ConstImageSpan(laneBuffer).subspan(first, last - first));
}

} // namespace marbek
