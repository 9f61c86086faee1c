#pragma once

#include "AddressRange.h"

#include <cstdint>
#include <optional>

namespace marbek {

enum class ChecksumKind : std::uint8_t {
    Sum,      // the bytes' sum modulo 2^(8 x width)
    Negative, // its two's complement: the bytes' sum plus the checksum is 0
    BitNot,   // its one's complement
    Crc16,    // CRC-16/ARC, the box's own (Crc16.h)
    Crc32,    // CRC-32 as zip computes it (Crc32.h)
};

// A checksum as asked for: what it is, where it goes and which EPROM
// addresses (after the base address) it covers.
struct ChecksumRequest {
    ChecksumKind kind = ChecksumKind::Sum;
    std::uint32_t width = 1;   // bytes it takes: 1, 2 or 4 (crc16 2, crc32 4)
    bool littleEndian = false; // the least significant byte first; else the most
    std::uint32_t address = 0; // where its first byte goes
    // The addresses summed (inclusive); empty: the whole EPROM from 0. The
    // checksum's own bytes never count, wherever they lie. As typed: a first
    // above last is an empty range, which FitChecksum refuses.
    std::optional<AddressRange> range;

    bool operator==(const ChecksumRequest&) const = default;
};

} // namespace marbek
