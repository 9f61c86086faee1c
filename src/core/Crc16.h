#pragma once

#include <cstdint>
#include <span>

namespace marbek {

// One byte step of CRC-16/ARC: reflected polynomial 0xA001, initial value 0,
// no final XOR. The box checks the image with exactly this CRC, so the
// readers, the dump and the download must all use this one function.
[[nodiscard]] std::uint16_t Crc16Update(std::uint8_t value, std::uint16_t crc) noexcept;

// CRC-16/ARC of a byte sequence, starting from 0 and feeding the bytes in order.
[[nodiscard]] std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes) noexcept;

// The CRC-16/ARC of the bytes that gave crc (0 for none) followed by bytes.
[[nodiscard]] std::uint16_t Crc16Continue(std::uint16_t crc,
                                          std::span<const std::uint8_t> bytes) noexcept;

} // namespace marbek
