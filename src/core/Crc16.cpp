#include "Crc16.h"

#include <array>
#include <cstddef>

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

constexpr std::size_t kSlice = 8;
using SliceTables = std::array<std::array<std::uint16_t, 256>, kSlice>;

// tables[0] folds the eight bit steps of one byte into one lookup. tables[k]
// is the CRC of a byte followed by k zero bytes: the CRC is linear, so eight
// bytes can be folded with eight independent lookups instead of a chain of
// eight dependent ones (a byte at a time runs at about 0.35 GB/s here, eight
// at a time several times faster).
constexpr SliceTables MakeTables() noexcept {
    SliceTables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        tables[0][i] = BitwiseStep(static_cast<std::uint8_t>(i), 0);
    }
    for (std::size_t k = 1; k < kSlice; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint16_t prev = tables[k - 1][i];
            tables[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ tables[0][prev & 0xFFU]);
        }
    }
    return tables;
}

constexpr SliceTables kTables = MakeTables();

constexpr std::uint16_t TableStep(std::uint8_t value, std::uint16_t crc) noexcept {
    return static_cast<std::uint16_t>((crc >> 8) ^ kTables[0][(crc ^ value) & 0xFFU]);
}

// Eight bytes a step, then the rest a byte at a time. The first two bytes of
// a block take the running CRC (low byte first, the CRC being reflected).
constexpr std::uint16_t SlicedCrc(const std::uint8_t* bytes, std::size_t size,
                                  std::uint16_t crc = 0) noexcept {
    std::size_t i = 0;
    for (; size - i >= kSlice; i += kSlice) {
        const std::uint8_t* b = bytes + i;
        crc = static_cast<std::uint16_t>(kTables[7][(b[0] ^ crc) & 0xFFU] ^
                                         kTables[6][(b[1] ^ (crc >> 8)) & 0xFFU] ^
                                         kTables[5][b[2]] ^ kTables[4][b[3]] ^ kTables[3][b[4]] ^
                                         kTables[2][b[5]] ^ kTables[1][b[6]] ^ kTables[0][b[7]]);
    }
    for (; i < size; ++i) {
        crc = TableStep(bytes[i], crc);
    }
    return crc;
}

// The sliced CRC gives the bit loop's result for every length from 0 to
// three blocks and one byte, over a spread of byte values in each position.
constexpr bool SlicedMatchesBitwise() noexcept {
    std::array<std::uint8_t, 3 * kSlice + 1> bytes{};
    for (unsigned round = 0; round < 256; round += 3) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(round * 7 + i * 37 + (i * i) % 11);
        }
        std::uint16_t expected = 0;
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            if (SlicedCrc(bytes.data(), size) != expected) {
                return false;
            }
            if (size < bytes.size()) {
                expected = BitwiseStep(bytes[size], expected);
            }
        }
    }
    return true;
}

static_assert(BitwiseStep(0x01, 0) == 0xC0C1);
static_assert(SlicedMatchesBitwise());

} // namespace

std::uint16_t Crc16Update(std::uint8_t value, std::uint16_t crc) noexcept {
    return TableStep(value, crc);
}

std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes) noexcept {
    return SlicedCrc(bytes.data(), bytes.size());
}

std::uint16_t Crc16Continue(std::uint16_t crc, std::span<const std::uint8_t> bytes) noexcept {
    return SlicedCrc(bytes.data(), bytes.size(), crc);
}

} // namespace marbek
