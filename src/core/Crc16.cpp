#include "Crc16.h"

#include <array>

namespace marbek {
namespace {

// The bit-by-bit step, the definition of the CRC: for each of the eight bits,
// shift right and apply the reflected polynomial when (crc XOR value) had bit 0 set.
constexpr std::uint16_t BitwiseStep(std::uint8_t value, std::uint16_t crc) noexcept {
    for (int bit = 0; bit < 8; ++bit) {
        const bool carry = ((crc ^ value) & 1U) != 0;
        crc = static_cast<std::uint16_t>(crc >> 1);
        if (carry) {
            crc ^= 0xA001U;
        }
        value = static_cast<std::uint8_t>(value >> 1);
    }
    return crc;
}

// The eight steps folded into one table lookup per byte: the same results,
// about eight times faster over a 64 KB image.
constexpr std::array<std::uint16_t, 256> MakeTable() noexcept {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        table[i] = BitwiseStep(static_cast<std::uint8_t>(i), 0);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

static_assert(BitwiseStep(0x01, 0) == 0xC0C1);

} // namespace

std::uint16_t Crc16Update(std::uint8_t value, std::uint16_t crc) noexcept {
    return static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ value) & 0xFFU]);
}

std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes) noexcept {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc = Crc16Update(byte, crc);
    }
    return crc;
}

} // namespace marbek
