#pragma once

// A 16- or 32-bit target reads its ROM through two or four 8-bit EPROMs side
// by side: the image's bytes are dealt to lanes, lane k holding bytes k,
// k + N, k + 2N, ... One box stands in for each EPROM, and each lane is an
// ordinary image for it.

#include "Memory.h"

#include <cstdint>

namespace marbek {

// The lane counts a target can have.
[[nodiscard]] inline bool IsLaneCount(std::uint32_t lanes) noexcept {
    return lanes == 1 || lanes == 2 || lanes == 4;
}

// Lane `lane` of `lanes` (lanes a lane count, lane below it) of an image:
// laneBuffer gets byte k of the lane at k for every k below 65536 / lanes,
// 0xFF above. laneRecord becomes a copy of record (file, options, EPROM
// type, image number) describing the lane: Lanes 1; the span, the same for
// every lane, is the image's span divided by lanes (rounded outwards, so
// that every chip holds each word the file touches); Crc16 over it. An
// empty image span gives an empty lane.
void DealLane(const sMemory& record, ConstImageSpan buffer, std::uint32_t lanes, std::uint32_t lane,
              sMemory& laneRecord, ImageSpan laneBuffer) noexcept;

} // namespace marbek
