#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace marbek::bench {

// The 64 KB test image: pseudo-random bytes from a fixed seed, so that every
// run loads the same data and no reader can profit from runs of equal bytes.
[[nodiscard]] std::vector<std::uint8_t> RandomImage();

// Intel HEX text of image: data records of perRecord bytes (1 to 255) from
// address 0, upper-case digits, LF line ends, then the end record. The last
// record is shorter when perRecord does not divide the image size.
[[nodiscard]] std::string HexText(std::span<const std::uint8_t> image, std::size_t perRecord);

} // namespace marbek::bench
