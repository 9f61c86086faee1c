#pragma once

#include <cstdint>
#include <span>

namespace marbek {

// CRC-32 as zip, gzip and PNG compute it (CRC-32/ISO-HDLC): reflected
// polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF. The box
// never sees it; it is shown beside the box's CRC-16 because programmers,
// zip and most checksum tools print this one. "123456789" gives 0xCBF43926.
[[nodiscard]] std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes) noexcept;

// The CRC-32 of the bytes that gave crc (a result of Crc32Of or of this;
// 0 for none) followed by bytes, as zlib's crc32() continues one.
[[nodiscard]] std::uint32_t Crc32Continue(std::uint32_t crc,
                                          std::span<const std::uint8_t> bytes) noexcept;

} // namespace marbek
