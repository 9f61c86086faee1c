/*
 * Deals single lanes out of a loaded image and words a line for each. ShownLanes gives the lane
 * numbers to pass to DealImageLane, whose result LaneLine then describes.
 */
#include "LaneLines.h"

#include "core/Digits.h"
#include "core/ImageLanes.h"

namespace marbek::cli {

LaneImage DealImageLane(ImageSet& images, int imageNo, std::uint32_t lanes, std::uint32_t lane) {
    // A full image long whatever the lane count, because the span given to DealLane covers
    // kImageSize bytes.
    LaneImage image{{}, std::vector<std::uint8_t>(kImageSize)};
    DealLane(images.Mem(imageNo), images.Buffer(imageNo), lanes, lane, image.record,
             ImageSpan(image.bytes.data(), kImageSize));
    return image;
}

std::string LaneLine(const LaneImage& image, std::uint32_t lanes, std::uint32_t lane) {
    const std::string head = "Lane " + std::to_string(lane) + " of " + std::to_string(lanes) + ": ";
    const sMemory& record = image.record;
    // Must come before the range: with a count of 0 the last address would lie below the start.
    if (record.ByteCount == 0) {
        return head + "empty (0 bytes)";
    }
    return head + HexText(record.StartAddress, 4) + "-" +
           HexText(record.StartAddress + record.ByteCount - 1, 4) + " (" +
           std::to_string(record.ByteCount) + " bytes) CRC16: " + HexText(record.Crc16, 4);
}

std::vector<std::uint32_t> ShownLanes(std::uint32_t lanes, std::optional<std::uint32_t> lane) {
    if (lane) {
        return {*lane};
    }
    std::vector<std::uint32_t> all;
    for (std::uint32_t k = 0; k < lanes; ++k) {
        all.push_back(k);
    }
    return all;
}

} // namespace marbek::cli
