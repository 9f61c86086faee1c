/*
 * Makes repeatable input for the benchmarks: raw bytes from a seeded generator, and the same bytes
 * as checksummed text records for the HEX reader.
 */
#include "BenchImage.h"

#include "core/Memory.h"

#include <algorithm>
#include <random>

namespace marbek::bench {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendByte(std::string& text, unsigned byte) {
    text += kHexDigits[(byte >> 4) & 0x0F];
    text += kHexDigits[byte & 0x0F];
}

} // namespace

std::vector<std::uint8_t> RandomImage() {
    std::mt19937 engine(42);
    std::vector<std::uint8_t> image(kImageSize);
    for (auto& byte : image) {
        byte = static_cast<std::uint8_t>(engine());
    }
    return image;
}

std::string HexText(std::span<const std::uint8_t> image, std::size_t perRecord) {
    std::string text;
    // A record takes 12 characters besides its data digits: colon, count, address, type, checksum
    // and line end. With 16 data bytes that makes 44.
    text.reserve(image.size() / perRecord * (12 + 2 * perRecord) + 32);
    for (std::size_t at = 0; at < image.size(); at += perRecord) {
        const auto count = static_cast<unsigned>(std::min(perRecord, image.size() - at));
        // Only the low 16 address bits are written, so addresses would wrap to 0 past 64 KB.
        const unsigned high = (at >> 8) & 0xFF;
        const unsigned low = at & 0xFF;
        unsigned sum = count + high + low;
        text += ':';
        AppendByte(text, count);
        AppendByte(text, high);
        AppendByte(text, low);
        AppendByte(text, 0x00);
        for (const std::uint8_t byte : image.subspan(at, count)) {
            AppendByte(text, byte);
            sum += byte;
        }
        // The type byte is 0 and adds nothing to the sum. A sum of 0x111 gives 0xEF; the outer
        // mask turns 0x100 into 0.
        AppendByte(text, (0x100 - (sum & 0xFF)) & 0xFF);
        text += '\n';
    }
    return text + ":00000001FF\n";
}

} // namespace marbek::bench
