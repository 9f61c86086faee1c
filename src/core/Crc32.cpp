#include "Crc32.h"

#include <array>
#include <cstddef>

namespace marbek {
namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320U;

// The bit-by-bit step, the definition of the CRC.
constexpr std::uint32_t BitwiseStep(std::uint8_t value, std::uint32_t crc) noexcept {
    // XORing the whole byte in first lets the loop test only bit 0 of crc. Byte 0x01 on crc 0
    // becomes the polynomial after one step and 0x77073096 after all eight.
    crc ^= value;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    }
    return crc;
}

// The eight bit steps of every byte value folded into one lookup.
constexpr std::array<std::uint32_t, 256> MakeTable() noexcept {
    std::array<std::uint32_t, 256> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        table[i] = BitwiseStep(static_cast<std::uint8_t>(i), 0);
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

// The final XOR undone and done again, so that a result can be continued.
constexpr std::uint32_t TableCrc(const std::uint8_t* bytes, std::size_t size,
                                 std::uint32_t previous = 0) noexcept {
    std::uint32_t crc = previous ^ 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i) {
        crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFFU];
    }
    return crc ^ 0xFFFFFFFFU;
}

constexpr std::uint8_t kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(kTable[1] == 0x77073096U);
static_assert(TableCrc(kCheckInput, sizeof kCheckInput) == 0xCBF43926U);

} // namespace

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes) noexcept {
    return TableCrc(bytes.data(), bytes.size());
}

std::uint32_t Crc32Continue(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept {
    return TableCrc(bytes.data(), bytes.size(), crc);
}

} // namespace marbek
