#pragma once

#include "app/ImageSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marbek::cli {

// One lane of a loaded image (see core/ImageLanes.h), in buffers of its own.
struct LaneImage {
    sMemory record;
    std::vector<std::uint8_t> bytes;

    [[nodiscard]] ConstImageSpan Buffer() const { return ConstImageSpan(bytes.data(), kImageSize); }
};

// Deals lane `lane` of `lanes` out of image imageNo of images.
[[nodiscard]] LaneImage DealImageLane(ImageSet& images, int imageNo, std::uint32_t lanes,
                                      std::uint32_t lane);

// What one EPROM of a split image gets: "Lane 0 of 2: 0x0000-0x0FFF (4096
// bytes) CRC16: 0xABCD", or "Lane 1 of 2: empty (0 bytes)".
[[nodiscard]] std::string LaneLine(const LaneImage& image, std::uint32_t lanes, std::uint32_t lane);

// The lanes a command shows: the one asked for, else all of them.
[[nodiscard]] std::vector<std::uint32_t> ShownLanes(std::uint32_t lanes,
                                                    std::optional<std::uint32_t> lane);

} // namespace marbek::cli
